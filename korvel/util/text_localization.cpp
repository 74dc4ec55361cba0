/*
 * Fills UI texts from one shared tree parsed from the language's JSON document. Enabling a
 * component starts a routine that waits for the end of the frame, loads the tree if no one has
 * yet, and sets the text found under its key. Localized offers the same look-up to other code and
 * loads on demand, whereas SetTextFromKey expects the tree to be there already.
 */
#include "korvel/util/text_localization.h"

#include <vector>

#include "engine/core/log.h"
#include "engine/core/static_reset.h"
#include "engine/core/type_builder.h"
#include "engine/io/resources.h"
#include "korvel/util/json_well_formed.h"
#include "korvel/util/system_language.h"

namespace korvel {

JSONParser::ListPtr TextLocalization::kvpRoot;

// The document is read once per run; each World is a new run for tests and scenarios.
struct TextLocalizationStatics {
    static void Reset() { TextLocalization::kvpRoot.reset(); }
};
KORVEL_STATIC_RESET(TextLocalizationState) {
    TextLocalizationStatics::Reset();
}

KORVEL_REGISTER(TextLocalization) {
    KORVEL_FIELD(key);
}

void TextLocalization::OnEnable() {
    StartRoutine(EndOfFrameAddText());
}

engine::Routine TextLocalization::EndOfFrameAddText() {
    co_await engine::EndOfFrame{};
    if (!kvpRoot && !LoadText()) {
        engine::Log::Error("Failed to load text for locaization!");
        co_await engine::NextFrame{};
    }
    // Also tried after a failed load, since another caller may have filled the tree during the
    // extra frame. If not, the look-up fails and the key is logged as well.
    if (!SetTextFromKey(key, GetComponent<engine::Text>()))
        engine::Log::Error("Failed to find localization key: " + key);
}

bool TextLocalization::LoadText() {
    std::string path = std::string(kFolder) + SystemLanguage::Name();
    // The fallback is chosen by existence alone, before parsing. An "Unknown" language with no
    // document of that name ends up here too.
    if (!engine::Resources::Exists(path)) path = std::string(kFolder) + kFallbackLanguage;
    if (!engine::Resources::Exists(path)) {
        engine::Log::Error("Could not load: " + path);
        return false;
    }
    const std::string text = engine::Resources::LoadText(path);
    JSONParser::ListPtr root = JsonWellFormed(text) ? JSONParser::Parse(text) : nullptr;
    if (!root) {
        engine::Log::Error("Could not parse: " + path);
        return false;
    }
    // Assigned only after a successful parse, so a failed call leaves the shared tree as it was.
    kvpRoot = std::move(root);
    return true;
}

const std::string* TextLocalization::Find(const std::string& key) {
    // Starts with one empty part, so a key without separators is a single name; "Menu/Title" gives
    // "Menu" and "Title".
    std::vector<std::string> parts(1);
    for (char c : key) {
        if (c == '|' || c == '/')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    if (!kvpRoot) return nullptr;
    const JSONParser::KVList* list = kvpRoot.get();
    auto find = [](const JSONParser::KVList& in,
                   const std::string& name) -> const JSONParser::KeyValuePair* {
        for (const auto& entry : in)
            if (entry.key == name) return &entry;
        return nullptr;
    };
    // A part that is not found leaves the search where it is; one that names a string (not a
    // group) leads nowhere.
    static const JSONParser::KVList kEmpty;
    // Walks the group names, all parts but the last. If "Menu" is missing, "Menu/Title" looks for
    // "Title" at the root; if "Menu" is a string, the search moves to the empty list and fails.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (const auto* entry = find(*list, parts[i])) {
            // The raw pointer outlives this local handle, so it relies on the tree itself holding
            // the list.
            const JSONParser::ListPtr sub = entry->SubList();
            list = sub ? sub.get() : &kEmpty;
        }
    }
    const auto* entry = find(*list, parts.back());
    return entry ? entry->Text() : nullptr;
}

std::optional<std::string> TextLocalization::Localized(const std::string& key) {
    if (!kvpRoot && !LoadText()) return std::nullopt;
    const std::string* text = Find(key);
    if (!text) return std::nullopt;
    return *text;
}

bool TextLocalization::SetTextFromKey(const std::string& key, engine::Text* uiText) {
    // The key is resolved before the UI text is checked, so a missing key returns false without
    // the warning below.
    const std::string* text = Find(key);
    if (!text) return false;
    if (!uiText) {
        engine::Log::Warning("TextLocalization: no UI text for the key " + key);
        return false;
    }
    uiText->SetText(*text);
    return true;
}

}  // namespace korvel
