// Localisation documents: the input's first line is a key, the rest the English document under a
// scratch content root. Loading succeeds exactly when the document is valid JSON with an object
// at the top; a key not found leaves the UI text as it was.
#include <filesystem>
#include <memory>

#include "engine/io/folders.h"
#include "engine/scene/world.h"
#include "engine/ui/text.h"
#include "korvel/util/json_parser.h"
#include "korvel/util/json_well_formed.h"
#include "korvel/util/text_localization.h"
#include "tests/fuzz/fuzz_support.h"

namespace fs = std::filesystem;

namespace {

engine::Text* UiText() {
    static const auto world = std::make_unique<engine::World>();
    static engine::Text* text = world->CreateObject("Text")->AddComponent<engine::Text>();
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    static const bool rooted = [] {
        fs::create_directories(fuzz::ScratchFolder() + "/Text");
        engine::Folders::SetContentRoot(fuzz::ScratchFolder());
        return true;
    }();
    (void)rooted;
    const std::string_view input = fuzz::Text(data, size);
    const std::size_t newline = input.find('\n');
    const std::string key(input.substr(0, newline));
    const std::string_view document =
        newline == std::string_view::npos ? std::string_view{} : input.substr(newline + 1);
    fuzz::WriteScratch("Text/English.json", document);

    const bool loaded = korvel::TextLocalization::LoadText();
    const bool parses = korvel::JsonWellFormed(document) &&
                        korvel::JSONParser::Parse(std::string(document)) != nullptr;
    if (loaded != parses) __builtin_trap();
    engine::Text* text = UiText();
    text->SetText("\x01unset");
    const bool found = korvel::TextLocalization::SetTextFromKey(key, text);
    // A key not found leaves the text as it was.
    if (!found && text->text() != "\x01unset") __builtin_trap();
    return 0;
}
