#include "engine/scene/world.h"

#include <algorithm>
#include <unordered_set>

#include "engine/core/static_reset.h"
#include "engine/core/type_builder.h"
#include "engine/scene/world_impl.h"

namespace engine {

namespace {

std::vector<World*>& LiveWorlds() {
    static std::vector<World*> worlds;
    return worlds;
}

std::vector<HookEntry>& GlobalHooks() {
    static std::vector<HookEntry> hooks;
    return hooks;
}
int nextHookId = 0;

// The plain behaviour that carries routines for code outside the scene.
class RoutineRunner : public Behaviour {
    KORVEL_TYPE(RoutineRunner, Behaviour);
};

bool OrderLess(const Behaviour* a, const Behaviour* b) {
    int oa = a->Type().executionOrder(), ob = b->Type().executionOrder();
    if (oa != ob) return oa < ob;
    return a->instanceId() < b->instanceId();
}

}  // namespace

KORVEL_REGISTER(RoutineRunner) {}

const char* FramePhaseName(FramePhase phase) {
    switch (phase) {
        case FramePhase::None: return "none";
        case FramePhase::Time: return "time";
        case FramePhase::Input: return "input";
        case FramePhase::Start: return "start";
        case FramePhase::FixedUpdate: return "fixed update";
        case FramePhase::ArUpdate: return "AR update";
        case FramePhase::Update: return "update";
        case FramePhase::Routines: return "routines";
        case FramePhase::Animation: return "animation";
        case FramePhase::LateUpdate: return "late update";
        case FramePhase::Rendering: return "rendering";
        case FramePhase::EndOfFrame: return "end of frame";
        case FramePhase::Destroy: return "destroy";
        case FramePhase::Present: return "present";
    }
    return "?";
}

// ---- lifecycle ----------------------------------------------------------------------------

void SceneInternals::RefreshBehaviour(Behaviour& b) {
    SceneObject& o = b.sceneObject();
    bool want = b.enabled_ && o.activeInHierarchy_ && b.awoken_ && !b.dying_;
    if (want == b.activeAndEnabled_) return;
    b.activeAndEnabled_ = want;
    HierarchyChanged(o.world());
    if (want) {
        detail::SafeCall(b, "OnEnable", [&] { b.OnEnable(); });
        if (!b.started_ && !b.startPending_ && b.activeAndEnabled_) {
            b.startPending_ = true;
            o.world().impl_->pendingStart.push_back(&b);
        }
    } else {
        detail::SafeCall(b, "OnDisable", [&] { b.OnDisable(); });
    }
}

void SceneInternals::Attached(Component& c) {
    SceneObject& o = c.sceneObject();
    HierarchyChanged(o.world());
    if (!c.isBehaviour_) return;
    if (o.world().impl_->loading > 0 || !o.activeInHierarchy_) return;
    auto& b = static_cast<Behaviour&>(c);
    b.awoken_ = true;
    detail::SafeCall(b, "Awake", [&] { b.Awake(); });
    RefreshBehaviour(b);
}

void SceneInternals::RefreshActive(SceneObject& o) {
    World& w = o.world();
    if (w.impl_->loading > 0 && !o.activeInHierarchy_) return;  // built objects wake at commit
    Transform* parent = o.transform_->parent();
    bool now = o.activeSelf_ && !o.isTemplate_ && (!parent || parent->sceneObject().activeInHierarchy_) &&
               !w.impl_->tearingDown;
    if (now != o.activeInHierarchy_) {
        o.activeInHierarchy_ = now;
        HierarchyChanged(w);
        if (now) {
            bool firstTime = !o.awakened_;
            o.awakened_ = true;
            // Awake then OnEnable, component by component (index loop: they may add components).
            for (size_t i = 0; i < o.components_.size() && o.activeInHierarchy_; ++i) {
                Component* c = o.components_[i].get();
                if (!c->isBehaviour_) continue;
                auto* b = static_cast<Behaviour*>(c);
                if (!b->awoken_) {
                    b->awoken_ = true;
                    detail::SafeCall(*b, "Awake", [&] { b->Awake(); });
                }
                RefreshBehaviour(*b);
            }
            (void)firstTime;
        } else {
            for (size_t i = 0; i < o.components_.size(); ++i) {
                Component* c = o.components_[i].get();
                if (c->isBehaviour_) RefreshBehaviour(*static_cast<Behaviour*>(c));
            }
            if (o.routineCount_ > 0) w.routines().StopAllOf(o);
        }
    }
    std::vector<Transform*> children = o.transform_->children();
    for (Transform* c : children)
        if (c->parent() == o.transform_) RefreshActive(c->sceneObject());
}


// ---- World --------------------------------------------------------------------------------

World::World(std::unique_ptr<Clock> clock)
    : impl_(std::make_unique<Impl>()),
      clock_(clock ? std::move(clock) : std::make_unique<FixedStepClock>()),
      routines_(std::make_unique<RoutineScheduler>(*this)) {
    LiveWorlds().push_back(this);
    Time::SetCurrent(&time_);
    StaticReset::RunAll();
    for (const HookEntry& h : GlobalHooks()) impl_->incomingHooks.push_back(h);
    impl_->hooksDirty = !impl_->incomingHooks.empty();
}

World::~World() {
    impl_->tearingDown = true;
    SceneInternals::HierarchyChanged(*this);
    routines_->StopAll();
    // OnDisable for everything active, then OnDestroy for everything awoken.
    std::vector<Behaviour*> all;
    for (auto& o : impl_->objects)
        for (auto& c : o->components_)
            if (c->isBehaviour_) all.push_back(static_cast<Behaviour*>(c.get()));
    for (Behaviour* b : all)
        if (b->activeAndEnabled_) {
            b->activeAndEnabled_ = false;
            detail::SafeCall(*b, "OnDisable", [&] { b->OnDisable(); });
        }
    for (Behaviour* b : all)
        if (b->awoken_) detail::SafeCall(*b, "OnDestroy", [&] { b->OnDestroy(); });
    routines_->StopAll();
    impl_->objects.clear();
    routines_.reset();
    auto& live = LiveWorlds();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    Time::SetCurrent(live.empty() ? nullptr : &live.back()->time_);
}

uint64_t World::hierarchyVersion() const { return impl_->hierarchyVersion; }

World* World::Current() {
    auto& live = LiveWorlds();
    return live.empty() ? nullptr : live.back();
}

SceneObject* World::CreateObject(std::string name, Transform* parent) {
    auto obj = std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name)));
    SceneObject* raw = obj.get();
    impl_->objects.push_back(std::move(obj));
    SceneInternals::HierarchyChanged(*this);
    raw->Attach(std::make_unique<Transform>());
    if (parent && &parent->sceneObject().world() == this) {
        raw->transform_->parent_ = parent;
        parent->children_.push_back(raw->transform_);
        raw->persistent_ = false;
    } else {
        impl_->roots.push_back(raw);
    }
    SceneInternals::RefreshActive(*raw);
    return raw;
}

namespace {

bool Matches(const SceneObject& o, std::string_view name) { return o.name() == name; }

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
    if (!o.activeInHierarchy()) return nullptr;
    if (Matches(o, segs.back())) {
        const Transform* t = o.transform().parent();
        bool ok = true;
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
        for (SceneObject* r : impl_->roots) {
            if (r->hidden_ || !r->activeInHierarchy_ || r->name_ != segs[0]) continue;
            Transform* t = r->transform_;
            for (size_t i = 1; t && i < segs.size(); ++i) {
                Transform* next = nullptr;
                for (Transform* c : t->children())
                    if (c->sceneObject().activeInHierarchy_ && c->sceneObject().name_ == segs[i]) {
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
        if (r->hidden_) continue;
        if (SceneObject* f = FindBelow(*r, segs)) return f;
    }
    return nullptr;
}

std::vector<SceneObject*> World::RootObjects(bool includePersistent) const {
    std::vector<SceneObject*> out;
    for (SceneObject* r : impl_->roots)
        if (!r->hidden_ && (includePersistent || !r->persistent_)) out.push_back(r);
    return out;
}

SceneObject& World::OwnerObject(std::string_view name) {
    for (SceneObject* r : impl_->roots)
        if (r->hidden_ && r->name_ == name && !r->destroyRequested_) return *r;
    SceneObject* o = CreateObject(std::string(name));
    o->hidden_ = true;
    o->persistent_ = true;
    return *o;
}

Behaviour& World::RoutineOwner(std::string_view name) {
    return RoutineOwner<RoutineRunner>(name);
}

SceneObject* World::FindTemplate(std::string_view name) const {
    for (SceneObject* t : impl_->templates)
        if (t->name_ == name && !t->destroyRequested_) return t;
    return nullptr;
}

void World::AddTemplate(SceneObject& root) {
    if (root.transform_->parent()) root.transform_->SetParent(nullptr, false);
    for (SceneObject* t : impl_->templates)
        if (t->name_ == root.name_ && t != &root) Destroy(t);
    auto& roots = impl_->roots;
    roots.erase(std::remove(roots.begin(), roots.end(), &root), roots.end());
    SceneInternals::HierarchyChanged(*this);
    root.isTemplate_ = true;
    SceneInternals::RefreshActive(root);
    impl_->templates.push_back(&root);
}

void World::UnloadScene() {
    for (SceneObject* r : std::vector<SceneObject*>(impl_->roots))
        if (!r->persistent_) Destroy(r);
    for (SceneObject* t : std::vector<SceneObject*>(impl_->templates)) Destroy(t);
    if (phase_ == FramePhase::None) {
        // Between frames the change happens now.
        FramePhase saved = phase_;
        phase_ = FramePhase::Destroy;
        SceneInternals::RunDestroyPhase(*this);
        phase_ = saved;
    }
}

int World::AddHook(FramePhase phase, Hook hook, int order) {
    int id = ++nextHookId;
    impl_->incomingHooks.push_back({id, phase, order, std::move(hook)});
    impl_->hooksDirty = true;
    return id;
}

void World::RemoveHook(int id) {
    for (auto& h : impl_->hooks)
        if (h.id == id) h.fn = nullptr;
    auto& in = impl_->incomingHooks;
    in.erase(std::remove_if(in.begin(), in.end(), [id](const HookEntry& h) { return h.id == id; }), in.end());
    impl_->hooksDirty = true;
}

int World::AddGlobalHook(FramePhase phase, Hook hook, int order) {
    int id = ++nextHookId;
    GlobalHooks().push_back({id, phase, order, std::move(hook)});
    return id;
}

void World::RemoveGlobalHook(int id) {
    auto& g = GlobalHooks();
    g.erase(std::remove_if(g.begin(), g.end(), [id](const HookEntry& h) { return h.id == id; }), g.end());
}

void World::SetApplicationPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    std::vector<Behaviour*> targets;
    for (auto& o : impl_->objects)
        if (o->activeInHierarchy_)
            for (auto& c : o->components_)
                if (c->isBehaviour_ && static_cast<Behaviour*>(c.get())->activeAndEnabled_)
                    targets.push_back(static_cast<Behaviour*>(c.get()));
    for (Behaviour* b : targets)
        if (!b->dying_) detail::SafeCall(*b, "OnApplicationPause", [&] { b->OnApplicationPause(paused); });
}

// ---- the frame ----------------------------------------------------------------------------

namespace {

void RunHooks(World& w, std::vector<HookEntry>& hooks, FramePhase phase) {
    for (size_t i = 0; i < hooks.size(); ++i) {
        HookEntry& h = hooks[i];
        if (h.phase != phase || !h.fn) continue;
        try {
            h.fn(w);
        } catch (const std::exception& e) {
            Log::Error(std::string("World::Step(): a ") + FramePhaseName(phase) + " hook threw: " + e.what());
        } catch (...) {
            Log::Error(std::string("World::Step(): a ") + FramePhaseName(phase) + " hook threw");
        }
    }
}

// Calls one per-frame callback on every started behaviour that is active and enabled. The
// exception handler sits outside the loop so the common path is a tight loop; after a throw the
// walk goes on with the next behaviour.
// Behaviours whose type does not override the callback drop off its list after one call.
template <class F> void RunPerFrame(std::vector<Behaviour*>& list, uint8_t flag, const char* what, F call) {
    size_t i = 0;
    bool dropped = false;
    while (i < list.size()) {
        try {
            for (; i < list.size(); ++i) {
                Behaviour* b = list[i];
                if (b->isActiveAndEnabled()) {
                    call(b);
                    if (!(SceneInternals::Callbacks(*b) & flag)) dropped = true;
                }
            }
        } catch (const std::exception& e) {
            Log::Error(std::string(what) + "(): " + list[i]->Type().name() + " on '" + list[i]->name() +
                       "' threw: " + e.what());
            ++i;
        } catch (...) {
            Log::Error(std::string(what) + "(): " + list[i]->Type().name() + " on '" + list[i]->name() + "' threw");
            ++i;
        }
    }
    if (dropped)
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [flag](Behaviour* b) { return !(SceneInternals::Callbacks(*b) & flag); }),
                   list.end());
}

}  // namespace

void SceneInternals::RunDestroyPhase(World& w) {
    auto& impl = *w.impl_;
    while (!impl.destroyQueue.empty()) {
        std::vector<Object*> queue;
        queue.swap(impl.destroyQueue);
        HierarchyChanged(w);
        // Collect what dies: whole subtrees for objects, single components otherwise.
        std::vector<SceneObject*> objects;
        std::vector<Component*> components;
        std::function<void(SceneObject&)> collect = [&](SceneObject& o) {
            o.destroyRequested_ = true;  // the whole subtree dies with its root
            objects.push_back(&o);
            for (Transform* c : o.transform().children()) collect(c->sceneObject());
        };
        for (Object* item : queue) {
            if (auto* so = dynamic_cast<SceneObject*>(item)) {
                bool underDying = false;
                for (Transform* t = so->transform().parent(); t; t = t->parent())
                    if (t->sceneObject().destroyRequested()) underDying = true;
                if (!underDying) collect(*so);
            } else if (auto* c = dynamic_cast<Component*>(item)) {
                if (!c->sceneObject().destroyRequested()) components.push_back(c);
            }
        }
        for (SceneObject* o : objects)
            for (auto& c : o->components_) components.push_back(c.get());
        // OnDisable for those still active and enabled, then OnDestroy for those awoken.
        std::vector<Behaviour*> behaviours;
        for (Component* c : components)
            if (c->isBehaviour_) behaviours.push_back(static_cast<Behaviour*>(c));
        for (Behaviour* b : behaviours) {
            b->dying_ = true;
            if (b->activeAndEnabled_) {
                b->activeAndEnabled_ = false;
                detail::SafeCall(*b, "OnDisable", [&] { b->OnDisable(); });
            }
            if (b->routineCount_ > 0) w.routines().StopAllOf(*b);
        }
        for (Behaviour* b : behaviours)
            if (b->awoken_) detail::SafeCall(*b, "OnDestroy", [&] { b->OnDestroy(); });
        for (Component* c : components) c->dying_ = true;
        auto dying = [](Behaviour* b) { return b->dying_; };
        for (auto* list : {&impl.updateList, &impl.fixedList, &impl.lateList})
            list->erase(std::remove_if(list->begin(), list->end(), dying), list->end());
        impl.pendingStart.erase(std::remove_if(impl.pendingStart.begin(), impl.pendingStart.end(), dying),
                                impl.pendingStart.end());
        // Single components leave their objects.
        for (Component* c : components) {
            SceneObject& o = c->sceneObject();
            if (o.destroyRequested()) continue;
            auto& list = o.components_;
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [c](const std::unique_ptr<Component>& p) { return p.get() == c; }),
                       list.end());
        }
        // Objects: detach the subtree roots, then delete every object.
        for (SceneObject* o : objects) {
            Transform* parent = o->transform().parent();
            if (!parent || !parent->sceneObject().destroyRequested()) o->transform().DetachFromParent();
            if (o->isTemplate()) {
                auto& t = impl.templates;
                t.erase(std::remove(t.begin(), t.end(), o), t.end());
            }
        }
        for (SceneObject* o : objects) {
            for (auto& c : o->components_) c->MarkDestroyed();
            o->MarkDestroyed();
        }
        auto& all = impl.objects;
        all.erase(std::remove_if(all.begin(), all.end(),
                                 [](const std::unique_ptr<SceneObject>& p) { return p->destroyRequested(); }),
                  all.end());
    }
}

void SceneInternals::DiscardUnborn(SceneObject& root) {
    World::Impl& impl = *root.world().impl_;
    std::vector<SceneObject*> all;
    std::function<void(SceneObject&)> collect = [&](SceneObject& o) {
        all.push_back(&o);
        for (Transform* c : o.transform().children()) collect(c->sceneObject());
    };
    collect(root);
    root.transform().DetachFromParent();
    auto& t = impl.templates;
    t.erase(std::remove(t.begin(), t.end(), &root), t.end());
    std::unordered_set<const Object*> gone;
    for (SceneObject* o : all) {
        gone.insert(o);
        for (auto& c : o->components_) {
            gone.insert(c.get());
            c->MarkDestroyed();
        }
        o->MarkDestroyed();
    }
    auto& q = impl.destroyQueue;
    q.erase(std::remove_if(q.begin(), q.end(), [&](Object* o) { return gone.count(o) != 0; }), q.end());
    auto& objs = impl.objects;
    objs.erase(std::remove_if(objs.begin(), objs.end(),
                              [&](const std::unique_ptr<SceneObject>& p) { return gone.count(p.get()) != 0; }),
               objs.end());
}

void World::Step() {
    if (phase_ != FramePhase::None) {
        Log::Error("World::Step(): called from inside a frame; ignored");
        return;
    }
    Time::SetCurrent(&time_);
    auto& impl = *impl_;
    if (impl.hooksDirty) {
        impl.hooks.erase(std::remove_if(impl.hooks.begin(), impl.hooks.end(),
                                        [](const HookEntry& h) { return !h.fn; }),
                         impl.hooks.end());
        for (auto& h : impl.incomingHooks) impl.hooks.push_back(std::move(h));
        impl.incomingHooks.clear();
        std::stable_sort(impl.hooks.begin(), impl.hooks.end(),
                         [](const HookEntry& a, const HookEntry& b) { return a.order < b.order; });
        impl.hooksDirty = false;
    }

    // 1. time
    phase_ = FramePhase::Time;
    double interval = clock_->NextInterval();
    time_.BeginFrame(interval, clock_->Now());
    RunHooks(*this, impl.hooks, FramePhase::Time);

    // 2. input
    phase_ = FramePhase::Input;
    RunHooks(*this, impl.hooks, FramePhase::Input);

    // 3. pending Start calls, in execution order
    phase_ = FramePhase::Start;
    if (!impl.pendingStart.empty()) {
        std::vector<Behaviour*> pending;
        pending.swap(impl.pendingStart);
        std::stable_sort(pending.begin(), pending.end(), OrderLess);
        std::vector<Behaviour*> begun;
        for (Behaviour* b : pending) {
            b->startPending_ = false;
            if (b->dying_ || b->started_ || !b->activeAndEnabled_) continue;
            b->started_ = true;
            begun.push_back(b);
            detail::SafeCall(*b, "Start", [&] { b->Start(); });
        }
        if (!begun.empty()) {
            for (auto* list : {&impl.updateList, &impl.fixedList, &impl.lateList}) {
                auto& s = *list;
                size_t mid = s.size();
                s.insert(s.end(), begun.begin(), begun.end());
                std::inplace_merge(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(mid), s.end(), OrderLess);
            }
        }
    }
    RunHooks(*this, impl.hooks, FramePhase::Start);

    // 4. fixed steps
    phase_ = FramePhase::FixedUpdate;
    time_.inFixedStep = true;
    while (time_.fixedTime + time_.fixedDeltaTime <= time_.time + 1e-9) {
        time_.fixedTime += time_.fixedDeltaTime;
        RunPerFrame(impl.fixedList, Behaviour::kFixedUpdate, "FixedUpdate",
                    [](Behaviour* b) { SceneInternals::CallFixedUpdate(*b); });
        routines_->RunFixedStep();
        RunHooks(*this, impl.hooks, FramePhase::FixedUpdate);
    }
    time_.inFixedStep = false;

    // 5. AR update
    phase_ = FramePhase::ArUpdate;
    RunHooks(*this, impl.hooks, FramePhase::ArUpdate);

    // 6. Update
    phase_ = FramePhase::Update;
    RunPerFrame(impl.updateList, Behaviour::kUpdate, "Update", [](Behaviour* b) { SceneInternals::CallUpdate(*b); });
    RunHooks(*this, impl.hooks, FramePhase::Update);

    // 7. routines waiting for the next frame, seconds or a condition
    phase_ = FramePhase::Routines;
    routines_->RunFrameWaits();
    RunHooks(*this, impl.hooks, FramePhase::Routines);

    // 8. animation
    phase_ = FramePhase::Animation;
    RunHooks(*this, impl.hooks, FramePhase::Animation);

    // 9. LateUpdate
    phase_ = FramePhase::LateUpdate;
    RunPerFrame(impl.lateList, Behaviour::kLateUpdate, "LateUpdate",
                [](Behaviour* b) { SceneInternals::CallLateUpdate(*b); });
    RunHooks(*this, impl.hooks, FramePhase::LateUpdate);

    // 10. rendering
    phase_ = FramePhase::Rendering;
    RunHooks(*this, impl.hooks, FramePhase::Rendering);

    // 11. end of frame
    phase_ = FramePhase::EndOfFrame;
    routines_->RunEndOfFrame();
    RunHooks(*this, impl.hooks, FramePhase::EndOfFrame);

    // 12. deferred destruction
    phase_ = FramePhase::Destroy;
    SceneInternals::RunDestroyPhase(*this);
    RunHooks(*this, impl.hooks, FramePhase::Destroy);

    // 13. present
    phase_ = FramePhase::Present;
    RunHooks(*this, impl.hooks, FramePhase::Present);
    phase_ = FramePhase::None;
}

void World::StepFrames(int frames) {
    for (int i = 0; i < frames; ++i) Step();
}

void World::StepSeconds(double seconds) {
    double end = time_.unscaledTime + seconds - 1e-9;
    while (time_.unscaledTime < end) Step();
}

}  // namespace engine
