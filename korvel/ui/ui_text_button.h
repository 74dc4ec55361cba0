#pragma once
// UITextButton: a UI text whose colour-tagged runs ("<color=#...>link</color>") are links. Each
// time the text is laid out again it finds the links and the rectangles they cover (one per line
// a link spans, from the text generator's character and line entries); a tap inside one raises
// OnClick with the link's index.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vec.h"
#include "engine/scene/event.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/text.h"

namespace korvel::Vemora {

class UITextButton : public engine::Text, public engine::IPointerClickHandler {
    KORVEL_TYPE(UITextButton, engine::Text);

  public:
    // One link: its index, the positions of its colour value's "#", of its first and of its last
    // character (raw text units, markup included), and the areas it covers in local space.
    struct ButtonRect {
        std::int32_t index = 0;
        std::int32_t sci = 0;
        std::int32_t si = 0;
        std::int32_t ei = 0;
        std::vector<engine::Rect> rects;
    };
    using ButtonClickedEvent = engine::BasicEvent<std::int32_t>;

    UITextButton() = default;

    ButtonClickedEvent OnClick;  // raised with the link index; scene-wired or run-time listeners

    // Replaces link `buttonIndex`'s colour value with `colorString`; an index out of range does
    // nothing.
    void SetColor(int buttonIndex, const std::string& colorString);
    // The same with "#RRGGBBAA" from the colour's 8-bit channels.
    void SetColor(int buttonIndex, engine::Color color);

    // The links of the current layout (laid out now when the text changed).
    const std::vector<ButtonRect>& buttonRects();
    engine::Vec2 lastClickPosition() const { return lastClickPosition_; }

    // Finds the colour runs of `text` that are links (at least two characters of link text).
    static std::vector<ButtonRect> FindLinks(const std::string& text);
    // The link rectangles of `links` from a layout of their text.
    static void BuildRects(std::vector<ButtonRect>& links, const engine::TextLayout& layout);

    void OnPointerClick(engine::PointerEventData& e) override;

  protected:
    void OnEnable() override;
    void OnLayoutRebuilt(const engine::TextLayout& layout) override;

  private:
    std::vector<ButtonRect> buttonRects_;
    engine::Vec2 lastClickPosition_;
};

}  // namespace korvel::Vemora
