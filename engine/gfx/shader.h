#pragma once
// Shaders by name: GLSL ES sources in content/shaders/*.shader (format in shader_source.h) with
// passes and tags. Find(name) loads the library once; a shader that fails to parse or compile
// logs one error naming the asset and the compiler's message and renders as the magenta
// fallback, so nothing crashes on bad content.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/gpu_device.h"
#include "engine/gfx/shader_source.h"

namespace engine {

class Shader {
  public:
    // Builds a shader from parsed source; `asset` names it in messages (usually the file path).
    Shader(ShaderSource source, std::string asset);
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // The shader of that name from the library; nullptr with one error when there is none.
    static std::shared_ptr<Shader> Find(const std::string& name);
    // Parses shader text; nullptr with one error naming `asset` when it does not parse.
    static std::shared_ptr<Shader> FromText(const std::string& text, const std::string& asset);
    // The magenta fallback used for anything that cannot be drawn as asked.
    static std::shared_ptr<Shader> Fallback();
    // Re-reads the shader folder on the next Find (content root change, tests).
    static void ResetLibrary();
    // Names of every shader in the library, sorted.
    static std::vector<std::string> LibraryNames();

    const std::string& name() const { return source_.name; }
    const std::string& asset() const { return asset_; }
    int passCount() const { return static_cast<int>(source_.passes.size()); }
    const std::string& PassName(int pass) const;
    const RenderState& PassState(int pass) const;
    // The tag's value, "" when the shader has no such tag.
    std::string GetTag(const std::string& key) const;
    const std::map<std::string, std::string>& tags() const { return source_.tags; }
    const std::vector<ShaderPropertyDecl>& properties() const { return source_.properties; }
    const ShaderPropertyDecl* FindProperty(const std::string& name) const;

    // The compiled program of a pass (compiled on first use). When compiling fails the error is
    // logged once and the fallback's program is returned; `failed` tells which happened.
    GpuHandle Program(int pass);
    // True once a pass failed to compile (the shader then draws magenta).
    bool failed() const { return failed_; }
    // Compiles every pass now; false (after logging) when one fails.
    bool Warm();

  private:
    ShaderSource source_;
    std::string asset_;
    std::vector<GpuHandle> programs_;
    std::uint64_t deviceGeneration_ = 0;
    bool failed_ = false;
    bool errorLogged_ = false;
};

}  // namespace engine
