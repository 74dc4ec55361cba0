#pragma once
// SyncCamera: keeps the camera on its object in step with the projection of the camera on the
// parent object, every frame (a child camera drawing another layer of the same view).
#include "engine/gfx/camera.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"

namespace korvel {

class SyncCamera : public engine::Behaviour {
    KORVEL_TYPE(SyncCamera, engine::Behaviour);

  public:
    SyncCamera() = default;

  protected:
    void OnEnable() override;
    void Update() override;

  private:
    engine::Ref<engine::Camera> thisCamera;
    engine::Ref<engine::Camera> parentCamera;
};

}  // namespace korvel
