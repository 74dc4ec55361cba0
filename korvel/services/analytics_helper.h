#pragma once
// AnalyticsHelper: the one way the app reports usage to the analytics client. Every event goes
// through its static operations; the component (one per app) identifies the device and sends
// "Start up" when it starts, and hosts the routine that keeps "Scene Watched" to one per frame.
// LogEvent may be called from any thread (each call builds its own properties).
#include <optional>
#include <string>

#include "engine/scene/behaviour.h"
#include "engine/scene/routine.h"

namespace korvel {

class AnalyticsHelper : public engine::Behaviour {
    KORVEL_TYPE(AnalyticsHelper, engine::Behaviour);

    AnalyticsHelper() = default;

    // Logged when a "Scene Watched" event is sent.
    static constexpr const char* kSceneWatchedLog = "ONLY ONE CALLED!!!!!!!!!!!!!!!!!!!";

    // Tracks `action` with no properties at all.
    static void LogEvent(const std::string& action);
    // Tracks `action` with property = value (a missing value is sent as "").
    static void LogEvent(const std::string& action, const std::string& property,
                         const std::optional<std::string>& value);
    // Tracks `action` with two properties, `property` first.
    static void LogEvent(const std::string& action, const std::string& property,
                         const std::optional<std::string>& value, const std::string& property2,
                         const std::optional<std::string>& value2);
    // LogEvent("Page Visits", "Page", page).
    static void LogPageView(const std::string& page);
    // Sends "Scene Watched" with "Scene" = scenePlayed, unless one was sent this frame already.
    // Needs the started component (logs a warning and sends nothing without one).
    static void CallAnimationEvent(const std::string& scenePlayed);

    // The started component, or null.
    static AnalyticsHelper* instance();
    // True from a "Scene Watched" event until the end of that frame.
    static bool animEventCalled();

  protected:
    void Start() override;

  private:
    engine::Routine AnimEventRoutine(std::string scenePlayed);
};

}  // namespace korvel
