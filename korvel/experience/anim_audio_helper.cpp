/*
 * Changes the clip of an audio source and toggles a particle object, both driven by integer codes.
 * The two clip operations share Swap, whose result tells SwapAndPlay whether it may play.
 */
#include "korvel/experience/anim_audio_helper.h"

#include "engine/core/log.h"
#include "engine/core/type_builder.h"

namespace korvel {

KORVEL_REGISTER(AnimAudioHelper) {
    KORVEL_FIELD(first);
    KORVEL_FIELD(second);
    KORVEL_FIELD(particleSystem);
    KORVEL_OP(SwapAndPlay);
    KORVEL_OP(SwapAudio);
    KORVEL_OP(ActivateParticleSystem);
}

engine::AudioSource* AnimAudioHelper::myAudio() {
    // The director may call before this component's first frame; the source is on this object.
    if (!myAudio_) myAudio_ = GetComponent<engine::AudioSource>();
    return myAudio_.get();
}

// False means the code was not 1 or 2 or there is no source, and the clip is left as it was. True
// implies that myAudio() is not null, which SwapAndPlay relies on.
bool AnimAudioHelper::Swap(int audio) {
    if (audio != 1 && audio != 2) return false;
    engine::AudioSource* source = myAudio();
    if (!source) return false;
    source->SetClip(audio == 1 ? first : second);
    return true;
}

void AnimAudioHelper::SwapAndPlay(int audio) {
    if (Swap(audio)) myAudio()->Play();
}

void AnimAudioHelper::SwapAudio(int audio) {
    Swap(audio);
}

void AnimAudioHelper::ActivateParticleSystem(int active) {
    engine::SceneObject* particles = particleSystem.get();
    if (!particles) {
        // Warns once per component, and only for codes that would have switched something: code 3
        // stays silent.
        if ((active == 1 || active == 2) && !warnedNoParticles_) {
            warnedNoParticles_ = true;
            engine::Log::Warning("AnimAudioHelper: '" + sceneObject().name() +
                                 "' has no particle object");
        }
        return;
    }
    if (active == 1)
        particles->SetActive(true);
    else if (active == 2)
        particles->SetActive(false);
}

}  // namespace korvel
