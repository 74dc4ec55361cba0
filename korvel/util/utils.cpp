/*
 * Gathers small helpers that wrap engine calls with null checks and fixed conventions, and keeps
 * no state of its own. Scene look-ups start at a given transform or, without one, at the current
 * World. The hierarchy helpers work on a copy of the child list, and the screen helpers project UI
 * corners through a camera. Most null arguments give a neutral result quietly; SetAsChild logs a
 * missing child.
 */
#include "korvel/util/utils.h"

#include <cmath>
#include <system_error>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/scene/world.h"
#include "korvel/util/android_utils.h"

namespace korvel {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

}  // namespace

// ---- scene look-up ---------------------------------------------------------------------------

engine::SceneObject* Utils::FindInWorld(std::string_view path) {
    engine::World* world = engine::World::Current();
    return world ? world->Find(path) : nullptr;
}

engine::SceneObject* Utils::FindSceneObject(const engine::Transform* root, std::string_view path) {
    // A null root widens the search to the whole scene instead of failing, so a caller whose root
    // must exist has to check it first.
    if (!root) return FindInWorld(path);
    engine::Transform* found = root->Find(path);
    return found ? &found->sceneObject() : nullptr;
}

std::string Utils::SceneObjectPathName(const engine::SceneObject& object) {
    return object.PathName();
}

std::vector<std::string> Utils::GetRootNames() {
    std::vector<std::string> names;
    engine::World* world = engine::World::Current();
    if (!world) return names;
    for (engine::SceneObject* root : world->RootObjects(false)) names.push_back(root->name());
    return names;
}

bool Utils::ActiveAndEnabled(const engine::Behaviour* behaviour) {
    return behaviour && behaviour->isActiveAndEnabled();
}

// ---- hierarchy -------------------------------------------------------------------------------

void Utils::SetAsChild(engine::Transform* parent, engine::Transform* child,
                       bool preserveTransform) {
    if (!child) {
        engine::Log::Error("Utils::SetAsChild(): no child");
        return;
    }
    child->SetParent(parent, true);
    // Must follow the re-parenting: SetParent keeps the world pose by computing a new local one,
    // which would undo an earlier reset.
    if (!preserveTransform) child->ResetLocal();
}

void Utils::HideChildren(engine::Transform* parent) {
    if (!parent) return;
    // A copy, so the loop does not depend on the parent's own list staying unchanged while
    // SetActive runs.
    const std::vector<engine::Transform*> children = parent->children();
    for (engine::Transform* child : children) child->sceneObject().SetActive(false);
}

// Activates each direct child, including those that were already inactive before HideChildren; the
// pair does not restore earlier states.
void Utils::ShowChildren(engine::Transform* parent) {
    if (!parent) return;
    const std::vector<engine::Transform*> children = parent->children();
    for (engine::Transform* child : children) child->sceneObject().SetActive(true);
}

void Utils::DeleteChildren(engine::Transform* parent) {
    if (!parent) return;
    // Copied so that the reverse walk keeps valid iterators whatever destruction does to the
    // parent's list.
    const std::vector<engine::Transform*> children = parent->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        engine::Destroy(&(*it)->sceneObject());
}

// ---- UI, camera and input --------------------------------------------------------------------

void Utils::SetListener(engine::Button* button, std::function<void()> callback) {
    if (!button) return;
    // Removing first keeps repeated calls from stacking callbacks. An empty callback therefore
    // just clears the listeners.
    button->onClick().RemoveAllListeners();
    if (callback) button->onClick().AddListener(std::move(callback));
}

engine::Rect Utils::GetScreenSpaceRect(const engine::UIRect* uiRect, const engine::Canvas* canvas) {
    if (!uiRect) return {};
    const std::array<engine::Vec3, 4> corners = uiRect->GetWorldCorners();
    engine::Vec3 c0 = corners[0], c2 = corners[2];
    if (canvas) {
        // Without a camera the cast gives null and the world corners are used directly as screen
        // positions.
        if (const auto* camera = dynamic_cast<const engine::Camera*>(canvas->worldCamera())) {
            c0 = camera->WorldToScreenPoint(c0);
            c2 = camera->WorldToScreenPoint(c2);
        }
    }
    // Width and height are signed differences: corners (100, 50) and (300, 120) give x 100, y 50,
    // width 200, height 70.
    return engine::Rect{c0.x, c0.y, c2.x - c0.x, c2.y - c0.y};
}

engine::Vec2 Utils::CalculateFragmentWidth(const engine::Camera* camera,
                                           const engine::UIRect* uiRect) {
    if (!camera || !uiRect) return {0, 0};
    const float facing = engine::Dot(camera->forward(), uiRect->forward());
    // The absolute value accepts both facing directions, up to about 18 degrees of tilt for unit
    // vectors. Writing the test as a negated "greater than" also rejects NaN.
    if (!(std::fabs(facing) > 0.95f)) return {0, 0};
    const std::array<engine::Vec3, 4> c = uiRect->GetWorldCorners();
    const engine::Vec3 p0 = camera->WorldToScreenPoint(c[0]);
    const engine::Vec3 p1 = camera->WorldToScreenPoint(c[1]);
    const engine::Vec3 p2 = camera->WorldToScreenPoint(c[2]);
    // Corners run from bottom-left to top-left to top-right, so 1 to 2 is the top edge and 0 to 1
    // the left one. Depth is left out of both lengths.
    const engine::Vec2 top{p2.x - p1.x, p2.y - p1.y};
    const engine::Vec2 left{p1.x - p0.x, p1.y - p0.y};
    return {top.length(), left.length()};
}

// Copies the three lens settings only; the destination keeps its own position and rotation.
void Utils::SyncCameras(engine::Camera* destination, const engine::Camera* source) {
    if (!destination || !source) return;
    destination->fieldOfView = source->fieldOfView;
    destination->nearClipPlane = source->nearClipPlane;
    destination->farClipPlane = source->farClipPlane;
}

engine::Vec2 Utils::MousePoint() {
    const engine::Vec2 p = engine::Input::PointerPosition();
    return {p.x, p.y};
}

engine::Ray Utils::MouseRay() {
    const engine::Camera* camera = engine::Camera::main();
    if (!camera) return {};
    const engine::Vec2 p = MousePoint();
    return camera->ScreenPointToRay(engine::Vec3{p.x, p.y, 0});
}

// ---- value edits -----------------------------------------------------------------------------

engine::Color Utils::SetAlpha(engine::Color color, float alpha) {
    return color.WithAlpha(alpha);
}
// The vector is passed by value in all these edits, so the caller's own is unchanged and the
// result must be used.
engine::Vec3 Utils::SetX(engine::Vec3 v, float x) {
    return {x, v.y, v.z};
}
engine::Vec3 Utils::SetY(engine::Vec3 v, float y) {
    return {v.x, y, v.z};
}
engine::Vec3 Utils::SetZ(engine::Vec3 v, float z) {
    return {v.x, v.y, z};
}
engine::Vec4 Utils::SetX(engine::Vec4 v, float x) {
    return {x, v.y, v.z, v.w};
}
engine::Vec4 Utils::SetY(engine::Vec4 v, float y) {
    return {v.x, y, v.z, v.w};
}
engine::Vec4 Utils::SetZ(engine::Vec4 v, float z) {
    return {v.x, v.y, z, v.w};
}
engine::Vec4 Utils::SetW(engine::Vec4 v, float w) {
    return {v.x, v.y, v.z, w};
}

// Undoes a component-wise scale: (6, 4, 2) by (2, 4, 1) gives (3, 1, 2). No component of b may be
// zero, as the division would give infinity or NaN.
engine::Vec3 Utils::Unscale(engine::Vec3 a, engine::Vec3 b) {
    return {a.x / b.x, a.y / b.y, a.z / b.z};
}

// Halfway between (1, 0, 0) and (0, 0, 1) the blend is (0.5, 0, 0.5), normalised to about (0.71,
// 0, 0.71). Exactly opposite unit vectors cancel out at t = 0.5 and leave no direction to
// normalise.
engine::Vec3 Utils::NLerp(engine::Vec3 a, engine::Vec3 b, float t) {
    return engine::Lerp(a, b, t).normalized();
}

engine::Vec2 Utils::ErsPosToUV(engine::Vec3 direction) {
    const engine::Vec3 n = direction.normalized();
    // The forward axis +z lands in the middle at u = 0.5, and +x gives a quarter turn more, 0.75.
    const float u = std::atan2(n.x, n.z) / kTwoPi + 0.5f;
    // Rounding can push n.y slightly past 1, where acos returns NaN, hence the clamp. Straight up
    // gives v = 0, the horizon 0.5 and straight down 1.
    const float v = std::acos(engine::Clamp(n.y, -1.0f, 1.0f)) / kPi;
    return {u, v};
}

engine::Vec3 Utils::ErsUVToPos(engine::Vec2 uv) {
    const float a = 2 * kPi * (uv.x + 0.5f);
    return engine::Vec3{std::sin(a), -std::cos(kPi * (1 - uv.y)), std::cos(a)}.normalized();
}

// ---- collections, strings, files, platform ---------------------------------------------------

void Utils::RandomBijection(std::vector<int>& array, bool initialize) {
    // Without initialize the present contents are shuffled, so the result is a permutation of the
    // indices only if the array already held one.
    if (initialize)
        for (size_t i = 0; i < array.size(); ++i) array[i] = static_cast<int>(i);
    Shuffle(array);
}

// False when either argument is empty; "a/b" with "|/" is true because of the slash.
bool Utils::StringContainsAny(std::string_view value, std::string_view characters) {
    return !characters.empty() && value.find_first_of(characters) != std::string_view::npos;
}

bool Utils::EnsureDirectoryExists(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return true;
    std::filesystem::create_directories(path, ec);
    // The error code decides, not the return value, which is also false when there was nothing to
    // create.
    if (ec) {
        engine::Log::Error("Utils::EnsureDirectoryExists(): cannot create " + path.string() + ": " +
                           ec.message());
        return false;
    }
    return true;
}

void Utils::PauseApplication() {
    VemoraUtils::AndroidUtils::PauseApplication();
}

}  // namespace korvel
