/*
 * Turns colour-tagged runs of a text into tappable links. Each layout rebuild enters through
 * OnLayoutRebuilt, where FindLinks records raw text positions and BuildRects turns them into
 * local-space rectangles. Clicks and colour changes both fetch the list through buttonRects(),
 * which brings the layout up to date first, so neither works with positions from an older text. A
 * colour change edits the markup itself and hands the whole new string to SetText.
 */
#include "korvel/ui/ui_text_button.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/type_builder.h"
#include "engine/gfx/texture.h"
#include "engine/scene/transform.h"
#include "engine/ui/rect_math.h"

namespace korvel::Vemora {

KORVEL_REGISTER(UITextButton) {
    KORVEL_FIELD(OnClick);
}

namespace {
constexpr std::string_view kOpenTag = "<color";
constexpr std::string_view kCloseTag = "</color>";
}  // namespace

// For "<color=#FF0000>Buy</color>" the "#" is at 7, ">" at 14 and the closing tag at 18, giving
// sci 7, si 15 and ei 17. A tag with a missing piece ends the search, and the links found before
// it are kept.
std::vector<UITextButton::ButtonRect> UITextButton::FindLinks(const std::string& text) {
    std::vector<ButtonRect> links;
    std::size_t open = text.find(kOpenTag);
    while (open != std::string::npos) {
        const std::size_t hash = text.find('#', open + kOpenTag.size());
        if (hash == std::string::npos) break;
        const std::size_t gt = text.find('>', hash);
        if (gt == std::string::npos) break;
        const std::size_t close = text.find(kCloseTag, gt);
        if (close == std::string::npos) break;
        const auto si = static_cast<std::int32_t>(gt + 1);
        const auto ei = static_cast<std::int32_t>(close) - 1;
        // A run of one character, or an empty one, is not a link.
        if (si < ei) {
            ButtonRect link;
            // Numbered by links kept, so a run that is too short uses up no index.
            link.index = static_cast<std::int32_t>(links.size());
            link.sci = static_cast<std::int32_t>(hash);
            link.si = si;
            link.ei = ei;
            links.push_back(std::move(link));
        }
        // Resuming past the closing tag keeps the runs apart and in ascending text order, which
        // BuildRects depends on.
        open = text.find(kOpenTag, close + kCloseTag.size());
    }
    return links;
}

void UITextButton::BuildRects(std::vector<ButtonRect>& links, const engine::TextLayout& layout) {
    if (links.empty() || layout.lines.empty()) return;
    const auto& chars = layout.characters;
    const auto& lines = layout.lines;
    // Carried from link to link and never moved back: one pass over the lines serves all links,
    // provided they come sorted by position.
    std::size_t line = 0;
    float lineHeight = lines[0].height;
    for (ButtonRect& link : links) {
        link.rects.clear();
        float minX = 0, minY = 0, maxX = 0, maxY = 0;
        int count = 0;
        auto finish = [&] {
            link.rects.push_back(engine::Rect{minX, minY, maxX - minX, maxY - minY});
            count = 0;
        };
        // The layout may hold fewer characters than the text, so the end is checked against both.
        for (int j = link.si; j <= link.ei && j < static_cast<int>(chars.size()); ++j) {
            while (line + 1 < lines.size() && j >= lines[line + 1].startCharIdx) {
                // A link running on to a new line closes its rectangle here, before the height
                // changes to that of the new line.
                if (count > 0) finish();
                ++line;
                lineHeight = lines[line].height;
            }
            const engine::CharacterEntry& c = chars[j];
            // Entries without width cover no area and must not stretch the rectangle.
            if (c.charWidth == 0) continue;
            const float x = c.cursorPos.x, y = c.cursorPos.y;
            if (count == 0) {
                minX = x;
                maxX = x + c.charWidth;
                // The cursor is at the character's top and y grows upwards: with y 10 and a line
                // height of 20 the box runs from -10 to 10.
                minY = y - lineHeight;
                maxY = y;
            } else {
                minX = std::min({minX, x, x + c.charWidth});
                maxX = std::max({maxX, x, x + c.charWidth});
                minY = std::min({minY, y, y - lineHeight});
                maxY = std::max({maxY, y, y - lineHeight});
            }
            ++count;
        }
        if (count > 0) finish();
    }
}

const std::vector<UITextButton::ButtonRect>& UITextButton::buttonRects() {
    layout();  // lays out again (and rebuilds the links) only when something changed
    return buttonRects_;
}

void UITextButton::OnLayoutRebuilt(const engine::TextLayout& layout) {
    buttonRects_ = FindLinks(text());
    // The generator works in the element's local space already, so the rectangles need no
    // scaling.
    BuildRects(buttonRects_, layout);
}

void UITextButton::OnEnable() {
    engine::Text::OnEnable();
    SetVerticesDirty();
}

void UITextButton::OnPointerClick(engine::PointerEventData& e) {
    const auto local =
        engine::ScreenPointToLocalPoint(transform().localToWorld(), e.pressPosition, nullptr);
    if (!local) return;
    // Stored for a click that hits no link too, but left as it was when the conversion fails.
    lastClickPosition_ = *local;
    for (const ButtonRect& link : buttonRects()) {
        for (const engine::Rect& r : link.rects) {
            if (r.Contains(*local)) {
                OnClick.Invoke(link.index);
                // Leaving at once matters: a listener may change the text, and a rebuild would
                // replace the list being walked.
                return;
            }
        }
    }
}

void UITextButton::SetColor(int buttonIndex, const std::string& colorString) {
    const auto& links = buttonRects();
    if (buttonIndex < 0 || buttonIndex >= static_cast<int>(links.size())) return;
    const std::string& current = text();
    const std::size_t sci = static_cast<std::size_t>(links[buttonIndex].sci);
    const std::size_t gt = current.find('>', sci);
    if (gt == std::string::npos) return;
    std::string next = current;
    // Replaces from the "#" up to, but not including, the ">", so colorString has to bring its own
    // "#" for FindLinks to find the link again.
    next.replace(sci, gt - sci, colorString);
    SetText(std::move(next));
}

void UITextButton::SetColor(int buttonIndex, engine::Color color) {
    const engine::Color32 c = engine::ToColor32(color);
    // One "#", eight hex digits and the terminating zero; opaque red gives "#FF0000FF".
    char buffer[10];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", c.r, c.g, c.b, c.a);
    SetColor(buttonIndex, std::string(buffer));
}

}  // namespace korvel::Vemora
