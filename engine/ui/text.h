#pragma once
// A UI text: rich-text markup, font by name, size, alignment, wrapping. The layout is kept until
// the text, a setting or the rectangle's size changes (and shared between equal texts through
// the layout cache).
#include <memory>
#include <string>

#include "engine/ui/graphic.h"
#include "engine/ui/text_generator.h"

namespace engine {

class Text : public Graphic {
    KORVEL_TYPE(Text, Graphic);

    Text() = default;

    const std::string& text() const { return text_; }
    void SetText(std::string t);
    const std::string& fontName() const { return fontName_; }
    // Picks a font by name; an unknown one logs once and falls back to the default font.
    void SetFontName(std::string name);
    float fontSize() const { return fontSize_; }
    void SetFontSize(float size) {
        fontSize_ = size;
        SetVerticesDirty();
    }
    TextAnchor alignment() const { return alignment_; }
    void SetAlignment(TextAnchor a) {
        alignment_ = a;
        SetVerticesDirty();
    }
    bool richText() const { return richText_; }
    void SetRichText(bool v) {
        richText_ = v;
        SetVerticesDirty();
    }
    HorizontalOverflow horizontalOverflow() const { return horizontalOverflow_; }
    void SetHorizontalOverflow(HorizontalOverflow v) {
        horizontalOverflow_ = v;
        SetVerticesDirty();
    }
    VerticalOverflow verticalOverflow() const { return verticalOverflow_; }
    void SetVerticalOverflow(VerticalOverflow v) {
        verticalOverflow_ = v;
        SetVerticesDirty();
    }
    float lineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float v) {
        lineSpacing_ = v;
        SetVerticesDirty();
    }

    const std::shared_ptr<Font>& font();
    // The settings the layout uses now.
    TextSettings settings();
    // The current layout (laid out again only when something changed).
    std::shared_ptr<const TextLayout> layout();
    // Size the text needs unwrapped.
    float preferredWidth();
    float preferredHeight();
    // Times the text was laid out (a cache hit counts too; an unchanged frame does not).
    int layoutCount() const { return layoutCount_; }

    void AppendDrawItems(std::vector<UiDrawItem>& out, float groupAlpha) override;
    using Graphic::AppendDrawItems;
    // With layout caching off this moves on every call, so every frame lays the text out again.
    std::uint64_t contentVersion() override;

    // Benchmarks switch caching off to measure layout; on by default.
    static void SetLayoutCaching(bool on);
    static bool LayoutCaching();

    // Registered fields.
    std::string text_;
    std::string fontName_ = FontLibrary::kDefaultFont;
    float fontSize_ = 14;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    bool richText_ = true;
    HorizontalOverflow horizontalOverflow_ = HorizontalOverflow::Wrap;
    VerticalOverflow verticalOverflow_ = VerticalOverflow::Truncate;
    float lineSpacing_ = 1;

  protected:
    // Called after every new layout (links over text rebuild their rectangles here).
    virtual void OnLayoutRebuilt(const TextLayout& layout) { (void)layout; }

  private:
    std::shared_ptr<Font> font_;
    std::string loadedFontName_;
    std::shared_ptr<const TextLayout> layout_;
    std::string layoutText_;
    TextSettings layoutSettings_;
    int layoutCount_ = 0;
    std::uint64_t forcedLayouts_ = 0;  // contentVersion() calls with layout caching off
};

}  // namespace engine
