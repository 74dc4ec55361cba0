/*
 * Implements the graphics device with OpenGL ES 3.0 calls. Render targets and geometry get handles
 * from counters and are looked up in maps, while texture and program handles are the GL names
 * themselves. Draw resolves geometry and program through those maps, sets the whole render state,
 * uploads uniforms, binds textures and issues one indexed draw. The bound framebuffer, the
 * viewport and the scissor switch are mirrored in Impl, so that functions which disturb GL state
 * briefly can consult them without querying GL. Every call needs the context current on the
 * calling thread.
 */
#include "engine/gfx/gl_device.h"

#include <GLES3/gl3.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/profiler.h"
#include "engine/gfx/graphics_device.h"

namespace engine {
namespace {

// GL enums read as hexadecimal, the way the GL headers define them.
std::string Hex(GLenum code) {
    char text[16];
    // Pads to at least four digits, so 0x500 is logged as 0x0500. A 32-bit value needs at most 11
    // characters with the terminator, which fits the buffer.
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(code));
    return text;
}

#ifndef NDEBUG
// glGetError also clears the flag it returns. An error raised by an earlier call that was not
// checked shows up at the next check, so the name in the log marks the latest point, not surely
// the culprit.
void CheckGl(const char* what) {
    const GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        Log::Error("GlDevice: GL error " + Hex(err) + " after " + what);
    }
}
#else
// Same signature as the debug version, so call sites stay unchanged while release builds avoid the
// glGetError query.
void CheckGl(const char*) {}
#endif

// GL counts the terminating zero in the log length, so the text is sized to hold it and then
// trimmed of trailing zeros and newlines. A shader without a log gives an empty string.
std::string ShaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) glGetShaderInfoLog(shader, length, nullptr, text.data());
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) text.pop_back();
    return text;
}

// Works like ShaderLog, but program objects have their own query functions.
std::string ProgramLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) glGetProgramInfoLog(program, length, nullptr, text.data());
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) text.pop_back();
    return text;
}

// Returns a shader object the caller must delete, or 0 with the stage name and the log in `error`.
// On success `error` is left untouched.
GLuint Compile(GLenum type, const std::string& source, std::string& error) {
    const GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    // With null lengths GL reads the source up to its terminating zero.
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        // The log belongs to the shader object, so it has to be read before the delete.
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                " stage: " + ShaderLog(shader);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// GL-side bookkeeping. An entry in a map owns its GL objects until the matching Destroy call or
// the device's destructor deletes them.
struct GlDevice::Impl {
    // A depth name of 0 means no depth buffer. The colour texture is not recorded, since it stays
    // the caller's to destroy.
    struct Target {
        GLuint framebuffer = 0;
        GLuint depth = 0;
    };
    // The vertex array remembers the attribute layout and the index buffer, so Draw has to bind
    // only that.
    struct Geometry {
        GLuint vao = 0;
        GLuint vbo = 0;
        GLuint ibo = 0;
    };
    struct Program {
        GLuint id = 0;
        std::unordered_map<std::string, GLint> locations;
        // Asks GL once per name and caches the answer. A location of -1 is cached as well, so
        // unused uniforms cost no repeated query. The cache holds because a program is linked only
        // once.
        GLint Location(const std::string& name) {
            auto it = locations.find(name);
            if (it != locations.end()) return it->second;
            const GLint loc = glGetUniformLocation(id, name.c_str());
            locations.emplace(name, loc);
            return loc;
        }
    };
    std::unordered_map<GpuHandle, Target> targets;
    std::unordered_map<GpuHandle, Geometry> geometries;
    std::unordered_map<GpuHandle, Program> programs;
    // Counting starts at 1 because 0 is the invalid handle, and for targets it also selects the
    // default framebuffer.
    GpuHandle nextTarget = 1;
    GpuHandle nextGeometry = 1;
    // GL name, not a handle, of the framebuffer that temporary binds must restore.
    GLuint boundFramebuffer = 0;
    // Last viewport as x, y, width, height; Clear uses it as its rectangle.
    int viewport[4] = {0, 0, 1, 1};
    // Whether the caller has clipping on, so Clear knows if it may switch the scissor test off.
    bool scissorOn = false;

    // Sets every blend, depth and cull switch on each draw, so no draw inherits state from the one
    // before.
    void ApplyState(const RenderState& s) {
        switch (s.blend) {
            case BlendMode::Off:
                glDisable(GL_BLEND);
                break;
            case BlendMode::Alpha:
                glEnable(GL_BLEND);
                // Alpha has its own factors so that opaque targets stay opaque: source alpha 0.5
                // over 1 gives 0.5 + 1 * 0.5 = 1. The colour factors would give 0.5 * 0.5 + 0.5 =
                // 0.75.
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                    GL_ONE_MINUS_SRC_ALPHA);
                break;
            case BlendMode::Additive:
                glEnable(GL_BLEND);
                // Source alpha scales what is added, and the destination is kept in full.
                glBlendFunc(GL_SRC_ALPHA, GL_ONE);
                break;
            case BlendMode::Premultiplied:
                glEnable(GL_BLEND);
                // The source colour already contains its alpha, so it is not multiplied again.
                glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                break;
        }
        // GL writes no depth while the test is disabled. A pass that always succeeds but does
        // write depth therefore keeps the test on with GL_ALWAYS.
        if (s.depthTest == CompareFunc::Always && !s.depthWrite) {
            glDisable(GL_DEPTH_TEST);
        } else {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(s.depthTest == CompareFunc::Less     ? GL_LESS
                        : s.depthTest == CompareFunc::Always ? GL_ALWAYS
                                                             : GL_LEQUAL);
        }
        glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
        if (s.cull == CullMode::Off) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(s.cull == CullMode::Back ? GL_BACK : GL_FRONT);
        }
    }
};

GlDevice::GlDevice() : impl_(std::make_unique<Impl>()) {
    // Our meshes wind clockwise seen from the front (left-handed, z forward).
    glFrontFace(GL_CW);
    // Pixel rows in client memory are packed without padding, for uploads and read-backs alike.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

// The GL context must still be current here, because the remaining objects are deleted with GL
// calls. Textures are not tracked in a map and are left to their owners.
GlDevice::~GlDevice() {
    // Resources still alive must not reach a dead device: they see a new generation.
    if (&GraphicsDevice::Current() == this) GraphicsDevice::Install(nullptr);
    for (auto& [h, t] : impl_->targets) {
        glDeleteFramebuffers(1, &t.framebuffer);
        if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    }
    for (auto& [h, g] : impl_->geometries) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
    }
    for (auto& [h, p] : impl_->programs) glDeleteProgram(p.id);
}

// glGetString may return null, for instance without a current context; each missing part then
// reads "?".
std::string GlDevice::Describe() const {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return std::string(renderer ? renderer : "?") + " / " + (version ? version : "?");
}

// Storage is immutable, so size and level count are fixed for the texture's life. A count below 1
// is taken as 1.
GpuHandle GlDevice::CreateTexture(int width, int height, int mipCount) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexStorage2D(GL_TEXTURE_2D, mipCount < 1 ? 1 : mipCount, GL_RGBA8, width, height);
    // Keeps sampling within the allocated levels: 9 levels give a highest level of 8.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, (mipCount < 1 ? 1 : mipCount) - 1);
    CheckGl("CreateTexture");
    return id;
}

// Writes from the corner (0, 0) of the given level, so the size must fit that level, not the base
// one. The pixels are four bytes each.
void GlDevice::UploadTextureLevel(GpuHandle texture, int level, int width, int height,
                                  const std::uint8_t* rgba) {
    profile::Zone zone("texture upload", "upload");
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    CheckGl("UploadTextureLevel");
}

// Derives the smaller levels from level 0, which must be uploaded first.
void GlDevice::GenerateMips(GpuHandle texture) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glGenerateMipmap(GL_TEXTURE_2D);
    CheckGl("GenerateMips");
}

// Sampling settings live in the texture object, so they hold for later draws until set again.
void GlDevice::SetSampler(GpuHandle texture, FilterMode filter, WrapMode wrap, bool hasMips) {
    glBindTexture(GL_TEXTURE_2D, texture);
    const GLint mag = filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    // Magnification never uses mips, and a texture without them must not get a mip filter either.
    // Trilinear then behaves like bilinear.
    GLint min = mag;
    if (hasMips) {
        // Point takes the nearest level and texel, bilinear filters inside the nearest level, and
        // trilinear also blends two levels.
        min = filter == FilterMode::Point      ? GL_NEAREST_MIPMAP_NEAREST
              : filter == FilterMode::Bilinear ? GL_LINEAR_MIPMAP_NEAREST
                                               : GL_LINEAR_MIPMAP_LINEAR;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    const GLint w = wrap == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w);
    CheckGl("SetSampler");
}

void GlDevice::DestroyTexture(GpuHandle texture) {
    const GLuint id = texture;
    glDeleteTextures(1, &id);
}

// Width and height size only the depth buffer; the colour size comes from the texture. The texture
// must outlive its use through this target.
GpuHandle GlDevice::CreateRenderTarget(GpuHandle colorTexture, int width, int height, bool depth) {
    Impl::Target t;
    glGenFramebuffers(1, &t.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture, 0);
    if (depth) {
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    // The status concerns the framebuffer bound now, so it is read before the previous one is
    // restored.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, impl_->boundFramebuffer);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("GlDevice::CreateRenderTarget(): framebuffer incomplete (" + Hex(status) + ")");
    }
    const GpuHandle handle = impl_->nextTarget++;
    impl_->targets.emplace(handle, t);
    return handle;
}

void GlDevice::DestroyRenderTarget(GpuHandle target) {
    auto it = impl_->targets.find(target);
    if (it == impl_->targets.end()) return;
    // GL falls back to the default framebuffer when the bound one is deleted. Rebinding through
    // BindRenderTarget keeps the mirrored name in step, so a later restore does not use a deleted
    // name.
    if (impl_->boundFramebuffer == it->second.framebuffer) BindRenderTarget(0);
    glDeleteFramebuffers(1, &it->second.framebuffer);
    if (it->second.depth) glDeleteRenderbuffers(1, &it->second.depth);
    impl_->targets.erase(it);
}

// Handle 0 and unknown handles select the default framebuffer. The viewport is not changed, so a
// target of another size needs its own SetViewport call.
void GlDevice::BindRenderTarget(GpuHandle target) {
    GLuint fb = 0;
    if (target != 0) {
        auto it = impl_->targets.find(target);
        if (it != impl_->targets.end()) fb = it->second.framebuffer;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    impl_->boundFramebuffer = fb;
}

// Mirrored as well as set, because Clear limits itself to this rectangle.
void GlDevice::SetViewport(int x, int y, int width, int height) {
    glViewport(x, y, width, height);
    impl_->viewport[0] = x;
    impl_->viewport[1] = y;
    impl_->viewport[2] = width;
    impl_->viewport[3] = height;
}

// GL rejects negative sizes, so an inverted clip rectangle becomes an empty one that lets nothing
// through.
void GlDevice::SetScissor(bool enabled, int x, int y, int width, int height) {
    impl_->scissorOn = enabled;
    if (enabled) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, width < 0 ? 0 : width, height < 0 ? 0 : height);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

// The colour argument is read only when `color` is true, and asking for neither buffer leaves GL
// untouched.
void GlDevice::Clear(bool color, bool depth, const float rgba[4]) {
    GLbitfield mask = 0;
    if (color) {
        glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
        // glClear obeys the write masks, so a mask left closed would block the clear.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (depth) {
        // A preceding draw without depth writes leaves this mask off, and the depth clear would
        // then do nothing. The next draw sets the mask again from its own state.
        glDepthMask(GL_TRUE);
        glClearDepthf(1.0f);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (mask == 0) return;
    // Clears honour the viewport (a camera's viewport rectangle clears only its part).
    glEnable(GL_SCISSOR_TEST);
    glScissor(impl_->viewport[0], impl_->viewport[1], impl_->viewport[2], impl_->viewport[3]);
    glClear(mask);
    if (!impl_->scissorOn) glDisable(GL_SCISSOR_TEST);
    CheckGl("Clear");
}

// Reads from the bound target; `out` must hold width * height * 4 bytes, so 2 by 2 pixels need 16.
void GlDevice::ReadPixels(int x, int y, int width, int height, std::uint8_t* out) {
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
    CheckGl("ReadPixels");
}

// Copies colour only, one to one from the corner (0, 0). An enabled scissor also clips the blit.
// Handles not found in the map, 0 included, stand for the default framebuffer.
void GlDevice::CopyTarget(GpuHandle source, GpuHandle destination, int width, int height) {
    auto fb = [this](GpuHandle h) -> GLuint {
        auto it = impl_->targets.find(h);
        return it == impl_->targets.end() ? 0 : it->second.framebuffer;
    };
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fb(source));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb(destination));
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Binding GL_FRAMEBUFFER resets the read and draw bindings together, which undoes both binds
    // above.
    glBindFramebuffer(GL_FRAMEBUFFER, impl_->boundFramebuffer);
    CheckGl("CopyTarget");
}

// Compiles both stages, then links. Each failure path deletes what was created so far and returns
// 0, with the failing step named in `error`.
GpuHandle GlDevice::CreateProgram(const std::string& vertex, const std::string& fragment,
                                  std::string& error) {
    profile::Zone zone("shader compile", "load");
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
    if (vs == 0) return 0;
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
    if (fs == 0) {
        glDeleteShader(vs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Attribute locations take effect only at link time, so they are set before it. The numbers
    // must match the attribute order in CreateGeometry, which lets any program draw any geometry.
    glBindAttribLocation(program, 0, "a_Position");
    glBindAttribLocation(program, 1, "a_Normal");
    glBindAttribLocation(program, 2, "a_UV0");
    glBindAttribLocation(program, 3, "a_UV1");
    glBindAttribLocation(program, 4, "a_Color");
    glLinkProgram(program);
    // Attached shaders are only marked for deletion and go away with the program, so this is right
    // for both link results.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        error = "link: " + ProgramLog(program);
        glDeleteProgram(program);
        return 0;
    }
    // Registers the program with an empty location cache; Draw refuses programs that are not in
    // this map.
    impl_->programs[program].id = program;
    return program;
}

// The cache goes with the program, because GL may give the same name to a later program with other
// locations.
void GlDevice::DestroyProgram(GpuHandle program) {
    impl_->programs.erase(program);
    glDeleteProgram(program);
}

// Records the vertex layout once in a vertex array, then lets UpdateGeometry fill the buffers.
GpuHandle GlDevice::CreateGeometry(const std::vector<float>& vertices,
                                   const std::vector<std::uint32_t>& indices) {
    profile::Zone zone("geometry upload", "upload");
    Impl::Geometry g;
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    // This binding is stored in the vertex array, so it must happen while that array is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    // 14 floats of 4 bytes make 56 bytes per vertex.
    const GLsizei stride = kVertexFloats * sizeof(float);
    // Components of position, normal, uv0, uv1 and colour. They must add up to kVertexFloats; the
    // byte offsets come out as 0, 12, 24, 32 and 40.
    const int sizes[5] = {3, 3, 2, 2, 4};
    std::size_t offset = 0;
    for (GLuint a = 0; a < 5; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset * sizeof(float)));
        offset += static_cast<std::size_t>(sizes[a]);
    }
    glBindVertexArray(0);
    const GpuHandle handle = impl_->nextGeometry++;
    impl_->geometries.emplace(handle, g);
    // UpdateGeometry finds the buffers by handle, so the entry must already be in the map.
    UpdateGeometry(handle, vertices, indices);
    return handle;
}

// Replaces both buffers completely, so the new data may be larger or smaller. The buffer names
// stay the same, which keeps the recorded layout valid. Unknown handles are ignored.
void GlDevice::UpdateGeometry(GpuHandle geometry, const std::vector<float>& vertices,
                              const std::vector<std::uint32_t>& indices) {
    profile::Zone zone("geometry upload", "upload");
    auto it = impl_->geometries.find(geometry);
    if (it == impl_->geometries.end()) return;
    // With a vertex array bound, the index buffer bind below would alter that array's stored
    // binding.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, it->second.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                 vertices.empty() ? nullptr : vertices.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, it->second.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.empty() ? nullptr : indices.data(), GL_DYNAMIC_DRAW);
    CheckGl("UpdateGeometry");
}

// Forgets the handle after deleting its objects, so a second call with the same handle does
// nothing.
void GlDevice::DestroyGeometry(GpuHandle geometry) {
    auto it = impl_->geometries.find(geometry);
    if (it == impl_->geometries.end()) return;
    glDeleteVertexArrays(1, &it->second.vao);
    glDeleteBuffers(1, &it->second.vbo);
    glDeleteBuffers(1, &it->second.ibo);
    impl_->geometries.erase(it);
}

// An unknown geometry or program, or an empty index range, skips the draw without an error.
// Uniforms are applied in list order, so the last entry of a name wins.
void GlDevice::Draw(const DrawCall& call) {
    auto git = impl_->geometries.find(call.geometry);
    auto pit = impl_->programs.find(call.program);
    if (git == impl_->geometries.end() || pit == impl_->programs.end() || call.indexCount == 0) {
        return;
    }
    Impl::Program& program = pit->second;
    glUseProgram(program.id);
    impl_->ApplyState(call.state);
    for (const UniformValue& u : call.uniforms) {
        const GLint loc = program.Location(u.name);
        // The linker drops uniforms the shader does not use, so a missing name is normal here.
        if (loc < 0) continue;
        const float* data = u.count > 1 ? u.array.data() : u.data;
        switch (u.type) {
            case UniformType::Float:
                glUniform1fv(loc, u.count, data);
                break;
            case UniformType::Vec4:
                glUniform4fv(loc, u.count, data);
                break;
            case UniformType::Mat4:
                // The matrices are already column-major, so no transpose is asked for.
                glUniformMatrix4fv(loc, u.count, GL_FALSE, data);
                break;
            case UniformType::Int:
                // Only a single integer is supported; floats carry whole numbers exactly up to
                // 16777216.
                glUniform1i(loc, static_cast<GLint>(data[0]));
                break;
        }
    }
    // Units are handed out only to samplers the program has: if the second of three is unused, the
    // others get units 0 and 1.
    GLint unit = 0;
    for (const TextureBinding& t : call.textures) {
        const GLint loc = program.Location(t.name);
        if (loc < 0) continue;
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, t.texture);
        glUniform1i(loc, unit);
        ++unit;
    }
    glBindVertexArray(git->second.vao);
    // GL wants the start as a byte offset into the index buffer: first index 6 becomes 24.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(call.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(call.firstIndex * sizeof(std::uint32_t)));
    glBindVertexArray(0);
    // Unbinds this draw's textures, so one of them can become a render target later without still
    // being bound for sampling.
    for (GLint u = unit - 1; u >= 0; --u) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // The texture functions bind on whichever unit is active, so unit 0 is left selected for them.
    glActiveTexture(GL_TEXTURE0);
    CheckGl("Draw");
}

// Blocks until the GPU has completed all earlier commands, unlike a flush, which only submits
// them.
void GlDevice::Finish() {
    glFinish();
}

}  // namespace engine
