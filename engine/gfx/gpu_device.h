#pragma once
// The graphics device: the one interface every rendering backend implements (GL ES 3 and null).
// Resources are plain integer handles owned by the caller; 0 is never a valid handle.
// Backends:
//   GlDevice   - OpenGL ES 3.0 on whatever context is current (EGL headless or an SDL2 window).
//   NullDevice - keeps the API for logic tests; draws nothing, reads back zeros.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

using GpuHandle = std::uint32_t;

enum class FilterMode { Point, Bilinear, Trilinear };
enum class WrapMode { Clamp, Repeat };
enum class BlendMode { Off, Alpha, Additive, Premultiplied };
enum class CompareFunc { Always, Less, LessEqual };
enum class CullMode { Off, Back, Front };

// Fixed-function state of one shader pass.
struct RenderState {
    BlendMode blend = BlendMode::Off;
    CompareFunc depthTest = CompareFunc::LessEqual;
    bool depthWrite = true;
    CullMode cull = CullMode::Back;
};

// Vertex layout shared by every mesh: position, normal, uv0, uv1, colour (14 floats).
inline constexpr int kVertexFloats = 14;

enum class UniformType { Float, Vec4, Mat4, Int };

// One uniform value of a draw, by GLSL name.
struct UniformValue {
    std::string name;
    UniformType type = UniformType::Float;
    float data[16] = {};
    int count = 1;             // array length for Vec4 arrays (data holds at most 4)
    std::vector<float> array;  // used instead of data when count > 1
};

// One texture binding of a draw, by sampler name.
struct TextureBinding {
    std::string name;
    GpuHandle texture = 0;
};

struct DrawCall {
    GpuHandle program = 0;
    GpuHandle geometry = 0;
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    RenderState state;
    std::vector<UniformValue> uniforms;
    std::vector<TextureBinding> textures;
};

class GpuDevice {
  public:
    virtual ~GpuDevice() = default;
    // "gles3" or "null".
    virtual const char* Name() const = 0;
    // True when nothing is really drawn (pure logic tests).
    virtual bool IsNull() const = 0;
    // Renderer and version strings of the driver ("" for null).
    virtual std::string Describe() const = 0;

    // Textures: RGBA 8-bit, rows bottom first. `mipCount` levels are allocated.
    virtual GpuHandle CreateTexture(int width, int height, int mipCount) = 0;
    virtual void UploadTextureLevel(GpuHandle texture, int level, int width, int height,
                                    const std::uint8_t* rgba) = 0;
    virtual void GenerateMips(GpuHandle texture) = 0;
    virtual void SetSampler(GpuHandle texture, FilterMode filter, WrapMode wrap, bool hasMips) = 0;
    virtual void DestroyTexture(GpuHandle texture) = 0;

    // Render targets draw into `colorTexture` (level 0), with an optional depth buffer.
    virtual GpuHandle CreateRenderTarget(GpuHandle colorTexture, int width, int height,
                                         bool depth) = 0;
    virtual void DestroyRenderTarget(GpuHandle target) = 0;
    // Makes `target` the destination of draws and clears.
    virtual void BindRenderTarget(GpuHandle target) = 0;
    virtual void SetViewport(int x, int y, int width, int height) = 0;
    // Limits draws to a rectangle of the bound target (UI clipping); `enabled` false lifts it.
    virtual void SetScissor(bool enabled, int x, int y, int width, int height) = 0;
    virtual void Clear(bool color, bool depth, const float rgba[4]) = 0;
    // Reads a rectangle of the bound target as RGBA 8-bit, rows bottom first.
    virtual void ReadPixels(int x, int y, int width, int height, std::uint8_t* out) = 0;
    // Copies the colour of `source` into `destination` (same size), through the framebuffer.
    virtual void CopyTarget(GpuHandle source, GpuHandle destination, int width, int height) = 0;

    // Compiles and links a program; returns 0 and fills `error` with the compiler's message.
    virtual GpuHandle CreateProgram(const std::string& vertex, const std::string& fragment,
                                    std::string& error) = 0;
    virtual void DestroyProgram(GpuHandle program) = 0;

    // Geometry: interleaved vertices (kVertexFloats per vertex) and 32-bit triangle indices.
    virtual GpuHandle CreateGeometry(const std::vector<float>& vertices,
                                     const std::vector<std::uint32_t>& indices) = 0;
    virtual void UpdateGeometry(GpuHandle geometry, const std::vector<float>& vertices,
                                const std::vector<std::uint32_t>& indices) = 0;
    virtual void DestroyGeometry(GpuHandle geometry) = 0;

    virtual void Draw(const DrawCall& call) = 0;
    // Waits for every queued command (before a read-back or a timing).
    virtual void Finish() = 0;
};

}  // namespace engine
