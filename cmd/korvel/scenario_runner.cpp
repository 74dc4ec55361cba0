// Playing a scenario on a running World (see scenario_runner.h).
#include "cmd/korvel/scenario_runner.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "engine/core/log.h"
#include "engine/gfx/graphics.h"
#include "engine/host/host.h"
#include "engine/input/input.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_math.h"
#include "engine/ui/type_cast.h"
#include "engine/ui/ui_rect.h"
#include "korvel/app/page.h"
#include "korvel/app/page_manager.h"
#include "korvel/ui/ui_text_button.h"
#include "platform/analytics/analytics.h"
#include "platform/android/desktop_runtime.h"
#include "platform/ar/components/ar_camera.h"
#include "platform/ar/components/ar_engine.h"
#include "platform/push/client.h"
#include "platform/video/video_writer.h"

namespace korvel::cli {

namespace fs = std::filesystem;

// Frames of the run at half size, as an MP4 (H.264, or MPEG-4 part 2 where FFmpeg has no H.264
// encoder).
class VideoRecorder {
  public:
    bool Open(const fs::path& file, int width, int height, double fps) {
        // Half of each side, rounded down to an even number, since video encoders with halved
        // chroma planes need even sides: 720x1280 gives 360x640, and a width of 722 gives 361,
        // then 360.
        size_ = cv::Size(width / 2 / 2 * 2, height / 2 / 2 * 2);
        std::string error;
        if (writer_.Open(file.string(), size_.width, size_.height, fps, error)) return true;
        engine::Log::Warning("korvel scenario: " + error);
        return false;
    }
    void Add(const engine::Image& frame) {
        // Also turns frames away once a failed write has closed the writer.
        if (frame.Empty() || !writer_.isOpen()) return;
        // Wraps the frame's pixels without copying them. cv::Mat takes no const pointer, hence the
        // cast; the conversion below only reads from it, and `frame` must outlive `rgba`.
        cv::Mat rgba(frame.height, frame.width, CV_8UC4,
                     const_cast<std::uint8_t*>(frame.rgba.data()));
        cv::Mat rgb, flipped, small;
        cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
        cv::flip(rgb, flipped, 0);  // rows of the screen start at the bottom
        // INTER_AREA averages the source pixels under each target pixel, which keeps thin lines
        // and text from flickering when shrunk.
        cv::resize(flipped, small, size_, 0, 0, cv::INTER_AREA);
        std::string error;
        if (!writer_.Write(small.data, static_cast<int>(small.step[0]), error)) {
            engine::Log::Warning("korvel scenario: the video stops: " + error);
            // Closing here lets the isOpen() test above stop later frames, so a broken encoder
            // gives one warning and not one per frame.
            writer_.Close(error);
        }
    }
    int frames() const { return writer_.frames(); }
    void Close() {
        std::string error;
        if (!writer_.Close(error)) engine::Log::Warning("korvel scenario: " + error);
    }

  private:
    platform::video::VideoWriter writer_;
    cv::Size size_;
};

namespace {

// The screen rectangle around four world corners of a UI element of `object`'s canvas.
std::optional<engine::Rect> ScreenRectAround(const engine::SceneObject& object,
                                             const std::array<engine::Vec3, 4>& corners) {
    // Stays empty without a canvas or when the canvas has no camera view; the corners are then
    // taken as screen coordinates already.
    std::optional<engine::UiCameraView> view;
    if (auto* canvas = object.GetComponentInParent<engine::Canvas>()) view = canvas->cameraView();
    // An inverted box, so the first corner replaces all four limits: (100, 200) makes it 100..100
    // by 200..200, and the others widen it.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const engine::Vec3& c : corners) {
        engine::Vec2 p{c.x, c.y};
        if (view) {
            const auto s = engine::WorldToScreenPoint(*view, c);
            // One corner that cannot be projected voids the whole rectangle, as a box around the
            // remaining ones would be wrong.
            if (!s) return std::nullopt;
            p = {s->x, s->y};
        }
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // The box is aligned to the screen, so for a rotated element it is larger than the element
    // itself.
    return engine::Rect::MinMax(x0, y0, x1, y1);
}

}  // namespace

// Gives nothing for an object whose transform is not a UIRect. Neither activity nor the screen's
// borders are looked at here; callers that care test them.
std::optional<engine::Rect> ScreenRectOf(const engine::SceneObject& object) {
    const auto* rect = engine::As<engine::UIRect>(&object.transform());
    if (!rect) return std::nullopt;
    return ScreenRectAround(object, rect->GetWorldCorners());
}

std::optional<engine::Rect> LinkScreenRect(engine::SceneObject& object, const std::string& link) {
    auto* button = object.GetComponent<korvel::Vemora::UITextButton>();
    if (!button) return std::nullopt;
    // Texts and rectangles are matched by index, so LinkTexts must list the links in the order of
    // buttonRects(). The loop stops at the shorter list.
    const std::vector<std::string> texts = LinkTexts(button->text());
    const auto& links = button->buttonRects();
    for (std::size_t i = 0; i < links.size() && i < texts.size(); ++i) {
        // Links without a rectangle are passed over, so of several links with the same text the
        // first one that has a rectangle is used.
        if (texts[i] != link || links[i].rects.empty()) continue;
        // The first line the link covers, from the text's local space to the screen.
        return ScreenRectAround(object, engine::WorldCorners(button->transform().localToWorld(),
                                                             links[i].rects.front()));
    }
    return std::nullopt;
}

namespace {

std::string Fixed(double value, int digits) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(digits) << value;
    return out.str();
}

std::string TopPageName() {
    // A popup covers the page beneath it and so is asked for first. With neither, the name is
    // empty, which PollPage writes as "(none)".
    korvel::Page* top = korvel::PageManager::CurrentPopup();
    if (!top) top = korvel::PageManager::CurrentPage();
    return top ? top->sceneObject().name() : std::string();
}

std::string Hex(const std::array<int, 3>& rgb) {
    std::ostringstream out;
    out << '#' << std::hex << std::uppercase << std::setfill('0');
    // setw applies to one output only and is repeated for each part, while the fill, base and case
    // persist: {255, 128, 5} gives #FF8005.
    for (int c : rgb) out << std::setw(2) << c;
    return out.str();
}

}  // namespace

ScenarioRunner::ScenarioRunner(Scenario scenario, fs::path outDir, bool video, double frameSeconds)
    : scenario_(std::move(scenario)),
      outDir_(std::move(outDir)),
      recordVideo_(video),
      frameSeconds_(frameSeconds) {}

ScenarioRunner::~ScenarioRunner() {
    // A negative id means that Prepare did not get as far as adding the sink.
    if (logSink_ >= 0) engine::Log::Remove(logSink_);
}

bool ScenarioRunner::Prepare(engine::World& world, engine::host::Host& host, std::string& error) {
    // Checked before anything is written, so a scenario that does not fit the scene leaves an
    // earlier run's output as it was.
    if (!CheckScenarioAgainstScene(scenario_, world, error)) return false;
    host_ = &host;
    std::error_code ec;
    fs::create_directories(outDir_ / "steps", ec);
    if (ec) {
        error = "the output folder " + outDir_.string() + " cannot be made: " + ec.message();
        return false;
    }
    // Finish tells by the file's existence whether a shot was taken, so a PNG left from an earlier
    // run could pass for one of this run.
    for (const auto& entry : fs::directory_iterator(outDir_ / "steps", ec))
        if (entry.path().extension() == ".png") fs::remove(entry.path(), ec);
    if (const platform::analytics::Client* client = platform::analytics::Instance()) {
        // Events may already be queued from before the run. The highest number among them is the
        // baseline: with 4, 5 and 6 pending, the run's own events start at 7.
        for (const auto& e : client->Pending()) eventsBefore_ = std::max(eventsBefore_, e.seq);
        lastCount_ = client->PendingCount();
    }
    // Starts at the baseline but moves on with each poll, while eventsBefore_ stays put for Finish
    // to write the run's events from.
    lastSeq_ = eventsBefore_;
    // The scenario's camera wins over the scene's own settings.
    if (!scenario_.camera.empty())
        for (engine::SceneObject* root : world.RootObjects())
            for (auto* camera :
                 root->GetComponentsInChildren<platform::ar::ArCameraBehaviour>(true))
                camera->cameraSource = scenario_.camera;
    // Log conditions search this sink, so they see lines logged from here on and none from the
    // loading of the scene.
    log_ = std::make_shared<engine::MemorySink>();
    logSink_ = engine::Log::AddSink(log_);
    if (recordVideo_ && host.backendName() != "null") {
        recorder_ = std::make_unique<VideoRecorder>();
        videoFile_ = outDir_ / "run.mp4";
        const engine::Vec2 screen = engine::Canvas::ScreenSize();
        // About 30 frames per second of frame time: every frame at 1/30 s, every other at 1/60 s.
        videoStride_ = std::max(1, int(std::lround(1.0 / 30.0 / frameSeconds_)));
        // Follows the stride so that the video plays at the speed of frame time. At 1/60 s the
        // stride is 2 and the rate 30; at 0.1 s the quotient 0.33 rounds to 0, is raised to 1, and
        // the rate is 10.
        const double fps = 1.0 / (videoStride_ * frameSeconds_);
        if (!recorder_->Open(videoFile_, int(screen.x), int(screen.y), fps)) {
            engine::Log::Warning("korvel scenario: the video " + videoFile_.string() +
                                 " cannot be written; the run goes on without it");
            // Both are cleared together: Finish then has no recorder to close, and the result
            // names no file that was not written.
            recorder_.reset();
            videoFile_.clear();
        } else {
            // The hook holds `this`, so Finish has to remove it while both the runner and the
            // World exist.
            videoHook_ = world.AddHook(engine::FramePhase::Present, [this](engine::World& w) {
                if (recorder_ && w.time().frameCount % videoStride_ == 0)
                    recorder_->Add(engine::Graphics::ReadScreen());
            });
        }
    }
    return true;
}

// Times in the timeline count from startSeconds_, in frame time and not wall time.
void ScenarioRunner::Note(engine::World& world, std::string event) {
    timeline_.push_back(
        {world.time().frameCount, world.time().unscaledTime - startSeconds_, std::move(event)});
}

// Called before each frame's steps and once more from Finish. It feeds three records: the names
// for the event conditions, the list for the next screenshot, and the timeline with the
// properties.
void ScenarioRunner::PollEvents(engine::World& world) {
    const platform::analytics::Client* client = platform::analytics::Instance();
    if (!client) return;
    const std::size_t count = client->PendingCount();
    // An unchanged count skips walking through the queue, which is the usual case from frame to
    // frame.
    if (count == lastCount_) return;
    lastCount_ = count;
    for (const auto& e : client->Pending()) {
        // lastSeq_ rises inside the loop, so Pending() has to list events by rising number; one
        // that came after a higher number would be skipped.
        if (e.seq <= lastSeq_) continue;
        lastSeq_ = e.seq;
        std::string text = e.name;
        if (e.properties)
            for (const auto& [key, value] : *e.properties) text += " " + key + "=" + value;
        eventNames_.push_back(e.name);
        // Collects the names since the last screenshot; BeforeFrame hands them to the shot and
        // empties the string.
        if (!eventsSinceShot_.empty()) eventsSinceShot_ += ", ";
        eventsSinceShot_ += e.name;
        Note(world, "event " + text);
    }
}

void ScenarioRunner::PollPage(engine::World& world) {
    const auto calls = platform::android::Recorded();
    // recordedSeen_ is an index into a list that is expected only to grow, so each call is noted
    // once.
    for (std::size_t i = recordedSeen_; i < calls.size(); ++i)
        if (calls[i].what == "openUrl" || calls[i].what == "shareUrl")
            Note(world, calls[i].what + " " + calls[i].detail);
    recordedSeen_ = calls.size();
    const std::string top = TopPageName();
    if (top == topPage_) return;
    // Page conditions compare with this stored name, so the steps handled in one BeforeFrame call
    // see the page as it was when that call began.
    topPage_ = top;
    Note(world, "page " + (top.empty() ? std::string("(none)") : top));
}

// A single look at the present state; waiting is left to Run, which asks again on later frames.
// `why` is often filled even when the condition holds, so it means something only after false.
bool ScenarioRunner::Holds(const Condition& c, engine::World& world, std::string& why) {
    switch (c.kind) {
        case Condition::Kind::Page:
            why = "the page on top is " + (topPage_.empty() ? std::string("none") : topPage_);
            return topPage_ == c.arg;
        case Condition::Kind::Event: {
            // The names are kept for the whole run, so an event queued before this step began
            // satisfies the condition too.
            const bool found =
                std::find(eventNames_.begin(), eventNames_.end(), c.arg) != eventNames_.end();
            why = "no event \"" + c.arg + "\" was queued";
            return found;
        }
        case Condition::Kind::Events: {
            const auto n = std::count(eventNames_.begin(), eventNames_.end(), c.arg);
            why = std::to_string(n) + " events \"" + c.arg + "\" were queued, not " +
                  std::to_string(c.count);
            // An exact count: with three events queued, a condition asking for two fails.
            return n == c.count;
        }
        case Condition::Kind::Active:
        case Condition::Kind::Inactive: {
            engine::SceneObject* o = FindScenarioObject(world, c.arg);
            // A missing object counts as not active, so Inactive also holds for one that has been
            // destroyed.
            const bool active = o && o->activeInHierarchy();
            why = c.arg + (o ? (active ? " is active" : " is not active") : " no longer exists");
            return active == (c.kind == Condition::Kind::Active);
        }
        case Condition::Kind::Log:
            why = "no log line holds \"" + c.arg + "\"";
            return log_ && log_->Contains(c.arg);
        case Condition::Kind::Value: {
            std::string value;
            if (!ReadSceneValue(world, c.arg, value)) {
                why = c.arg + " names nothing now";
                return false;
            }
            why = c.arg + " is " + value + ", not " + c.text;
            // Compared as text, character by character: "1.0" does not match "1".
            return value == c.text;
        }
        case Condition::Kind::Opened:
            // Headless, links and share sheets are recorded by the Android desktop runtime.
            for (const auto& call : platform::android::Recorded())
                if ((call.what == "openUrl" || call.what == "shareUrl") &&
                    call.detail.find(c.arg) != std::string::npos)
                    return true;
            why = "no address holding \"" + c.arg + "\" was opened or shared";
            return false;
        case Condition::Kind::Onscreen: {
            engine::SceneObject* o = FindScenarioObject(world, c.arg);
            // An inactive object can still have a layout rectangle, so it is ruled out before its
            // position is asked for.
            const auto rect = o && o->activeInHierarchy() ? ScreenRectOf(*o) : std::nullopt;
            if (!rect) {
                why = c.arg + (o ? " is not active" : " no longer exists");
                return false;
            }
            // Half a pixel of slack: edges laid out on the screen's border round either way.
            const engine::Vec2 screen{static_cast<float>(engine::Graphics::ScreenWidth()),
                                      static_cast<float>(engine::Graphics::ScreenHeight())};
            constexpr float kSlack = 0.5f;
            // With the slack, a right edge at 720.4 on a screen 720 wide still passes and one at
            // 720.6 does not.
            const bool inside = rect->xMin() >= -kSlack && rect->yMin() >= -kSlack &&
                                rect->xMax() <= screen.x + kSlack &&
                                rect->yMax() <= screen.y + kSlack;
            std::ostringstream where;
            where << std::fixed << std::setprecision(0) << c.arg << " spans (" << rect->xMin()
                  << ", " << rect->yMin() << ") to (" << rect->xMax() << ", " << rect->yMax()
                  << "), beyond the " << screen.x << " x " << screen.y << " screen";
            why = where.str();
            return inside;
        }
        case Condition::Kind::Colour: {
            engine::SceneObject* o = FindScenarioObject(world, c.arg);
            const auto rect = o ? ScreenRectOf(*o) : std::nullopt;
            if (!rect) {
                why = c.arg + " is not on the screen";
                return false;
            }
            const engine::Image frame = engine::Graphics::ReadScreen();
            if (frame.Empty()) {
                why = "nothing is drawn (null backend)";
                return false;
            }
            // Low edges round up and high edges down, so pixels that the element covers partly do
            // not tint the average: 10.3 to 20.7 reads columns 11 to 19. The clamp keeps the loop
            // inside the image.
            const int x0 = std::clamp(int(std::ceil(rect->xMin())), 0, frame.width);
            const int x1 = std::clamp(int(std::floor(rect->xMax())), 0, frame.width);
            const int y0 = std::clamp(int(std::ceil(rect->yMin())), 0, frame.height);
            const int y1 = std::clamp(int(std::floor(rect->yMax())), 0, frame.height);
            // No whole pixel is left, either off the screen or in a sliver: 10.3 to 10.9 gives 11
            // and 10. Returning here also keeps `n` below from being zero.
            if (x1 <= x0 || y1 <= y0) {
                why = c.arg + " lies outside the screen";
                return false;
            }
            // Sums red, green and blue; alpha is ignored.
            double sum[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    for (int k = 0; k < 3; ++k) sum[k] += frame.At(x, y)[k];
            const double n = double(x1 - x0) * (y1 - y0);
            std::array<int, 3> mean{};
            bool close = true;
            for (int k = 0; k < 3; ++k) {
                // Rounded before the comparison, and each channel must be within the tolerance by
                // itself: an average of 200.6 becomes 201, which passes for 196 with a tolerance
                // of 5 but not with 4.
                mean[k] = int(std::lround(sum[k] / n));
                close = close && std::abs(mean[k] - c.rgb[k]) <= c.tolerance;
            }
            why = c.arg + " shows " + Hex(mean) + " on average, not " +
                  Hex({c.rgb[0], c.rgb[1], c.rgb[2]}) + " (within " + std::to_string(c.tolerance) +
                  ")";
            return close;
        }
    }
    return false;
}

// Called once per frame for the current step until it is done or fails. The first call performs
// the step's action through the first switch; later calls go straight to the second, which decides
// whether the step is over.
ScenarioRunner::Outcome ScenarioRunner::Run(ScenarioStep& s, engine::World& world,
                                            std::string& why) {
    const double now = world.time().unscaledTime;
    if (!begun_) {
        // Set before the action, so that the next frame's call does not tap or type again.
        // BeforeFrame clears it when it moves on.
        begun_ = true;
        stepStart_ = now;
        // The default number of frames for steps that act; used by the countdown at the end, and
        // raised below for presses.
        framesLeft_ = 1;
        Note(world, "step " + std::to_string(s.line) + ": " + s.source);
        switch (s.kind) {
            case ScenarioStep::Kind::Tap: {
                engine::Vec2 point = s.point;
                if (!s.path.empty()) {
                    engine::SceneObject* o = FindScenarioObject(world, s.path);
                    // Looked up again although Prepare checked the scenario, because the app may
                    // have destroyed or hidden the object since.
                    if (!o || !o->activeInHierarchy()) {
                        why = s.path + (o ? " is not active" : " no longer exists");
                        return Outcome::Fail;
                    }
                    const auto rect =
                        s.link.empty() ? ScreenRectOf(*o) : LinkScreenRect(*o, s.link);
                    if (!rect) {
                        why = s.path + (s.link.empty() ? "" : " link \"" + s.link + "\"") +
                              " is not on the screen";
                        return Outcome::Fail;
                    }
                    // The centre: x 100 and width 50 give 125. For a link it is the centre of the
                    // first line it covers, since the middle of a wrapped link could fall beside
                    // its text.
                    point = {rect->x + rect->width / 2, rect->y + rect->height / 2};
                }
                // Input receives just a point; which object answers to it is not checked here, so
                // a scenario needs an `expect` to prove the effect.
                engine::Input::QueueTap(point);
                framesLeft_ = 2;  // pressed in one frame, released in the next
                return Outcome::Wait;
            }
            case ScenarioStep::Kind::Back:
            case ScenarioStep::Kind::Key:
                engine::Input::QueueKeyPress(s.key);
                framesLeft_ = 2;
                return Outcome::Wait;
            case ScenarioStep::Kind::Type:
                engine::Input::QueueText(s.text);
                return Outcome::Wait;
            case ScenarioStep::Kind::Push: {
                platform::push::Message message;
                message.messageId =
                    s.pushId.empty() ? "scenario-" + std::to_string(s.line) : s.pushId;
                if (s.hasNotification)
                    message.notification = platform::push::Notification{s.pushTitle, s.pushBody};
                message.data = s.pushData;
                platform::push::Client::Inject(std::move(message));
                platform::push::Client::WaitIdle();  // delivered before the next frame
                return Outcome::Wait;
            }
            case ScenarioStep::Kind::Camera:
                // Sets the engine's default as well as the cameras already in the world, which the
                // loop below switches one by one.
                platform::ar::ArEngine::SetDefaultCameraSource(s.text);
                for (engine::SceneObject* root : world.RootObjects())
                    for (auto* camera :
                         root->GetComponentsInChildren<platform::ar::ArCameraBehaviour>(true))
                        camera->SwitchSource(s.text);
                return Outcome::Wait;
            case ScenarioStep::Kind::Screenshot: {
                char index[8];
                // Shots are numbered from 1, so the files sort in the order taken and two shots of
                // the same name do not overwrite each other: 01-home.png, 02-home.png.
                std::snprintf(index, sizeof index, "%02zu", shots_.size() + 1);
                ShotRecord shot;
                shot.name = s.text;
                shot.file = outDir_ / "steps" / (std::string(index) + "-" + s.text + ".png");
                // This runs before the frame that will be captured, hence the count plus one.
                shot.frame = world.time().frameCount + 1;
                shot.seconds = now - startSeconds_;
                // Recorded before the backend check; a shot that fails there has no file, and
                // Finish drops it.
                shots_.push_back(shot);
                if (host_->backendName() == "null") {
                    why = "a screenshot needs a backend that draws";
                    return Outcome::Fail;
                }
                // Only a request: the picture is written when the coming frame is presented, so
                // the step has to wait.
                host_->RequestScreenshot(shot.file.string());
                return Outcome::Wait;
            }
            // Nothing to start: these go on to the second switch and can finish within this same
            // call, without a frame passing.
            case ScenarioStep::Kind::Wait:
            case ScenarioStep::Kind::WaitFor:
            case ScenarioStep::Kind::Expect:
                break;
        }
    }
    switch (s.kind) {
        case ScenarioStep::Kind::Wait:
            // The tiny allowance absorbs rounding in the summed frame times; without it, 30 frames
            // of 1/60 s adding up to a hair under 0.5 would cost one more frame.
            return now + 1e-9 >= stepStart_ + s.seconds ? Outcome::Done : Outcome::Wait;
        case ScenarioStep::Kind::WaitFor:
            // Tested before the time limit, so a condition that comes true on the last permitted
            // frame still passes.
            if (Holds(s.condition, world, why)) return Outcome::Done;
            if (now > stepStart_ + s.seconds + 1e-9) {
                // Puts the limit before the reason left by Holds, as in "not within 5.0 s: the
                // page on top is none".
                why = "not within " + Fixed(s.seconds, 1) + " s: " + why;
                return Outcome::Fail;
            }
            return Outcome::Wait;
        case ScenarioStep::Kind::Expect:
            // No grace period: the condition must hold on the frame where the step is reached.
            return Holds(s.condition, world, why) ? Outcome::Done : Outcome::Fail;
        default:
            // Counts down on the calls after the first. With framesLeft_ 1, the calls see 0 and
            // then -1, so two frames run before the next step; with 2 it is three, which leaves
            // one frame after the release for the app to react.
            return --framesLeft_ < 0 ? Outcome::Done : Outcome::Wait;
    }
}

// Driven by RunScene before each frame; false ends the run. Polling comes first, so the steps
// judge what the previous frame left behind.
bool ScenarioRunner::BeforeFrame(engine::World& world) {
    if (done_) return false;
    PollEvents(world);
    PollPage(world);
    // Goes on until a step has to wait, so a row of `expect` steps is checked between the same two
    // frames.
    while (next_ < scenario_.steps.size()) {
        ScenarioStep& step = scenario_.steps[next_];
        std::string why;
        const Outcome outcome = Run(step, world, why);
        if (outcome == Outcome::Wait) return true;
        if (outcome == Outcome::Fail) {
            const double t = world.time().unscaledTime - startSeconds_;
            // Written as file:line: so that the failing step can be found at once; RunScenario
            // prints this text, and `why` comes from Run or Holds.
            failure_ = scenario_.file.string() + ":" + std::to_string(step.line) + ": " +
                       step.source + ": failed at frame " +
                       std::to_string(world.time().frameCount) + " (" + Fixed(t, 2) + " s): " + why;
            Note(world, "failed: " + why);
            done_ = true;
            return false;
        }
        if (step.kind == ScenarioStep::Kind::Screenshot) {
            // The shot's frame has run and been polled by now, so events queued during that frame
            // are listed with this picture and not the next.
            shots_.back().events = eventsSinceShot_.empty() ? "-" : eventsSinceShot_;
            eventsSinceShot_.clear();
        }
        ++next_;
        // Must go along with ++next_: left true, the next step would skip its action and be judged
        // with the old step's start time and frame count.
        begun_ = false;
    }
    done_ = true;
    Note(world, "scenario done");
    return false;
}

// Needs the World alive, and runs for failed runs too, so their timeline and pictures are there to
// look at.
void ScenarioRunner::Finish(engine::World& world, const std::string& title) {
    // Events queued by the last frame have not been polled yet; this brings them into the timeline
    // before it is written.
    PollEvents(world);
    // Removed before the recorder closes, so no further frame reaches a closed file. A negative id
    // means that no hook was added.
    if (videoHook_ >= 0) world.RemoveHook(videoHook_);
    if (recorder_) {
        recorder_->Close();
        // A file without a frame is no playable video, so the result does not name it.
        if (recorder_->frames() == 0) videoFile_.clear();
    }
    std::ofstream timeline(outDir_ / "timeline.tsv", std::ios::binary);
    timeline << "frame\ttime\tevent\n";
    for (const TimelineEntry& e : timeline_)
        timeline << e.frame << '\t' << Fixed(e.seconds, 3) << '\t' << e.event << '\n';
    std::ofstream events(outDir_ / "events.jsonl", std::ios::binary);
    if (const platform::analytics::Client* client = platform::analytics::Instance()) {
        for (const auto& e : client->Pending()) {
            // Skips what was queued before the run began, using the baseline taken in Prepare.
            if (e.seq <= eventsBefore_) continue;
            // ordered_json keeps the keys in the order they are added, so lines stay easy to read
            // and compare between runs.
            nlohmann::ordered_json line = {{"seq", e.seq}, {"event", e.name}};
            if (e.properties) {
                nlohmann::ordered_json props = nlohmann::ordered_json::object();
                for (const auto& [key, value] : *e.properties) props[key] = value;
                line["properties"] = props;
            }
            line["distinct_id"] = e.distinctId;
            line["time_ms"] = e.timeMs;
            // dump() without an indent puts no line break in its output, which keeps to one event
            // per line.
            events << line.dump() << '\n';
        }
    }
    // The shots exist once their frame was presented; a run that failed before may lack some.
    std::vector<ShotRecord> taken;
    for (const ShotRecord& s : shots_)
        if (fs::exists(s.file)) taken.push_back(s);
    if (!taken.empty()) {
        // Set before the call because it is also the target path, and cleared on failure so that
        // RunScenario does not announce a sheet that was not written. A failed sheet is logged but
        // does not fail the scenario.
        sheet_ = outDir_ / "contact-sheet.png";
        std::string error;
        if (!WriteContactSheet(taken, title, sheet_, error)) {
            engine::Log::Error("korvel scenario: " + error);
            sheet_.clear();
        }
    }
}

}  // namespace korvel::cli
