#pragma once
// VemoraUtils: the platform-neutral front of the native bridge that the app's pages call. In the
// Android build (the desktop runtime serves the same classes) it forwards to AndroidUtils.
#include <string>

namespace VemoraUtils {

class VemoraUtils {
  public:
    // Plays the system click sound.
    static void PlaySystemClickSound();
    // Offers a link to the system share sheet (the menu's share button).
    static void ShareUrl(const std::string& url);
    // True when the user has granted the Android camera permission.
    static bool IsCameraAllowed();
};

}  // namespace VemoraUtils
