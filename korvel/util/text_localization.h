#pragma once
// TextLocalization: next to a UI text, replaces the text's content at the end of the frame in
// which it is enabled with the entry `key` of the localisation document of the device language
// ("Text/" + language name, "Text/English" when there is none). The document is read once per
// run and shared by every such component; a load that failed is tried again by the next one.
#include <optional>
#include <string>

#include "engine/scene/behaviour.h"
#include "engine/scene/routine.h"
#include "engine/ui/text.h"
#include "korvel/util/json_parser.h"

namespace korvel {

class TextLocalization : public engine::Behaviour {
    KORVEL_TYPE(TextLocalization, engine::Behaviour);

  public:
    TextLocalization() = default;

    static constexpr const char* kFolder = "Text/";
    static constexpr const char* kFallbackLanguage = "English";

    // Scene setting: member names separated by "|" or "/" (Menu/Title, Menu|Title).
    std::string key;

    // Loads and parses the device language's document into the shared tree; false (logged) when
    // neither it nor the English one can be loaded and parsed.
    static bool LoadText();
    // Looks `key` up in the shared tree and sets `uiText` to its string; false when the tree is
    // not loaded or the key does not name a string.
    static bool SetTextFromKey(const std::string& key, engine::Text* uiText);
    // The string `key` names in the document, loading it first when no component has yet;
    // nullopt when it cannot be loaded or the key does not name a string. For code that builds
    // a text from the localised one (the age gate fills in the legal age).
    static std::optional<std::string> Localized(const std::string& key);

  protected:
    void OnEnable() override;

  private:
    engine::Routine EndOfFrameAddText();
    static const std::string* Find(const std::string& key);
    friend struct TextLocalizationStatics;
    static JSONParser::ListPtr kvpRoot;
};

}  // namespace korvel
