#pragma once
// IOSUtils: the entry points of the native bridge for an iOS build. None of them does anything
// there; they exist so that the app's calls compile and return at once on that platform.
#include <string>

namespace VemoraUtils {

class IOSUtils {
  public:
    // Would let audio play with the mute switch on; no effect.
    static void SetIgnoreMuteSwitchForAudio() {}
    // Would play the system click sound; no effect.
    static void PlaySystemClickSound() {}
    // Would offer a link to the share sheet; no effect.
    static void ShareUrl(const std::string&) {}
};

}  // namespace VemoraUtils
