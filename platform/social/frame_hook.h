#pragma once
// Drives the social SDK from the frame loop: OnFrame once per frame (in the input phase). The SDK
// resets itself whenever a World is created. platform::social::Install installs it; later calls do
// nothing.
#include "engine/scene/world.h"
#include "platform/social/social_sdk.h"

namespace platform::social {

inline void InstallFrameHook() {
    static const int id = engine::World::AddGlobalHook(
        engine::FramePhase::Input, [](engine::World&) { OnFrame(); }, 100);
    (void)id;
}

}  // namespace platform::social
