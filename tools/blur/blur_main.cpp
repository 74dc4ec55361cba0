// korvel-label-textures OUTDIR: writes the label textures of the app resources into OUTDIR/Labels:
// each wine's label art as KEY.png with its pre-blurred copy blurry_KEY.png, and the label
// directory's pictures AboutUs.png, RedWine.png and CabSav.png. The blurred copy is made by the
// app's own preparation: a mip chain by box filtering, then a Gaussian blur per mip level (sigma
// kSigma at level 0, halved per level); a PNG holds level 0, and the app builds the levels again
// when it loads the file.
#include <cstring>
#include <filesystem>
#include <iostream>
#include <opencv2/imgproc.hpp>
#include <string>

#include "engine/gfx/image.h"
#include "engine/gfx/texture.h"
#include "korvel/render/blur_mipmap.h"
#include "tools/labels/label_art.h"

namespace {

namespace fs = std::filesystem;

// Strong enough to read as the label seen through the glass at a distance.
constexpr float kSigma = 2.0f;

// A BGR label picture as a texture (rows from the bottom).
std::shared_ptr<engine::Texture2D> ToTexture(const cv::Mat& bgr) {
    cv::Mat rgba;
    cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    cv::flip(rgba, rgba, 0);
    engine::Image image;
    image.width = rgba.cols;
    image.height = rgba.rows;
    image.rgba.assign(rgba.data, rgba.data + rgba.total() * 4);
    return engine::Texture2D::FromImage(image, true);
}

bool Write(const fs::path& file, const engine::Texture2D& texture) {
    std::string error;
    if (engine::SavePng(file.string(), texture.ToImage(0), error)) return true;
    std::cerr << "korvel-label-textures: cannot write " << file << ": " << error << "\n";
    return false;
}

bool WriteWithBlurredCopy(const fs::path& folder, const std::string& key, const cv::Mat& art) {
    auto label = ToTexture(art);
    engine::Texture2D blurred(label->width(), label->height(), true);
    korvel::BlurMipmap::BoxFilter(blurred, *label);
    korvel::BlurMipmap preparation;
    preparation.Sigma = kSigma;
    preparation.BlurMipmaps(blurred);
    return Write(folder / (key + ".png"), *label) &&
           Write(folder / (std::string(korvel::BlurMipmap::kPrefix) + key + ".png"), blurred);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: korvel-label-textures OUTDIR\n";
        return 2;
    }
    const fs::path folder = fs::path(argv[1]) / "Labels";
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (const auto& wine : tools::labels::Wines())
        if (!WriteWithBlurredCopy(folder, wine.key, tools::labels::FullLabel(wine))) return 1;
    // The label directory's pictures: the two labels it knows by name and the brand's card.
    const struct {
        const char* file;
        const char* wine;
    } kPictures[] = {{"RedWine", "quenrow-red"}, {"CabSav", "cabernet-sauvignon"}};
    for (const auto& picture : kPictures) {
        if (!Write(folder / (std::string(picture.file) + ".png"),
                   *ToTexture(tools::labels::FullLabel(*tools::labels::FindWine(picture.wine)))))
            return 1;
    }
    const cv::Mat about = tools::labels::MakeLabel(
        "About Us", 20261225u, cv::Size(tools::labels::kLabelWidth, tools::labels::kLabelHeight));
    return Write(folder / "AboutUs.png", *ToTexture(about)) ? 0 : 1;
}
