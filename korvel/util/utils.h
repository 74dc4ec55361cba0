#pragma once
// Utils: stateless helpers shared by pages and components. Chiefly the look-up convention of the
// UI: a page finds its controls by a name or "/" path below its own transform and binds its
// buttons with SetListener. Also small value edits, screen measurement of UI rectangles,
// shuffling and a few file and platform conveniences. Main thread only.
//
// Look-ups return null when nothing matches and log nothing; callers check. Operations given a
// null object log an error and do nothing (or return a neutral value).
#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/type_registry.h"
#include "engine/gfx/camera.h"
#include "engine/math/math.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_rect.h"

namespace korvel {

class Utils {
  public:
    // Scene look-up ----------------------------------------------------------------------------
    // Below `root`: `path` is one or more child names separated by "/", each matched exactly
    // against the direct children (first in sibling order; inactive children too). With a null
    // root: scene-wide, active objects only. Null when nothing matches.
    static engine::SceneObject* FindSceneObject(const engine::Transform* root,
                                                std::string_view path);
    // The T component of the object found as above, or null.
    template <class T>
    static T* FindComponent(const engine::Transform* root, std::string_view path);
    // As above, searching below `owner`'s transform (null owner: scene-wide).
    template <class T>
    static T* FindComponent(const engine::Component* owner, std::string_view path);
    // Scene-wide look-up (active objects only).
    template <class T>
    static T* FindComponent(std::nullptr_t, std::string_view path);
    // Names from the root joined by "/" (a root's bare name).
    static std::string SceneObjectPathName(const engine::SceneObject& object);
    // Names of the current World's root objects, in order (persistent and hidden ones left out).
    static std::vector<std::string> GetRootNames();
    // Adds a T to `destination` and copies every registered field of source's run-time type.
    template <class T>
    static T* CopyComponent(engine::SceneObject& destination, const T& source);
    // True when the behaviour is not null, enabled and in an active hierarchy.
    static bool ActiveAndEnabled(const engine::Behaviour* behaviour);

    // Hierarchy --------------------------------------------------------------------------------
    // Re-parents keeping the world pose; without preserveTransform the local pose is then reset.
    static void SetAsChild(engine::Transform* parent, engine::Transform* child,
                           bool preserveTransform = true);
    // (De)activates every direct child, first to last.
    static void HideChildren(engine::Transform* parent);
    static void ShowChildren(engine::Transform* parent);
    // Requests destruction of every direct child, last to first.
    static void DeleteChildren(engine::Transform* parent);

    // UI, camera and input -----------------------------------------------------------------------
    // Replaces the button's run-time click listeners by `callback` (scene-wired ones stay). A null
    // button is ignored.
    static void SetListener(engine::Button* button, std::function<void()> callback);
    // Screen rectangle of a UI rectangle (bottom-left and top-right corners through the canvas's
    // camera, or as they are for an overlay canvas).
    static engine::Rect GetScreenSpaceRect(const engine::UIRect* uiRect,
                                           const engine::Canvas* canvas);
    // On-screen (top edge, left edge) lengths in pixels; (0, 0) unless the rectangle faces the
    // camera (|dot of forwards| > 0.95).
    static engine::Vec2 CalculateFragmentWidth(const engine::Camera* camera,
                                               const engine::UIRect* uiRect);
    // Copies field of view and clip planes from source to destination.
    static void SyncCameras(engine::Camera* destination, const engine::Camera* source);
    // The pointer position in screen pixels.
    static engine::Vec2 MousePoint();
    // The ray from the main camera through MousePoint (a default ray without a main camera).
    static engine::Ray MouseRay();

    // Value edits ------------------------------------------------------------------------------
    static engine::Color SetAlpha(engine::Color color, float alpha);
    static engine::Vec3 SetX(engine::Vec3 v, float x);
    static engine::Vec3 SetY(engine::Vec3 v, float y);
    static engine::Vec3 SetZ(engine::Vec3 v, float z);
    static engine::Vec4 SetX(engine::Vec4 v, float x);
    static engine::Vec4 SetY(engine::Vec4 v, float y);
    static engine::Vec4 SetZ(engine::Vec4 v, float z);
    static engine::Vec4 SetW(engine::Vec4 v, float w);
    // Component-wise a / b.
    static engine::Vec3 Unscale(engine::Vec3 a, engine::Vec3 b);
    // Linear interpolation (t clamped), normalised.
    static engine::Vec3 NLerp(engine::Vec3 a, engine::Vec3 b, float t);
    // Equirectangular texture coordinates of a direction, and back to a unit vector.
    static engine::Vec2 ErsPosToUV(engine::Vec3 direction);
    static engine::Vec3 ErsUVToPos(engine::Vec2 uv);

    // Collections, strings, files, platform ----------------------------------------------------
    // Permutes in place (Fisher-Yates from the end, with the engine's shared generator).
    template <class T>
    static void Shuffle(std::span<T> items);
    template <class T>
    static void Shuffle(std::vector<T>& list) {
        Shuffle(std::span<T>(list));
    }
    template <class T, std::size_t N>
    static void Shuffle(std::array<T, N>& array) {
        Shuffle(std::span<T>(array));
    }
    // A random permutation; with `initialize` element i is first set to i.
    static void RandomBijection(std::vector<int>& array, bool initialize = true);
    // True when any character of `characters` occurs in `value`.
    static bool StringContainsAny(std::string_view value, std::string_view characters);
    // Creates the directory and its parents when missing; false (logged) when it cannot.
    static bool EnsureDirectoryExists(const std::filesystem::path& path);
    // Sends the app's task to the back (Android activity moveTaskToBack(true)); failures logged.
    static void PauseApplication();

  private:
    static engine::SceneObject* FindInWorld(std::string_view path);
};

template <class T>
T* Utils::FindComponent(const engine::Transform* root, std::string_view path) {
    engine::SceneObject* found = FindSceneObject(root, path);
    return found ? found->GetComponent<T>() : nullptr;
}

template <class T>
T* Utils::FindComponent(const engine::Component* owner, std::string_view path) {
    return FindComponent<T>(owner ? &owner->transform() : nullptr, path);
}

template <class T>
T* Utils::FindComponent(std::nullptr_t, std::string_view path) {
    return FindComponent<T>(static_cast<const engine::Transform*>(nullptr), path);
}

template <class T>
T* Utils::CopyComponent(engine::SceneObject& destination, const T& source) {
    engine::Component* added = destination.AddComponent(source.Type());
    if (!added) return nullptr;
    engine::CopyFields(source, *added);
    return dynamic_cast<T*>(added);
}

template <class T>
void Utils::Shuffle(std::span<T> items) {
    for (std::size_t n = items.size(); n >= 2; --n) {
        const auto k = static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(n)));
        std::swap(items[k], items[n - 1]);
    }
}

}  // namespace korvel
