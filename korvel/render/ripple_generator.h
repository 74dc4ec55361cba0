#pragma once
// RippleGenerator: the lake's pool of ripples, copied before the first frame from four templates
// (bow, stern, starboard, port), each with a goal object giving its ripples' end position and
// scale. While ripples are enabled one ripple of the pool starts every RippleDensity /
// RippleCount seconds, cycling through the pool. A pool of zero ripples is refused with one log
// line (nothing to start).
#include <vector>

#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_object.h"
#include "korvel/render/rot_and_scale.h"

namespace korvel {

class RippleGenerator : public engine::Behaviour {
    KORVEL_TYPE(RippleGenerator, engine::Behaviour);

  public:
    using RotAndScale = korvel::RotAndScale;

    RippleGenerator() = default;

    // The generator of the scene, recorded on creation (null without one).
    static RippleGenerator* _RippleGenerator() { return instance_.get(); }

    // Enables or disables every ripple of the pool (a disabled one holds where it is) and the
    // starting of new ones.
    void EnableRipples(bool enable);

    // Scene settings.
    int RippleCount = 0;
    int RippleDensity = 0;
    engine::Ref<engine::SceneObject> RippleBow, RippleStern, RippleStarboard, RipplePort;
    engine::Ref<engine::SceneObject> RippleBowGoal, RippleSternGoal, RippleStarboardGoal,
        RipplePortGoal;

    float RippleInterval = 0;  // seconds between starts, and each ripple's speed
    std::vector<engine::Ref<engine::SceneObject>> Ripples;

    bool ripplesEnabled() const { return RipplesEnabled; }
    int click() const { return click_; }
    const std::vector<engine::Ref<RotAndScale>>& rotAndScales() const { return RotAndScales; }

  protected:
    void Awake() override { instance_ = this; }
    void Start() override;
    void Update() override;

  private:
    friend struct RippleGeneratorStatics;
    static engine::Ref<RippleGenerator> instance_;
    std::vector<engine::Ref<RotAndScale>> RotAndScales;
    int click_ = 0;
    float CountDownValue = 0;
    bool RipplesEnabled = false;
    bool refused_ = false;
};

}  // namespace korvel
