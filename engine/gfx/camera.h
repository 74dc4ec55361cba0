#pragma once
// Camera component: perspective or orthographic projection of the scene into its viewport
// rectangle of the screen or of a target texture. Cameras draw in ascending depth in the render
// phase; renderers whose layer is not in the culling mask are skipped.
//
// Conventions: viewport (0, 0) is the lower left and (1, 1) the upper right of the camera's
// rectangle; screen points are pixels from the lower left of the target; the camera looks along
// its transform's forward (+z) with y up.
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/math_types.h"
#include "engine/gfx/render_texture.h"
#include "engine/gfx/shader.h"
#include "engine/scene/behaviour.h"

namespace engine {

enum class CameraClearFlags { SolidColor = 0, Depth = 1, Nothing = 2 };

class Camera : public Behaviour {
    KORVEL_TYPE(Camera, Behaviour);

    Camera();
    ~Camera() override;

    // Settings (scene fields of the same names).
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the viewport height in world units
    float fieldOfView = 60.0f;      // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Rect rect{0, 0, 1, 1};  // viewport rectangle, normalised
    float depth = 0.0f;     // drawing order, ascending
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};
    int cullingMask = -1;  // bit i set: renderers on layer i are drawn
    bool isMain = false;   // marks the main camera (tag of the scene)

    std::shared_ptr<RenderTexture> targetTexture() const { return targetTexture_; }
    // Draw into `texture` instead of the screen (nullptr: back to the screen).
    void SetTargetTexture(std::shared_ptr<RenderTexture> texture) {
        targetTexture_ = std::move(texture);
    }

    // The main camera: the first active and enabled camera marked isMain, else none.
    static Camera* main();
    // The camera drawing right now (inside the render phase), else null.
    static Camera* current();
    // Every active and enabled camera, in drawing order (depth, then creation).
    static std::vector<Camera*> allCameras();

    // Size in pixels of what the camera draws into (target texture or screen).
    int TargetWidth() const;
    int TargetHeight() const;
    // The viewport rectangle in target pixels.
    Rect pixelRect() const;
    int pixelWidth() const { return static_cast<int>(pixelRect().width); }
    int pixelHeight() const { return static_cast<int>(pixelRect().height); }
    float aspect() const;

    Mat4 worldToCameraMatrix() const;
    Mat4 projectionMatrix() const;
    Vec3 forward() const;

    // World point -> viewport (x, y normalised; z = distance in front of the camera along forward).
    Vec3 WorldToViewportPoint(const Vec3& world) const;
    // World point -> screen pixels (z as above).
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    // Viewport point (z = distance in front) -> world point.
    Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    Vec3 ScreenToViewportPoint(const Vec3& screen) const;
    Vec3 ViewportToScreenPoint(const Vec3& viewport) const;
    // The ray from the camera through a viewport / screen point (starts on the near plane).
    Ray ViewportPointToRay(const Vec3& viewport) const;
    Ray ScreenPointToRay(const Vec3& screen) const;

    // Draws objects whose shader's `tag` value equals `shader`'s own value for that tag with
    // `shader` instead (others are skipped); an empty tag draws everything with it.
    void SetReplacementShader(std::shared_ptr<Shader> shader, std::string tag);
    void ResetReplacementShader();
    const std::shared_ptr<Shader>& replacementShader() const { return replacementShader_; }
    const std::string& replacementTag() const { return replacementTag_; }

    // Number of times this camera drew (render phase), for tests and diagnostics.
    long renderCount() const { return renderCount_; }

  private:
    friend class RenderPipeline;
    std::shared_ptr<RenderTexture> targetTexture_;
    std::shared_ptr<Shader> replacementShader_;
    std::string replacementTag_;
    std::uint64_t order_ = 0;
    long renderCount_ = 0;
};

}  // namespace engine
