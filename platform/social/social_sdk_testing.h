#pragma once
// Test seams of the desktop social-network SDK: its own UI over the app, and a failing start.
#include "platform/social/social_sdk.h"

namespace platform::social {

// Shows (false) or hides (true) the SDK's own UI, calling the hide callback.
void SimulateOverlay(bool shown);
// Makes the next initialisation fail (IsInitialized stays false; the callback still runs).
void SetFailNextInit(bool fail);

}  // namespace platform::social
