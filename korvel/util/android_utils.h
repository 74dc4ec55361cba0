#pragma once
// AndroidUtils: the single Android-side object of the maker's plug-in class, created on first use
// and handed the host activity once, and a few calls on Android OS classes, all through the
// engine's Android interop by class and method name. Without a plug-in object every plug-in call
// gives its empty value. An exception raised on the Android side is caught here, logged with the
// operation's name, and also gives the empty value: nothing may throw into the frame loop.
// Main thread only.
#include <optional>
#include <string>
#include <vector>

#include "platform/android/classes.h"
#include "platform/android/interop.h"

namespace VemoraUtils {

class AndroidUtils {
  public:
    // The maker's plug-in class.
    static constexpr const char* kVemoraUtilsClass = platform::android::kUtilityClass;

    // The plug-in object: made (and given the current activity) on first use, then cached;
    // null when the class gave no object.
    static platform::android::JavaObject GetVemoraUtils();
    // Absolute path of the shared storage root ("" when the call fails).
    static std::string GetExternalStorageDirectory();
    // The app's package name, from the current activity ("" when the call fails).
    static std::string GetPackageName();
    // The app's external files folders; nullopt without a plug-in object.
    static std::optional<std::vector<std::string>> GetExternalFilesDirs();
    // Sends the app's task to the back; the app keeps running.
    static void PauseApplication();
    // Plays the system click sound.
    static void PlaySystemClickSound();
    // The top of the music volume scale (0 without a plug-in object).
    static int GetMusicMaxVolume();
    // The current music volume on that scale (0 without a plug-in object).
    static int GetMusicVolume();
    // Current / maximum music volume (0 without a plug-in object or with a maximum of 0).
    static float GetMusicVolumeFloat();
    // Sets the music volume on the device's scale.
    static void SetMusicVolume(int volume);
    // Sets the music volume to maximum x volume, rounded to the nearest integer, halves to even.
    static void SetMusicVolumeFloat(float volume);
    // Offers a link to the system's share targets.
    static void ShareUrl(const std::string& url);

  private:
    friend struct AndroidUtilsReset;
    static platform::android::JavaObject vemoraUtilsJavaObject;
};

}  // namespace VemoraUtils
