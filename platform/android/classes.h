#pragma once
// Names of the Android classes and fields the app calls through the interop (interop.h). Every
// runtime serves them under these names: on the phone the real classes, on desktop the desktop
// runtime (desktop_runtime.h), so the app names them from here and never from a runtime.
namespace platform::android {

inline constexpr const char* kLocaleClass = "java.util.Locale";
inline constexpr const char* kEnvironmentClass = "android.os.Environment";
// The engine's player activity; its static field kCurrentActivityField holds the activity.
inline constexpr const char* kPlayerActivityClass = "org.korvel.engine.PlayerActivity";
inline constexpr const char* kCurrentActivityField = "currentActivity";
// The maker's utility class.
inline constexpr const char* kUtilityClass = "com.vemora.vemorautils.VemoraUtils";

}  // namespace platform::android
