/*
 * Plays one of four ambient sources through static calls that act on the registered instance. Each
 * start call passes a member pointer to StartOne, which records the source in current_ before
 * playing it, and stopping works from that record alone.
 */
#include "korvel/experience/ambient_noise_helper.h"

#include "engine/core/static_reset.h"
#include "engine/core/type_builder.h"

namespace korvel {

engine::Ref<AmbientNoiseHelper> AmbientNoiseHelper::instance_;
engine::Ref<engine::AudioSource> AmbientNoiseHelper::current_;

struct AmbientNoiseHelperStatics {
    static void Reset() {
        AmbientNoiseHelper::instance_.reset();
        AmbientNoiseHelper::current_.reset();
    }
};
KORVEL_STATIC_RESET(AmbientNoiseHelperState) {
    AmbientNoiseHelperStatics::Reset();
}

KORVEL_REGISTER(AmbientNoiseHelper) {
    KORVEL_FIELD(ggbAmbient);
    KORVEL_FIELD(campAmbient);
    KORVEL_FIELD(sunflowerAmbient);
    KORVEL_FIELD(lakeAmbient);
}

// Without an instance nothing changes, not even current_. An unset source still replaces current_
// with null, so a later StopAmbient does nothing and a sound started earlier plays on.
void AmbientNoiseHelper::StartOne(engine::Ref<engine::AudioSource> AmbientNoiseHelper::*which) {
    AmbientNoiseHelper* self = instance_.get();
    if (!self) return;
    current_ = self->*which;
    if (engine::AudioSource* source = current_.get()) source->Play();
}

void AmbientNoiseHelper::StartGGB() {
    StartOne(&AmbientNoiseHelper::ggbAmbient);
}
void AmbientNoiseHelper::StartCamp() {
    StartOne(&AmbientNoiseHelper::campAmbient);
}
void AmbientNoiseHelper::StartSunflower() {
    StartOne(&AmbientNoiseHelper::sunflowerAmbient);
}
void AmbientNoiseHelper::StartLake() {
    StartOne(&AmbientNoiseHelper::lakeAmbient);
}

// current_ is kept, so currentAmbient still returns the source after it has been stopped.
void AmbientNoiseHelper::StopAmbient() {
    if (engine::AudioSource* source = current_.get()) source->Stop();
}

engine::AudioSource* AmbientNoiseHelper::currentAmbient() {
    return current_.get();
}

}  // namespace korvel
