/*
 * Wires the map's four place buttons, the back button and the pop-up button, and fades or locks
 * them as the experience moves between map and places. A place button does not switch the scene
 * itself: it sends a trigger to the experience's controllers. KorvelAnimHelper and
 * KorvelObjectHandler adjust the map through the static calls, which act on the helper that woke
 * last and do nothing to the map without one.
 */
#include "korvel/experience/map_helper.h"

#include <cstdlib>

#include "engine/core/static_reset.h"
#include "engine/core/type_builder.h"
#include "engine/ui/graphic.h"
#include "korvel/app/scan_overlay.h"
#include "korvel/experience/korvel_anim_helper.h"
#include "korvel/experience/korvel_object_handler.h"
#include "korvel/experience/popup_helper.h"
#include "korvel/tween/ui_fader.h"
#include "korvel/util/utils.h"

namespace korvel {

engine::Ref<MapHelper> MapHelper::instance_;

struct MapHelperStatics {
    static void Reset() { MapHelper::instance_.reset(); }
};
KORVEL_STATIC_RESET(MapHelperState) {
    MapHelperStatics::Reset();
}

KORVEL_REGISTER(MapHelper) {
    KORVEL_FIELD(mapCanvas);
    KORVEL_FIELD(back);
    KORVEL_FIELD(popups);
    KORVEL_OP(HandleAnimButton);
    KORVEL_OP(HandleBackButton);
    KORVEL_OP(HandlePopupButton);
}

namespace {
engine::Animator* CardAnim(engine::SceneObject* card) {
    return card ? card->GetComponent<engine::Animator>() : nullptr;
}
}  // namespace

void MapHelper::Awake() {
    instance_ = this;
    // Without a mapCanvas the search starts from this object, but SetInteractable then has nothing
    // to act on and returns early.
    const engine::Transform* canvas = mapCanvas ? &mapCanvas->transform() : &transform();
    for (int i = 0; i < 4; ++i) {
        buttons_[i] = Utils::FindComponent<engine::Button>(canvas, kButtonNames[i]);
        // Copied into the lambda so that each button keeps its own number from 1 to 4; a reference
        // to `i` would be dangling by the time of a press.
        const int number = i + 1;
        Utils::SetListener(buttons_[i].get(), [this, number] { HandleAnimButton(number); });
    }
    Utils::SetListener(back.get(), [this] { HandleBackButton(); });
    Utils::SetListener(popups.get(), [this] { HandlePopupButton(); });
    if (auto* b = back.get()) b->SetInteractable(false);
    if (auto* b = popups.get()) b->SetInteractable(false);
    for (int i = 0; i < 4; ++i) cards_[i] = Utils::FindSceneObject(canvas, kCardPaths[i]);
    // Works through instance_ and cards_, so both must be filled by now.
    DisableButtons();
}

void MapHelper::SetInteractable(bool interactable) {
    MapHelper* self = instance_.get();
    if (!self || !self->mapCanvas) return;
    self->mapCanvas->SetInteractable(interactable);
    self->mapCanvas->SetBlocksInput(interactable);
}

void MapHelper::FadeButton(engine::Button* button, bool in) {
    if (!button) return;
    // The fader is optional: without one the button does not fade, but it is still locked or
    // unlocked.
    if (auto* fader = button->GetComponent<UIFader>()) {
        if (in)
            fader->FadeIn(kButtonFade);
        else
            fader->FadeOut(kButtonFade);
    }
    button->SetInteractable(in);
}

void MapHelper::ShowBackButton() {
    MapHelper* self = instance_.get();
    if (!self) return;
    FadeButton(self->back.get(), true);
    FadeButton(self->popups.get(), true);
}

void MapHelper::HideBackButton() {
    MapHelper* self = instance_.get();
    if (!self) return;
    FadeButton(self->back.get(), false);
    FadeButton(self->popups.get(), false);
}

void MapHelper::EnableButtons() {
    MapHelper* self = instance_.get();
    if (!self) return;
    for (auto& card : self->cards_)
        if (auto* anim = CardAnim(card.get())) anim->SetTrigger("Expand");
}

void MapHelper::DisableButtons() {
    MapHelper* self = instance_.get();
    if (!self) return;
    for (auto& card : self->cards_)
        if (auto* anim = CardAnim(card.get())) {
            // Cleared before "Reset" is set, so that a leftover trigger cannot move the card on
            // again once it has been reset.
            anim->ResetTrigger("Click");
            anim->ResetTrigger("Expand");
            anim->SetTrigger("Reset");
        }
}

// The leading "#" is optional, and anything but six hex digits gives opaque white. "#FF8000"
// becomes 0xFF8000: red 255/255 is 1, green 128/255 is about 0.502 and blue is 0.
engine::Color MapHelper::ParseColor(const std::string& hex) {
    std::string digits = !hex.empty() && hex[0] == '#' ? hex.substr(1) : hex;
    // The characters are checked because strtoul alone would also take signs, spaces or a prefix,
    // as in the six characters "0x12AB".
    if (digits.size() != 6 ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return {1, 1, 1, 1};
    const unsigned long v = std::strtoul(digits.c_str(), nullptr, 16);
    return {float((v >> 16) & 0xff) / 255.0f, float((v >> 8) & 0xff) / 255.0f,
            float(v & 0xff) / 255.0f, 1.0f};
}

namespace {
void SetPopupButtonColor(engine::Button* button, engine::Color color) {
    if (!button) return;
    engine::Graphic* image = button->targetGraphic();
    if (!image) image = button->GetComponent<engine::Graphic>();
    if (image) image->SetColor(color);
}
}  // namespace

// The button's colour and the overlay's text are independent: without a map helper the text is
// still switched.
void MapHelper::SwapOnColor() {
    if (MapHelper* self = instance_.get())
        SetPopupButtonColor(self->popups.get(), ParseColor(onColor));
    if (auto* text = ScanOverlay::popupText()) text->SetActive(true);
}

void MapHelper::SwapOffColor() {
    if (MapHelper* self = instance_.get())
        SetPopupButtonColor(self->popups.get(), ParseColor(offColor));
    if (auto* text = ScanOverlay::popupText()) text->SetActive(false);
}

void MapHelper::HandleAnimButton(int number) {
    static const char* kTriggers[4] = {"L1", "L2", "L3", "L4"};
    // Button 2 uses cards_[1] and sends "L2". A number outside 1 to 4 sends no trigger to the
    // experience, yet the cards are still reset.
    if (number >= 1 && number <= 4) {
        if (auto* anim = CardAnim(cards_[number - 1].get())) anim->SetTrigger("Click");
        KorvelObjectHandler::CallAnim(kTriggers[number - 1]);
    }
    DisableButtons();
}

void MapHelper::HandleBackButton() {
    KorvelObjectHandler::CallAnim("Map");
    // ShowPopup restarts its timer only while no countdown is running, so clearing the flag lets
    // the next place begin again from 0.
    if (PopupHelper* p = PopupHelper::instance()) p->timerCountDown = false;
    SetInteractable(true);
    HideBackButton();
}

void MapHelper::HandlePopupButton() {
    PopupHelper* p = PopupHelper::instance();
    // canTransition is a gate: a press that shows or hides a pop-up closes it at the end, and
    // later presses are ignored until it is opened again elsewhere.
    if (!p || !p->canTransition) return;
    if (p->isVisible) {
        PopupHelper::HidePopup();
    } else {
        switch (KorvelAnimHelper::CurrentScene()) {
            case KorvelAnimHelper::scene::ggb:
                PopupHelper::SetGGBPopup();
                break;
            case KorvelAnimHelper::scene::camp:
                PopupHelper::SetCampPopup();
                break;
            case KorvelAnimHelper::scene::sunflower:
                PopupHelper::SetSunflowerPopup();
                break;
            case KorvelAnimHelper::scene::lake:
                PopupHelper::SetLakePopup();
                break;
            default:
                return;  // the intro has no pop-up; the next press still counts
        }
    }
    p->canTransition = false;
}

}  // namespace korvel
