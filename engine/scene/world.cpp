/*
 * Holds a scene's roots, templates and hooks and advances them frame by frame. Step applies
 * pending hook changes, then goes through the phases in a fixed order; each sets phase_, does its
 * built-in work if it has some, and runs the hooks registered for it. Hooks added during a frame
 * wait in incomingHooks and removed ones only lose their function, so the list being walked keeps
 * its size until the next Step. Destruction is requested first and carried out in the destroy
 * phase, which UnloadScene runs itself between frames. Constructing or stepping a World makes it
 * the current one.
 */
#include "engine/scene/world.h"

#include <algorithm>

#include "engine/core/profiler.h"
#include "engine/core/static_reset.h"
#include "engine/core/type_builder.h"
#include "engine/scene/lifecycle.h"

namespace engine {

namespace {

// A function-local static is built on first use, so it does not depend on the initialization order
// of other files. Worlds stay in creation order, which the destructor uses to pick a successor.
std::vector<World*>& LiveWorlds() {
    static std::vector<World*> worlds;
    return worlds;
}
World* current = nullptr;  // see World::Current()

// The one place the current World changes; the Time accessors follow it.
void MakeCurrent(World* world, TimeState* time) {
    current = world;
    Time::SetCurrent(time);
}

std::vector<HookEntry>& GlobalHooks() {
    static std::vector<HookEntry> hooks;
    return hooks;
}
// Shared by World hooks and global hooks, so an id is not reused between the two lists. It is
// incremented before use, which makes the first id 1.
int nextHookId = 0;

// The plain behaviour that carries routines for code outside the scene.
class RoutineRunner : public Behaviour {
    KORVEL_TYPE(RoutineRunner, Behaviour);
};

}  // namespace

KORVEL_REGISTER(RoutineRunner) {}

const char* FramePhaseName(FramePhase phase) {
    // There is no default case, so compilers can warn when a new phase is left without a name.
    switch (phase) {
        case FramePhase::None:
            return "none";
        case FramePhase::Time:
            return "time";
        case FramePhase::Input:
            return "input";
        case FramePhase::Start:
            return "start";
        case FramePhase::FixedUpdate:
            return "fixed update";
        case FramePhase::ArUpdate:
            return "AR update";
        case FramePhase::Update:
            return "update";
        case FramePhase::Routines:
            return "routines";
        case FramePhase::Animation:
            return "animation";
        case FramePhase::LateUpdate:
            return "late update";
        case FramePhase::Rendering:
            return "rendering";
        case FramePhase::EndOfFrame:
            return "end of frame";
        case FramePhase::Destroy:
            return "destroy";
        case FramePhase::Present:
            return "present";
    }
    return "?";
}

// ---- World --------------------------------------------------------------------------------

World::World(std::unique_ptr<Clock> clock)
    : impl_(std::make_unique<Impl>()),
      clock_(clock ? std::move(clock) : std::make_unique<FixedStepClock>()),
      routines_(std::make_unique<RoutineScheduler>(*this)) {
    LiveWorlds().push_back(this);
    // Done before the static resets, so that code run by them already finds this World through
    // Current().
    MakeCurrent(this, &time_);
    StaticReset::RunAll();
    // Global hooks are copied once, under the same ids. RemoveHook with such an id affects this
    // World alone, and RemoveGlobalHook affects only Worlds created later.
    for (const HookEntry& h : GlobalHooks()) impl_->incomingHooks.push_back(h);
    impl_->hooksDirty = !impl_->incomingHooks.empty();
}

World::~World() {
    // Teardown comes first, while the scheduler and the World's lists still exist.
    Lifecycle::Teardown(*this);
    routines_.reset();
    auto& live = LiveWorlds();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    // If another World is current it stays so. Otherwise the newest remaining one takes over: with
    // A, B and C alive and C current, destroying C makes B current.
    if (current == this) {
        if (live.empty())
            MakeCurrent(nullptr, nullptr);
        else
            MakeCurrent(live.back(), &live.back()->time_);
    }
}

uint64_t World::hierarchyVersion() const {
    return impl_->hierarchyVersion;
}

World* World::Current() {
    return current;
}

SceneObject* World::CreateObject(std::string name, Transform* parent) {
    return Lifecycle::NewObject(*this, std::move(name), parent);
}

namespace {

bool Matches(const SceneObject& o, std::string_view name) {
    return o.name() == name;
}

// Empty segments are kept: "A//B" gives "A", "" and "B". The output gets at least one entry, which
// is why callers may use segs[0] and segs.back() unchecked.
void SplitPath(std::string_view path, std::vector<std::string_view>& out) {
    while (true) {
        size_t s = path.find('/');
        out.push_back(path.substr(0, s));
        if (s == std::string_view::npos) break;
        path = path.substr(s + 1);
    }
}

// Depth-first search of active objects whose name and ancestor names match `segs`.
SceneObject* FindBelow(SceneObject& o, const std::vector<std::string_view>& segs) {
    // Nothing below an inactive object can be active in the hierarchy, so the whole branch is
    // skipped.
    if (!o.activeInHierarchy()) return nullptr;
    if (Matches(o, segs.back())) {
        const Transform* t = o.transform().parent();
        bool ok = true;
        // Compares the ancestors from the nearest upward. With three segments i takes the values 1
        // and 0; with one the loop does not run. The match may start at any depth, so "B/C" finds
        // C in A/B/C.
        for (size_t i = segs.size() - 1; i-- > 0;) {
            if (!t || t->sceneObject().name() != segs[i]) {
                ok = false;
                break;
            }
            t = t->parent();
        }
        if (ok) return &o;
    }
    for (Transform* c : o.transform().children())
        if (SceneObject* f = FindBelow(c->sceneObject(), segs)) return f;
    return nullptr;
}

}  // namespace

SceneObject* World::Find(std::string_view path) const {
    if (path.empty()) return nullptr;
    bool absolute = path.front() == '/';
    if (absolute) path.remove_prefix(1);
    std::vector<std::string_view> segs;
    SplitPath(path, segs);
    if (absolute) {
        // Several roots may share the name, so each is tried until one has the whole path. Below a
        // root the first active child with the right name is final, with no return to a later
        // sibling.
        for (SceneObject* r : impl_->roots) {
            if (r->hidden() || !r->activeInHierarchy() || r->name() != segs[0]) continue;
            Transform* t = &r->transform();
            for (size_t i = 1; t && i < segs.size(); ++i) {
                Transform* next = nullptr;
                for (Transform* c : t->children())
                    if (c->sceneObject().activeInHierarchy() &&
                        c->sceneObject().name() == segs[i]) {
                        next = c;
                        break;
                    }
                t = next;
            }
            if (t) return &t->sceneObject();
        }
        return nullptr;
    }
    for (SceneObject* r : impl_->roots) {
        if (r->hidden()) continue;
        if (SceneObject* f = FindBelow(*r, segs)) return f;
    }
    return nullptr;
}

// Returns a new list, so a caller may create, move or destroy objects while walking it.
std::vector<SceneObject*> World::RootObjects(bool includePersistent) const {
    std::vector<SceneObject*> out;
    for (SceneObject* r : impl_->roots)
        if (!r->hidden() && (includePersistent || !r->persistent())) out.push_back(r);
    return out;
}

SceneObject& World::OwnerObject(std::string_view name) {
    // An owner already marked for destruction is passed over, so the caller gets a new object and
    // not one that is about to vanish.
    for (SceneObject* r : impl_->roots)
        if (r->hidden() && r->name() == name && !r->destroyRequested()) return *r;
    SceneObject* o = CreateObject(std::string(name));
    Lifecycle::Hide(*o);
    return *o;
}

Behaviour& World::RoutineOwner(std::string_view name) {
    return RoutineOwner<RoutineRunner>(name);
}

SceneObject* World::FindTemplate(std::string_view name) const {
    // After AddTemplate replaces a template, the old one can stay listed until the destroy phase;
    // the check makes the new one win.
    for (SceneObject* t : impl_->templates)
        if (t->name() == name && !t->destroyRequested()) return t;
    return nullptr;
}

void World::AddTemplate(SceneObject& root) {
    // Local values are kept, so the template does not take on the pose of its former parent.
    if (root.transform().parent()) root.transform().SetParent(nullptr, false);
    for (SceneObject* t : impl_->templates)
        if (t->name() == root.name() && t != &root) Destroy(t);
    Lifecycle::MakeTemplate(root);
}

void World::UnloadScene() {
    // Walks copies of both lists, so changes to the originals cannot upset the loops. Templates go
    // regardless of the persistent flag.
    for (SceneObject* r : std::vector<SceneObject*>(impl_->roots))
        if (!r->persistent()) Destroy(r);
    for (SceneObject* t : std::vector<SceneObject*>(impl_->templates)) Destroy(t);
    if (phase_ == FramePhase::None) {
        // Between frames the change happens now.
        FramePhase saved = phase_;
        // With phase_ set, a Step called by code that runs during the destruction is refused. When
        // UnloadScene is called inside a frame, the requests wait for the next destroy phase.
        phase_ = FramePhase::Destroy;
        Lifecycle::RunDestroyPhase(*this);
        phase_ = saved;
    }
}

int World::AddHook(FramePhase phase, Hook hook, int order) {
    int id = ++nextHookId;
    // Merged at the start of the next Step, so a hook added during a frame first runs in the
    // following one.
    impl_->incomingHooks.push_back({id, phase, order, std::move(hook)});
    impl_->hooksDirty = true;
    return id;
}

void World::RemoveHook(int id) {
    // RunHooks may be walking this list, so the entry stays and only its function is cleared;
    // RunHooks skips it from then on. Pending hooks are not being walked and can be erased at
    // once.
    for (auto& h : impl_->hooks)
        if (h.id == id) h.fn = nullptr;
    auto& in = impl_->incomingHooks;
    in.erase(std::remove_if(in.begin(), in.end(), [id](const HookEntry& h) { return h.id == id; }),
             in.end());
    impl_->hooksDirty = true;
}

int World::AddGlobalHook(FramePhase phase, Hook hook, int order) {
    int id = ++nextHookId;
    // Reaches only Worlds constructed after this call.
    GlobalHooks().push_back({id, phase, order, std::move(hook)});
    return id;
}

void World::RemoveGlobalHook(int id) {
    auto& g = GlobalHooks();
    g.erase(std::remove_if(g.begin(), g.end(), [id](const HookEntry& h) { return h.id == id; }),
            g.end());
}

void World::SetApplicationPaused(bool paused) {
    if (paused == paused_) return;
    // Stored before the callbacks go out, so a callback that sets the same state again returns
    // early.
    paused_ = paused;
    Lifecycle::SendApplicationPause(*this, paused);
}

// ---- the frame ----------------------------------------------------------------------------

namespace {

void RunHooks(World& w, std::vector<HookEntry>& hooks, FramePhase phase) {
    for (size_t i = 0; i < hooks.size(); ++i) {
        HookEntry& h = hooks[i];
        if (h.phase != phase || !h.fn) continue;
        // A throwing hook is logged and the rest still run. Letting the exception out would leave
        // the frame unfinished with phase_ still set.
        try {
            h.fn(w);
        } catch (const std::exception& e) {
            Log::Error(std::string("World::Step(): a ") + FramePhaseName(phase) +
                       " hook threw: " + e.what());
        } catch (...) {
            Log::Error(std::string("World::Step(): a ") + FramePhaseName(phase) + " hook threw");
        }
    }
}

// Times each phase of a frame for the profiler; with the profiler off, one branch per phase.
class PhaseTimer {
  public:
    // The profiler state is read once per frame, so switching it on or off takes effect at the
    // next frame.
    PhaseTimer() : on_(profile::PhasesOn()) {
        if (on_) frameStart_ = wall_ = profile::WallNs(), cpu_ = profile::ThreadCpuNs();
    }
    void Enter(FramePhase next) {
        if (on_) Switch(next);
    }
    void End() {
        if (!on_) return;
        // Closing the last phase also moves wall_ to the present, which is then the end time of
        // the frame.
        Switch(FramePhase::None);
        profile::EndFrame(frameStart_, wall_);
    }

  private:
    void Switch(FramePhase next) {
        const std::uint64_t wall = profile::WallNs();
        const std::uint64_t cpu = profile::ThreadCpuNs();
        // The same reading ends one phase and begins the next, so no time falls between them:
        // entering Time at 100 and Input at 130 records Time as 100 to 130. The first Enter finds
        // None and records nothing.
        if (current_ != FramePhase::None)
            profile::AddPhase(static_cast<int>(current_), FramePhaseName(current_), wall_, wall,
                              cpu - cpu_);
        wall_ = wall;
        cpu_ = cpu;
        current_ = next;
    }
    bool on_;
    FramePhase current_ = FramePhase::None;
    std::uint64_t frameStart_ = 0, wall_ = 0, cpu_ = 0;
};

}  // namespace

void World::Step() {
    if (phase_ != FramePhase::None) {
        Log::Error("World::Step(): called from inside a frame; ignored");
        return;
    }
    // Several Worlds may be stepped in turn, so each claims the current slot and the Time
    // accessors for its own frame.
    MakeCurrent(this, &time_);
    auto& impl = *impl_;
    if (impl.hooksDirty) {
        impl.hooks.erase(std::remove_if(impl.hooks.begin(), impl.hooks.end(),
                                        [](const HookEntry& h) { return !h.fn; }),
                         impl.hooks.end());
        for (auto& h : impl.incomingHooks) impl.hooks.push_back(std::move(h));
        impl.incomingHooks.clear();
        // The stable sort keeps hooks of equal order in the sequence they were added: A, B and C
        // with orders 0, 5 and 0 run as A, C, B.
        std::stable_sort(impl.hooks.begin(), impl.hooks.end(),
                         [](const HookEntry& a, const HookEntry& b) { return a.order < b.order; });
        impl.hooksDirty = false;
    }

    PhaseTimer timer;
    // 1. time
    phase_ = FramePhase::Time;
    timer.Enter(phase_);
    // A separate statement ensures that NextInterval runs before Now; as arguments of one call
    // their order would be unspecified.
    double interval = clock_->NextInterval();
    time_.BeginFrame(interval, clock_->Now());
    RunHooks(*this, impl.hooks, FramePhase::Time);

    // 2. input
    phase_ = FramePhase::Input;
    timer.Enter(phase_);
    RunHooks(*this, impl.hooks, FramePhase::Input);

    // 3. pending Start calls, in execution order
    phase_ = FramePhase::Start;
    timer.Enter(phase_);
    Lifecycle::RunStartPhase(*this);
    RunHooks(*this, impl.hooks, FramePhase::Start);

    // 4. fixed steps
    phase_ = FramePhase::FixedUpdate;
    timer.Enter(phase_);
    time_.inFixedStep = true;
    // Runs as many whole steps as fit. From zero with a step of 0.02 and a time of 0.05 it runs
    // two, and the remaining 0.01 counts toward the next frame; a short frame may run none. The
    // 1e-9 keeps rounding from delaying a step that ends exactly at the current time.
    // fixedDeltaTime must be above zero for the loop to end.
    while (time_.fixedTime + time_.fixedDeltaTime <= time_.time + 1e-9) {
        time_.fixedTime += time_.fixedDeltaTime;
        Lifecycle::RunFixedUpdate(*this);
        routines_->RunFixedStep();
        RunHooks(*this, impl.hooks, FramePhase::FixedUpdate);
    }
    time_.inFixedStep = false;

    // 5. AR update
    phase_ = FramePhase::ArUpdate;
    timer.Enter(phase_);
    RunHooks(*this, impl.hooks, FramePhase::ArUpdate);

    // 6. Update
    phase_ = FramePhase::Update;
    timer.Enter(phase_);
    Lifecycle::RunUpdate(*this);
    RunHooks(*this, impl.hooks, FramePhase::Update);

    // 7. routines waiting for the next frame, seconds or a condition
    phase_ = FramePhase::Routines;
    timer.Enter(phase_);
    // Comes after Update, so resumed routines see what this frame's Update calls have changed.
    routines_->RunFrameWaits();
    RunHooks(*this, impl.hooks, FramePhase::Routines);

    // 8. animation
    phase_ = FramePhase::Animation;
    timer.Enter(phase_);
    RunHooks(*this, impl.hooks, FramePhase::Animation);

    // 9. LateUpdate
    phase_ = FramePhase::LateUpdate;
    timer.Enter(phase_);
    Lifecycle::RunLateUpdate(*this);
    RunHooks(*this, impl.hooks, FramePhase::LateUpdate);

    // 10. rendering
    phase_ = FramePhase::Rendering;
    timer.Enter(phase_);
    RunHooks(*this, impl.hooks, FramePhase::Rendering);

    // 11. end of frame
    phase_ = FramePhase::EndOfFrame;
    timer.Enter(phase_);
    routines_->RunEndOfFrame();
    RunHooks(*this, impl.hooks, FramePhase::EndOfFrame);

    // 12. deferred destruction
    phase_ = FramePhase::Destroy;
    timer.Enter(phase_);
    // Placed after rendering and end of frame, so objects marked earlier in the frame still exist
    // there. Destroy hooks run once the removal is done.
    Lifecycle::RunDestroyPhase(*this);
    RunHooks(*this, impl.hooks, FramePhase::Destroy);

    // 13. present
    phase_ = FramePhase::Present;
    timer.Enter(phase_);
    RunHooks(*this, impl.hooks, FramePhase::Present);
    timer.End();
    // Reopens Step and lets UnloadScene destroy at once again.
    phase_ = FramePhase::None;
}

void World::StepFrames(int frames) {
    for (int i = 0; i < frames; ++i) Step();
}

void World::StepSeconds(double seconds) {
    // The margin prevents an extra frame caused by rounding. If each frame adds 0.25, one second
    // takes four frames; with 0.4 it takes three and ends at 1.2. The clock must keep unscaledTime
    // moving, or the loop does not end.
    double end = time_.unscaledTime + seconds - 1e-9;
    while (time_.unscaledTime < end) Step();
}

}  // namespace engine
