#pragma once
// RotAndScale: one ripple of the pool. Play() starts it from its start pose; each frame it moves
// towards its goal position, grows to its goal width and depth and rises and falls in height
// along half a sine wave, then hides itself. A disabled ripple stops where it is.
#include "engine/math/math.h"
#include "engine/scene/behaviour.h"

namespace korvel {

class RotAndScale : public engine::Behaviour {
    KORVEL_TYPE(RotAndScale, engine::Behaviour);

  public:
    RotAndScale() = default;

    // Starts the ripple; a running ripple is left as it is.
    void Play();

    float Value = 0;     // progress, 0 at the start
    float SinValue = 0;  // sin(Value x pi)
    float Speed = 0.2f;  // progress per second
    bool isActive = false;
    engine::Vec3 ScaleGoal;     // end scale (x, z) and peak height scale (y)
    engine::Vec3 PositionGoal;  // end local position
    engine::Vec3 ScaleValue;
    engine::Vec3 PositionValue;
    int Index = 0;

    float goal() const { return Goal; }
    engine::Vec3 startScale() const { return StartScale; }
    engine::Vec3 startPosition() const { return StartPosition; }

  protected:
    void Start() override;
    void Update() override;

  private:
    void SetRendererEnabled(bool on);
    // Takes the start pose (before the first frame, or at the first Play when that comes first).
    void Capture();
    bool captured_ = false;
    float Goal = 1;
    engine::Vec3 StartScale;
    engine::Vec3 StartPosition;
};

}  // namespace korvel
