/*
 * Installs the audio registrations once, after the io and scene modules they build on; repeated
 * calls return early.
 */
#include "engine/audio/module.h"

#include "engine/core/install.h"
#include "engine/io/module.h"
#include "engine/scene/module.h"

namespace engine {

void InstallAudio() {
    if (KORVEL_ALREADY_INSTALLED()) return;
    InstallIo();
    InstallScene();
    KORVEL_INSTALL(AudioSource);
    KORVEL_INSTALL(AudioState);
    KORVEL_INSTALL(AudioClock);
}

}  // namespace engine
