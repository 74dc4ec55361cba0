/*
 * Animates one ripple from a captured start pose to its goals. Capture records the pose once, from
 * Start or from an earlier Play. Play rewinds to that pose and shows the renderer; Update advances
 * Value each frame until it reaches Goal, then hides the ripple so that Play can run it again.
 */
#include "korvel/render/rot_and_scale.h"

#include <cmath>
#include <numbers>

#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/scene/scene_object.h"

namespace korvel {

KORVEL_REGISTER(RotAndScale) {
    KORVEL_FIELD(Value);
    KORVEL_FIELD(SinValue);
    KORVEL_FIELD(Speed);
    KORVEL_FIELD(isActive);
    KORVEL_FIELD(ScaleGoal);
    KORVEL_FIELD(PositionGoal);
    KORVEL_FIELD(ScaleValue);
    KORVEL_FIELD(PositionValue);
    KORVEL_FIELD(Index);
    KORVEL_OP(Play);
}

void RotAndScale::SetRendererEnabled(bool on) {
    if (auto* r = GetComponent<engine::MeshRenderer>()) r->SetEnabled(on);
}

void RotAndScale::Start() {
    // A Play that came before the first frame (enabled and started in one frame) has already
    // taken the start pose; resetting here would cancel that ripple.
    if (captured_) return;
    Capture();
}

void RotAndScale::Capture() {
    captured_ = true;
    Value = 0;
    isActive = false;
    SetRendererEnabled(false);
    StartScale = transform().localScale();
    StartPosition = transform().localPosition();
    PositionValue = StartPosition;
}

void RotAndScale::Play() {
    if (!captured_) Capture();
    if (isActive) return;
    Value = 0;
    isActive = true;
    SetRendererEnabled(true);
    ScaleValue = StartScale;
    transform().SetLocalScale(ScaleValue);
    PositionValue = StartPosition;
    transform().SetLocalPosition(PositionValue);
}

void RotAndScale::Update() {
    if (!isActive) return;
    // The last step may carry Value slightly past Goal; the update after it takes the other branch
    // and hides the ripple.
    if (Value < Goal) {
        Value += engine::Time::DeltaTime() * Speed;
        // At Value 0.5 the sine is 1 and the height scale is the full ScaleGoal.y; near Value 1 it
        // is back to about 0, so the ripple is flat when it is hidden.
        SinValue = std::sin(Value * std::numbers::pi_v<float>);
        PositionValue = engine::Lerp(StartPosition, PositionGoal, Value);
        transform().SetLocalPosition(PositionValue);
        ScaleValue = {engine::Lerp(StartScale.x, ScaleGoal.x, Value), ScaleGoal.y * SinValue,
                      engine::Lerp(StartScale.z, ScaleGoal.z, Value)};
        transform().SetLocalScale(ScaleValue);
    } else {
        isActive = false;
        SetRendererEnabled(false);
        PositionValue = StartPosition;
    }
}

}  // namespace korvel
