/*
 * Runs the reader twice on the same text: the tree parse must yield a top-level list, and the
 * callback walk, which ignores its tokens, must end at depth 0.
 */
#include "korvel/util/json_well_formed.h"

#include <any>
#include <vector>

#include "korvel/util/json_parser.h"

namespace korvel {

bool JsonWellFormed(std::string_view text) {
    if (!JSONParser::Parse(text)) return false;
    std::vector<std::any> args;
    return JSONParser::Parse(
        text,
        [](std::int32_t, const std::string&, const std::optional<std::string>&,
           std::vector<std::any>&) {},
        args);
}

}  // namespace korvel
