/*
 * Runs the camera side of tracking: it opens a frame source, feeds it to a session and carries
 * each new frame over to the scene. OnEnable builds the source through OpenSource, hands the
 * session its targets and starts it; Advance then steps the session, takes its latest snapshot and
 * updates the field of view and background plane. A source with repeats is wrapped so that its end
 * is hidden from the session until the repeats run out. One file-wide pointer names the running
 * camera, and enabling a second camera disables the first.
 */
#include "platform/ar/components/ar_camera.h"

#include <algorithm>
#include <functional>

#include "engine/core/log.h"
#include "engine/core/profiler.h"
#include "engine/core/type_builder.h"
#include "engine/gfx/camera.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "platform/ar/components/ar_engine.h"
#include "platform/ar/components/image_tracker.h"
#include "platform/ar/components/video_background.h"

namespace platform::ar {
namespace {
// The camera that Running returns. It is set at the end of a successful OnEnable and cleared on
// disable and on destruction, so it does not outlive its object.
ArCameraBehaviour* gRunning = nullptr;

// A source that opens its sequence again when it ends, `repeats` times (negative: for ever). The
// tracker sees one unbroken stream, so a label in view at the seam stays tracked.
class RepeatingSource : public CameraSource {
  public:
    using Factory = std::function<std::unique_ptr<CameraSource>(std::string& error)>;
    RepeatingSource(std::unique_ptr<CameraSource> first, Factory factory, int repeats)
        : inner_(std::move(first)), factory_(std::move(factory)), repeats_(repeats) {
        description_ = inner_->description();
    }
    bool Open(std::string&) override { return true; }  // the first source comes open
    bool Read(Frame& frame) override {
        if (inner_ && inner_->Read(frame)) return true;
        // The count is of reopenings, not of passes: with repeats 2 the sequence plays three
        // times, the count going 2, 1, 0. A negative count is not decremented and so does not
        // reach 0.
        while (repeats_ != 0) {
            if (repeats_ > 0) --repeats_;
            std::string error;
            auto next = factory_(error);
            if (!next) {
                engine::Log::Error("ArCameraBehaviour: the camera source cannot start again: " +
                                   error);
                // With the count at 0, later reads return false without calling the factory again
                // or logging the same error.
                repeats_ = 0;
                break;
            }
            // The factory knows just the labels from when the camera opened; those offered since
            // then must be passed on to the new source.
            if (!offered_.empty()) next->OfferLabels(offered_);
            inner_ = std::move(next);
            if (inner_->Read(frame)) return true;
        }
        return false;
    }
    void Close() override {
        if (inner_) inner_->Close();
    }
    Intrinsics intrinsics() const override { return inner_ ? inner_->intrinsics() : Intrinsics(); }
    bool SetFocusMode(FocusMode mode) override { return inner_ && inner_->SetFocusMode(mode); }
    void OfferLabels(const std::vector<LabelArt>& labels) override {
        offered_ = labels;
        if (inner_) inner_->OfferLabels(labels);
    }
    bool IsLive() const override { return inner_ && inner_->IsLive(); }

  private:
    std::unique_ptr<CameraSource> inner_;
    Factory factory_;
    int repeats_;
    std::vector<LabelArt> offered_;
};
}  // namespace

KORVEL_REGISTER(ArCameraBehaviour) {
    KORVEL_FIELD(cameraSource);
    KORVEL_FIELD(calibrationFile);
    KORVEL_FIELD(fitClipPlanes);
    KORVEL_FIELD(sourceRepeats);
}

ArCameraBehaviour::ArCameraBehaviour() = default;

ArCameraBehaviour::~ArCameraBehaviour() {
    if (gRunning == this) gRunning = nullptr;
}

ArCameraBehaviour* ArCameraBehaviour::Running() {
    return gRunning;
}

namespace {
// Makes and opens a source; touches no engine state, so a repeating source may call it from the
// tracking thread.
std::unique_ptr<CameraSource> MakeOpenSource(const std::string& spec,
                                             const std::vector<LabelArt>& labels,
                                             const std::string& calibrationFile,
                                             std::string& error) {
    auto source = MakeCameraSource(spec, labels, error);
    if (source && !calibrationFile.empty()) {
        Intrinsics k;
        if (LoadCalibration(calibrationFile, k, error))
            source->SetCalibration(k);
        else
            engine::Log::Error("ArCameraBehaviour: " + error + "; using the default intrinsics");
        // A bad calibration is not fatal and is already logged, so its message must not be left
        // behind as the reason for a failed open.
        error.clear();
    }
    if (!source || !source->Open(error)) return nullptr;
    // A new source starts with the mode last asked for, including one requested while no camera
    // was running.
    source->SetFocusMode(CameraDevice::focusMode());
    return source;
}
}  // namespace

// Resolves the source name, gathers a label for each target of the loaded data sets and opens the
// source. The reopening function captures copies of these, so it does not read the component's
// fields when it is called later.
std::unique_ptr<CameraSource> ArCameraBehaviour::OpenSource(std::string& error) {
    const std::string spec = cameraSource.empty() ? ArEngine::DefaultCameraSource() : cameraSource;
    std::vector<LabelArt> labels;
    for (DataSet* d : ArEngine::Tracker().GetDataSets())
        for (const auto& t : d->targets())
            labels.push_back({t->name, t->imagePath, {}, t->geometry});
    auto source = MakeOpenSource(spec, labels, calibrationFile, error);
    if (!source || sourceRepeats == 0) return source;
    return std::make_unique<RepeatingSource>(
        std::move(source),
        [spec, labels, calibration = calibrationFile](std::string& e) {
            return MakeOpenSource(spec, labels, calibration, e);
        },
        sourceRepeats);
}

// Scans the widths of the loaded targets and sets both clip planes from the extremes. Widths of
// 0.08 and 0.2 give a near plane of 0.1 x 0.08 = 0.008 and a far plane of 250 x 0.2 = 50.
void ArCameraBehaviour::FitClipPlanes() {
    float narrowest = 0, widest = 0;
    std::size_t count = 0;
    for (DataSet* d : ArEngine::Tracker().GetDataSets())
        for (const auto& t : d->targets()) {
            const float w = float(t->geometry.width);
            // Written as a negated test so that NaN is skipped along with zero and negative
            // widths.
            if (!(w > 0)) continue;
            // The first width seeds the minimum; the initial 0 would otherwise win every
            // comparison.
            narrowest = count == 0 ? w : std::min(narrowest, w);
            widest = std::max(widest, w);
            ++count;
        }
    // Advance calls this each time, so the planes are written just when the number of usable
    // targets has changed.
    if (count == fittedTargets_) return;
    fittedTargets_ = count;
    auto* camera = sceneObject().GetComponent<engine::Camera>();
    if (!camera || count == 0) return;
    camera->nearClipPlane = kNearPerWidth * narrowest;
    camera->farClipPlane = kFarPerWidth * widest;
}

void ArCameraBehaviour::OnEnable() {
    // The video-background plane lives below the AR camera; made on first use.
    if (!sceneObject().GetComponentInChildren<VideoBackgroundBehaviour>(true))
        sceneObject()
            .world()
            .CreateObject("BackgroundPlane", &transform())
            ->AddComponent<VideoBackgroundBehaviour>();
    // Forgets the last count so that enabling fits the planes again even when the targets are the
    // same.
    fittedTargets_ = 0;
    if (fitClipPlanes) FitClipPlanes();
    std::string error;
    auto source = OpenSource(error);
    if (!source) {
        // The camera stays off and the app goes on without it.
        engine::Log::Error("ArCameraBehaviour: the camera cannot start: " + error);
        // This happens before gRunning is touched, so a camera that was already running keeps
        // running.
        SetEnabled(false);
        return;
    }
    opened_ = cameraSource.empty() ? ArEngine::DefaultCameraSource() : cameraSource;
    endReported_ = false;
    ImageTracker& tracker = ArEngine::Tracker();
    // Targets and tracking state go in before Start, so that the first frame is already tracked
    // against them.
    session_.SetTargets(tracker.ActiveTargets());
    session_.SetTracking(tracker.IsActive());
    session_.Start(std::move(source), ArEngine::Threaded());
    // No frame of the new session has been applied yet; a number kept from the last one could
    // match and hide a new frame.
    applied_ = -1;
    // The other camera is disabled only once this one has started. Its OnDisable clears gRunning,
    // so the assignment comes after.
    if (gRunning && gRunning != this) gRunning->SetEnabled(false);
    gRunning = this;
}

void ArCameraBehaviour::OnDisable() {
    session_.Stop();
    if (gRunning == this) gRunning = nullptr;
}

void ArCameraBehaviour::SwitchSource(const std::string& spec) {
    cameraSource = spec;
    // On a disabled camera the new name is just stored, and the next OnEnable opens it.
    if (!isActiveAndEnabled()) return;
    SetEnabled(false);
    SetEnabled(true);
}

SessionSnapshot ArCameraBehaviour::Advance() {
    if (fitClipPlanes) FitClipPlanes();
    // A session without a worker does its tracking inside Step on this thread, so that CPU time is
    // measured and booked to the tracker.
    if (engine::profile::PhasesOn() && !session_.threaded() && session_.running()) {
        // The camera's frame and its tracking: a window run does this on the tracker's worker.
        const std::uint64_t start = engine::profile::ThreadCpuNs();
        session_.Step();
        engine::profile::AddForeign(engine::profile::Foreign::Tracker,
                                    engine::profile::ThreadCpuNs() - start);
    } else {
        session_.Step();
    }
    SessionSnapshot snap = session_.Latest();
    // The snapshot stays ended on later calls; the flag limits the warning to one per opening.
    if (snap.ended && !endReported_) {
        endReported_ = true;
        engine::Log::Warning("ArCameraBehaviour: the camera source " + opened_ +
                             " stopped delivering frames; every label is lost");
    }
    // Without a new image the camera and background stay as they are, but the caller still gets
    // the snapshot with its results and ended flag.
    if (snap.sequence == applied_ || snap.frame.image.empty()) return snap;
    applied_ = snap.sequence;
    intrinsics_ = snap.intrinsics;
    const double fov = intrinsics_.VerticalFovDegrees();
    if (auto* camera = sceneObject().GetComponent<engine::Camera>())
        camera->fieldOfView = float(fov);
    if (auto* plane = sceneObject().GetComponentInChildren<VideoBackgroundBehaviour>())
        plane->ShowFrame(snap.frame.image, fov);
    return snap;
}

}  // namespace platform::ar
