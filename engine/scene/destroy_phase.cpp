// Destruction: requests wait for phase 12 of the frame, which ends every behaviour that dies
// (OnDisable, then OnDestroy) before anything is deleted; and the World's own end.
#include <algorithm>
#include <functional>
#include <unordered_set>

#include "engine/scene/lifecycle.h"

namespace engine {

void Destroy(SceneObject* object) {
    if (object) Lifecycle::RequestDestroy(*object);
}

void Destroy(Component* component) {
    if (component) Lifecycle::RequestDestroy(*component);
}

// The flag makes repeated requests harmless: an object enters the queue once, however often
// Destroy is called on it. Nothing is deleted here; the queue keeps a raw pointer until
// RunDestroyPhase takes it.
void Lifecycle::RequestDestroy(SceneObject& o) {
    if (o.destroyRequested_) return;
    o.destroyRequested_ = true;
    o.world_->impl_->destroyQueue.push_back(&o);
}

void Lifecycle::RequestDestroy(Component& c) {
    if (c.destroyRequested_) return;
    // Tested before the flag is set, so a refused transform is not left marked as dying.
    // SceneObject code relies on transform_ being there for the object's whole life.
    if (dynamic_cast<Transform*>(&c)) {
        Log::Error("Destroy(): a Transform cannot be destroyed on its own; destroy its object");
        return;
    }
    c.destroyRequested_ = true;
    c.object_->world_->impl_->destroyQueue.push_back(&c);
}

// Runs in two passes over the same list: each behaviour gets its OnDisable before the first
// OnDestroy runs. An OnDestroy can therefore still reach the other behaviours in the list, already
// disabled but not yet deleted.
void Lifecycle::EndBehaviours(World& w, const std::vector<Behaviour*>& behaviours) {
    for (Behaviour* b : behaviours) {
        // With dying_ set, RefreshBehaviour can no longer turn this behaviour on, even if its
        // OnDisable sets it enabled again. Clearing activeAndEnabled_ before the call likewise
        // keeps a nested refresh from running OnDisable twice.
        b->dying_ = true;
        if (b->activeAndEnabled_) {
            b->activeAndEnabled_ = false;
            detail::SafeCall(*b, "OnDisable", [&] { b->OnDisable(); });
        }
        // Comes after OnDisable, so routines started inside that callback are stopped as well.
        if (b->routineCount_ > 0) w.routines().StopAllOf(*b);
    }
    // A behaviour that never had its Awake, for example on an object that was never active, gets
    // no OnDestroy either.
    for (Behaviour* b : behaviours)
        if (b->awoken_) detail::SafeCall(*b, "OnDestroy", [&] { b->OnDestroy(); });
}

void Lifecycle::RunDestroyPhase(World& w) {
    World::Impl& impl = *w.impl_;
    while (!impl.destroyQueue.empty()) {
        std::vector<Object*> queue;
        queue.swap(impl.destroyQueue);
        HierarchyChanged(w);
        // Collect what dies: whole subtrees for objects, single components otherwise.
        std::vector<SceneObject*> objects;
        std::vector<Component*> components;
        // Goes down from a dying root, parent before children. Marking each descendant lets the
        // later steps tell dying objects from surviving ones by the flag alone.
        std::function<void(SceneObject&)> collect = [&](SceneObject& o) {
            o.destroyRequested_ = true;  // the whole subtree dies with its root
            objects.push_back(&o);
            for (Transform* c : o.transform_->children_) collect(c->sceneObject());
        };
        for (Object* item : queue) {
            if (auto* so = dynamic_cast<SceneObject*>(item)) {
                // An object below another dying object is skipped here, because collecting the
                // upper one reaches it. If A and its child B are both queued, B finds A marked and
                // only A is collected, whichever came first.
                bool underDying = false;
                for (Transform* t = so->transform_->parent_; t; t = t->parent_)
                    if (t->sceneObject().destroyRequested_) underDying = true;
                if (!underDying) collect(*so);
            } else if (auto* c = dynamic_cast<Component*>(item)) {
                // If the object is already marked, its components are gathered with it below.
                if (!c->object_->destroyRequested_) components.push_back(c);
            }
        }
        // Objects are in parent-first order, so a parent's behaviours end before those of its
        // children, and both after the components destroyed singly.
        for (SceneObject* o : objects)
            for (auto& c : o->components_) components.push_back(c.get());
        std::vector<Behaviour*> behaviours;
        for (Component* c : components)
            if (c->isBehaviour_) behaviours.push_back(static_cast<Behaviour*>(c));
        EndBehaviours(w, behaviours);
        // EndBehaviours marked the behaviours only; this covers the other component types too.
        for (Component* c : components) c->dying_ = true;
        auto dying = [](Behaviour* b) { return b->dying_; };
        // These lists and pendingStart hold raw pointers, so dying behaviours must leave them
        // before the components are deleted.
        for (auto* list : {&impl.updateList, &impl.fixedList, &impl.lateList})
            list->erase(std::remove_if(list->begin(), list->end(), dying), list->end());
        impl.pendingStart.erase(
            std::remove_if(impl.pendingStart.begin(), impl.pendingStart.end(), dying),
            impl.pendingStart.end());
        // Single components leave their objects.
        for (Component* c : components) {
            SceneObject& o = *c->object_;
            // Components of a dying object stay in place and are deleted together with it.
            if (o.destroyRequested_) continue;
            auto& list = o.components_;
            list.erase(
                std::remove_if(list.begin(), list.end(),
                               [c](const std::unique_ptr<Component>& p) { return p.get() == c; }),
                list.end());
        }
        // Objects: detach the subtree roots, then delete every object.
        for (SceneObject* o : objects) {
            // Only the top of a dying subtree has no parent or a surviving one. Links inside the
            // subtree are left as they are, since both ends go away.
            Transform* parent = o->transform_->parent_;
            if (!parent || !parent->sceneObject().destroyRequested_)
                o->transform_->DetachFromParent();
            if (o->isTemplate_) {
                auto& t = impl.templates;
                t.erase(std::remove(t.begin(), t.end(), o), t.end());
            }
        }
        // Everything is marked before the first object is deleted, so no destructor runs while
        // part of the group is still unmarked.
        for (SceneObject* o : objects) {
            for (auto& c : o->components_) c->MarkDestroyed();
            o->MarkDestroyed();
        }
        auto& all = impl.objects;
        all.erase(std::remove_if(
                      all.begin(), all.end(),
                      [](const std::unique_ptr<SceneObject>& p) { return p->destroyRequested_; }),
                  all.end());
    }
}

// Drops a subtree at once, without OnDisable or OnDestroy and without waiting for the destroy
// phase. The per-frame lists and pendingStart are not searched, so none of its behaviours may have
// been enabled yet.
void Lifecycle::DiscardUnborn(SceneObject& root) {
    World::Impl& impl = *root.world_->impl_;
    std::vector<SceneObject*> all;
    std::function<void(SceneObject&)> collect = [&](SceneObject& o) {
        all.push_back(&o);
        for (Transform* c : o.transform_->children_) collect(c->sceneObject());
    };
    collect(root);
    root.transform_->DetachFromParent();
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
    // The queue holds raw pointers, so requests for anything in the subtree must go before the
    // objects are deleted.
    auto& q = impl.destroyQueue;
    q.erase(std::remove_if(q.begin(), q.end(), [&](Object* o) { return gone.count(o) != 0; }),
            q.end());
    // Matches by membership in the set and not by destroyRequested_, because other objects may be
    // flagged and still waiting for their own destroy phase.
    auto& objs = impl.objects;
    objs.erase(std::remove_if(
                   objs.begin(), objs.end(),
                   [&](const std::unique_ptr<SceneObject>& p) { return gone.count(p.get()) != 0; }),
               objs.end());
}

void Lifecycle::Teardown(World& w) {
    World::Impl& impl = *w.impl_;
    // From here RefreshActive computes every object as inactive, so objects created by the
    // callbacks below do not wake.
    impl.tearingDown = true;
    HierarchyChanged(w);
    w.routines().StopAll();
    // The behaviours are listed before any callback runs, because a callback may add objects or
    // components and so invalidate the loops over them.
    std::vector<Behaviour*> all;
    for (auto& o : impl.objects)
        for (auto& c : o->components_)
            if (c->isBehaviour_) all.push_back(static_cast<Behaviour*>(c.get()));
    EndBehaviours(w, all);
    // Stops again what OnDisable or OnDestroy may have started, before the objects behind those
    // routines are deleted.
    w.routines().StopAll();
    impl.objects.clear();
}

}  // namespace engine
