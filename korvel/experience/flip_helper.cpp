/*
 * Plays and stops two child audio sources, one per flip direction, for callers that reach the
 * component through a static instance. The two sounds are independent: starting one does not stop
 * the other.
 */
#include "korvel/experience/flip_helper.h"

#include "engine/core/static_reset.h"
#include "engine/core/type_builder.h"
#include "korvel/util/utils.h"

namespace korvel {

engine::Ref<FlipHelper> FlipHelper::instance_;

struct FlipHelperStatics {
    static void Reset() { FlipHelper::instance_.reset(); }
};
KORVEL_STATIC_RESET(FlipHelperState) {
    FlipHelperStatics::Reset();
}

KORVEL_REGISTER(FlipHelper) {
    KORVEL_OP(FlipUp);
    KORVEL_OP(StopFlipUp);
    KORVEL_OP(FlipDown);
    KORVEL_OP(StopFlipDown);
}

void FlipHelper::Awake() {
    // With several such components, the last one to awake is the instance.
    instance_ = this;
    upAudio_ = Utils::FindComponent<engine::AudioSource>(&transform(), kUpName);
    downAudio_ = Utils::FindComponent<engine::AudioSource>(&transform(), kDownName);
}

// When Awake found no source, this does nothing, as do the other three calls.
void FlipHelper::FlipUp() {
    if (auto* a = upAudio_.get()) a->Play();
}
void FlipHelper::StopFlipUp() {
    if (auto* a = upAudio_.get()) a->Stop();
}
void FlipHelper::FlipDown() {
    if (auto* a = downAudio_.get()) a->Play();
}
void FlipHelper::StopFlipDown() {
    if (auto* a = downAudio_.get()) a->Stop();
}

}  // namespace korvel
