/*
 * Tracks every living camera and converts points between world, viewport and screen space.
 * Constructor and destructor keep the shared list current, and main() and allCameras() filter it
 * at each call. pixelRect() underlies the geometry: aspect() derives from it and shapes both the
 * projection and the way back to world space. Conversions between screen and world pass through
 * viewport coordinates, so the rectangle is applied in just two methods.
 */
#include "engine/gfx/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/type_builder.h"
#include "engine/gfx/graphics.h"
#include "engine/scene/asset.h"
#include "engine/scene/transform.h"

namespace engine {
namespace {

// Stays in creation order, since the constructor appends and std::erase keeps the order of the
// rest.
std::vector<Camera*>& Registry() {
    static auto* cameras = new std::vector<Camera*>();  // outlives every camera
    return *cameras;
}
std::uint64_t g_nextOrder = 0;

}  // namespace

Camera* g_currentCamera = nullptr;  // set by the render pipeline while a camera draws

KORVEL_REGISTER(Camera) {
    KORVEL_FIELD(orthographic);
    KORVEL_FIELD(orthographicSize);
    KORVEL_FIELD(fieldOfView);
    KORVEL_FIELD(nearClipPlane);
    KORVEL_FIELD(farClipPlane);
    KORVEL_FIELD(rect);
    KORVEL_FIELD(depth);
    KORVEL_FIELD(clearFlags);
    KORVEL_FIELD(backgroundColor);
    KORVEL_FIELD(cullingMask);
    KORVEL_FIELD(isMain);
    // A render texture asset ("<path>.rendertexture"); none draws to the screen.
    type.Property(
        "targetTexture",
        [](const Camera& c) {
            // The getter returns by value; binding it to a const reference keeps that shared_ptr
            // alive until the lambda ends.
            const auto& t = c.targetTexture();
            return Asset<RenderTexture>(t ? t->name() : "", t);
        },
        [](Camera& c, Asset<RenderTexture> a) { c.SetTargetTexture(a.shared()); });
}

Camera::Camera() : order_(g_nextOrder++) {
    Registry().push_back(this);
}

// Both steps prevent dangling pointers: one in the list that main() and allCameras() walk, the
// other in what current() returns.
Camera::~Camera() {
    std::erase(Registry(), this);
    if (g_currentCamera == this) g_currentCamera = nullptr;
}

// With several cameras marked isMain, the one created earliest wins; depth plays no part.
Camera* Camera::main() {
    for (Camera* c : Registry()) {
        if (c->isMain && c->isActiveAndEnabled()) return c;
    }
    return nullptr;
}

Camera* Camera::current() {
    return g_currentCamera;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    for (Camera* c : Registry()) {
        if (c->isActiveAndEnabled()) out.push_back(c);
    }
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) {
        if (a->depth != b->depth) return a->depth < b->depth;
        // order_ differs for each camera, so equal depths still give the same drawing order on
        // every call.
        return a->order_ < b->order_;
    });
    return out;
}

int Camera::TargetWidth() const {
    return targetTexture_ ? targetTexture_->width() : Graphics::ScreenWidth();
}

int Camera::TargetHeight() const {
    return targetTexture_ ? targetTexture_->height() : Graphics::ScreenHeight();
}

// Rounds the edges, not the size, so neighbouring viewports meet without gap or overlap. On a
// target 101 pixels wide, the halves split at 50.5, which rounds to 51: the left one covers 0 to
// 51 and the right one starts at 51 with width 50. Clamping cuts off whatever lies outside the
// target.
Rect Camera::pixelRect() const {
    const float w = static_cast<float>(TargetWidth()), h = static_cast<float>(TargetHeight());
    const float x0 = Clamp01(rect.x) * w, y0 = Clamp01(rect.y) * h;
    const float x1 = Clamp01(rect.x + rect.width) * w, y1 = Clamp01(rect.y + rect.height) * h;
    return Rect{std::round(x0), std::round(y0), std::round(x1) - std::round(x0),
                std::round(y1) - std::round(y0)};
}

float Camera::aspect() const {
    const Rect r = pixelRect();
    // An empty rectangle yields 1 to avoid dividing by zero.
    return r.height > 0 ? r.width / r.height : 1.0f;
}

// The inverse brings the point into the camera's own axes, then the scale flips z, so a point 5
// units ahead ends at z = -5. The transform's scale is left out, so scaling the object does not
// distort the view.
Mat4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    return Mat4::Scale(Vec3{1, 1, -1}) *
           Inverse(Mat4::TRS(t.position(), t.rotation(), Vec3::One()));
}

Mat4 Camera::projectionMatrix() const {
    const float a = aspect();
    if (orthographic) {
        return Mat4::Ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize,
                           orthographicSize, nearClipPlane, farClipPlane);
    }
    return Mat4::Perspective(fieldOfView, a, nearClipPlane, farClipPlane);
}

Vec3 Camera::forward() const {
    return transform().forward();
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
    const Mat4 view = worldToCameraMatrix();
    const Vec4 v = view * Vec4{world, 1.0f};
    const Vec4 clip = projectionMatrix() * v;
    // Keeps the division defined for points level with the camera, where w can be zero.
    const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    // Maps -1..1 to 0..1, so the centre lands on 0.5. The depth comes from view space, not from
    // the projection; a negative z marks a point behind the camera, whose x and y are then not
    // meaningful.
    return Vec3{(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, -v.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vec3 Camera::ViewportToScreenPoint(const Vec3& viewport) const {
    const Rect r = pixelRect();
    return Vec3{r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

Vec3 Camera::ScreenToViewportPoint(const Vec3& screen) const {
    const Rect r = pixelRect();
    // An axis without extent returns 0 instead of dividing by zero.
    return Vec3{r.width > 0 ? (screen.x - r.x) / r.width : 0.0f,
                r.height > 0 ? (screen.y - r.y) / r.height : 0.0f, screen.z};
}

// Undoes WorldToViewportPoint without inverting a matrix, by scaling half the view's height and
// width at the given distance. With a 60 degree field of view and z = 10, halfH is tan(30°) * 10,
// about 5.77, so viewport y = 1 lies 5.77 units above the axis. In perspective, z = 0 collapses
// every point onto the camera position.
Vec3 Camera::ViewportToWorldPoint(const Vec3& viewport) const {
    const float nx = viewport.x * 2.0f - 1.0f, ny = viewport.y * 2.0f - 1.0f;
    float halfH = orthographicSize;
    if (!orthographic) halfH = std::tan(fieldOfView * 0.5f * kDeg2Rad) * viewport.z;
    const float halfW = halfH * aspect();
    const Vec3 local{nx * halfW, ny * halfH, viewport.z};  // camera space, +z forward
    const Transform& t = transform();
    return t.position() + t.rotation() * local;
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const Vec3& viewport) const {
    // The z passed in is ignored; the near plane's distance replaces it.
    const Vec3 nearPoint = ViewportToWorldPoint(Vec3{viewport.x, viewport.y, nearClipPlane});
    if (orthographic) return Ray(nearPoint, forward());
    // Perspective rays fan out from the camera position, while orthographic ones above are
    // parallel. This needs a nonzero nearClipPlane, since otherwise both points coincide and give
    // no direction.
    return Ray(nearPoint, nearPoint - transform().position());
}

Ray Camera::ScreenPointToRay(const Vec3& screen) const {
    return ViewportPointToRay(ScreenToViewportPoint(screen));
}

void Camera::SetReplacementShader(std::shared_ptr<Shader> shader, std::string tag) {
    replacementShader_ = std::move(shader);
    replacementTag_ = std::move(tag);
}

void Camera::ResetReplacementShader() {
    replacementShader_.reset();
    replacementTag_.clear();
}

}  // namespace engine
