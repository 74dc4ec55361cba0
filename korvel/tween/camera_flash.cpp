/*
 * Plays a white flash over an image: Flash starts FlashCR on the last enabled component, which
 * shows the image, plays the sound, brightens, holds, dims and hides the image again. The instance
 * and the flashing flag live in one static state, so a running flash blocks a second one from
 * another component too.
 */
#include "korvel/tween/camera_flash.h"

#include "engine/core/static_reset.h"
#include "engine/core/type_builder.h"
#include "korvel/tween/animo.h"

namespace korvel {

namespace {

struct FlashState {
    engine::Ref<CameraFlash> instance;
    bool flashing = false;
};

FlashState& State() {
    static FlashState state;
    return state;
}

}  // namespace

KORVEL_STATIC_RESET(CameraFlashState) {
    // Puts the shared state back to no instance and no running flash.
    State() = FlashState{};
}

KORVEL_REGISTER(CameraFlash) {}

CameraFlash* CameraFlash::Instance() {
    return State().instance.get();
}

bool CameraFlash::flashing() {
    return State().flashing;
}

void CameraFlash::OnEnable() {
    State().instance = this;
    graphic = GetComponent<engine::Graphic>();
    if (engine::Graphic* g = graphic.get()) g->SetEnabled(false);
    audioSource = GetComponent<engine::AudioSource>();
}

void CameraFlash::OnDisable() {
    // A flash stopped half-way (its object switched off) must not leave the shared flag set, or no
    // flash would ever play again.
    if (flashCR.running()) {
        StopRoutine(flashCR);
        State().flashing = false;
        if (engine::Graphic* g = graphic.get()) g->SetEnabled(false);
    }
}

void CameraFlash::Flash() {
    CameraFlash* flash = Instance();
    if (!flash) return;
    engine::RoutineHandle handle = flash->StartRoutine(flash->FlashCR());
    // A call during a flash yields a routine that ends at once; storing its handle would lose the
    // running one, which OnDisable needs.
    if (handle.running()) flash->flashCR = handle;
}

engine::Routine CameraFlash::FlashCR() {
    if (State().flashing) co_return;
    State().flashing = true;
    engine::Ref<engine::Graphic> image = graphic;
    if (engine::Graphic* g = image.get()) g->SetEnabled(true);
    if (engine::AudioSource* source = audioSource.get()) source->Play();

    // Captures the image reference by value, since the tweens call this from Animo's runner.
    auto setColor = [image](engine::Color c) {
        if (engine::Graphic* g = image.get()) g->SetColor(c);
    };
    const engine::Color dim{1, 1, 1, kDimAlpha};
    const engine::Color white{1, 1, 1, 1};
    // Together with the hold and the fall, a flash lasts about 0.9 s (0.067 + 0.167 + 0.667).
    engine::RoutineHandle rise = Animo::Anim(dim, white, kRiseDuration, setColor, Curve::easeOut);
    co_await rise;
    co_await engine::Seconds{kHoldDuration};
    engine::RoutineHandle fall =
        Animo::Anim(white, dim, kFallDuration, setColor, Curve::easeInEaseOut);
    co_await fall;

    if (engine::Graphic* g = image.get()) g->SetEnabled(false);
    State().flashing = false;
}

}  // namespace korvel
