#pragma once
// A canvas: the root of a UI hierarchy. A screen-overlay canvas lays its rectangle over the screen
// in pixels (world space is screen pixels, divided by the scale factor inside); a screen-camera
// canvas sits `planeDistance` in front of its camera filling the view; a world-space canvas is an
// ordinary object in the 3D world. Canvases draw in ascending sort order, ties in scene order.
#include <functional>
#include <optional>
#include <vector>

#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/rect_math.h"

namespace engine {

class UIRect;

class Canvas : public Behaviour {
    KORVEL_TYPE(Canvas, Behaviour);

    Canvas() = default;
    ~Canvas() override;

    CanvasRenderMode renderMode() const { return renderMode_; }
    void SetRenderMode(CanvasRenderMode mode) { renderMode_ = mode; }
    // The camera of a screen-camera or world-space canvas (a camera component), or null.
    Component* worldCamera() const { return worldCamera_.get(); }
    void SetWorldCamera(Component* camera) { worldCamera_ = camera; }
    float scaleFactor() const { return scaleFactor_; }
    void SetScaleFactor(float f) { scaleFactor_ = f > 0 ? f : 1; }
    float referencePixelsPerUnit() const { return referencePixelsPerUnit_; }
    void SetReferencePixelsPerUnit(float v) { referencePixelsPerUnit_ = v; }
    int sortOrder() const { return sortOrder_; }
    void SetSortOrder(int order) { sortOrder_ = order; }
    float planeDistance() const { return planeDistance_; }
    void SetPlaneDistance(float d) { planeDistance_ = d; }

    // The camera view used for hit tests and projection; none for an overlay canvas or when the
    // camera is missing or cannot be resolved.
    std::optional<UiCameraView> cameraView() const;
    // True when no canvas is above this one (nested canvases draw with their root).
    bool isRootCanvas() const;
    // The canvas's own UI rectangle (null when the object has a plain transform).
    UIRect* rect() const;
    // Sizes and places the canvas's rectangle for its mode and lays out everything below when a
    // rectangle was added or re-parented (setters lay out their children at once).
    void UpdateLayout();
    // UpdateLayout on every root canvas.
    static void UpdateAllLayouts();

    // Every enabled canvas, in the order they were enabled.
    static const std::vector<Canvas*>& All();
    // Enabled root canvases in draw order: sort order, then scene order.
    static std::vector<Canvas*> RootsInDrawOrder();

    // The screen size in pixels (default 720 x 1280); the host sets it.
    static Vec2 ScreenSize();
    static void SetScreenSize(Vec2 size);
    // Turns a camera component into its view; the renderer installs it. Without one, camera
    // canvases behave like overlays.
    using CameraViewResolver = std::function<std::optional<UiCameraView>(const Component& camera)>;
    static void SetCameraViewResolver(CameraViewResolver resolver);

    // Registered fields.
    CanvasRenderMode renderMode_ = CanvasRenderMode::ScreenOverlay;
    Ref<Component> worldCamera_;
    float scaleFactor_ = 1;
    float referencePixelsPerUnit_ = 100;
    int sortOrder_ = 0;
    float planeDistance_ = 100;

  protected:
    void OnEnable() override;
    void OnDisable() override;
};

// The canvas an object draws on: the nearest canvas on it or above it, or null.
Canvas* FindCanvas(const SceneObject& object);
// The root canvas above an object, or null.
Canvas* FindRootCanvas(const SceneObject& object);

}  // namespace engine
