// GPU tests of shaders, textures and blits on the software renderer.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/gfx/graphics.h"
#include "engine/gfx/material.h"
#include "engine/gfx/render_texture.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/texture.h"
#include "tests/engine/gfx/gpu_env.h"

namespace engine {
namespace {

using test::GpuTest;

// Draws a texture over a render target through a material pass and reads the result.
Image BlitAndRead(const std::shared_ptr<Texture>& source, int w, int h, Material* m = nullptr,
                  int pass = -1) {
    // The third argument is the depth size; 0 leaves it out, since a blit draws one flat picture.
    auto target = std::make_shared<RenderTexture>(w, h, 0);
    // With the defaults, a null material and pass -1, this is a plain copy, which
    // BlitCopiesExactlyAndKeepsRowOrder compares byte for byte.
    Graphics::Blit(source, target, m, pass);
    return target->ReadPixels();
}

// Cell (0, 0) is white. When size / cell is even, as in 64 / 4 = 16, half the texels are white, so
// the mean is 127.5, and the pattern is unchanged by a half-turn or by swapping x and y. The blur
// test depends on all three properties.
std::shared_ptr<Texture2D> Checkerboard(int size, int cell) {
    auto t = std::make_shared<Texture2D>(size, size, false);
    std::vector<Color32> px(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Integer division turns a texel position into a cell number: with cell 4, x = 5 and y
            // = 2 give 1 + 0, which is odd, so the texel is black.
            const bool on = ((x / cell) + (y / cell)) % 2 == 0;
            const std::uint8_t v = on ? 255 : 0;
            px[static_cast<std::size_t>(y) * size + x] = {v, v, v, 255};
        }
    t->SetPixels32(px);
    // Point sampling returns whole texels, so any grey in a result comes from the shader under
    // test and not from filtering the source.
    t->SetFilterMode(FilterMode::Point);
    t->Apply(false);
    return t;
}

// The parameter is a shader name. Deriving from GpuTest gives each case a live GL context before
// it compiles anything, or skips it when there is none.
class LibraryShader : public GpuTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(LibraryShader, CompilesEveryPass) {
    // Capture starts before the lookup, so errors logged while the shader is found count as well
    // as those from compiling it.
    ScopedLogCapture log;
    auto shader = Shader::Find(GetParam());
    ASSERT_TRUE(shader);
    EXPECT_TRUE(shader->Warm());
    EXPECT_EQ(log.Count(LogType::Error), 0u);
}

// GoogleTest reads this list while it registers the tests, before a fixture has started the GPU,
// so LibraryNames has to work without a device. A shader added to the library gets its own case
// with no edit here.
INSTANTIATE_TEST_SUITE_P(Content, LibraryShader, ::testing::ValuesIn(Shader::LibraryNames()),
                         [](const auto& info) {
                             std::string n = info.param;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "Vemora/GaussianBlur" becomes "Vemora_GaussianBlur". Two
                             // shaders whose names differ only in the replaced characters would
                             // clash. The cast is there because isalnum is undefined for negative
                             // char values.
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// This uses a plain TEST because it asks for lookup, pass count and tags but draws nothing.
TEST(ShaderLibrary, HasTheShadersTheAppNames) {
    for (const char* name : {"Vemora/GaussianBlur", "Unlit/Texture", "Unlit/Color", "Lit/Diffuse",
                             "UI/Default", "Video/Unlit", "Vemora/Label", "Vemora/CameraFeed"}) {
        EXPECT_TRUE(Shader::Find(name)) << name;
    }
    auto blur = Shader::Find("Vemora/GaussianBlur");
    ASSERT_TRUE(blur);
    // The blur test below uses passes 0, 1 and 2, so fewer than three would break it.
    EXPECT_GE(blur->passCount(), 3);
    EXPECT_EQ(blur->GetTag("RenderType"), "Opaque");
}

TEST_F(GpuTest, BrokenShaderLogsOneErrorAndDrawsMagenta) {
    ScopedLogCapture log;
    auto shader = Shader::FromText(
        "@shader Test/Broken\n@pass\n@vertex\nvoid main() { gl_Position = vec4(0.0); }\n"
        "@fragment\nout vec4 c;\nvoid main() { c = undefinedThing; }\n",
        "shaders/broken.shader");
    ASSERT_TRUE(shader);
    Material material(shader);
    const Image out = BlitAndRead(Texture2D::Builtin("white"), 4, 4, &material, 0);
    BlitAndRead(Texture2D::Builtin("white"), 4, 4, &material, 0);  // second draw: no new error
    EXPECT_TRUE(shader->failed());
    // An ASSERT, so that the test stops here instead of indexing an empty message list below.
    ASSERT_EQ(log.Count(LogType::Error), 1u);
    const std::string text = log.sink().Messages()[0].text;
    EXPECT_NE(text.find("shaders/broken.shader"), std::string::npos) << text;
    EXPECT_NE(text.find("undefinedThing"), std::string::npos) << text;  // the compiler's words
    // Matches the line number followed by the bracket that Mesa's compiler puts around the column.
    // Finding 7 shows that lines are counted through the whole shader file and not from the start
    // of the fragment stage.
    EXPECT_NE(text.find(":7("), std::string::npos) << "points at the file's line: " << text;
    EXPECT_EQ(test::PixelText(out, 1, 1), "(255, 0, 255, 255)");
}

#ifndef NDEBUG
// An upload larger than its texture is GL_INVALID_VALUE, which reads 0x0501 as in the GL headers.
TEST_F(GpuTest, GlErrorCodesAreWrittenInHexadecimal) {
    ScopedLogCapture log;
    GpuDevice& device = GraphicsDevice::Current();
    const GpuHandle texture = device.CreateTexture(4, 4, 1);
    // The buffer really holds 8 x 8 RGBA texels, 256 bytes, so the size mismatch with the 4 x 4
    // texture is the one mistake in the call.
    const std::vector<std::uint8_t> pixels(8 * 8 * 4, 0);
    device.UploadTextureLevel(texture, 0, 8, 8, pixels.data());
    device.DestroyTexture(texture);
    EXPECT_EQ(log.Count(LogType::Error, "GL error 0x0501 after UploadTextureLevel"), 1u);
}
#endif

TEST_F(GpuTest, UnknownShaderNameGivesOneErrorAndMagentaMaterial) {
    ScopedLogCapture log;
    // An unknown name still yields a material that can be drawn with. A null one would make the
    // blit below a plain copy instead of a magenta fill.
    auto material = Material::FromShaderName("No/Such");
    EXPECT_EQ(log.Count(LogType::Error, "No/Such"), 1u);
    EXPECT_EQ(test::PixelText(BlitAndRead(nullptr, 2, 2, material.get(), 0), 0, 0),
              "(255, 0, 255, 255)");
}

TEST_F(GpuTest, BlitCopiesExactlyAndKeepsRowOrder) {
    auto t = std::make_shared<Texture2D>(3, 2, false);
    // Six different texels in a picture that is not square, so a flip, a mirroring or swapped axes
    // would all show. The alphas 128 and 0 would also expose a blit that blends instead of
    // overwriting.
    t->SetPixels32({{1, 2, 3, 255},
                    {10, 20, 30, 255},
                    {100, 110, 120, 255},  // bottom row
                    {200, 0, 0, 255},
                    {0, 200, 0, 128},
                    {0, 0, 200, 0}});  // top row
    t->SetFilterMode(FilterMode::Point);
    t->Apply(false);
    const Image out = BlitAndRead(t, 3, 2);
    EXPECT_EQ(out.rgba, t->ToImage().rgba);
}

TEST_F(GpuTest, BlitIntoItsOwnSourceGoesThroughACopy) {
    auto rt = std::make_shared<RenderTexture>(8, 8, 0);
    // With one-texel cells each texel differs from its direct neighbours, so a shift by one in
    // either direction changes the picture.
    Graphics::Blit(Checkerboard(8, 1), rt);
    const Image before = rt->ReadPixels();
    // Sampling a texture while drawing into it is undefined in GL, so the blit has to read from a
    // copy when source and target are the same.
    Graphics::Blit(rt, rt);
    EXPECT_EQ(rt->ReadPixels().rgba, before.rgba);
}

TEST_F(GpuTest, TextureUploadWithAndWithoutRegeneratingMips) {
    // A shader that shows mip level 1 only.
    auto lod = Shader::FromText(
        "@shader Test/Lod1\n@property _MainTex texture white\n@pass\n@vertex\nout vec2 v;\n"
        "void main() { v = a_UV0; gl_Position = vec4(a_Position.xy, 0.0, 1.0); }\n"
        "@fragment\nuniform sampler2D _MainTex;\nin vec2 v;\nout vec4 c;\n"
        "void main() { c = textureLod(_MainTex, v, 1.0); }\n",
        "lod test");
    Material material(lod);
    auto t = std::make_shared<Texture2D>(4, 4, true);
    // Sizes 4, 2 and 1 make three levels, so level 1 is 2 x 2.
    ASSERT_EQ(t->mipmapCount(), 3);
    t->SetPixels32(std::vector<Color32>(16, {200, 100, 50, 255}), 0);
    t->SetFilterMode(FilterMode::Point);
    t->Apply(true);  // level 1 rebuilt from level 0
    // Rebuilding also refreshes the pixels readable on the CPU side, not just those on the GPU.
    EXPECT_EQ(t->GetPixels32(1)[0], (Color32{200, 100, 50, 255}));
    // The 2 x 2 target has the size of level 1, so each pixel shows one texel of that level.
    EXPECT_EQ(test::PixelText(BlitAndRead(t, 2, 2, &material, 0), 0, 0), "(200, 100, 50, 255)");

    // Blue appears nowhere in level 0, so seeing it proves that level 1 was uploaded as written
    // and not derived.
    t->SetPixels32(std::vector<Color32>(4, {0, 0, 255, 255}), 1);
    t->Apply(false);  // the hand-made level 1 survives
    EXPECT_EQ(test::PixelText(BlitAndRead(t, 2, 2, &material, 0), 1, 1), "(0, 0, 255, 255)");
    // Regenerating overwrites the blue level, since level 0 still holds the first colour.
    t->Apply(true);
    EXPECT_EQ(test::PixelText(BlitAndRead(t, 2, 2, &material, 0), 1, 1), "(200, 100, 50, 255)");
}

// The blur over a checkerboard: the picture stays symmetric (mirror and 90-degree turn) and
// keeps its energy (mean brightness), while the contrast drops.
TEST_F(GpuTest, BlurPassesKeepSymmetryAndEnergyOfACheckerboard) {
    auto blur = Material::FromShaderName("Vemora/GaussianBlur");
    const int size = 64;
    auto a = std::make_shared<RenderTexture>(size, size, 0);
    auto b = std::make_shared<RenderTexture>(size, size, 0);
    // Pass 0 fills a from the checkerboard, then each round goes from a to b with pass 1 and back
    // to a with pass 2. The result therefore ends in a, and source and target differ in every
    // step.
    Graphics::Blit(Checkerboard(size, 4), a, blur.get(), 0);
    for (int i = 0; i < 2; ++i) {
        Graphics::Blit(a, b, blur.get(), 1);
        Graphics::Blit(b, a, blur.get(), 2);
    }
    const Image out = a->ReadPixels();
    double sum = 0;
    int minV = 255, maxV = 0, asym = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int v = out.At(x, y)[0];
            sum += v;
            minV = std::min(minV, v);
            maxV = std::max(maxV, v);
            // Compares with the half-turned picture, then with the one that has x and y swapped. A
            // difference of 1 is allowed for 8-bit rounding.
            asym = std::max(asym, std::abs(v - int(out.At(size - 1 - x, size - 1 - y)[0])));
            asym = std::max(asym, std::abs(v - int(out.At(y, x)[0])));
        }
    EXPECT_LE(asym, 1);
    // Half the texels are 255 and half 0, hence 127.5. The margin of 1.5 covers the rounding that
    // five passes into 8-bit targets add up.
    EXPECT_NEAR(sum / (size * size), 127.5, 1.5);
    EXPECT_GT(minV, 20);  // blurred: no pure black or white left
    EXPECT_LT(maxV, 235);
    // One half-pass blurs along one axis only: rows of a horizontal pass over vertical stripes
    // stay identical top to bottom.
    auto stripes = std::make_shared<Texture2D>(16, 16, false);
    std::vector<Color32> px(256);
    for (int i = 0; i < 256; ++i)
        px[static_cast<std::size_t>(i)] =
            (i % 16) < 8 ? Color32{255, 255, 255, 255} : Color32{0, 0, 0, 255};
    stripes->SetPixels32(px);
    stripes->SetFilterMode(FilterMode::Point);
    stripes->Apply(false);
    // The stripes differ along x only, so a vertical pass averages equal texels. Exact equality
    // holds only if its weights sum to one.
    const Image h = BlitAndRead(stripes, 16, 16, blur.get(), 2);  // vertical pass: unchanged
    EXPECT_EQ(h.rgba, stripes->ToImage().rgba);
}

TEST(TemporaryPool, ReusesReleasedTexturesOfTheSameKind) {
    // The pool is shared by the whole process, so textures left by earlier tests would upset the
    // size checks.
    RenderTexture::ClearTemporaryPool();
    auto a = RenderTexture::GetTemporary(32, 32);
    auto b = RenderTexture::GetTemporary(32, 32);
    EXPECT_NE(a, b);
    RenderTexture::ReleaseTemporary(a);
    EXPECT_EQ(RenderTexture::GetTemporary(32, 32), a);
    EXPECT_NE(RenderTexture::GetTemporary(32, 32, 24), a);  // other depth: a new one
    RenderTexture::ReleaseTemporary(b);
    for (int i = 0; i < 10; ++i) RenderTexture::TickTemporaryPool();
    // The size includes textures still lent out: a and the one with depth 24 were not released, so
    // ticking leaves both.
    EXPECT_EQ(RenderTexture::TemporaryPoolSize(), 2);  // b dropped after idling
}

TEST(TemporaryPool, AKeptTextureIsNeverHandedOutUntilReturned) {
    RenderTexture::ClearTemporaryPool();
    auto kept = RenderTexture::GetTemporary(32, 32);
    EXPECT_FALSE(RenderTexture::KeepTemporary(std::make_shared<RenderTexture>(32, 32, 0)))
        << "not a temporary";
    ASSERT_TRUE(RenderTexture::KeepTemporary(kept));
    EXPECT_FALSE(RenderTexture::KeepTemporary(kept)) << "already kept";
    RenderTexture::ReleaseTemporary(kept);  // ignored: it is no longer the pool's
    const auto other = RenderTexture::GetTemporary(32, 32);
    EXPECT_NE(other, kept);
    RenderTexture::ReleaseTemporary(other);
    RenderTexture::ReturnKept(kept);
    EXPECT_EQ(RenderTexture::TemporaryPoolSize(), 2);
    const auto first = RenderTexture::GetTemporary(32, 32);
    const auto second = RenderTexture::GetTemporary(32, 32);
    // Exactly one of the two must be kept, whichever comes first. Had the ignored release queued
    // it a second time, both requests could receive it and the two sides would be equal.
    EXPECT_TRUE((first == kept) != (second == kept)) << "handed out again, once";
}

}  // namespace
}  // namespace engine
