/*
 * Keeps the list of enabled canvases and the shared screen size, and fits root canvases to the
 * screen or to their camera's view. OnEnable and OnDisable maintain the list; UpdateAllLayouts
 * takes the roots from it in draw order and runs UpdateLayout on each. For a camera canvas, the
 * installed resolver supplies the view from which its world size is computed. Nesting is decided
 * by walking up the parents, where disabled canvases do not count.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/static_reset.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/canvas_cache.h"
#include "engine/ui/ui_rect.h"

namespace engine {
namespace {

struct CanvasState {
    std::vector<Canvas*> enabled;
    Vec2 screen{720, 1280};
    Canvas::CameraViewResolver resolver;
};

CanvasState& State() {
    static CanvasState s;
    return s;
}

// Leaves the resolver installed, so it outlives the reset.
void ResetCanvases() {
    State().enabled.clear();
    State().screen = Vec2{720, 1280};
}

// Position in a depth-first walk of the scene: compares two objects by scene order.
std::vector<int> ScenePath(const Transform& t) {
    // Sibling indices from the root down: {0, 2} is the third child of the first root.
    std::vector<int> path;
    for (const Transform* p = &t; p; p = p->parent()) path.push_back(p->GetSiblingIndex());
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace

KORVEL_STATIC_RESET(CanvasState) {
    ResetCanvases();
}

Canvas::~Canvas() {
    ForgetCanvasCache(*this);
}

void Canvas::OnEnable() {
    State().enabled.push_back(this);
}
void Canvas::OnDisable() {
    std::erase(State().enabled, this);
    ForgetCanvasCache(*this);
}

const std::vector<Canvas*>& Canvas::All() {
    return State().enabled;
}

void Canvas::UpdateAllLayouts() {
    const auto roots = RootsInDrawOrder();
    for (Canvas* c : roots) c->UpdateLayout();
    // Cleared only after the last root, since each UpdateLayout reads the flag to decide whether
    // to lay out its children.
    UIRect::ClearLayoutPending();
}

std::vector<Canvas*> Canvas::RootsInDrawOrder() {
    std::vector<std::pair<Canvas*, std::vector<int>>> roots;
    for (Canvas* c : State().enabled)
        if (c->isRootCanvas()) roots.emplace_back(c, ScenePath(c->transform()));
    // Equal sort orders fall back to comparing paths index by index, so {0, 2} draws before {1}.
    std::stable_sort(roots.begin(), roots.end(), [](const auto& a, const auto& b) {
        if (a.first->sortOrder() != b.first->sortOrder())
            return a.first->sortOrder() < b.first->sortOrder();
        return a.second < b.second;
    });
    std::vector<Canvas*> out;
    out.reserve(roots.size());
    for (auto& r : roots) out.push_back(r.first);
    return out;
}

Vec2 Canvas::ScreenSize() {
    return State().screen;
}
void Canvas::SetScreenSize(Vec2 size) {
    State().screen = size;
}
void Canvas::SetCameraViewResolver(CameraViewResolver resolver) {
    State().resolver = std::move(resolver);
}

std::optional<UiCameraView> Canvas::cameraView() const {
    if (renderMode_ == CanvasRenderMode::ScreenOverlay) return std::nullopt;
    const Component* cam = worldCamera_.get();
    if (!cam || !State().resolver) return std::nullopt;
    return State().resolver(*cam);
}

bool Canvas::isRootCanvas() const {
    // Starts at the parent, so the canvas does not find itself.
    for (const Transform* t = transform().parent(); t; t = t->parent())
        if (auto* c = t->sceneObject().GetComponent<Canvas>(); c && c->isActiveAndEnabled())
            return false;
    return true;
}

UIRect* Canvas::rect() const {
    return dynamic_cast<UIRect*>(&transform());
}

void Canvas::UpdateLayout() {
    UIRect* r = rect();
    if (!r) return;
    if (isRootCanvas() && renderMode_ != CanvasRenderMode::WorldSpace) {
        const Vec2 screen = ScreenSize();
        const float s = scaleFactor_;
        const auto view = cameraView();
        if (renderMode_ == CanvasRenderMode::ScreenCamera && view && worldCamera_) {
            // Fill the camera's view at planeDistance, facing the camera.
            const Transform& camT = worldCamera_->transform();
            const Vec3 fwd = camT.forward();
            const Vec3 centre = camT.position() + fwd * planeDistance_;
            const Ray a = ScreenPointToRay(*view, {0, 0});
            const Ray b = ScreenPointToRay(*view, {screen.x, 0});
            // The corner rays lean away from the view axis and travel further to reach the plane:
            // with planeDistance 100 and a dot product of 0.8, the ray runs 125.
            const float ta = planeDistance_ / std::max(1e-6f, Dot(a.direction, fwd));
            const float tb = planeDistance_ / std::max(1e-6f, Dot(b.direction, fwd));
            const float worldWidth = Distance(a.GetPoint(ta), b.GetPoint(tb));
            // World units per canvas unit. With worldWidth 144, a 720-pixel screen and scale 2, k
            // is 0.4; the rectangle is 360 units wide, and 360 * 0.4 gives back 144.
            const float k = worldWidth / std::max(1.0f, screen.x) * s;
            r->SetPosition(centre);
            r->SetRotation(camT.rotation());
            const Vec3 ls = r->lossyScale();
            // local / lossy cancels the parents' scale: local 2 and lossy 4 with k 0.5 give 0.25,
            // which the parents' 2 brings to 0.5.
            const Vec3 local = r->localScale();
            // Scale so that one canvas unit spans k world units.
            r->SetLocalScale({local.x * k / std::max(1e-9f, ls.x),
                              local.y * k / std::max(1e-9f, ls.y),
                              local.z * k / std::max(1e-9f, ls.z)});
        } else {
            // Only touch the pose when it differs: a write marks the whole hierarchy dirty.
            const Vec3 p{screen.x * 0.5f, screen.y * 0.5f, 0};
            if (!(r->localPosition() == p)) r->SetLocalPosition(p);
            if (!(r->localRotation() == Quat::Identity())) r->SetLocalRotation(Quat::Identity());
            if (!(r->localScale() == Vec3{s, s, 1})) r->SetLocalScale({s, s, 1});
        }
        // Both branches place the rectangle at the centre of the area it fills, so the pivot must
        // be its middle.
        if (!(r->pivot() == Vec2{0.5f, 0.5f})) r->SetPivot({0.5f, 0.5f});
        r->SetRootSize({screen.x / s, screen.y / s});  // lays the children out when it changed
    }
    // Outside the branch above, so that world-space canvases, whose pose and size are left alone,
    // still get pending layout.
    if (UIRect::LayoutPending()) r->ApplyLayout();
}

Canvas* FindCanvas(const SceneObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (auto* c = t->sceneObject().GetComponent<Canvas>(); c && c->isActiveAndEnabled())
            return c;
    return nullptr;
}

Canvas* FindRootCanvas(const SceneObject& object) {
    Canvas* root = nullptr;
    // No early exit: a canvas higher up replaces the one found before, so the topmost enabled one
    // wins.
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (auto* c = t->sceneObject().GetComponent<Canvas>(); c && c->isActiveAndEnabled())
            root = c;
    return root;
}

}  // namespace engine
