/*
 * In the running app OnEnable uses the source only for its name, from which it builds the name of
 * the copy to load. The other methods prepare texture data: BoxFilter fills the mip chain, then
 * BlurMipmaps runs BlurMipLevel on each level with weights from Kernel. BoxFilter has to come
 * first because it overwrites every level. It uploads its result, but the blur does not, so the
 * caller must upload after blurring.
 */
#include "korvel/render/blur_mipmap.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "engine/gfx/renderer.h"
#include "engine/scene/scene_object.h"

namespace korvel {

KORVEL_REGISTER(BlurMipmap) {
    KORVEL_FIELD(source);
    KORVEL_FIELD(Sigma);
    KORVEL_FIELD(textureProperty);
}

void BlurMipmap::OnEnable() {
    // A scene names the source by path; it loads on first use (a missing one is logged there).
    if (!source && (source.path().empty() || !source.Resolve())) return;
    auto* renderer = GetComponent<engine::Renderer>();
    if (!renderer) {
        engine::Log::Warning("BlurMipmap: no renderer on '" + sceneObject().name() + "'");
        return;
    }
    // Texture2D::Load logs the missing resource by name; the property then holds none.
    auto blurred = engine::Texture2D::Load(std::string(kFolder) + kPrefix + source->name());
    renderer->material()->SetTexture(textureProperty, blurred);
}

// The factor in front cancels out when Kernel normalises. Sigma must not be 0, as both terms
// divide by it.
float BlurMipmap::GaussianWeight(float x, float sigma) {
    return (1.0f / (sigma * 2.5066283f)) * std::exp((x * x) / (-2.0f * sigma * sigma));
}

// Sigma 1 gives n = 6, made 7, so offsets -3 to 3. Sigma 0.25 gives 1.5, rounded to 2 and made 3.
// The odd count keeps one tap centred on the pixel.
std::vector<float> BlurMipmap::Kernel(float sigma) {
    // nearbyint rounds halves to even in the default rounding mode.
    int n = static_cast<int>(std::nearbyint(6.0f * sigma));
    if (n % 2 == 0) n += 1;
    const int half = n / 2;
    std::vector<float> weights;
    float sum = 0;
    for (int x = -half; x <= half; ++x) {
        weights.push_back(GaussianWeight(static_cast<float>(x), sigma));
        sum += weights.back();
    }
    // The kernel cuts off the Gaussian's tails, so the raw weights do not add up to exactly 1;
    // dividing by their sum keeps flat areas at their brightness.
    for (float& w : weights) w /= sum;
    return weights;
}

void BlurMipmap::BlurMipLevel(engine::Texture2D& texture, int level, float sigma) {
    const std::vector<float> kernel = Kernel(sigma);
    const int n = static_cast<int>(kernel.size());
    if (n < 2) return;
    const int w = texture.width() >> level;
    const int h = texture.height() >> level;
    std::vector<engine::Color> pixels = texture.GetPixels(level);
    // Also leaves a level alone when its shorter side has shifted down to 0.
    if (w <= 0 || h <= 0 || pixels.size() != static_cast<std::size_t>(w) * h) return;
    const int half = n / 2;
    // Each pass reads one buffer and writes the other, so no pixel is computed from neighbours
    // already blurred in the same pass. Two passes take 2n samples per pixel instead of n * n: 14
    // rather than 49 for 7 taps.
    std::vector<engine::Color> temp(pixels.size());
    for (int i = 0; i < h; ++i) {
        for (int j = 0; j < w; ++j) {
            engine::Color sum{0, 0, 0, pixels[i * w + j].a};
            for (int k = 0; k < n; ++k) {
                // Columns beyond the edge repeat the edge pixel, so the weights still add up to 1
                // there. With w = 4, half = 3 and j = 0 the columns read are 0, 0, 0, 0, 1, 2, 3.
                const engine::Color& p = pixels[i * w + std::clamp(j - half + k, 0, w - 1)];
                sum.r += p.r * kernel[k];
                sum.g += p.g * kernel[k];
                sum.b += p.b * kernel[k];
            }
            temp[i * w + j] = sum;
        }
    }
    for (int i = 0; i < h; ++i) {
        for (int j = 0; j < w; ++j) {
            engine::Color sum{0, 0, 0, temp[i * w + j].a};
            for (int k = 0; k < n; ++k) {
                const engine::Color& p = temp[std::clamp(i - half + k, 0, h - 1) * w + j];
                sum.r += p.r * kernel[k];
                sum.g += p.g * kernel[k];
                sum.b += p.b * kernel[k];
            }
            pixels[i * w + j] = sum;
        }
    }
    texture.SetPixels(pixels, level);
}

// Halving sigma per level keeps the blur about equally wide across the image. With Sigma 1, levels
// 0 to 2 are blurred; level 3 has sigma 0.125, which gives a single tap, so it and the later
// levels stay unchanged.
void BlurMipmap::BlurMipmaps(engine::Texture2D& texture) const {
    for (int level = 0; level < texture.mipmapCount(); ++level)
        BlurMipLevel(texture, level, Sigma / static_cast<float>(1 << level));
}

void BlurMipmap::BoxFilter(engine::Texture2D& destination, const engine::Texture2D& source) {
    if (destination.width() != source.width() || destination.height() != source.height()) {
        engine::Log::Error("BlurMipmap::BoxFilter(): source and destination differ in size");
        return;
    }
    destination.SetPixels32(source.GetPixels32(0), 0);
    for (int level = 1; level < destination.mipmapCount(); ++level) {
        const int pw = destination.LevelWidth(level - 1), ph = destination.LevelHeight(level - 1);
        const int w = destination.LevelWidth(level), h = destination.LevelHeight(level);
        // Read back from the destination, so each level builds on the one just written and the
        // levels must go in ascending order.
        const std::vector<engine::Color> previous = destination.GetPixels(level - 1);
        std::vector<engine::Color> pixels(static_cast<std::size_t>(w) * h);
        // Row i, column k; a 1-pixel-wide previous level repeats its last row or column.
        auto at = [&](int row, int column) -> const engine::Color& {
            return previous[std::min(row, ph - 1) * pw + std::min(column, pw - 1)];
        };
        for (int i = 0; i < h; ++i) {
            for (int k = 0; k < w; ++k) {
                // Pixel i = 1, k = 2 averages rows 2 and 3 of columns 4 and 5. If the previous
                // level is one pixel wide, both columns are 0 and its two rows count twice.
                const engine::Color& a = at(2 * i, 2 * k);
                const engine::Color& b = at(2 * i, 2 * k + 1);
                const engine::Color& c = at(2 * i + 1, 2 * k);
                const engine::Color& d = at(2 * i + 1, 2 * k + 1);
                pixels[i * w + k] =
                    engine::Color{(a.r + b.r + c.r + d.r) * 0.25f, (a.g + b.g + c.g + d.g) * 0.25f,
                                  (a.b + b.b + c.b + d.b) * 0.25f, (a.a + b.a + c.a + d.a) * 0.25f};
            }
        }
        destination.SetPixels(pixels, level);
    }
    destination.Apply(false);
}

}  // namespace korvel
