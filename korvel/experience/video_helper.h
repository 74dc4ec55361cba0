#pragma once
// VideoHelper: a per-label model (this object's first child). While its label is found and its
// name is in the shared allowed list, the object sits under the label at a fixed pose (scale as
// if the label had scale one) and the model shows; otherwise the model is hidden. Enabling it
// makes its own label the only allowed one.
#include "engine/math/math.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/event.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_object.h"
#include "platform/ar/components/image_target.h"

namespace korvel {

class VideoHelper : public engine::Behaviour {
    KORVEL_TYPE(VideoHelper, engine::Behaviour);

  public:
    VideoHelper() = default;

    // Scene settings.
    engine::Ref<platform::ar::ImageTargetBehaviour> trackable;
    engine::Vec3 scale{1, 1, 1};
    engine::Vec3 verticalOrientation{0, 0, 0};  // Euler degrees
    engine::Vec3 verticalPosition{0, 0, 0};
    engine::BasicEvent<bool> onShow;

    bool Tracking = false;
    bool Showing = false;
    engine::SceneObject* modelRoot() const { return modelRoot_.get(); }

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    void Show(bool show);
    engine::Ref<engine::SceneObject> modelRoot_;
    int handlerId_ = -1;
};

}  // namespace korvel
