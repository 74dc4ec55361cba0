// Desktop social-network SDK: initialisation completes on the frame after Init.
#include "platform/social/social_sdk.h"

#include "engine/core/log.h"
#include "engine/core/static_reset.h"
#include "platform/social/social_sdk_testing.h"

namespace platform::social {

namespace {

// Init sets `pending`, and the next OnFrame clears it and settles `initialized`.
struct State {
    bool initialized = false;
    bool pending = false;
    bool failNext = false;
    int activations = 0;
    InitCallback onInit;
    HideCallback onHide;
};

State& S() {
    static State state;
    return state;
}

}  // namespace

KORVEL_STATIC_RESET(SocialSdkState) {
    Reset();
}
bool IsInitialized() {
    return S().initialized;
}

void Init(InitCallback onInit, HideCallback onHide) {
    State& s = S();
    s.onInit = std::move(onInit);
    s.onHide = std::move(onHide);
    // Once initialised, a further call swaps the callbacks but `onInit` is not run again.
    if (!s.initialized) s.pending = true;
}

void ActivateApp() {
    State& s = S();
    if (!s.initialized) {
        engine::Log::Warning("Social SDK: app activation before initialisation; ignored");
        return;
    }
    ++s.activations;
}

int ActivationCount() {
    return S().activations;
}

void OnFrame() {
    State& s = S();
    if (!s.pending) return;
    // Cleared before the callback runs, so an Init made inside it can set it again for the
    // following frame.
    s.pending = false;
    s.initialized = !s.failNext;
    // A simulated failure lasts for one attempt. `onInit` runs either way, so the callback must
    // ask IsInitialized how it went.
    s.failNext = false;
    if (s.onInit) {
        InitCallback callback = s.onInit;  // the callback may call Init again
        callback();
    }
}

void SimulateOverlay(bool shown) {
    State& s = S();
    if (s.onHide) {
        HideCallback callback = s.onHide;
        // Inverted because the callback is told whether the app shows, not the overlay: shown true
        // passes false.
        callback(!shown);
    }
}

void SetFailNextInit(bool fail) {
    S().failNext = fail;
}

void Reset() {
    S() = State{};
}

}  // namespace platform::social
