#pragma once
// The platform's permission query. The runtime in force answers it (on desktop: the desktop
// runtime, from its configuration).
#include <string>

namespace platform::android {

inline constexpr const char* kCameraPermission = "android.permission.CAMERA";

// True when the user has granted `permission`. Main thread only.
bool HasUserAuthorizedPermission(const std::string& permission);

}  // namespace platform::android
