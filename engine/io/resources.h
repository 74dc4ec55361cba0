#pragma once
// App resources: files under the content root (Folders::ContentRoot()) addressed by a resource
// path such as "Text/English" or "scenes/sample.json". A path without an extension matches a
// file of that name with any extension (the first in name order), so callers need not know the
// file format. Paths are relative and never leave the content root. A resource missing there is
// looked for under the generated content root (what the build's content tools made).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Resources {
  public:
    // The file a resource path names, or empty when there is none (or the path is refused).
    static std::filesystem::path Resolve(std::string_view resourcePath);
    // True when the resource exists.
    static bool Exists(std::string_view resourcePath);
    // The resource's text; a missing or unreadable resource logs an error and gives "".
    static std::string LoadText(std::string_view resourcePath);
    // The resource's bytes; a missing or unreadable resource logs an error and gives {}.
    static std::vector<std::uint8_t> LoadBytes(std::string_view resourcePath);
};

}  // namespace engine
