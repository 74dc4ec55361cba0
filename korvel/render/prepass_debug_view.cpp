/*
 * Before each draw, asks CameraCapture or TargetPrepassCamera for the image chosen by
 * displayBuffer and sets it on the material. No texture is kept between draws, so a changed choice
 * or a replaced image shows at the next one.
 */
#include "korvel/render/prepass_debug_view.h"

#include "engine/core/type_builder.h"
#include "korvel/render/target_prepass_camera.h"
#include "korvel/tracking/camera_capture.h"

namespace korvel {

KORVEL_REGISTER(PrepassDebugView) {
    KORVEL_FIELD(displayBuffer);
}

void PrepassDebugView::OnWillRenderObject() {
    auto material = binding_.Get(*this, "PrepassDebugView");
    if (!material) return;
    binding_.CheckProperty(*material, "_MainTex", "PrepassDebugView");
    std::shared_ptr<engine::Texture> texture;
    switch (displayBuffer) {
        case DisplayBuffer::Camera:
            texture = CameraCapture::CameraTexture();
            break;
        case DisplayBuffer::Prepass:
            texture = TargetPrepassCamera::PrepassRender();
            break;
        case DisplayBuffer::PrepassBlurred:
            texture = TargetPrepassCamera::PrepassBlurred();
            break;
    }
    material->SetTexture("_MainTex", texture);
}

}  // namespace korvel
