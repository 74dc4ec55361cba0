// BlurMipmap: the Gaussian kernel, the per-level blur and the box-filtered mip chain against
// reference values computed here, and the component loading a label's "blurry_" copy.
#include "korvel/render/blur_mipmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "engine/core/log.h"
#include "engine/gfx/material.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/scene/world.h"

namespace korvel {
namespace {

// Checks the static steps of BlurMipmap against values worked out here, then the component inside
// a world. The kernel cases come first because the later impulse test builds its expected pixels
// from BlurMipmap::Kernel itself. The blur and box filter tests need no world: they fill a small
// texture, run one call and read single mip levels back. The component tests share a fixture that
// hands out an inactive object, so source is set before activation triggers the load.
struct KernelCase {
    const char* name;
    float sigma;
    std::size_t taps;
};

class BlurKernel : public ::testing::TestWithParam<KernelCase> {};

TEST_P(BlurKernel, TapsAreGaussianNormalisedAndSymmetric) {
    const KernelCase& c = GetParam();
    const std::vector<float> k = BlurMipmap::Kernel(c.sigma);
    ASSERT_EQ(k.size(), c.taps);
    // The 0.0 start value makes the sum run in double, so float rounding does not build up across
    // the taps.
    EXPECT_NEAR(std::accumulate(k.begin(), k.end(), 0.0), 1.0, 1e-6);
    const int half = static_cast<int>(k.size() / 2);
    for (int i = 0; i < static_cast<int>(k.size()); ++i) {
        const float x = float(i - half);
        EXPECT_FLOAT_EQ(k[i], k[k.size() - 1 - i]);
        // Relative to the middle tap: e^(-x^2 / (2 sigma^2)).
        EXPECT_NEAR(k[i] / k[half], std::exp(-x * x / (2 * c.sigma * c.sigma)), 1e-5)
            << "offset " << x;
    }
}

// The tap count is six sigmas, rounded with halves going to the even number, then raised to odd so
// that one tap sits in the middle. Sigma 1 gives 6 and so 7 taps; sigma 0.125 gives 0.75, which
// rounds to 1, a kernel that changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Sigmas, BlurKernel,
    ::testing::Values(KernelCase{"One", 1.0f, 7}, KernelCase{"Half", 0.5f, 3},
                      KernelCase{"Quarter", 0.25f, 3},        // 1.5 rounds to 2, made odd
                      KernelCase{"ThreeQuarters", 0.75f, 5},  // 4.5 rounds to 4
                      KernelCase{"Eighth", 0.125f, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BlurMipmap, GaussianWeightIsTheNormalDensity) {
    EXPECT_NEAR(BlurMipmap::GaussianWeight(0, 1), 0.3989423, 1e-6);
    EXPECT_NEAR(BlurMipmap::GaussianWeight(2, 1), 0.0539910, 1e-6);
    EXPECT_NEAR(BlurMipmap::GaussianWeight(1, 0.5f), 0.1079819, 1e-6);
}

TEST(BlurMipmap, EachLevelIsBlurredWithSigmaHalvedPerLevel) {
    engine::Texture2D t(16, 16, true);
    ASSERT_EQ(t.mipmapCount(), 5);
    // An impulse in the middle of level 0 with alpha 0.5 everywhere; a pattern on level 3.
    std::vector<engine::Color> level0(16 * 16, engine::Color{0, 0, 0, 0.5f});
    // Row 8, column 8 lies further from every edge than the three pixels the kernel reaches, so
    // the result does not depend on how the blur treats borders.
    level0[8 * 16 + 8] = engine::Color{1, 1, 1, 0.5f};
    t.SetPixels(level0, 0);
    const std::vector<engine::Color> level3 = {
        {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    // Level 3 of a 16 pixel texture is 2 by 2. Its sigma is 1 / 8, which means a single tap, so
    // four strong colours must come back unmixed.
    t.SetPixels(level3, 3);
    BlurMipmap blur;  // Sigma 1: 7 taps at level 0, 3 at levels 1 and 2, none from level 3
    blur.BlurMipmaps(t);

    const std::vector<float> k = BlurMipmap::Kernel(1);
    const std::vector<engine::Color> out = t.GetPixels(0);
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j < 16; ++j) {
            const int di = i - 8, dj = j - 8;
            // Blurring an impulse along rows and columns leaves the product of two kernel taps at
            // each pixel. The centre gets k[3] * k[3], about 0.399 * 0.399 = 0.159, and pixels
            // over three steps away in either direction stay 0.
            const float want =
                std::abs(di) <= 3 && std::abs(dj) <= 3 ? k[di + 3] * k[dj + 3] : 0.0f;
            // The tolerance is just over half of one 8-bit step, enough for rounding a channel to
            // 1/255 but not for a wrong tap.
            EXPECT_NEAR(out[i * 16 + j].r, want, 0.6f / 255) << "pixel " << i << "," << j;
            EXPECT_NEAR(out[i * 16 + j].a, 0.5f, 0.6f / 255) << "alpha is kept";
        }
    }
    const std::vector<engine::Color> after3 = t.GetPixels(3);
    for (std::size_t i = 0; i < level3.size(); ++i)
        EXPECT_EQ(after3[i].r, level3[i].r) << "level 3 is unchanged";
}

TEST(BlurMipmap, BoxFilterAveragesTwoByTwoBlocksPerLevel) {
    engine::Texture2D source(4, 4, false);
    std::vector<engine::Color32> pixels;
    for (int i = 0; i < 16; ++i)
        pixels.push_back(
            {static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(255 - i * 16), 40, 255});
    source.SetPixels32(pixels);
    // The destination needs its own mip chain for levels 1 and 2; the source supplies only level
    // 0, which must arrive unchanged.
    engine::Texture2D destination(4, 4, true);
    BlurMipmap::BoxFilter(destination, source);
    EXPECT_EQ(destination.GetPixels32(0), pixels);
    const std::vector<engine::Color32> level1 = destination.GetPixels32(1);
    ASSERT_EQ(level1.size(), 4u);
    // Block (row 0, column 0) holds pixels 0, 1, 4, 5: red (0 + 16 + 64 + 80) / 4 = 40.
    EXPECT_EQ(level1[0].r, 40);
    EXPECT_EQ(level1[1].r, 72);   // pixels 2, 3, 6, 7
    EXPECT_EQ(level1[2].r, 168);  // pixels 8, 9, 12, 13
    EXPECT_EQ(level1[0].g, 215);
    const std::vector<engine::Color32> level2 = destination.GetPixels32(2);
    ASSERT_EQ(level2.size(), 1u);
    // The four level 1 reds are 40, 72, 168 and 200, with mean 120. One step of slack allows for
    // rounding.
    EXPECT_NEAR(level2[0].r, 120, 1) << "the mean of the whole picture";
}

class BlurMipmapComponent : public ::testing::Test {
  protected:
    // Builds the object inactive and leaves it so. Each test adds BlurMipmap and sets its fields
    // first, then activates the object, which is when the copy is looked up.
    engine::MeshRenderer* Renderer() {
        engine::SceneObject* o = world.CreateObject("Label");
        o->SetActive(false);
        o->AddComponent<engine::MeshFilter>();
        auto* r = o->AddComponent<engine::MeshRenderer>();
        r->SetSharedMaterial(engine::Material::FromShaderName("Vemora/Label"));
        return r;
    }
    engine::World world;
};

TEST_F(BlurMipmapComponent, LoadsTheBlurredCopyNamedAfterTheSource) {
    engine::MeshRenderer* r = Renderer();
    auto* blur = r->sceneObject().AddComponent<BlurMipmap>();
    auto merlot = engine::Texture2D::Load("Labels/merlot");
    ASSERT_NE(merlot, nullptr) << "the build's content tool makes the label textures";
    blur->source = engine::Asset<engine::Texture>("Labels/merlot", merlot);
    r->sceneObject().SetActive(true);
    auto copy = r->material()->GetTexture("_LabelTex");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "blurry_merlot");
    EXPECT_EQ(copy->width(), merlot->width());
}

TEST_F(BlurMipmapComponent, AMissingCopyIsLoggedOnceAndSetsNone) {
    engine::MeshRenderer* r = Renderer();
    auto* blur = r->sceneObject().AddComponent<BlurMipmap>();
    auto art = std::make_shared<engine::Texture2D>(4, 4, false);
    art->SetName("nowine");
    blur->source = engine::Asset<engine::Texture>("Labels/nowine", art);
    // Using a property other than the default "_LabelTex" shows that the name is read from the
    // field.
    blur->textureProperty = "_Other";
    engine::ScopedLogCapture log;
    r->sceneObject().SetActive(true);
    EXPECT_EQ(log.Count(engine::LogType::Error, "blurry_nowine"), 1u);
    EXPECT_EQ(r->material()->GetTexture("_Other"), nullptr);
}

TEST_F(BlurMipmapComponent, WithoutASourceNothingHappens) {
    engine::MeshRenderer* r = Renderer();
    r->sceneObject().AddComponent<BlurMipmap>();
    engine::ScopedLogCapture log;
    r->sceneObject().SetActive(true);
    // An unset source is a valid state, so not even a warning may be logged, unlike a source whose
    // copy cannot be found.
    EXPECT_EQ(log.sink().Messages().size(), 0u);
    EXPECT_EQ(r->material()->GetTexture("_LabelTex"), nullptr);
}

}  // namespace
}  // namespace korvel
