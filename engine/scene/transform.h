#pragma once
// Position, rotation and scale of a scene object relative to its parent, the ordered list of its
// children, and the world pose derived from them. Every scene object has exactly one transform
// (a UI rectangle is a subclass that takes its place).
#include <string_view>
#include <vector>

#include "engine/math/math.h"
#include "engine/scene/component.h"

namespace engine {

class Transform : public Component {
    KORVEL_TYPE(Transform, Component);

    Transform() = default;
    ~Transform() override;

    // Hierarchy -----------------------------------------------------------------------------
    Transform* parent() const { return parent_; }
    // Re-parents (null: to the root). worldPositionStays keeps the world pose by adjusting the
    // local one; false keeps the local values. Refused (logged) when `parent` is this transform or
    // below it. The object becomes the last child of its new parent.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    // Child by sibling index, or null when out of range.
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    // Position among the parent's children (or among the World's roots).
    int GetSiblingIndex() const;
    // Moves to `index` among its siblings (clamped).
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    // The direct child with this name, or a "/" path of names, first in sibling order at each
    // step; inactive children are found too; null when any step finds nothing.
    Transform* Find(std::string_view nameOrPath) const;
    // The topmost ancestor (this when it has no parent).
    Transform& root();
    // True when this is `ancestor` or below it.
    bool IsChildOf(const Transform& ancestor) const;

    // Local pose ----------------------------------------------------------------------------
    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p);
    Quat localRotation() const { return localRotation_; }
    void SetLocalRotation(Quat q);
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s);
    Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(Quat::Euler(degrees)); }
    void SetLocalPositionAndRotation(Vec3 p, Quat q);
    // Local position (0,0,0), rotation identity, scale (1,1,1).
    void ResetLocal();

    // World pose ----------------------------------------------------------------------------
    Vec3 position() const { return localToWorld().GetPosition(); }
    void SetPosition(Vec3 p);
    Quat rotation() const;
    void SetRotation(Quat q);
    Vec3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(Vec3 degrees) { SetRotation(Quat::Euler(degrees)); }
    void SetPositionAndRotation(Vec3 p, Quat q);
    // World scale as the lengths of the world matrix's axes (approximate under skew).
    Vec3 lossyScale() const { return localToWorld().GetLossyScale(); }
    // Matrix from local to world space (cached; recomputed after a change up the hierarchy).
    const Mat4& localToWorld() const;
    Mat4 worldToLocal() const { return Inverse(localToWorld()); }
    Vec3 forward() const { return rotation() * Vec3::Forward(); }
    Vec3 up() const { return rotation() * Vec3::Up(); }
    Vec3 right() const { return rotation() * Vec3::Right(); }
    // Turns the object so its forward points along `direction`.
    void SetForward(Vec3 direction) { SetRotation(Quat::LookRotation(direction, Vec3::Up())); }

    Vec3 TransformPoint(Vec3 p) const { return localToWorld().MultiplyPoint3x4(p); }
    Vec3 InverseTransformPoint(Vec3 p) const { return worldToLocal().MultiplyPoint3x4(p); }
    // Rotation only (no scale).
    Vec3 TransformDirection(Vec3 d) const { return rotation() * d; }
    Vec3 InverseTransformDirection(Vec3 d) const { return Inverse(rotation()) * d; }
    // Rotation and scale (no translation).
    Vec3 TransformVector(Vec3 v) const { return localToWorld().MultiplyVector(v); }
    Vec3 InverseTransformVector(Vec3 v) const { return worldToLocal().MultiplyVector(v); }

    // Moves by `delta` in world space (or local axes when `local`).
    void Translate(Vec3 delta, bool local = false);
    // Rotates by Euler degrees about the local axes (or world axes when `world`).
    void Rotate(Vec3 eulerDegrees, bool world = false);
    // Turns forward toward a world point.
    void LookAt(Vec3 worldPoint, Vec3 worldUp = Vec3::Up());

    // Set whenever the local pose or the parent changes; users clear it.
    bool hasChanged = false;

  protected:
    // Lets a subclass (the UI rectangle) react to pose or hierarchy changes.
    virtual void OnLocalPoseChanged() {}
    virtual void OnParentChanged() {}
    // Copies parent, children, sibling order and local pose from the transform being replaced.
    void TakeOver(Transform& old);

  private:
    friend struct Lifecycle;
    void MarkDirty();
    void DetachFromParent();

    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_;
    Quat localRotation_;
    Vec3 localScale_{1, 1, 1};
    mutable Mat4 localToWorld_;
    mutable bool dirty_ = true;
};

}  // namespace engine
