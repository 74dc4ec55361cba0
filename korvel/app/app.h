#pragma once
// App: the start-up component. On creation it registers itself and starts push-notification
// set-up; before the first frame it picks the page the manager opens first: "AgeGatePage" (after
// sending "Initial Startup") when the stored flag "ageCheck" is absent, else "ScanOverlay". It owns
// the app's two stored flags. Its execution order runs its Start before the page manager's.
#include "engine/scene/behaviour.h"

namespace korvel::Vemora {

class App : public engine::Behaviour {
    KORVEL_TYPE(App, engine::Behaviour);

    App() = default;

    // Execution order of App: below the page manager's 0, so App's Start sets firstPage first.
    static constexpr int kExecutionOrder = -100;
    // Stored-preference keys of the two flags; the presence of the key is the flag.
    static constexpr const char* kAgeCheckKey = "ageCheck";
    static constexpr const char* kFormCompleted = "formCompleted";

    // Scene setting: build number of the app.
    int buildVersion = 0;

    // The registered instance, or null.
    static App* Instance();
    // buildVersion of Instance, or 0 without one.
    static int BuildVersion();
    // True when "ageCheck" is stored (its value is not read). Setting true stores 1; setting
    // false deletes the key.
    static bool AgeCheck();
    static void SetAgeCheck(bool value);
    // Same for "formCompleted".
    static bool FormCompleted();
    static void SetFormCompleted(bool value);

  protected:
    void Awake() override;
    void Start() override;
    // Starts push-notification set-up.
    void Initialize();
};

}  // namespace korvel::Vemora
