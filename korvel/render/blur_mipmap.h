#pragma once
// BlurMipmap: gives its renderer's material a pre-blurred copy of a label texture, loaded from the
// app resources as "blurry_" + the texture's name. It also holds the operations that prepare such
// a copy (a mip chain by box filtering, then a Gaussian blur per mip level); the content tool of
// the build runs them, the app only loads their result.
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/texture.h"
#include "engine/scene/asset.h"
#include "engine/scene/behaviour.h"

namespace korvel {

class BlurMipmap : public engine::Behaviour {
    KORVEL_TYPE(BlurMipmap, engine::Behaviour);

  public:
    BlurMipmap() = default;

    // Folder of the label textures and their blurred copies in the app resources.
    static constexpr const char* kFolder = "Labels/";
    static constexpr const char* kPrefix = "blurry_";

    // Scene settings.
    engine::Asset<engine::Texture> source;      // the label texture whose blurred copy is wanted
    float Sigma = 1;                            // Gaussian standard deviation at mip level 0
    std::string textureProperty = "_LabelTex";  // material property receiving the copy

    // Gaussian weight of offset x for standard deviation sigma.
    static float GaussianWeight(float x, float sigma);
    // Normalised weights for offsets -n/2 .. n/2, n = 6 sigma rounded half to even, made odd.
    static std::vector<float> Kernel(float sigma);
    // Blurs one mip level in place (horizontal, then vertical; alpha kept); fewer than 2 taps
    // leave it unchanged.
    static void BlurMipLevel(engine::Texture2D& texture, int level, float sigma);
    // Blurs every mip level L with Sigma / 2^L (does not upload).
    void BlurMipmaps(engine::Texture2D& texture) const;
    // Copies source level 0 into destination level 0 and builds each further level as the mean of
    // 2 x 2 blocks of the previous one, then uploads without regenerating the levels.
    static void BoxFilter(engine::Texture2D& destination, const engine::Texture2D& source);

  protected:
    void OnEnable() override;
};

}  // namespace korvel
