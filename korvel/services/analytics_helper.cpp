/*
 * Turns the app's usage events into calls to the analytics client. Page views and scene events go
 * through LogEvent, whose forms end in Track. Start records the component and identifies the
 * device before it sends the first event; CallAnimationEvent needs that component to run its
 * routine on. The component reference and the once-per-frame flag share one static state, which
 * the reset replaces whole.
 */
#include "korvel/services/analytics_helper.h"

#include "engine/core/log.h"
#include "engine/core/static_reset.h"
#include "engine/core/type_builder.h"
#include "engine/io/folders.h"
#include "engine/scene/ref.h"
#include "platform/analytics/analytics.h"
#include "platform/android/shell.h"

namespace korvel {

namespace {

struct AnalyticsState {
    engine::Ref<AnalyticsHelper> instance;
    bool animEventCalled = false;
};

AnalyticsState& State() {
    // Built on first use, so it is ready whatever order other static objects are initialised in.
    static AnalyticsState state;
    return state;
}

std::string OrEmpty(const std::optional<std::string>& value) {
    return value ? *value : std::string();
}

}  // namespace

KORVEL_STATIC_RESET(AnalyticsHelperState) {
    State() = AnalyticsState{};
}

KORVEL_REGISTER(AnalyticsHelper) {}

AnalyticsHelper* AnalyticsHelper::instance() {
    return State().instance.get();
}
bool AnalyticsHelper::animEventCalled() {
    return State().animEventCalled;
}

void AnalyticsHelper::LogEvent(const std::string& action) {
    platform::analytics::Track(action);
}

void AnalyticsHelper::LogEvent(const std::string& action, const std::string& property,
                               const std::optional<std::string>& value) {
    platform::analytics::Track(action, {{property, OrEmpty(value)}});
}

void AnalyticsHelper::LogEvent(const std::string& action, const std::string& property,
                               const std::optional<std::string>& value,
                               const std::string& property2,
                               const std::optional<std::string>& value2) {
    platform::analytics::Track(action, {{property, OrEmpty(value)}, {property2, OrEmpty(value2)}});
}

void AnalyticsHelper::LogPageView(const std::string& page) {
    LogEvent("Page Visits", "Page", page);
}

void AnalyticsHelper::CallAnimationEvent(const std::string& scenePlayed) {
    AnalyticsHelper* host = instance();
    if (!host) {
        engine::Log::Warning(
            "AnalyticsHelper: no started analytics component; \"Scene Watched\" not sent");
        return;
    }
    host->StartRoutine(host->AnimEventRoutine(scenePlayed));
}

// The scene name is taken by value so that the routine owns its copy and does not depend on the
// caller's string.
engine::Routine AnalyticsHelper::AnimEventRoutine(std::string scenePlayed) {
    if (!State().animEventCalled) {
        engine::Log::Info(kSceneWatchedLog);
        LogEvent("Scene Watched", "Scene", scenePlayed);
        State().animEventCalled = true;
    }
    // Of three calls in one frame, the first sends and sets the flag, the other two skip the send,
    // and all three clear the flag here.
    co_await engine::EndOfFrame{};
    State().animEventCalled = false;
}

void AnalyticsHelper::Start() {
    State().instance = this;
    platform::analytics::Identify(
        platform::android::DeviceUniqueIdentifier(engine::Folders::PersistentDataPath()));
    LogEvent("Start up", "Operating System", "Android");
}

}  // namespace korvel
