#pragma once
// MapHelper: the map between the place scenes. Four card buttons choose a place ("L1" to "L4"
// to the experience), the back button returns from a place to the map ("Map"), and the pop-up
// button opens or closes the information pop-up of the current place (white while one shows,
// grey otherwise).
#include <string>

#include "engine/anim/animator.h"
#include "engine/math/color.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/group_opacity.h"

namespace korvel {

class MapHelper : public engine::Behaviour {
    KORVEL_TYPE(MapHelper, engine::Behaviour);

  public:
    MapHelper() = default;

    static constexpr const char* onColor = "FFFFFF";
    static constexpr const char* offColor = "#999999";
    static constexpr float kButtonFade = 0.5f;
    // Names of the map buttons and paths of the cards below the map canvas, place 1 to 4.
    static constexpr const char* kButtonNames[4] = {"First", "Second", "Third", "Fourth"};
    static constexpr const char* kCardPaths[4] = {
        "CardOnMap_mesh/NorthernCalifornia_card", "CardOnMap_mesh/RockyMountains_card",
        "CardOnMap_mesh/KansasPlains_card", "CardOnMap_mesh/ChesapeakeBay_card"};

    // The map of the scene (null without one).
    static MapHelper* Instance() { return instance_.get(); }

    // The map canvas group's interactable and blocks-input flags.
    static void SetInteractable(bool interactable);
    // Fades the back and pop-up buttons in (interactable) or out (not interactable) over 0.5 s.
    static void ShowBackButton();
    static void HideBackButton();
    // "Expand" on all four cards.
    static void EnableButtons();
    // For each card: resets "Click" and "Expand", sets "Reset". Nothing without a map.
    static void DisableButtons();
    // The pop-up button's colour, and the scan overlay's "PopupText" shown or hidden.
    static void SwapOnColor();
    static void SwapOffColor();
    // Reads "RRGGBB" or "#RRGGBB" as an opaque colour (white for anything else).
    static engine::Color ParseColor(const std::string& hex);

    // Button handlers.
    void HandleAnimButton(int number);
    void HandleBackButton();
    void HandlePopupButton();

    // Scene settings.
    engine::Ref<engine::GroupOpacity> mapCanvas;
    engine::Ref<engine::Button> back;
    engine::Ref<engine::Button> popups;

    engine::Button* button(int index) const { return buttons_[index].get(); }
    engine::SceneObject* card(int index) const { return cards_[index].get(); }

  protected:
    void Awake() override;

  private:
    static void FadeButton(engine::Button* button, bool in);
    friend struct MapHelperStatics;
    static engine::Ref<MapHelper> instance_;
    engine::Ref<engine::Button> buttons_[4];     // first, second, third, fourth
    engine::Ref<engine::SceneObject> cards_[4];  // ggb, camp, flowers, lake
};

}  // namespace korvel
