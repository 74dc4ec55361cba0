/*
 * Chooses the first page in Start and hands it over by writing the page manager's firstPage. Awake
 * registers the instance, so Instance() and BuildVersion() answer from then on. The flags live in
 * stored preferences and not in the component, so their static accessors work without an App.
 */
#include "korvel/app/app.h"

#include "engine/core/static_reset.h"
#include "engine/core/type_builder.h"
#include "engine/io/prefs.h"
#include "engine/scene/ref.h"
#include "korvel/app/page_manager.h"
#include "korvel/services/analytics_helper.h"
#include "korvel/services/push_notification.h"

namespace korvel::Vemora {

namespace {

engine::Ref<App>& Registered() {
    static engine::Ref<App> app;
    return app;
}

// The readers test only whether the key exists, so storing 0 would still read as true; false
// therefore has to delete the key.
void SetFlag(const char* key, bool value) {
    if (value) {
        engine::Prefs::SetInt(key, 1);
    } else if (engine::Prefs::HasKey(key)) {
        engine::Prefs::DeleteKey(key);
    }
}

}  // namespace

KORVEL_STATIC_RESET(AppState) {
    Registered().reset();
}

KORVEL_REGISTER(App) {
    KORVEL_FIELD(buildVersion);
    type.ExecutionOrder(kExecutionOrder);
}

App* App::Instance() {
    return Registered().get();
}

int App::BuildVersion() {
    App* app = Instance();
    return app ? app->buildVersion : 0;
}

bool App::AgeCheck() {
    return engine::Prefs::HasKey(kAgeCheckKey);
}
void App::SetAgeCheck(bool value) {
    SetFlag(kAgeCheckKey, value);
}
bool App::FormCompleted() {
    return engine::Prefs::HasKey(kFormCompleted);
}
void App::SetFormCompleted(bool value) {
    SetFlag(kFormCompleted, value);
}

void App::Awake() {
    Registered() = this;
    Initialize();
}

void App::Initialize() {
    PushNotifications::Initialize();
}

void App::Start() {
    const char* first = "ScanOverlay";
    if (!AgeCheck()) {
        AnalyticsHelper::LogEvent("Initial Startup");
        first = "AgeGatePage";
    }
    // Without a page manager the choice is dropped.
    if (PageManager* manager = PageManager::Instance()) manager->firstPage = first;
}

}  // namespace korvel::Vemora
