/*
 * Scales and places an object so that its reference units map onto a camera's view just past the
 * near plane. Initialize keeps a camera it already has; Adjust works out the visible size first,
 * then scale and depth.
 */
#include "korvel/ui/ui_scaler.h"

#include <cmath>

#include "engine/core/type_builder.h"
#include "engine/gfx/graphics.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace korvel {

KORVEL_REGISTER(UIScaler) {
    KORVEL_FIELD(scaleMode);
    KORVEL_FIELD(referenceResolution);
}

void UIScaler::Awake() {
    Initialize();
    Adjust();
}

void UIScaler::OnEnable() {
    Initialize();
    Adjust();
}

void UIScaler::Initialize() {
    if (!uiCamera) uiCamera = sceneObject().GetComponentInParent<engine::Camera>();
}

void UIScaler::Adjust() {
    const float rx = referenceResolution.x, ry = referenceResolution.y;
    if (rx * ry == 0) return;
    const engine::Camera* camera = uiCamera.get();
    if (!camera) return;
    const float a = static_cast<float>(engine::Graphics::ScreenWidth()) /
                    static_cast<float>(engine::Graphics::ScreenHeight());
    const float r = rx / ry;
    float b = a / r;
    // With a 1000 x 1000 reference on a 2000 x 1000 screen, a / r is 2: shrink fits the height and
    // shows 2000 x 1000 units, while expand fits the width and shows 1000 x 500.
    const bool fitHeight = scaleMode == ScaleMode::expand ? r >= a : r <= a;
    if (fitHeight) {
        width_ = rx * b;
        height_ = ry;
        b = 1;
    } else {
        width_ = rx;
        height_ = ry / b;
    }
    const float c = camera->orthographic ? camera->orthographicSize
                                         : std::tan(camera->fieldOfView * 0.008726646f);
    const float d = camera->nearClipPlane + kDelta;
    // A perspective view grows with distance, so its half height is multiplied by d; an
    // orthographic one stays constant.
    const float k = camera->orthographic ? 1.0f : d;
    const float s = b * 2 * c * k / ry;
    transform().SetLocalScale(engine::Vec3{s, s, 1});
    transform().SetLocalPosition(engine::Vec3{0, 0, d});
}

}  // namespace korvel
