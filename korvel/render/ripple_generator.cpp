/*
 * Builds a pool of ripple copies at start and then launches them one after another on a countdown.
 * Start fills Ripples and RotAndScales side by side and leaves the pool disabled, so nothing plays
 * until EnableRipples(true) is called. Update then walks RotAndScales with click_, giving each
 * ripple its speed and calling Play; the ripple runs its own animation from there.
 */
#include "korvel/render/ripple_generator.h"

#include "engine/core/log.h"
#include "engine/core/static_reset.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/scene/instantiate.h"

namespace korvel {

engine::Ref<RippleGenerator> RippleGenerator::instance_;

struct RippleGeneratorStatics {
    static void Reset() { RippleGenerator::instance_.reset(); }
};
KORVEL_STATIC_RESET(RippleGeneratorState) {
    RippleGeneratorStatics::Reset();
}

KORVEL_REGISTER(RippleGenerator) {
    KORVEL_FIELD(RippleCount);
    KORVEL_FIELD(RippleDensity);
    KORVEL_FIELD(RippleBow);
    KORVEL_FIELD(RippleStern);
    KORVEL_FIELD(RippleStarboard);
    KORVEL_FIELD(RipplePort);
    KORVEL_FIELD(RippleBowGoal);
    KORVEL_FIELD(RippleSternGoal);
    KORVEL_FIELD(RippleStarboardGoal);
    KORVEL_FIELD(RipplePortGoal);
    KORVEL_OP(EnableRipples);
}

namespace {
void DisableRenderer(engine::SceneObject* object) {
    if (!object) return;
    if (auto* r = object->GetComponent<engine::MeshRenderer>()) r->SetEnabled(false);
}
}  // namespace

void RippleGenerator::Start() {
    RipplesEnabled = false;
    Ripples.clear();
    RotAndScales.clear();
    if (RippleCount <= 0) {
        // Nothing to cycle through: the start step would index an empty pool.
        engine::Log::Error("RippleGenerator: RippleCount is " + std::to_string(RippleCount) +
                           "; no ripples are made or started");
        refused_ = true;
        return;
    }
    const engine::Ref<engine::SceneObject>* templates[4] = {&RippleBow, &RippleStern,
                                                            &RippleStarboard, &RipplePort};
    const engine::Ref<engine::SceneObject>* goals[4] = {&RippleBowGoal, &RippleSternGoal,
                                                        &RippleStarboardGoal, &RipplePortGoal};
    // Templates are taken in turn by i % 4: with a RippleCount of 6, ripples 0 and 4 come from the
    // bow, 1 and 5 from the stern, 2 from starboard and 3 from port.
    for (int i = 0; i < RippleCount; ++i) {
        engine::SceneObject* source = templates[i % 4]->get();
        engine::SceneObject* goal = goals[i % 4]->get();
        if (!source || !goal) {
            engine::Log::Error("RippleGenerator: ripple template or goal " + std::to_string(i % 4) +
                               " is missing; ripple " + std::to_string(i) + " is left out");
            // The pool then holds fewer entries than RippleCount, and Index can differ from a
            // ripple's place in RotAndScales.
            continue;
        }
        engine::SceneObject* copy = engine::Instantiate(*source, &transform());
        DisableRenderer(copy);
        // RotAndScale later captures its start pose from this transform, so the copy is placed
        // before the component is added.
        copy->transform().SetLocalPosition(source->transform().localPosition());
        copy->transform().SetRotation(source->transform().rotation());
        auto* ripple = copy->AddComponent<RotAndScale>();
        ripple->ScaleGoal = goal->transform().localScale();
        ripple->PositionGoal = goal->transform().localPosition();
        ripple->Index = i;
        Ripples.emplace_back(copy);
        RotAndScales.emplace_back(ripple);
    }
    EnableRipples(false);
}

void RippleGenerator::EnableRipples(bool enable) {
    for (auto& r : RotAndScales)
        if (RotAndScale* ripple = r.get()) ripple->SetEnabled(enable);
    RipplesEnabled = enable;
}

void RippleGenerator::Update() {
    // Templates and goals only supply poses, so their renderers are switched off every frame, even
    // when the pool was refused.
    for (const auto* o : {&RippleBow, &RippleStern, &RippleStarboard, &RipplePort, &RippleBowGoal,
                          &RippleSternGoal, &RippleStarboardGoal, &RipplePortGoal})
        DisableRenderer(o->get());
    if (refused_ || RotAndScales.empty()) return;
    // Converted to float first because integer division would truncate: density 3 and count 12
    // give 0.25, not 0.
    RippleInterval = float(RippleDensity) / float(RippleCount);
    CountDownValue -= engine::Time::DeltaTime();
    // The countdown also runs while ripples are disabled, so once it has expired, enabling them
    // starts one on the next update.
    if (CountDownValue < 0 && RipplesEnabled) {
        if (RotAndScale* ripple = RotAndScales[std::size_t(click_)].get()) {
            ripple->Speed = RippleInterval;
            ripple->Play();
        }
        // Wraps at the pool's real size rather than RippleCount, so left-out ripples cannot push
        // the index past the end.
        click_ = (click_ + 1) % int(RotAndScales.size());
        CountDownValue = RippleInterval;
    }
}

}  // namespace korvel
