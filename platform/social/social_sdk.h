#pragma once
// The social-network SDK (desktop): initialise with an initialisation-finished callback and an
// app-hidden/shown callback, then signal app activations. Initialisation finishes on the next
// frame (the frame loop calls OnFrame). Main thread only.
#include <functional>
#include <string>

namespace platform::social {

using InitCallback = std::function<void()>;
// Called with false while the SDK shows its own UI over the app, true when the app shows again.
using HideCallback = std::function<void(bool appShown)>;

// True once initialisation has finished.
bool IsInitialized();
// Starts initialisation; `onInit` runs when it finishes (next frame). A second call while one
// runs or after it finished only replaces the callbacks.
void Init(InitCallback onInit, HideCallback onHide);
// Records an app activation (ignored with a warning before initialisation finished).
void ActivateApp();
// Number of activations recorded.
int ActivationCount();
// Advances the SDK by one frame; the frame loop calls this once per frame.
void OnFrame();
// Forgets everything (a new World, a new test).
void Reset();

}  // namespace platform::social
