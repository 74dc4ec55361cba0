/*
 * Just before each draw it binds the blurred prepass texture to the renderer's material; reading
 * that texture can itself trigger the postponed copy and blur.
 */
#include "korvel/render/target_material_helper.h"

#include "engine/core/type_builder.h"
#include "korvel/render/target_prepass_camera.h"

namespace korvel {

KORVEL_REGISTER(TargetMaterialHelper) {}

void TargetMaterialHelper::OnWillRenderObject() {
    auto material = binding_.Get(*this, "TargetMaterialHelper");
    if (!material) return;
    binding_.CheckProperty(*material, "_VideoTex", "TargetMaterialHelper");
    material->SetTexture("_VideoTex", TargetPrepassCamera::PrepassBlurred());
}

}  // namespace korvel
