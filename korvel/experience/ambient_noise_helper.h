#pragma once
// AmbientNoiseHelper: the looping ambient sound of each place. Starting one place's sound does not
// stop another; StopAmbient stops only the one started last.
#include "engine/audio/audio_source.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"

namespace korvel {

class AmbientNoiseHelper : public engine::Behaviour {
    KORVEL_TYPE(AmbientNoiseHelper, engine::Behaviour);

  public:
    AmbientNoiseHelper() = default;

    // The helper of the scene, set before its first frame (null before).
    static AmbientNoiseHelper* instatnce() { return instance_.get(); }

    // Each makes that place's sound the current one and plays it.
    static void StartGGB();
    static void StartCamp();
    static void StartSunflower();
    static void StartLake();
    // Stops the sound started last, when there is one.
    static void StopAmbient();
    // The sound started last (null before any start).
    static engine::AudioSource* currentAmbient();

    // Scene settings: the ambient sound of each place.
    engine::Ref<engine::AudioSource> ggbAmbient, campAmbient, sunflowerAmbient, lakeAmbient;

  protected:
    void Start() override { instance_ = this; }

  private:
    static void StartOne(engine::Ref<engine::AudioSource> AmbientNoiseHelper::*which);
    friend struct AmbientNoiseHelperStatics;
    static engine::Ref<AmbientNoiseHelper> instance_;
    static engine::Ref<engine::AudioSource> current_;
};

}  // namespace korvel
