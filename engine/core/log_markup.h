#pragma once
// The rich-text colour tags log texts may carry ("<color=red>", "<color=#RRGGBB>", each closed by
// "</color>") for destinations that show plain text: a terminal shows them as its colours, a
// pipe or a file gets the text without them. A tag that is not well formed stays as text.
#include <cstdio>
#include <string>
#include <string_view>

namespace engine {

// The text with every colour tag removed.
std::string StripColourTags(std::string_view text);
// The text with colour tags turned into ANSI colour sequences; the colour is reset at the end.
std::string ColourTagsToAnsi(std::string_view text);
// True when `stream` is a terminal that shows colours (not a pipe or file, TERM not "dumb",
// NO_COLOR unset).
bool IsColourTerminal(std::FILE* stream);

}  // namespace engine
