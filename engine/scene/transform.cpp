/*
 * Keeps the transform tree linked and derives world poses from local ones on demand. The local
 * setters store a value, call MarkDirty and then tell the subclass through OnLocalPoseChanged; the
 * world setters convert into the parent's space and go through the local ones. localToWorld
 * rebuilds a stale matrix when it is read. Parent and child point at each other, and roots are
 * listed in the World's state, so SetParent and TakeOver must change both ends of a link together.
 */
#include "engine/scene/transform.h"

#include <algorithm>

#include "engine/core/type_builder.h"
#include "engine/scene/lifecycle.h"

namespace engine {

KORVEL_REGISTER(Transform) {
    type.Property("localPosition", &Self::localPosition, &Self::SetLocalPosition);
    type.Property("localRotation", &Self::localRotation, &Self::SetLocalRotation);
    type.Property("localScale", &Self::localScale, &Self::SetLocalScale);
}

Transform::~Transform() = default;

void Transform::MarkDirty() {
    hasChanged = true;
    // Relies on localToWorld cleaning a parent before its child, so that no clean transform sits
    // below a dirty one.
    if (dirty_) return;  // everything below is dirty already
    dirty_ = true;
    for (Transform* c : children_) c->MarkDirty();
}

const Mat4& Transform::localToWorld() const {
    if (dirty_) {
        Mat4 local = Mat4::TRS(localPosition_, localRotation_, localScale_);
        // The recursion refreshes stale ancestors first. With an unrotated, unscaled parent at x =
        // 1, a local x of 2 gives a world x of 3.
        localToWorld_ = parent_ ? parent_->localToWorld() * local : local;
        dirty_ = false;
    }
    return localToWorld_;
}

void Transform::SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    MarkDirty();
    OnLocalPoseChanged();
}

void Transform::SetLocalRotation(Quat q) {
    // Normalizing keeps rounding errors from building up when rotations are applied again and
    // again.
    localRotation_ = q.normalized();
    MarkDirty();
    OnLocalPoseChanged();
}

void Transform::SetLocalScale(Vec3 s) {
    localScale_ = s;
    MarkDirty();
    OnLocalPoseChanged();
}

void Transform::SetLocalPositionAndRotation(Vec3 p, Quat q) {
    localPosition_ = p;
    localRotation_ = q.normalized();
    MarkDirty();
    OnLocalPoseChanged();
}

void Transform::ResetLocal() {
    localPosition_ = Vec3::Zero();
    localRotation_ = Quat::Identity();
    localScale_ = Vec3::One();
    MarkDirty();
    OnLocalPoseChanged();
}

Quat Transform::rotation() const {
    // Multiplies rotations up to the root instead of reading the matrix, so scale has no
    // influence. The result is not cached.
    return parent_ ? (parent_->rotation() * localRotation_).normalized() : localRotation_;
}

void Transform::SetPosition(Vec3 p) {
    // The inverse undoes the parent's scale as well: under a parent at the origin with scale 2, a
    // world x of 4 is stored as a local x of 2.
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(Quat q) {
    // Solves parent * local = q for local. The inverse must stand on the left, because quaternion
    // products depend on order.
    SetLocalRotation(parent_ ? Inverse(parent_->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
    SetLocalPositionAndRotation(parent_ ? parent_->InverseTransformPoint(p) : p,
                                parent_ ? Inverse(parent_->rotation()) * q : q);
}

void Transform::Translate(Vec3 delta, bool local) {
    // TransformDirection ignores scale, so a local delta keeps its length in world units.
    SetPosition(position() + (local ? TransformDirection(delta) : delta));
}

void Transform::Rotate(Vec3 eulerDegrees, bool world) {
    Quat r = Quat::Euler(eulerDegrees);
    // Multiplying on the left turns about the world axes, on the right about the object's own.
    if (world)
        SetRotation(r * rotation());
    else
        SetLocalRotation(localRotation_ * r);
}

void Transform::LookAt(Vec3 worldPoint, Vec3 worldUp) {
    Vec3 d = worldPoint - position();
    // A squared length of 1e-12 is a distance of 1e-6. Closer than that there is no usable
    // direction, so the rotation stays as it is.
    if (d.sqrLength() < 1e-12f) return;
    SetRotation(Quat::LookRotation(d, worldUp));
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    if (parent_) {
        auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
        return static_cast<int>(it - parent_->children_.begin());
    }
    auto& roots = Lifecycle::State(sceneObject().world()).roots;
    auto it = std::find(roots.begin(), roots.end(), &sceneObject());
    return it == roots.end() ? 0 : static_cast<int>(it - roots.begin());
}

namespace {
template <class T>
void MoveWithin(std::vector<T*>& v, T* item, int index) {
    auto it = std::find(v.begin(), v.end(), item);
    if (it == v.end()) return;
    v.erase(it);
    // Clamped after the erase, so the index counts places among the remaining siblings: in A B C,
    // moving A to 2 gives B C A.
    size_t i = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(v.size())));
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(i), item);
}
}  // namespace

void Transform::SetSiblingIndex(int index) {
    if (parent_)
        MoveWithin(parent_->children_, this, index);
    else
        MoveWithin(Lifecycle::State(sceneObject().world()).roots, &sceneObject(), index);
    Lifecycle::HierarchyChanged(sceneObject().world());
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view seg = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->sceneObject().name() == seg) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
    }
    // An empty path never enters the loop and so gives null, not this transform.
    return cur == this ? nullptr : const_cast<Transform*>(cur);
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

// Leaves the transform in neither a child list nor the root list; SetParent puts it into one
// straight afterwards.
void Transform::DetachFromParent() {
    Lifecycle::HierarchyChanged(sceneObject().world());
    if (parent_) {
        auto& c = parent_->children_;
        c.erase(std::remove(c.begin(), c.end(), this), c.end());
        parent_ = nullptr;
    } else {
        auto& roots = Lifecycle::State(sceneObject().world()).roots;
        roots.erase(std::remove(roots.begin(), roots.end(), &sceneObject()), roots.end());
    }
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // IsChildOf also accepts the transform itself, so one test covers both cases. A cycle would
    // make root() and the other walks along parent_ run forever.
    if (parent && parent->IsChildOf(*this)) {
        Log::Error("Transform::SetParent(): '" + sceneObject().PathName() +
                   "' cannot become a child of itself or of its own descendant '" +
                   parent->sceneObject().PathName() + "'");
        return;
    }
    if (parent && &parent->sceneObject().world() != &sceneObject().world()) {
        Log::Error("Transform::SetParent(): the new parent belongs to another World");
        return;
    }
    Vec3 worldPos, worldScale;
    Quat worldRot;
    // The world pose has to be read before the detach, while it is still computed through the old
    // parent.
    if (worldPositionStays) {
        worldPos = position();
        worldRot = rotation();
        worldScale = lossyScale();
    }
    DetachFromParent();
    parent_ = parent;
    if (parent)
        parent->children_.push_back(this);
    else
        Lifecycle::State(sceneObject().world()).roots.push_back(&sceneObject());
    if (worldPositionStays) {
        // Writes the fields directly, so a subclass hears OnParentChanged once and not
        // OnLocalPoseChanged.
        localPosition_ = parent ? parent->InverseTransformPoint(worldPos) : worldPos;
        localRotation_ = parent ? (Inverse(parent->rotation()) * worldRot).normalized() : worldRot;
        if (parent) {
            Vec3 ps = parent->lossyScale();
            // Divides per axis: a world scale of 6 under a parent scale of 2 becomes 3. Where the
            // parent's scale is 0, the world value is kept to avoid dividing by zero.
            auto div = [](float a, float b) { return b != 0.0f ? a / b : a; };
            localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y),
                           div(worldScale.z, ps.z)};
        } else {
            localScale_ = worldScale;
        }
    }
    // Defeats the early return in MarkDirty. Otherwise a transform that was already dirty would
    // not set hasChanged on its children.
    dirty_ = false;
    MarkDirty();
    OnParentChanged();
    Lifecycle::ParentChanged(*this);
}

void Transform::TakeOver(Transform& old) {
    parent_ = old.parent_;
    children_ = old.children_;
    for (Transform* c : children_) c->parent_ = this;
    // Replacing in place keeps the sibling order. A root needs no such step, because the root list
    // holds objects and not transforms.
    if (parent_) std::replace(parent_->children_.begin(), parent_->children_.end(), &old, this);
    old.parent_ = nullptr;
    old.children_.clear();
    localPosition_ = old.localPosition_;
    localRotation_ = old.localRotation_;
    localScale_ = old.localScale_;
    // A new transform starts dirty while the children it takes over may be clean. Without this
    // reset MarkDirty would stop here, and later changes would not reach them.
    dirty_ = false;
    MarkDirty();
}

}  // namespace engine
