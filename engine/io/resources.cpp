#include "engine/io/resources.h"

#include <algorithm>
#include <system_error>

#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/folders.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// The first regular file in `folder` whose name without extension is `stem`.
fs::path FindByStem(const fs::path& folder, const fs::path& stem) {
    std::error_code ec;
    std::vector<fs::path> matches;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& candidate = it->path();
        if (candidate.stem() == stem && candidate.has_extension() && it->is_regular_file(ec)) {
            matches.push_back(candidate);
        }
    }
    if (matches.empty()) return {};
    return *std::min_element(matches.begin(), matches.end());
}

bool Load(std::string_view resourcePath, std::string& out) {
    if (!Folders::IsContainedPath(resourcePath)) {
        Log::Error("Resources: refused resource path \"" + std::string(resourcePath) +
                   "\" (it must be relative and stay inside the content folder)");
        return false;
    }
    const fs::path file = Resources::Resolve(resourcePath);
    if (file.empty()) {
        Log::Error("Resources: no resource \"" + std::string(resourcePath) + "\" under " +
                   Folders::ContentRoot().string());
        return false;
    }
    std::string error;
    if (!ReadWholeFile(file, out, &error)) {
        Log::Error("Resources: " + error);
        return false;
    }
    return true;
}

}  // namespace

fs::path Resources::Resolve(std::string_view resourcePath) {
    if (!Folders::IsContainedPath(resourcePath)) return {};
    for (const fs::path& root : {Folders::ContentRoot(), Folders::GeneratedContentRoot()}) {
        const fs::path full = root / fs::path(resourcePath);
        std::error_code ec;
        if (fs::is_regular_file(full, ec)) return full;
        if (full.has_filename() && !fs::path(resourcePath).has_extension()) {
            fs::path found = FindByStem(full.parent_path(), full.filename());
            if (!found.empty()) return found;
        }
    }
    return {};
}

bool Resources::Exists(std::string_view resourcePath) {
    return !Resolve(resourcePath).empty();
}

std::string Resources::LoadText(std::string_view resourcePath) {
    std::string text;
    return Load(resourcePath, text) ? text : std::string();
}

std::vector<std::uint8_t> Resources::LoadBytes(std::string_view resourcePath) {
    std::string data;
    if (!Load(resourcePath, data)) return {};
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

}  // namespace engine
