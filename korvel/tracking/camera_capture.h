#pragma once
// CameraCapture: finds the texture the AR engine draws the camera image into (the main texture of
// the video-background plane below the AR camera) and works out, from where that plane lands on
// the screen and from the texture's aspect, the two screen projection factors the label effect
// materials receive with it. The search runs once per enable; its results are static.
#include <memory>

#include "engine/gfx/mesh.h"
#include "engine/gfx/texture.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "engine/scene/routine.h"
#include "engine/scene/transform.h"
#include "platform/ar/components/ar_camera.h"

namespace korvel {

class CameraCapture : public engine::Behaviour {
    KORVEL_TYPE(CameraCapture, engine::Behaviour);

  public:
    CameraCapture() = default;

    // The component enabled last, or null.
    static CameraCapture* Instance() { return instance_.get(); }
    // The texture showing the camera image; null until the search found it.
    static const std::shared_ptr<engine::Texture>& CameraTexture() { return cameraTexture_; }
    // Horizontal projection factor: -1 once the search ended, 0 before.
    static float ProjectionX() { return projectionX_; }
    // Vertical projection factor: -(texture aspect) / (plane height in viewport units); 0 before.
    static float ProjectionY() { return projectionY_; }

  protected:
    void OnEnable() override;

  private:
    engine::Routine GetCameraTexture();
    static void CalculateScreenProjection(const engine::Transform& t, const engine::Mesh& mesh);
    static bool ArBehaviourOn();
    friend struct CameraCaptureStatics;

    static engine::Ref<CameraCapture> instance_;
    static std::shared_ptr<engine::Texture> cameraTexture_;
    static float projectionX_;
    static float projectionY_;
    static engine::Ref<platform::ar::ArCameraBehaviour> arBehaviour;
};

}  // namespace korvel
