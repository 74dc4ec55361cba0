#pragma once
// FlipHelper: the sounds of the map card flipping up and down, on its children "FlipUp" and
// "FlipDown".
#include "engine/audio/audio_source.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"

namespace korvel {

class FlipHelper : public engine::Behaviour {
    KORVEL_TYPE(FlipHelper, engine::Behaviour);

  public:
    FlipHelper() = default;

    static constexpr const char* kUpName = "FlipUp";
    static constexpr const char* kDownName = "FlipDown";

    // The flip component of the scene (null before it is created).
    static FlipHelper* instatnce() { return instance_.get(); }

    void FlipUp();
    void StopFlipUp();
    void FlipDown();
    void StopFlipDown();

    engine::AudioSource* upAudio() const { return upAudio_.get(); }
    engine::AudioSource* downAudio() const { return downAudio_.get(); }

  protected:
    void Awake() override;

  private:
    friend struct FlipHelperStatics;
    static engine::Ref<FlipHelper> instance_;
    engine::Ref<engine::AudioSource> upAudio_, downAudio_;
};

}  // namespace korvel
