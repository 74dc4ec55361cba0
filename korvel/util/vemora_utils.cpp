/*
 * Each call passes straight through to the Android layer and no state is kept here, so odd input
 * is dealt with there.
 */
#include "korvel/util/vemora_utils.h"

#include "korvel/util/android_utils.h"
#include "platform/android/permissions.h"

namespace VemoraUtils {

void VemoraUtils::PlaySystemClickSound() {
    AndroidUtils::PlaySystemClickSound();
}

void VemoraUtils::ShareUrl(const std::string& url) {
    AndroidUtils::ShareUrl(url);
}

bool VemoraUtils::IsCameraAllowed() {
    return platform::android::HasUserAuthorizedPermission(platform::android::kCameraPermission);
}

}  // namespace VemoraUtils
