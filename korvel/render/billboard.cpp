#include "korvel/render/billboard.h"

#include "engine/core/type_builder.h"
#include "engine/gfx/camera.h"
#include "engine/scene/transform.h"

namespace korvel {

KORVEL_REGISTER(Billboard) {}

void Billboard::Update() {
    const engine::Camera* camera = engine::Camera::main();
    if (!camera) return;
    const engine::Vec3 toCamera = camera->transform().position() - transform().position();
    // At the camera's own position there is no direction to face.
    if (toCamera.length() == 0) return;
    transform().SetForward(toCamera.normalized());
}

}  // namespace korvel
