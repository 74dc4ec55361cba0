#pragma once
// The desktop runtime of the Android interop. It serves:
//  - "java.util.Locale": getDefault() (from LC_ALL, LC_MESSAGES or LANG, or a setting; null when
//    none is set or it is malformed), getISOCountries(), new Locale(language[, country]);
//    objects: getCountry, getLanguage, getDisplayCountry, toString.
//  - "android.os.Environment": getExternalStorageDirectory() -> a file with getAbsolutePath.
//  - kPlayerActivityClass with the static field kCurrentActivityField: the activity, with
//    getPackageName, moveTaskToBack(bool) (minimises the window; recorded when headless) and
//    getSystemService(name) ("vibrator": vibrate(long ms), recorded; other names: null).
//  - kUtilityClass, the maker's utility class: SetHostActivity, GetExternalFilesDirs,
//    PlaySystemClickSound, GetMusicMaxVolume, GetMusicVolume, SetMusicVolume,
//    CreateUrlShareIntent (the desktop's mail handler; recorded when headless) and
//    GetCountryFromIsoCode (names from Debian's iso-codes).
// Main thread only.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/android/classes.h"
#include "platform/android/permissions.h"

namespace platform::android {

struct DesktopConfig {
    bool headless = true;                  // record instead of acting on the desktop
    std::function<void()> minimizeWindow;  // the window host's minimise (used when not headless)
    std::string packageName = "org.korvel.app";
    std::filesystem::path dataFolder;       // external files folder: dataFolder / "external"
    std::filesystem::path externalStorage;  // empty: $HOME
    std::optional<std::string> locale;      // e.g. "de_DE"; unset: from the environment
    bool cameraAllowed = true;              // the camera permission query's answer
    int musicMaxVolume = 15;
    int musicVolume = 10;
    std::filesystem::path isoCodesFolder = "/usr/share/iso-codes/json";
};

// What the runtime did instead of (or besides) acting on the desktop: e.g. {"moveTaskToBack",
// ""}, {"vibrate", "125"}, {"playSystemClickSound", ""}, {"shareUrl", url}, {"openUrl", url}.
struct RecordedCall {
    std::string what;
    std::string detail;
    bool operator==(const RecordedCall&) const = default;
};

// Registers the desktop classes with the interop runtime (replacing earlier ones).
void InstallDesktopRuntime(DesktopConfig config);
// The configuration in force.
const DesktopConfig& DesktopSettings();
// Calls recorded so far, oldest first; and forgetting them.
std::vector<RecordedCall> Recorded();
void ClearRecorded();
// Adds one record (the desktop shell's URL opener uses it too).
void Record(std::string what, std::string detail);

// The permission query (permissions.h) on desktop: the camera is granted unless the configuration
// says otherwise; every other permission is granted.

// A locale as parsed from "ll_CC.codeset@modifier" (ll: 2-3 letters; CC: 2 letters or 3 digits).
struct LocaleName {
    std::string language;  // lower case
    std::string country;   // upper case, may be empty
};
// Parses a POSIX locale name; nullopt for "C", "POSIX", empty or malformed names.
std::optional<LocaleName> ParseLocaleName(const std::string& text);

}  // namespace platform::android
