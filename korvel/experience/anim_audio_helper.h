#pragma once
// AnimAudioHelper: on each scene root, beside the root's audio source. Swaps that source between
// the scene's two clips (1: first, 2: second) and switches the scene's particle object (1 on,
// 2 off). Other codes do nothing.
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/asset.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_object.h"

namespace korvel {

class AnimAudioHelper : public engine::Behaviour {
    KORVEL_TYPE(AnimAudioHelper, engine::Behaviour);

  public:
    AnimAudioHelper() = default;

    // Sets clip 1 or 2 on the audio source and plays it.
    void SwapAndPlay(int audio);
    // Sets clip 1 or 2 without playing.
    void SwapAudio(int audio);
    // 1 activates the particle object, 2 deactivates it (nothing without one).
    void ActivateParticleSystem(int active);

    // Scene settings.
    engine::Asset<engine::AudioClip> first, second;
    engine::Ref<engine::SceneObject> particleSystem;  // may be absent

    engine::AudioSource* myAudio();

  protected:
    void Start() override { myAudio_ = GetComponent<engine::AudioSource>(); }

  private:
    bool Swap(int audio);
    engine::Ref<engine::AudioSource> myAudio_;
    bool warnedNoParticles_ = false;
};

}  // namespace korvel
