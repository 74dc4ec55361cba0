#pragma once
// Whether a text is one complete JSON document by the app's own reader: its tree form also takes
// text that ends inside open levels, which stored files and documents must not be.
#include <string_view>

namespace korvel {

// True when the reader walks the whole text and every level it opened is closed again.
bool JsonWellFormed(std::string_view text);

}  // namespace korvel
