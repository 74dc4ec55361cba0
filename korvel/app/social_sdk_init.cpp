/*
 * Starts the social SDK when the component awakes and signals app activation once it is ready,
 * either at once or from the init callback.
 */
#include "korvel/app/social_sdk_init.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "platform/social/social_sdk.h"

namespace korvel {

KORVEL_REGISTER(SocialSdkInit) {}

void SocialSdkInit::Awake() {
    if (platform::social::IsInitialized()) {
        platform::social::ActivateApp();
        return;
    }
    platform::social::Init(&SocialSdkInit::InitCallback, &SocialSdkInit::OnHideApp);
}

void SocialSdkInit::InitCallback() {
    if (platform::social::IsInitialized()) {
        platform::social::ActivateApp();
    } else {
        engine::Log::Error(kInitFailedMessage);
    }
}

// Showing the app again sets the scale to exactly 1, whatever it was before the SDK hid it.
void SocialSdkInit::OnHideApp(bool shown) {
    engine::Time::SetTimeScale(shown ? 1.0f : 0.0f);
}

}  // namespace korvel
