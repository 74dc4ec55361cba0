#pragma once
// The folders the app reads from and writes to:
// - the content root: app resources, loaded by resource path (read-only);
// - the app media folder: raw media files (videos, sounds) opened by file path (read-only);
// - the persistent data folder: the app's writable folder (stored preferences, settings, logs).
#include <filesystem>
#include <string_view>

namespace engine {

class Folders {
  public:
    // Root of the app resources. Default: $KORVEL_CONTENT_DIR, else content/ of the source tree.
    static std::filesystem::path ContentRoot();
    // Overrides the content root for the rest of the process (empty: back to the default).
    static void SetContentRoot(const std::filesystem::path& root);
    // Second root of the app resources: content made by the build's content tools (blurred
    // textures, label pictures), searched after the content root. Default:
    // $KORVEL_GENERATED_DIR, else content/ of the build tree.
    static std::filesystem::path GeneratedContentRoot();
    // Overrides the generated content root (empty: back to the default).
    static void SetGeneratedContentRoot(const std::filesystem::path& root);

    // The app media folder. Default: $KORVEL_MEDIA_DIR, else media/ under the content root when it
    // exists, else media/ under the generated content root when that exists, else the former.
    static std::filesystem::path MediaFolder();
    // Overrides the app media folder (empty: back to the default).
    static void SetMediaFolder(const std::filesystem::path& folder);
    // Full path of a file in the media folder, or empty when `relative` would leave it
    // (absolute, or with a ".." part). Does not check that the file exists.
    static std::filesystem::path MediaPath(std::string_view relative);

    // The persistent data folder, created on demand (with its parents). Default:
    // $KORVEL_DATA_DIR, else $XDG_DATA_HOME/korvel, else ~/.local/share/korvel. A folder that
    // cannot be created is logged as an error once per path; the path is returned anyway and later
    // writes fail.
    static std::filesystem::path PersistentDataPath();
    // Where the persistent data folder is, without creating it (tools that only read it).
    static std::filesystem::path PersistentDataLocation();
    // Overrides the persistent data folder (`--data-dir`; empty: back to the default). Stored
    // preferences are reloaded from the new folder on next use.
    static void SetPersistentDataPath(const std::filesystem::path& folder);
    // Full path of a file in the persistent data folder, or empty when `relative` would leave it.
    static std::filesystem::path PersistentPath(std::string_view relative);

    // True when `relative` is a relative path without "..", so that joining it to a root stays
    // below that root.
    static bool IsContainedPath(std::string_view relative);
};

}  // namespace engine
