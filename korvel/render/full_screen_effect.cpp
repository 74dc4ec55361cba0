#include "korvel/render/full_screen_effect.h"

#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "engine/gfx/graphics.h"
#include "engine/scene/scene_object.h"

namespace korvel {

KORVEL_REGISTER(FullScreenEffect) {
    KORVEL_FIELD(material);
}

void FullScreenEffect::OnRenderImage(const std::shared_ptr<engine::RenderTexture>& source,
                                     const std::shared_ptr<engine::RenderTexture>& destination) {
    // A scene names the material by path: loaded on the first image (a failure is logged there).
    if (!material && !material.path().empty() && !resolveTried_) {
        resolveTried_ = true;
        material.Resolve();
    }
    if (!material && !missingLogged_) {
        missingLogged_ = true;
        engine::Log::Warning("FullScreenEffect: no material on '" + sceneObject().name() +
                             "'; the image is copied unchanged");
    }
    engine::Graphics::Blit(source, destination, material.get(), -1);
}

}  // namespace korvel
