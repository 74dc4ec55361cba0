#pragma once
// ImageHelper: an image that shows the picture of the label recognised last (LabelDirectory's
// lastDetected) from the app resources, set at the end of the frame in which it is enabled.
#include <string>

#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "engine/scene/routine.h"
#include "engine/ui/graphic.h"

namespace korvel {

class ImageHelper : public engine::Behaviour {
    KORVEL_TYPE(ImageHelper, engine::Behaviour);

  public:
    ImageHelper() = default;

    // The picture's resource path for a label key ("Labels/AboutUs" for any unknown key).
    static std::string PicturePath(const std::string& detected);

  protected:
    void Awake() override { image = GetComponent<engine::UIImage>(); }
    void OnEnable() override;

  private:
    engine::Routine SetPicture();
    engine::Ref<engine::UIImage> image;
};

}  // namespace korvel
