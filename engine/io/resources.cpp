#include "engine/io/resources.h"

#include <chrono>
#include <map>
#include <mutex>
#include <system_error>

#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/folders.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A folder's regular files by name without extension (the first in name order of each name).
struct Listing {
    fs::file_time_type written;   // the folder's modification time when it was listed
    fs::file_time_type listedAt;  // when it was listed
    std::map<std::string, fs::path> firstByStem;
};

// A folder changed this recently may change again within the file system's time-stamp
// granularity without its modification time moving: such a listing is not reused.
constexpr auto kSettledFolder = std::chrono::milliseconds(200);

Listing ListFolder(const fs::path& folder, fs::file_time_type written) {
    Listing listing;
    listing.written = written;
    listing.listedAt = fs::file_time_type::clock::now();
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& candidate = it->path();
        if (!candidate.has_extension() || !it->is_regular_file(ec)) continue;
        auto [entry, added] = listing.firstByStem.try_emplace(candidate.stem().string(), candidate);
        if (!added && candidate < entry->second) entry->second = candidate;
    }
    return listing;
}

// The first regular file in `folder` whose name without extension is `stem`. Listings are kept
// while their folder stays unchanged: a scene resolves hundreds of paths in a few folders, and
// listing the folder each time was most of the time its assets took to load.
fs::path FindByStem(const fs::path& folder, const fs::path& stem) {
    std::error_code ec;
    const fs::file_time_type written = fs::last_write_time(folder, ec);
    if (ec) return {};
    static std::mutex mutex;
    static std::map<std::string, Listing> listings;
    std::lock_guard lock(mutex);
    auto it = listings.find(folder.string());
    const bool reusable = it != listings.end() && it->second.written == written &&
                          written + kSettledFolder < it->second.listedAt;
    if (!reusable)
        it = listings.insert_or_assign(folder.string(), ListFolder(folder, written)).first;
    const auto found = it->second.firstByStem.find(stem.string());
    return found == it->second.firstByStem.end() ? fs::path() : found->second;
}

template <class Buffer>
bool Load(std::string_view resourcePath, Buffer& out) {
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
    std::vector<std::uint8_t> data;
    if (!Load(resourcePath, data)) return {};
    return data;
}

}  // namespace engine
