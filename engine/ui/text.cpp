/*
 * Feeds a text component's fields to the layout generator and packs the result into a draw item.
 * AppendDrawItems asks layout(), which builds the current settings and reuses the kept layout
 * while text and settings still match. The setters need only mark the vertices dirty, since that
 * comparison finds the change.
 */
#include "engine/ui/text.h"

#include "engine/scene/scene_object.h"
#include "engine/ui/ui_rect.h"

namespace engine {
namespace {
bool gCaching = true;
}

void Text::SetLayoutCaching(bool on) {
    gCaching = on;
}
bool Text::LayoutCaching() {
    return gCaching;
}

std::uint64_t Text::contentVersion() {
    if (!gCaching) ++forcedLayouts_;  // a new number without announcing a change to every canvas
    // The forced count stays in the sum after caching is switched back on, so the number does not
    // drop back.
    return Graphic::contentVersion() + forcedLayouts_;
}

void Text::SetText(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    SetVerticesDirty();
}

void Text::SetFontName(std::string name) {
    fontName_ = std::move(name);
    SetVerticesDirty();
}

const std::shared_ptr<Font>& Text::font() {
    // The lookup happens at the first use after a name change, not in SetFontName.
    if (!font_ || loadedFontName_ != fontName_) {
        font_ = FontLibrary::Get(fontName_);
        loadedFontName_ = fontName_;
    }
    return font_;
}

TextSettings Text::settings() {
    TextSettings s;
    s.font = font().get();
    s.fontSize = fontSize_;
    s.lineSpacing = lineSpacing_;
    s.richText = richText_;
    s.alignment = alignment_;
    s.horizontalOverflow = horizontalOverflow_;
    s.verticalOverflow = verticalOverflow_;
    const Rect r = localRect();
    s.extents = r.size();
    if (UIRect* rt = rectTransform()) s.pivot = rt->pivot();
    return s;
}

std::shared_ptr<const TextLayout> Text::layout() {
    const TextSettings s = settings();
    if (gCaching && layout_ && s == layoutSettings_ && layoutText_ == text_) return layout_;
    // With caching off the shared cache is bypassed too, so the text is really laid out.
    layout_ = gCaching ? TextLayoutCache::Shared().Get(text_, s)
                       : std::make_shared<const TextLayout>(GenerateText(text_, s));
    layoutText_ = text_;
    layoutSettings_ = s;
    ++layoutCount_;
    OnLayoutRebuilt(*layout_);
    return layout_;
}

float Text::preferredWidth() {
    return PreferredTextSize(text_, settings()).x;
}
float Text::preferredHeight() {
    return PreferredTextSize(text_, settings()).y;
}

void Text::AppendDrawItems(std::vector<UiDrawItem>& out, float groupAlpha) {
    auto l = layout();
    // Blank text, or text whose lines are all truncated, adds no draw item.
    if (l->glyphs.empty()) return;
    UiGlyphRun run;
    run.font = font();
    run.layout = std::move(l);
    run.localToWorld = transform().localToWorld();
    run.pixelScale = transform().lossyScale().y;
    run.color = color_.WithAlpha(color_.a * rendererAlpha_ * groupAlpha);
    run.material = material_.get();
    out.emplace_back(std::move(run));
}

}  // namespace engine
