/*
 * Works out each folder anew on every call: an override set in the process wins, then an
 * environment variable, then a default. The overrides share one state behind a mutex, and callers
 * get copies of the paths. Relative names pass IsContainedPath before they are joined to a folder.
 * Changing the data folder also makes the preferences reload.
 */
#include "engine/io/folders.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

#include "engine/core/log.h"
#include "engine/io/prefs.h"

#ifndef KORVEL_DEFAULT_CONTENT_DIR
// A relative default, so it is taken from the process's current directory.
#define KORVEL_DEFAULT_CONTENT_DIR "content"
#endif
#ifndef KORVEL_DEFAULT_GENERATED_DIR
#define KORVEL_DEFAULT_GENERATED_DIR "generated-content"
#endif

namespace engine {
namespace {

namespace fs = std::filesystem;

// An empty path means no override. The mutex is not recursive, so code holding it must not call a
// Folders method that locks it.
struct FolderState {
    std::mutex mutex;
    fs::path contentRoot;
    fs::path generatedRoot;
    fs::path mediaFolder;
    fs::path dataFolder;
    fs::path lastCreateFailure;
};

FolderState& State() {
    static FolderState state;
    return state;
}

fs::path FromEnv(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as unset.
    return value && *value ? fs::path(value) : fs::path();
}

fs::path DefaultDataFolder() {
    fs::path forced = FromEnv("KORVEL_DATA_DIR");
    if (!forced.empty()) return forced;
    const fs::path xdg = FromEnv("XDG_DATA_HOME");
    // A relative value is passed over, as an unset one is: is_absolute() is false for both.
    if (xdg.is_absolute()) return xdg / "korvel";
    const fs::path home = FromEnv("HOME");
    if (home.is_absolute()) return home / ".local" / "share" / "korvel";
    return fs::current_path() / ".korvel-data";
}

fs::path Join(const fs::path& root, std::string_view relative) {
    // Checked before joining because an absolute right-hand side of operator/ would replace the
    // root. A refused name gives an empty path, not the root itself.
    if (!Folders::IsContainedPath(relative)) return {};
    return root / fs::path(relative).relative_path();
}

}  // namespace

bool Folders::IsContainedPath(std::string_view relative) {
    if (relative.empty()) return false;
    const fs::path path(relative);
    if (path.is_absolute() || path.has_root_name() || path.has_root_directory()) return false;
    // Compares whole parts: "a/../b" is refused even though it would end up inside, while "a..b"
    // is an ordinary name and passes.
    for (const auto& part : path) {
        if (part == "..") return false;
    }
    return true;
}

fs::path Folders::ContentRoot() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.contentRoot.empty()) return state.contentRoot;
    fs::path env = FromEnv("KORVEL_CONTENT_DIR");
    return env.empty() ? fs::path(KORVEL_DEFAULT_CONTENT_DIR) : env;
}

void Folders::SetContentRoot(const fs::path& root) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.contentRoot = root;
}

fs::path Folders::GeneratedContentRoot() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.generatedRoot.empty()) return state.generatedRoot;
    fs::path env = FromEnv("KORVEL_GENERATED_DIR");
    return env.empty() ? fs::path(KORVEL_DEFAULT_GENERATED_DIR) : env;
}

void Folders::SetGeneratedContentRoot(const fs::path& root) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.generatedRoot = root;
}

fs::path Folders::MediaFolder() {
    {
        // The lock has to end with this block, since ContentRoot() and GeneratedContentRoot()
        // below take the same mutex.
        auto& state = State();
        std::lock_guard lock(state.mutex);
        if (!state.mediaFolder.empty()) return state.mediaFolder;
    }
    fs::path env = FromEnv("KORVEL_MEDIA_DIR");
    if (!env.empty()) return env;
    // The shipped videos are made by the build: without a media folder among the content sources,
    // the generated content's is used.
    std::error_code ec;
    const fs::path source = ContentRoot() / "media";
    if (fs::is_directory(source, ec)) return source;
    const fs::path generated = GeneratedContentRoot() / "media";
    return fs::is_directory(generated, ec) ? generated : source;
}

void Folders::SetMediaFolder(const fs::path& folder) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.mediaFolder = folder;
}

fs::path Folders::MediaPath(std::string_view relative) {
    return Join(MediaFolder(), relative);
}

fs::path Folders::PersistentDataLocation() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.dataFolder.empty() ? DefaultDataFolder() : state.dataFolder;
}

fs::path Folders::PersistentDataPath() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // DefaultDataFolder() takes no lock, so it can be called while the mutex is held.
    fs::path folder = state.dataFolder.empty() ? DefaultDataFolder() : state.dataFolder;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        // Callers ask for this folder repeatedly; remembering the last path that failed keeps the
        // same error from being logged each time.
        if (ec && folder != state.lastCreateFailure) {
            state.lastCreateFailure = folder;
            Log::Error("Folders: cannot create the persistent data folder " + folder.string() +
                       ": " + ec.message());
        }
    }
    return folder;
}

void Folders::SetPersistentDataPath(const fs::path& folder) {
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        state.dataFolder = folder;
    }
    // An unwritten change gets its last try at the old file, because the store keeps the path it
    // was loaded from. The next access then takes its path from the new folder.
    Prefs::Reload();
}

fs::path Folders::PersistentPath(std::string_view relative) {
    // Creates the data folder as a side effect, even when `relative` is then refused.
    return Join(PersistentDataPath(), relative);
}

}  // namespace engine
