/*
 * Holds the state of the AR engine and drives its per-frame update. Initialize only marks a
 * request; the next Update completes it and runs the started callbacks. Update then advances the
 * running camera, matches the snapshot's results to the image targets, applies them, and last runs
 * the updated callbacks. Engine state is reset with the other statics, while the host's settings
 * sit in a separate object that the reset leaves alone.
 */
#include "platform/ar/components/ar_engine.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "engine/core/install.h"
#include "engine/core/log.h"
#include "engine/io/folders.h"
#include "engine/scene/world.h"
#include "platform/ar/components/ar_camera.h"
#include "platform/ar/components/image_target.h"
#include "platform/ar/components/image_tracker.h"

namespace platform::ar {
namespace {

struct Callback {
    int id;
    std::function<void()> fn;
};

struct EngineState {
    InitState init = InitState::NotInitialized;
    std::vector<Callback> started, updated;
    std::vector<int> lateStarted;  // registered after start: run once in the next update
    // Both callback lists draw from this counter, and the reset does not rewind it, so an id kept
    // from before a reset cannot remove a newer callback.
    int nextId = 1;
    ImageTracker tracker;
    FocusMode focus = FocusMode::ContinuousAuto;
    std::size_t offeredTargets = 0;
};

// A function-local static is built on first use, so it is ready even for a caller that runs during
// static initialisation.
EngineState& S() {
    static EngineState state;
    return state;
}

// Host configuration: kept across worlds.
struct HostConfig {
    std::vector<std::string> roots;
    // Tells an explicitly set empty list, which is used as it is, from no setting, which gives the
    // default folders.
    bool rootsSet = false;
    std::string defaultSource = "synthetic:bottle-tour";
    bool threaded = false;
};

HostConfig& Host() {
    static HostConfig config;
    return config;
}

// Runs the callbacks of `list` (only those in `only` when given). Works on a copy, skipping any
// that a callback before it unregistered; callbacks added meanwhile wait for the next time.
void RunCallbacks(const std::vector<Callback>& list, const std::vector<int>* only = nullptr) {
    const auto copy =
        list;  // NOLINT(performance-unnecessary-copy-initialization): a callback may change `list`
    for (const auto& c : copy) {
        if (only && std::find(only->begin(), only->end(), c.id) == only->end()) continue;
        // Looks in the live list, not the copy: if callback 1 unregisters callback 2, then 2 is
        // still in the copy but is not run.
        if (std::none_of(list.begin(), list.end(), [&](const Callback& l) { return l.id == c.id; }))
            continue;
        c.fn();
    }
}

}  // namespace

KORVEL_INSTALL_STEP(ArUpdatePhase) {
    engine::World::AddGlobalHook(engine::FramePhase::ArUpdate,
                                 [](engine::World&) { ArEngine::Update(); });
}

KORVEL_STATIC_RESET(ArEngineState) {
    auto& s = S();
    s.tracker.Clear();
    s.init = InitState::NotInitialized;
    s.started.clear();
    s.updated.clear();
    s.lateStarted.clear();
    s.focus = FocusMode::ContinuousAuto;
    s.offeredTargets = 0;
}

bool CameraDevice::SetFocusMode(FocusMode mode) {
    // Stored before it is forwarded, so the mode is kept for the next source even when the running
    // one refuses it.
    S().focus = mode;
    if (ArCameraBehaviour* cam = ArCameraBehaviour::Running())
        return cam->session().SetFocusMode(mode);
    return true;
}

FocusMode CameraDevice::focusMode() {
    return S().focus;
}

InitState ArEngine::State() {
    return S().init;
}

void ArEngine::Initialize() {
    // Calls made while initialising or afterwards change nothing, so the started callbacks are not
    // run a second time.
    if (S().init == InitState::NotInitialized) S().init = InitState::Initializing;
}

int ArEngine::RegisterStarted(std::function<void()> callback) {
    auto& s = S();
    const int id = s.nextId++;
    s.started.push_back({id, std::move(callback)});
    // While initialisation is still pending no entry is needed here, because the coming Update
    // runs the whole started list.
    if (s.init == InitState::Initialized) s.lateStarted.push_back(id);
    return id;
}

// The id may stay in lateStarted; that does no harm, because RunCallbacks walks the started list
// and no longer finds it there.
void ArEngine::UnregisterStarted(int id) {
    auto& v = S().started;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Callback& c) { return c.id == id; }),
            v.end());
}

int ArEngine::RegisterTrackablesUpdated(std::function<void()> callback) {
    auto& s = S();
    const int id = s.nextId++;
    s.updated.push_back({id, std::move(callback)});
    return id;
}

void ArEngine::UnregisterTrackablesUpdated(int id) {
    auto& v = S().updated;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Callback& c) { return c.id == id; }),
            v.end());
}

ImageTracker& ArEngine::Tracker() {
    return S().tracker;
}

const std::vector<ImageTargetBehaviour*>& ArEngine::ImageTargets() {
    return ImageTargetBehaviour::All();
}

void ArEngine::SetDataSetRoots(std::vector<std::string> roots) {
    Host().roots = std::move(roots);
    Host().rootsSet = true;
}

std::vector<std::string> ArEngine::DataSetRoots() {
    if (Host().rootsSet) return Host().roots;
    std::vector<std::string> roots;
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("KORVEL_DATASETS_DIR"); env && *env) roots.emplace_back(env);
#ifdef KORVEL_AR_BUILT_DATASETS
    roots.emplace_back(KORVEL_AR_BUILT_DATASETS);
#endif
    roots.push_back((engine::Folders::ContentRoot() / "datasets").string());
    return roots;
}

void ArEngine::SetDefaultCameraSource(std::string spec) {
    Host().defaultSource = std::move(spec);
}
const std::string& ArEngine::DefaultCameraSource() {
    return Host().defaultSource;
}
void ArEngine::SetThreaded(bool threaded) {
    Host().threaded = threaded;
}
bool ArEngine::Threaded() {
    return Host().threaded;
}

void ArEngine::Update() {
    auto& s = S();
    if (s.init == InitState::Initializing) {
        // Set before the callbacks run, so they see the engine as initialised, and one registered
        // from inside them goes to lateStarted and runs in the next update.
        s.init = InitState::Initialized;
        s.lateStarted.clear();
        RunCallbacks(s.started);
    } else if (!s.lateStarted.empty()) {
        // The ids are taken out first, so that a callback registered during this run lands in a
        // fresh list for the next update. The clear is needed because a moved-from vector has no
        // specified content.
        const auto ids = std::move(s.lateStarted);
        s.lateStarted.clear();
        RunCallbacks(s.started, &ids);
    }

    // Read after the started callbacks, so a camera that one of them gets running is advanced in
    // this same update.
    ArCameraBehaviour* cam = ArCameraBehaviour::Running();
    SessionSnapshot snap;
    if (cam) {
        // Labels loaded since the camera opened go to the source (a synthetic one shows them).
        std::vector<LabelArt> labels;
        for (DataSet* d : s.tracker.GetDataSets())
            for (const auto& t : d->targets())
                labels.push_back({t->name, t->imagePath, {}, t->geometry});
        // Only a changed number of labels is offered again. It comes before Advance, so that a
        // synchronous step already has the new labels.
        if (labels.size() != s.offeredTargets) {
            s.offeredTargets = labels.size();
            cam->session().OfferLabels(labels);
        }
        snap = cam->Advance();
    }
    // When this is false each target is given a null result below and so drops to no pose.
    const bool tracking = cam && s.tracker.IsActive() && !snap.ended;
    const engine::Transform* origin = cam ? &cam->transform() : nullptr;
    const auto targets = ImageTargetBehaviour::All();  // copy: handlers may add or remove targets
    for (ImageTargetBehaviour* t : targets) {
        // A handler run for an earlier target may have destroyed this one, so its pointer is
        // looked up in the live registry before it is used.
        if (std::find(ImageTargetBehaviour::All().begin(), ImageTargetBehaviour::All().end(), t) ==
            ImageTargetBehaviour::All().end())
            continue;
        const TargetResult* result = nullptr;
        if (tracking && t->model())
            for (const auto& r : snap.results)
                if (r.model == t->model().get()) result = &r;
        t->Apply(result, origin);
    }
    // These run after the whole loop, so a callback sees the new pose and status of every target,
    // not a mix of old and new.
    if (cam) RunCallbacks(s.updated);
}

}  // namespace platform::ar
