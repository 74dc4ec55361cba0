// Every World drives the social SDK once per frame from the moment this library is loaded.
#include "platform/social/frame_hook.h"

namespace {
[[maybe_unused]] const bool kInstalled = (platform::social::InstallFrameHook(), true);
}  // namespace
