/*
 * Splits marked-up text into spans of byte ranges, each either a tag or visible text with its
 * style. FindTags collects the well-formed tags and keeps only those that pair up; ParseRichText
 * then walks them in order with a stack of open tags and computes a style for each visible
 * stretch. Anything that is not a paired tag stays visible as typed. StripRichText joins the
 * visible spans of the same parse, so both agree on what counts as markup.
 */
#include "engine/ui/rich_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace engine {
namespace {

enum class TagKind { Color, Size, Bold, Italic };

// One tag found in the raw text. The colour or size is filled in only for an opening tag of that
// kind; closing tags carry just their kind and position.
struct Tag {
    std::size_t begin = 0;  // position of '<'
    std::size_t end = 0;    // one past '>'
    TagKind kind = TagKind::Color;
    bool closing = false;
    Color color;
    float size = 0;
    bool paired = false;
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view Unquote(std::string_view v) {
    // Quotes go only as a matching pair; a lone quote or a mixed pair stays in the value and makes
    // it fail to parse later.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

std::optional<TagKind> KindOf(std::string_view name) {
    if (name == "color") return TagKind::Color;
    if (name == "size") return TagKind::Size;
    if (name == "b") return TagKind::Bold;
    if (name == "i") return TagKind::Italic;
    return std::nullopt;
}

// Reads the tag whose '<' is at `lt` and whose '>' is at `gt`; none when it is not a known tag.
std::optional<Tag> ReadTag(std::string_view raw, std::size_t lt, std::size_t gt) {
    std::string_view body = raw.substr(lt + 1, gt - lt - 1);
    Tag tag;
    tag.begin = lt;
    tag.end = gt + 1;
    if (!body.empty() && body.front() == '/') {
        // The whole rest must be a tag name, so "</color=red>" is not a tag and stays as text.
        auto kind = KindOf(body.substr(1));
        if (!kind) return std::nullopt;
        tag.kind = *kind;
        tag.closing = true;
        return tag;
    }
    const auto eq = body.find('=');
    // Without '=' eq is npos, and substr then takes the whole body as the name.
    auto kind = KindOf(body.substr(0, eq));
    if (!kind) return std::nullopt;
    tag.kind = *kind;
    const bool wantsValue = *kind == TagKind::Color || *kind == TagKind::Size;
    // Refuses both mismatches: "<b=1>" has a value it must not have, and "<size>" lacks the one it
    // needs.
    if (wantsValue != (eq != std::string_view::npos)) return std::nullopt;
    if (!wantsValue) return tag;
    std::string_view value = Unquote(body.substr(eq + 1));
    if (*kind == TagKind::Color) {
        auto c = ParseRichTextColor(value);
        if (!c) return std::nullopt;
        tag.color = *c;
    } else {
        float v = 0;
        auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        // The number must use up the whole value, so "12px" is refused. Writing !(v > 0) rather
        // than v <= 0 also refuses NaN.
        if (ec != std::errc() || p != value.data() + value.size() || !(v > 0)) return std::nullopt;
        tag.size = v;
    }
    return tag;
}

// Every well-formed tag of the text, in order, with `paired` set on those properly closed.
std::vector<Tag> FindTags(std::string_view raw) {
    std::vector<Tag> tags;
    for (std::size_t i = raw.find('<'); i != std::string_view::npos; i = raw.find('<', i)) {
        const auto gt = raw.find('>', i + 1);
        // With no '>' left, no later '<' can form a tag either.
        if (gt == std::string_view::npos) break;
        // A '<' inside the candidate starts a new candidate: "a <b <b>x</b>" keeps "<b " as text.
        const auto innerLt = raw.find('<', i + 1);
        if (innerLt != std::string_view::npos && innerLt < gt) {
            i = innerLt;
            continue;
        }
        if (auto tag = ReadTag(raw, i, gt)) {
            tags.push_back(*tag);
            i = gt + 1;
        } else {
            // Steps past this '<' only, leaving it as text, and searches on from the next
            // character.
            i += 1;
        }
    }
    // Match closing tags with the nearest open tag of the same kind; tags opened in between
    // and never closed stay plain text.
    std::vector<std::size_t> open;
    for (std::size_t t = 0; t < tags.size(); ++t) {
        if (!tags[t].closing) {
            open.push_back(t);
            continue;
        }
        auto it = std::find_if(open.rbegin(), open.rend(),
                               [&](std::size_t o) { return tags[o].kind == tags[t].kind; });
        // A closing tag with nothing to close stays unpaired and is removed below.
        if (it == open.rend()) continue;
        const std::size_t match = *it;
        // std::next(it).base() is the forward position of the match, so the match and everything
        // opened after it go. In "<b><i>x</b></i>", "</b>" removes both entries, "</i>" then finds
        // none, and both italic tags show as text.
        open.erase(std::next(it).base(), open.end());
        tags[match].paired = true;
        tags[t].paired = true;
    }
    // Removed only after matching, because open holds indices into tags that an earlier removal
    // would shift.
    std::erase_if(tags, [](const Tag& t) { return !t.paired; });
    return tags;
}

// Sets only the field of the tag's own kind, so nested tags of different kinds add up and a later
// one of the same kind replaces the value.
void Apply(TextStyle& style, const Tag& tag) {
    switch (tag.kind) {
        case TagKind::Color:
            style.color = tag.color;
            break;
        case TagKind::Size:
            style.size = tag.size;
            break;
        case TagKind::Bold:
            style.bold = true;
            break;
        case TagKind::Italic:
            style.italic = true;
            break;
    }
}

}  // namespace

std::optional<Color> ParseRichTextColor(std::string_view value) {
    // ReadTag passes a value already unquoted, but direct callers may pass a quoted one.
    value = Unquote(value);
    if (!value.empty() && value.front() == '#') {
        std::string_view hex = value.substr(1);
        // Checking every digit first means channel never computes with HexDigit's -1.
        for (char c : hex)
            if (HexDigit(c) < 0) return std::nullopt;
        auto channel = [&](std::size_t i, std::size_t width) {
            // A single digit is doubled by the factor 17: "8" gives 136, the same as "88", and "f"
            // gives 255.
            int v =
                width == 1 ? HexDigit(hex[i]) * 17 : HexDigit(hex[i]) * 16 + HexDigit(hex[i + 1]);
            return static_cast<float>(v) / 255.0f;
        };
        switch (hex.size()) {
            // Three and six digits give an opaque colour; four and eight take the last channel as
            // alpha.
            case 3:
                return Color{channel(0, 1), channel(1, 1), channel(2, 1), 1};
            case 4:
                return Color{channel(0, 1), channel(1, 1), channel(2, 1), channel(3, 1)};
            case 6:
                return Color{channel(0, 2), channel(2, 2), channel(4, 2), 1};
            case 8:
                return Color{channel(0, 2), channel(2, 2), channel(4, 2), channel(6, 2)};
            default:
                return std::nullopt;
        }
    }
    struct Named {
        const char* name;
        std::uint32_t rgb;
    };
    static constexpr Named kNames[] = {
        {"aqua", 0x00FFFF},   {"black", 0x000000},     {"blue", 0x0000FF},    {"brown", 0xA52A2A},
        {"cyan", 0x00FFFF},   {"darkblue", 0x0000A0},  {"fuchsia", 0xFF00FF}, {"green", 0x008000},
        {"grey", 0x808080},   {"lightblue", 0xADD8E6}, {"lime", 0x00FF00},    {"magenta", 0xFF00FF},
        {"maroon", 0x800000}, {"navy", 0x000080},      {"olive", 0x808000},   {"orange", 0xFFA500},
        {"purple", 0x800080}, {"red", 0xFF0000},       {"silver", 0xC0C0C0},  {"teal", 0x008080},
        {"white", 0xFFFFFF},  {"yellow", 0xFFFF00},
    };
    for (const auto& n : kNames) {
        // Names match exactly and in lower case, so "Red" gives no colour.
        if (value == n.name) {
            return Color{static_cast<float>((n.rgb >> 16) & 0xFF) / 255.0f,
                         static_cast<float>((n.rgb >> 8) & 0xFF) / 255.0f,
                         static_cast<float>(n.rgb & 0xFF) / 255.0f, 1};
        }
    }
    return std::nullopt;
}

// The spans cover the whole text in order without gaps. "a<b>c</b>" gives plain 0..1, markup 1..4,
// bold 4..5 and markup 5..9.
std::vector<RichTextSpan> ParseRichText(std::string_view raw) {
    std::vector<RichTextSpan> spans;
    const std::vector<Tag> tags = FindTags(raw);
    // These point into tags, which is const and outlives them here, so the pointers stay valid.
    std::vector<const Tag*> active;  // open tags, innermost last
    std::size_t pos = 0;
    auto visible = [&](std::size_t end) {
        // Tags side by side, or at the start or end of the text, leave nothing between them and
        // add no empty span.
        if (end <= pos) return;
        TextStyle style;
        // Applied from the outermost in, so the innermost tag of a kind wins: text in size 10
        // inside size 20 gets 10.
        for (const Tag* t : active) Apply(style, *t);
        spans.push_back({pos, end, false, style});
        pos = end;
    };
    for (const Tag& tag : tags) {
        // Emits the text before the tag first, while active still holds the styles that applied to
        // it.
        visible(tag.begin);
        spans.push_back({tag.begin, tag.end, true, {}});
        pos = tag.end;
        if (!tag.closing) {
            active.push_back(&tag);
        } else {
            auto it = std::find_if(active.rbegin(), active.rend(),
                                   [&](const Tag* t) { return t->kind == tag.kind; });
            // Removing the closed tag brings back an outer tag of the same kind, since the next
            // style is built afresh from what remains.
            if (it != active.rend()) active.erase(std::next(it).base());
        }
    }
    visible(raw.size());
    return spans;
}

std::string StripRichText(std::string_view raw) {
    std::string out;
    for (const auto& span : ParseRichText(raw))
        if (!span.markup) out.append(raw.substr(span.begin, span.end - span.begin));
    return out;
}

}  // namespace engine
