/*
 * Copies the projection settings of the parent object's camera to the camera on this object.
 * OnEnable looks up both cameras and Update copies from one to the other.
 */
#include "korvel/tracking/sync_camera.h"

#include "engine/core/type_builder.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace korvel {

KORVEL_REGISTER(SyncCamera) {}

void SyncCamera::OnEnable() {
    // Looked up on enable only: after a change of parent, the component must be enabled again to
    // follow the new one.
    thisCamera = GetComponent<engine::Camera>();
    const engine::Transform* parent = transform().parent();
    parentCamera = parent ? parent->sceneObject().GetComponent<engine::Camera>() : nullptr;
}

void SyncCamera::Update() {
    engine::Camera* to = thisCamera.get();
    const engine::Camera* from = parentCamera.get();
    if (!to || !from) return;
    to->orthographic = from->orthographic;
    to->orthographicSize = from->orthographicSize;
    to->nearClipPlane = from->nearClipPlane;
    to->farClipPlane = from->farClipPlane;
    to->fieldOfView = from->fieldOfView;
    to->rect = from->rect;
}

}  // namespace korvel
