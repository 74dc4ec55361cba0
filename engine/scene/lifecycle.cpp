// Creation, activation, Start and the per-frame calls of behaviours (see behaviour.h for the
// order a behaviour sees).
#include "engine/scene/lifecycle.h"

#include <algorithm>

namespace engine {

namespace {

// Execution order of the type, ties in creation order.
bool OrderLess(const Behaviour* a, const Behaviour* b) {
    int oa = a->Type().executionOrder(), ob = b->Type().executionOrder();
    if (oa != ob) return oa < ob;
    // The id settles equal orders, so sorting and merging give the same sequence on each run.
    return a->instanceId() < b->instanceId();
}

}  // namespace

// ---- creation and activation ----------------------------------------------------------------

SceneObject* Lifecycle::NewObject(World& w, std::string name, Transform* parent) {
    auto obj = std::unique_ptr<SceneObject>(new SceneObject(w, std::move(name)));
    SceneObject* raw = obj.get();
    w.impl_->objects.push_back(std::move(obj));
    HierarchyChanged(w);
    // Attached before anything else, so the transform is components_[0]; Attach relies on that
    // when a subclass replaces it.
    raw->Attach(std::make_unique<Transform>());
    // A parent from another world is ignored and the object becomes a root of this one.
    if (parent && &parent->sceneObject().world() == &w) {
        raw->transform_->parent_ = parent;
        parent->children_.push_back(raw->transform_);
    } else {
        w.impl_->roots.push_back(raw);
    }
    RefreshActive(*raw);
    return raw;
}

// Takes ownership of the component and returns it, or returns null and lets it be deleted if the
// object is already dying. On an active object outside a build, a behaviour gets Awake and
// OnEnable before this returns.
Component* Lifecycle::Attach(SceneObject& o, std::unique_ptr<Component> c) {
    if (o.destroyRequested_) {
        Log::Warning("SceneObject::AddComponent(): '" + o.name_ + "' is being destroyed; " +
                     c->Type().name() + " not added");
        return nullptr;
    }
    c->object_ = &o;
    // Remembered so that the frequent walks over components can use a flag and a static_cast
    // instead of a dynamic_cast.
    c->isBehaviour_ = dynamic_cast<Behaviour*>(c.get()) != nullptr;
    Component* raw = c.get();
    if (auto* t = dynamic_cast<Transform*>(raw)) {
        if (o.transform_) {
            // A Transform subclass (the UI rectangle) takes the place of the current transform.
            t->TakeOver(*o.transform_);
            o.transform_ = t;
            o.components_[0] = std::move(c);  // deletes the old transform
            HierarchyChanged(*o.world_);
            return raw;
        }
        o.transform_ = t;
    }
    o.components_.push_back(std::move(c));
    HierarchyChanged(*o.world_);
    // Behaviours on an inactive or unfinished object wait; RefreshActive gives them their Awake
    // when the object becomes active.
    if (!raw->isBehaviour_ || o.world_->impl_->building > 0 || !o.activeInHierarchy_) return raw;
    auto& b = static_cast<Behaviour&>(*raw);
    // Set before the call, so an Awake that switches its own object off and on does not run a
    // second time.
    b.awoken_ = true;
    detail::SafeCall(b, "Awake", [&] { b.Awake(); });
    RefreshBehaviour(b);
    return raw;
}

// Brings activeAndEnabled_ in line with its four conditions and calls OnEnable or OnDisable only
// when the result changes. Calling it again without a change does nothing, so callers need not
// check first.
void Lifecycle::RefreshBehaviour(Behaviour& b) {
    if (!b.object_) return;
    SceneObject& o = *b.object_;
    bool want = b.enabled_ && o.activeInHierarchy_ && b.awoken_ && !b.dying_;
    if (want == b.activeAndEnabled_) return;
    // Flipped before the callback, so a nested refresh compares against the new state and does not
    // repeat the call.
    b.activeAndEnabled_ = want;
    HierarchyChanged(*o.world_);
    if (want) {
        detail::SafeCall(b, "OnEnable", [&] { b.OnEnable(); });
        // OnEnable may have disabled the behaviour again, hence the last test. startPending_ keeps
        // it in the queue once: enable, disable and enable again before the Start phase still adds
        // a single entry.
        if (!b.started_ && !b.startPending_ && b.activeAndEnabled_) {
            b.startPending_ = true;
            o.world_->impl_->pendingStart.push_back(&b);
        }
    } else {
        detail::SafeCall(b, "OnDisable", [&] { b.OnDisable(); });
    }
}

// Recomputes whether the object is active and passes the result down. The parent's own flag
// already covers its ancestors, so looking one level up is enough, provided that parents are
// refreshed before their children, as the recursion does.
void Lifecycle::RefreshActive(SceneObject& o) {
    World& w = *o.world_;
    if (w.impl_->building > 0 && !o.activeInHierarchy_) return;  // built objects wake later
    Transform* parent = o.transform_->parent_;
    bool now = o.activeSelf_ && !o.isTemplate_ &&
               (!parent || parent->sceneObject().activeInHierarchy_) && !w.impl_->tearingDown;
    if (now != o.activeInHierarchy_) {
        o.activeInHierarchy_ = now;
        HierarchyChanged(w);
        if (now) {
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
        } else {
            for (size_t i = 0; i < o.components_.size(); ++i) {
                Component* c = o.components_[i].get();
                if (c->isBehaviour_) RefreshBehaviour(*static_cast<Behaviour*>(c));
            }
            // Deactivating the object stops its routines, while disabling a single behaviour
            // through RefreshBehaviour does not.
            if (o.routineCount_ > 0) w.routines().StopAllOf(o);
        }
    }
    // Walks a copy because callbacks may change the child list; the parent test then skips a child
    // that has been moved elsewhere meanwhile.
    std::vector<Transform*> children = o.transform_->children_;
    for (Transform* c : children)
        if (c->parent_ == o.transform_) RefreshActive(c->sceneObject());
}

void Lifecycle::ParentChanged(Transform& t) {
    SceneObject& o = t.sceneObject();
    // Components hear of the new parent before any activation change that follows from it. The
    // index loop allows a callback to add components.
    for (size_t i = 0; i < o.components_.size(); ++i) o.components_[i]->OnTransformParentChanged();
    RefreshActive(o);
}

void Lifecycle::Hide(SceneObject& o) {
    o.hidden_ = true;
    o.persistent_ = true;
}

// Expects an object without a parent, since it is taken off the roots list only. The refresh then
// turns the whole subtree off, with OnDisable for behaviours that were enabled, because a template
// counts as inactive.
void Lifecycle::MakeTemplate(SceneObject& root) {
    World& w = *root.world_;
    auto& roots = w.impl_->roots;
    roots.erase(std::remove(roots.begin(), roots.end(), &root), roots.end());
    HierarchyChanged(w);
    root.isTemplate_ = true;
    RefreshActive(root);
    w.impl_->templates.push_back(&root);
}

// Counted on both the behaviour and its object, so that ending or deactivating either can skip the
// routine search at zero. Each increase needs a matching decrease.
void Lifecycle::CountRoutine(Behaviour& owner, int delta) {
    owner.routineCount_ += delta;
    owner.object_->routineCount_ += delta;
}

// ---- the frame ------------------------------------------------------------------------------

void Lifecycle::RunStartPhase(World& w) {
    World::Impl& impl = *w.impl_;
    if (impl.pendingStart.empty()) return;
    std::vector<Behaviour*> pending;
    // The swap means that behaviours enabled during a Start call go into an empty queue and wait
    // for the next Start phase.
    pending.swap(impl.pendingStart);
    std::stable_sort(pending.begin(), pending.end(), OrderLess);
    std::vector<Behaviour*> begun;
    for (Behaviour* b : pending) {
        b->startPending_ = false;
        // A behaviour disabled since it was queued is dropped here. Its startPending_ is already
        // cleared, so enabling it later queues it again.
        if (b->dying_ || b->started_ || !b->activeAndEnabled_) continue;
        b->started_ = true;
        begun.push_back(b);
        detail::SafeCall(*b, "Start", [&] { b->Start(); });
    }
    if (begun.empty()) return;
    // Joins the lists only after all Start calls are done. Both parts are already sorted, so a
    // merge is enough: orders 0 and 10 joined by 5 give 0, 5, 10. Each behaviour enters all three
    // lists; RunPerFrame removes it where its type has no such callback.
    for (auto* list : {&impl.updateList, &impl.fixedList, &impl.lateList}) {
        auto& s = *list;
        size_t mid = s.size();
        s.insert(s.end(), begun.begin(), begun.end());
        std::inplace_merge(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(mid), s.end(),
                           OrderLess);
    }
}

namespace {

// Calls one per-frame callback on every started behaviour that is active and enabled. The
// exception handler sits outside the loop so the common path is a tight loop; after a throw the
// walk goes on with the next behaviour. Behaviours whose type does not override the callback
// drop off its list after one call. The list cannot change during the walk (behaviours join the
// lists in the Start phase and leave them in the Destroy phase), so its bounds are read once
// rather than after every call.
template <class F>
void RunPerFrame(std::vector<Behaviour*>& list, uint8_t flag, const char* what, F call) {
    Behaviour* const* const items = list.data();
    const size_t count = list.size();
    // Declared outside the try so that the handlers can name the behaviour that threw and step
    // past it. If item 2 of 5 throws, it is logged, i becomes 3 and the inner loop resumes there.
    size_t i = 0;
    bool dropped = false;
    while (i < count) {
        try {
            for (; i < count; ++i) {
                Behaviour* b = items[i];
                if (!b->isActiveAndEnabled()) continue;
                call(*b);
                // Read after the call, and skipped when the call throws. Only noted here, because
                // erasing now would shift the items being walked.
                dropped |= !(Lifecycle::Callbacks(*b) & flag);
            }
        } catch (const std::exception& e) {
            Log::Error(std::string(what) + "(): " + items[i]->Type().name() + " on '" +
                       items[i]->name() + "' threw: " + e.what());
            ++i;
        } catch (...) {
            Log::Error(std::string(what) + "(): " + items[i]->Type().name() + " on '" +
                       items[i]->name() + "' threw");
            ++i;
        }
    }
    if (dropped)
        list.erase(
            std::remove_if(list.begin(), list.end(),
                           [flag](Behaviour* b) { return !(Lifecycle::Callbacks(*b) & flag); }),
            list.end());
}

}  // namespace

void Lifecycle::RunFixedUpdate(World& w) {
    RunPerFrame(w.impl_->fixedList, Behaviour::kFixedUpdate, "FixedUpdate",
                [](Behaviour& b) { b.FixedUpdate(); });
}

void Lifecycle::RunUpdate(World& w) {
    RunPerFrame(w.impl_->updateList, Behaviour::kUpdate, "Update",
                [](Behaviour& b) { b.Update(); });
}

void Lifecycle::RunLateUpdate(World& w) {
    RunPerFrame(w.impl_->lateList, Behaviour::kLateUpdate, "LateUpdate",
                [](Behaviour& b) { b.LateUpdate(); });
}

void Lifecycle::SendApplicationPause(World& w, bool paused) {
    // Targets are gathered first because a callback may create objects and so invalidate the loops
    // over them. Only dying_ is checked again before the call, so a behaviour disabled by an
    // earlier callback is still told.
    std::vector<Behaviour*> targets;
    for (auto& o : w.impl_->objects)
        if (o->activeInHierarchy_)
            for (auto& c : o->components_)
                if (c->isBehaviour_ && static_cast<Behaviour*>(c.get())->activeAndEnabled_)
                    targets.push_back(static_cast<Behaviour*>(c.get()));
    for (Behaviour* b : targets)
        if (!b->dying_)
            detail::SafeCall(*b, "OnApplicationPause", [&] { b->OnApplicationPause(paused); });
}

}  // namespace engine
