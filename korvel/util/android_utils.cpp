/*
 * Bridges app calls to Android by class and method name. Calls on the plug-in first take the
 * shared handle from GetVemoraUtils and return early when it is null; calls on system classes or
 * the activity go straight to the interop. Both kinds run inside Guarded or GuardedVoid, which
 * turn an exception into a log entry and an empty result. The two fractional volume methods are
 * built on the integer ones and so inherit that handling.
 */
#include "korvel/util/android_utils.h"

#include <cmath>
#include <exception>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/static_reset.h"
#include "platform/android/classes.h"

namespace VemoraUtils {

namespace android = platform::android;

android::JavaObject AndroidUtils::vemoraUtilsJavaObject;

// Forgets the plug-in object when a World is created, so each run starts from a fresh one.
struct AndroidUtilsReset {
    // An empty handle makes the next GetVemoraUtils create a new object and hand it the activity
    // again.
    static void Run() { AndroidUtils::vemoraUtilsJavaObject = {}; }
};
KORVEL_STATIC_RESET(AndroidUtilsState) {
    AndroidUtilsReset::Run();
}

namespace {

// Runs one bridge call; an exception from the Android side is logged and gives `fallback`.
template <class F, class R = std::invoke_result_t<F>>
R Guarded(const char* operation, F&& call, R fallback = R()) {
    // R is deduced from the callable's return type, so the default fallback is "" for a string, 0
    // for an int and nullopt for an optional.
    try {
        return call();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("AndroidUtils::") + operation + "(): " + e.what());
        return fallback;
    }
}

// Kept apart from Guarded because a fallback parameter of type void cannot be declared.
template <class F>
void GuardedVoid(const char* operation, F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("AndroidUtils::") + operation + "(): " + e.what());
    }
}

// The current activity, read afresh from the engine's player activity class.
android::JavaObject CurrentActivity() {
    return android::JavaClass(android::kPlayerActivityClass)
        .GetStatic(android::kCurrentActivityField)
        .AsObject();
}

}  // namespace

android::JavaObject AndroidUtils::GetVemoraUtils() {
    // Only a non-null handle counts as cached, so when creation fails the next call tries again.
    if (vemoraUtilsJavaObject) return vemoraUtilsJavaObject;
    GuardedVoid("GetVemoraUtils", [] {
        vemoraUtilsJavaObject = android::JavaObject::New(kVemoraUtilsClass);
        if (vemoraUtilsJavaObject)
            vemoraUtilsJavaObject.Call("SetHostActivity", {android::Value(CurrentActivity())});
    });
    return vemoraUtilsJavaObject;
}

std::string AndroidUtils::GetExternalStorageDirectory() {
    return Guarded("GetExternalStorageDirectory", [] {
        // Android returns a File object here, and its path takes a second call. Both are under one
        // guard, so a failure of either gives "".
        android::JavaObject dir =
            android::JavaClass(android::kEnvironmentClass)
                .CallStatic<android::JavaObject>("getExternalStorageDirectory");
        return dir.Call<std::string>("getAbsolutePath");
    });
}

std::string AndroidUtils::GetPackageName() {
    return Guarded("GetPackageName",
                   [] { return CurrentActivity().Call<std::string>("getPackageName"); });
}

std::optional<std::vector<std::string>> AndroidUtils::GetExternalFilesDirs() {
    android::JavaObject plugin = GetVemoraUtils();
    if (!plugin) return std::nullopt;
    // The explicit return type makes the fallback nullopt; with a plain vector a failed call would
    // look like an empty list of folders.
    return Guarded("GetExternalFilesDirs", [&plugin]() -> std::optional<std::vector<std::string>> {
        return plugin.Call<std::vector<std::string>>("GetExternalFilesDirs");
    });
}

void AndroidUtils::PauseApplication() {
    // The argument true lets the task move back even when this activity is not its root.
    GuardedVoid("PauseApplication",
                [] { CurrentActivity().Call("moveTaskToBack", {android::Value(true)}); });
}

void AndroidUtils::PlaySystemClickSound() {
    android::JavaObject plugin = GetVemoraUtils();
    if (!plugin) return;
    GuardedVoid("PlaySystemClickSound", [&plugin] { plugin.Call("PlaySystemClickSound"); });
}

int AndroidUtils::GetMusicMaxVolume() {
    android::JavaObject plugin = GetVemoraUtils();
    if (!plugin) return 0;
    return Guarded("GetMusicMaxVolume", [&plugin] {
        return static_cast<int>(plugin.Call<std::int32_t>("GetMusicMaxVolume"));
    });
}

int AndroidUtils::GetMusicVolume() {
    android::JavaObject plugin = GetVemoraUtils();
    if (!plugin) return 0;
    return Guarded("GetMusicVolume", [&plugin] {
        return static_cast<int>(plugin.Call<std::int32_t>("GetMusicVolume"));
    });
}

float AndroidUtils::GetMusicVolumeFloat() {
    // Each getter below fetches the handle again; this check settles the case without a plug-in
    // before either runs.
    if (!GetVemoraUtils()) return 0.0f;
    const int maximum = GetMusicMaxVolume();
    const int current = GetMusicVolume();
    // A device reporting no scale has no meaningful fraction (and 0 / 0 would be NaN).
    if (maximum <= 0) return 0.0f;
    // Converted before dividing, since integer division would give 0 below the maximum: 5 of 15 is
    // about 0.33.
    return static_cast<float>(current) / static_cast<float>(maximum);
}

void AndroidUtils::SetMusicVolume(int volume) {
    android::JavaObject plugin = GetVemoraUtils();
    if (!plugin) return;
    GuardedVoid("SetMusicVolume", [&plugin, volume] {
        plugin.Call("SetMusicVolume", {android::Value(static_cast<std::int32_t>(volume))});
    });
}

// The volume is a fraction of the maximum and is not clamped here, so callers keep it between 0
// and 1. With a maximum of 15, 0.5 gives 7.5 and sets 8; with 25 it gives 12.5 and sets 12.
void AndroidUtils::SetMusicVolumeFloat(float volume) {
    if (!GetVemoraUtils()) return;
    const int maximum = GetMusicMaxVolume();
    // std::nearbyint rounds in the default mode: to nearest, halves to even.
    SetMusicVolume(static_cast<int>(std::nearbyint(static_cast<float>(maximum) * volume)));
}

void AndroidUtils::ShareUrl(const std::string& url) {
    android::JavaObject plugin = GetVemoraUtils();
    if (!plugin) return;
    GuardedVoid("ShareUrl",
                [&plugin, &url] { plugin.Call("CreateUrlShareIntent", {android::Value(url)}); });
}

}  // namespace VemoraUtils
