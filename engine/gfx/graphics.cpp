/*
 * Draws a textured quad over a render target, with the caller's material or a built-in copy
 * material, and keeps the screen target and its size. Blit and BlitInto follow the same path: set
 * "_MainTex", bind the target, set the viewport, then draw through DrawFullScreen. The quad, the
 * copy material and the screen state are function-local statics built on first use. SetScreenSize
 * only records numbers; ScreenTarget compares them with the target it holds and replaces it when
 * they differ.
 */
#include "engine/gfx/graphics.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/graphics_device.h"

namespace engine {
namespace {

constexpr const char* kCopySource = R"(@shader Hidden/BlitCopy
@property _MainTex texture white
@pass
@state ztest=always zwrite=off cull=off
@vertex
out vec2 v_uv;
void main() { v_uv = a_UV0; gl_Position = vec4(a_Position.xy, 0.0, 1.0); }
@fragment
uniform sampler2D _MainTex;
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, v_uv); }
)";

struct ScreenState {
    int width = 720;
    int height = 1280;
    std::shared_ptr<RenderTexture> target;
    std::uint64_t generation = 0;
};

ScreenState& Screen() {
    static ScreenState state;
    return state;
}

// Corners sit at -1 and 1 in clip space with UVs from 0 to 1, so the quad fills whatever viewport
// is set: x = -1 samples u = 0 and x = 1 samples u = 1.
Mesh& FullScreenQuad() {
    static std::shared_ptr<Mesh> quad = [] {
        auto m = std::make_shared<Mesh>();
        m->SetName("BlitQuad");
        m->SetVertices({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}});
        m->SetUVs({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        m->SetTriangles({0, 1, 2, 2, 3, 0});
        return m;
    }();
    return *quad;
}

// One instance serves both Blit without a material and BlitInto, so "_MainTex" has to be set
// before each draw. It holds a reference to the last source until another replaces it.
Material& CopyMaterial() {
    static std::shared_ptr<Material> material =
        std::make_shared<Material>(Shader::FromText(kCopySource, "builtin blit copy"));
    return *material;
}

void DrawFullScreen(Material& material, int pass, int width, int height) {
    FrameUniforms frame;  // identity matrices: the quad is already in clip space
    frame.targetWidth = width;
    frame.targetHeight = height;
    Shader& shader = material.shader() ? *material.shader() : *Shader::Fallback();
    // Blits never test or write depth and never cull, whatever the pass says.
    DrawMeshPassWithShader(FullScreenQuad(), 0, Mat4::Identity(), &material, shader, pass, frame,
                           true);
}

}  // namespace

void Graphics::Blit(const std::shared_ptr<Texture>& source,
                    const std::shared_ptr<RenderTexture>& destination, Material* material,
                    int pass) {
    std::shared_ptr<RenderTexture> dest = destination ? destination : ScreenTarget();
    std::shared_ptr<Texture> input = source;
    std::shared_ptr<RenderTexture> copy;
    // Tested after a null destination became the screen target, so blitting the screen onto itself
    // is caught too. The nested Blit binds its own target and viewport, so it must run before this
    // call sets them; it goes no deeper because its source and destination differ.
    if (input && input.get() == dest.get()) {
        copy = RenderTexture::GetTemporary(dest->width(), dest->height());
        Blit(input, copy);
        input = copy;
    }
    GpuDevice& device = GraphicsDevice::Current();
    Material& m = material ? *material : CopyMaterial();
    m.SetTexture("_MainTex", input);
    device.BindRenderTarget(dest->TargetHandle());
    device.SetViewport(0, 0, dest->width(), dest->height());
    // An explicit pass counts only with a caller's material. With two passes, 0 and 1 draw, 2 logs
    // an error and draws nothing, and -1 draws 0 then 1.
    if (pass >= 0 && material) {
        if (pass >= m.passCount()) {
            Log::Error("Graphics::Blit(): material \"" + m.name() + "\" has no pass " +
                       std::to_string(pass));
        } else {
            DrawFullScreen(m, pass, dest->width(), dest->height());
        }
    } else {
        for (int p = 0; p < m.passCount(); ++p) DrawFullScreen(m, p, dest->width(), dest->height());
    }
    if (copy) RenderTexture::ReleaseTemporary(copy);
}

void Graphics::BlitInto(const std::shared_ptr<Texture>& source,
                        const std::shared_ptr<RenderTexture>& destination, const Rect& pixelRect) {
    if (!destination) return;
    GpuDevice& device = GraphicsDevice::Current();
    Material& m = CopyMaterial();
    m.SetTexture("_MainTex", source);
    device.BindRenderTarget(destination->TargetHandle());
    // The viewport places the quad: {10, 20, 100, 50} covers x from 10 to 110 and y from 20 to 70.
    // Fractions are cut toward zero.
    device.SetViewport(static_cast<int>(pixelRect.x), static_cast<int>(pixelRect.y),
                       static_cast<int>(pixelRect.width), static_cast<int>(pixelRect.height));
    DrawFullScreen(m, 0, static_cast<int>(pixelRect.width), static_cast<int>(pixelRect.height));
}

std::shared_ptr<RenderTexture> Graphics::ScreenTarget() {
    ScreenState& s = Screen();
    if (!s.target || s.target->width() != s.width || s.target->height() != s.height) {
        s.target = std::make_shared<RenderTexture>(s.width, s.height, 24, "Screen");
    }
    return s.target;
}

int Graphics::ScreenWidth() {
    return Screen().width;
}
int Graphics::ScreenHeight() {
    return Screen().height;
}

void Graphics::SetScreenSize(int width, int height) {
    ScreenState& s = Screen();
    // Sizes below 1 are raised, so 0 x -5 is kept as 1 x 1.
    s.width = std::max(width, 1);
    s.height = std::max(height, 1);
}

Image Graphics::ReadScreen() {
    GraphicsDevice::Current().Finish();
    return ScreenTarget()->ReadPixels();
}

}  // namespace engine
