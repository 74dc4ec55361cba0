/*
 * Before each draw, binds the current camera image to the renderer's material, together with the
 * axis turn and projection values that go with it.
 */
#include "korvel/render/prepass_material_helper.h"

#include "engine/core/type_builder.h"
#include "korvel/tracking/camera_capture.h"

namespace korvel {

KORVEL_REGISTER(PrepassMaterialHelper) {}

void PrepassMaterialHelper::OnWillRenderObject() {
    constexpr const char* kName = "PrepassMaterialHelper";
    auto material = binding_.Get(*this, kName);
    if (!material) return;
    for (const char* property : {"_MainTex", "_MainTexR", "_Projection"})
        binding_.CheckProperty(*material, property, kName);
    const auto& texture = CameraCapture::CameraTexture();
    material->SetTexture("_MainTex", texture);
    // The empty texture has already been set above, so no old image stays bound; the two vectors
    // keep their previous values until there is an image.
    if (!texture) return;
    // The quarter turn between the screen's axes and the camera sensor's.
    material->SetVector("_MainTexR", engine::Vec4{0, 1, 1, 0});
    material->SetVector("_Projection", engine::Vec4{CameraCapture::ProjectionX(),
                                                    CameraCapture::ProjectionY(), 1, 1});
}

}  // namespace korvel
