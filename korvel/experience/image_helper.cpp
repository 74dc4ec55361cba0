/*
 * Chooses a picture by the last recognised label's key and puts it on the UI image that Awake
 * found on this object. Because a routine does the work, the key is read at the end of the frame,
 * not at the moment of enabling.
 */
#include "korvel/experience/image_helper.h"

#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "engine/gfx/texture.h"
#include "korvel/experience/label_directory.h"

namespace korvel {

KORVEL_REGISTER(ImageHelper) {}

// The match is exact and case-sensitive: "Cabernet" gives "Labels/CabSav", while "cabernet" falls
// through to the last line.
std::string ImageHelper::PicturePath(const std::string& detected) {
    if (detected == "RedWine") return "Labels/RedWine";
    if (detected == "Cabernet") return "Labels/CabSav";
    return "Labels/AboutUs";
}

void ImageHelper::OnEnable() {
    engine::Log::Info("___");
    StartRoutine(SetPicture());
}

engine::Routine ImageHelper::SetPicture() {
    co_await engine::EndOfFrame{};
    engine::UIImage* target = image.get();
    if (!target) {
        engine::Log::Warning("ImageHelper: no UI image on '" + sceneObject().name() + "'");
        co_return;
    }
    // A missing picture is logged by the loader and leaves the image without one.
    target->SetTexture(engine::Texture2D::Load(PicturePath(LabelDirectory::lastDetected)));
}

}  // namespace korvel
