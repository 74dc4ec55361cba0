#pragma once
// SocialSdkInit: starts the social-network SDK on creation and freezes the game (time scale 0,
// which also freezes every tween) while the SDK's own UI covers the app.
#include "engine/scene/behaviour.h"

namespace korvel {

class SocialSdkInit : public engine::Behaviour {
    KORVEL_TYPE(SocialSdkInit, engine::Behaviour);

    SocialSdkInit() = default;

    // Log line when the SDK reports that it failed to initialise.
    static constexpr const char* kInitFailedMessage = "Failed to initialize the social SDK";

  protected:
    void Awake() override;

  private:
    // Initialisation finished: signal app activation, or log the failure.
    static void InitCallback();
    // The SDK hides (false) or shows again (true) the app.
    static void OnHideApp(bool shown);
};

}  // namespace korvel
