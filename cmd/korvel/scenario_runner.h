#pragma once
// Plays a checked scenario on a running World, frame by frame: each step injects its input
// (taps, keys, text, push messages, camera switches) or waits for its condition, and the run
// records a timeline (frame, time, event), the analytics events queued, a screenshot per
// screenshot step and, when asked, a video at about 30 frames per second of frame time. The first
// step that fails ends the run; Failure() then names it with its line and frame.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cmd/korvel/scenario_script.h"
#include "engine/math/rect.h"

namespace engine {
class World;
class SceneObject;
class MemorySink;
}  // namespace engine
namespace engine::host {
class Host;
}

namespace korvel::cli {

class VideoRecorder;

// One screenshot step as the contact sheet shows it.
struct ShotRecord {
    std::string name;
    std::filesystem::path file;
    long long frame = 0;
    double seconds = 0;
    std::string events;  // analytics events queued since the previous screenshot step
};

// One line of the timeline.
struct TimelineEntry {
    long long frame = 0;
    double seconds = 0;
    std::string event;
};

// The screen rectangle (pixels from the bottom left) an object's UI rectangle covers; none
// without a UI rectangle or when it is behind its canvas's camera.
std::optional<engine::Rect> ScreenRectOf(const engine::SceneObject& object);

// The screen rectangle of the first line of the link `link` (its plain text) of the object's
// rich-text link button; none when the object has no such link or it is not laid out on the screen.
std::optional<engine::Rect> LinkScreenRect(engine::SceneObject& object, const std::string& link);

class ScenarioRunner {
  public:
    ScenarioRunner(Scenario scenario, std::filesystem::path outDir, bool video,
                   double frameSeconds = 1.0 / 60.0);
    ~ScenarioRunner();

    // Checks the scenario against the built scene and notes what is queued already; false with
    // `error` set (the run is refused, exit 2).
    bool Prepare(engine::World& world, engine::host::Host& host, std::string& error);
    // Runs the steps due before the next frame; false once the scenario is over (done or failed).
    bool BeforeFrame(engine::World& world);
    // Writes the timeline, the events, the contact sheet (under `title`) and the video into the
    // output folder.
    void Finish(engine::World& world, const std::string& title);

    // The shots taken so far.
    const std::vector<ShotRecord>& shots() const { return shots_; }
    bool passed() const { return done_ && failure_.empty(); }
    // "FILE:LINE: STEP: failed at frame N (T s): why", empty while nothing failed.
    const std::string& failure() const { return failure_; }
    const std::filesystem::path& outDir() const { return outDir_; }
    const std::filesystem::path& contactSheet() const { return sheet_; }
    const std::filesystem::path& video() const { return videoFile_; }
    const std::vector<TimelineEntry>& timeline() const { return timeline_; }

  private:
    enum class Outcome { Done, Wait, Fail };
    Outcome Run(ScenarioStep& step, engine::World& world, std::string& why);
    bool Holds(const Condition& c, engine::World& world, std::string& why);
    void Note(engine::World& world, std::string event);
    void PollEvents(engine::World& world);
    void PollPage(engine::World& world);

    Scenario scenario_;
    std::filesystem::path outDir_;
    bool recordVideo_ = false;
    double frameSeconds_ = 1.0 / 60.0;
    int videoStride_ = 1;
    engine::host::Host* host_ = nullptr;
    std::size_t next_ = 0;
    bool begun_ = false;
    double stepStart_ = 0;
    int framesLeft_ = 0;
    bool done_ = false;
    std::string failure_;
    std::int64_t eventsBefore_ = 0;  // queue sequence number when the run started
    std::int64_t lastSeq_ = 0;
    std::size_t lastCount_ = 0;
    std::vector<std::string> eventNames_;  // queued in this run, in order
    std::string eventsSinceShot_;
    std::string topPage_;
    std::size_t recordedSeen_ = 0;
    std::vector<ShotRecord> shots_;
    std::vector<TimelineEntry> timeline_;
    std::shared_ptr<engine::MemorySink> log_;
    int logSink_ = -1;
    std::unique_ptr<VideoRecorder> recorder_;
    int videoHook_ = -1;
    std::filesystem::path sheet_, videoFile_;
    double startSeconds_ = 0;
};

// Writes the contact sheet of `shots` to `file` (PNG): steps left to right and top to bottom at a
// quarter scale, each captioned with its name, frame, time and analytics events, under a title
// line. False with `error` set when it cannot be written.
bool WriteContactSheet(const std::vector<ShotRecord>& shots, const std::string& title,
                       const std::filesystem::path& file, std::string& error);

}  // namespace korvel::cli
