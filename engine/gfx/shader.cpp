/*
 * Loads shader files into a library by name and builds their device programs on first use. Find
 * and LibraryNames fill the library at the first call, and ResetLibrary makes the next one read
 * the folder again. Program compiles a pass when it is asked for, starts over after a device
 * change, and hands out the magenta fallback's program when compiling fails. The mutex guards the
 * library only, not the building of programs.
 */
#include "engine/gfx/shader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/core/log.h"
#include "engine/gfx/graphics_device.h"
#include "engine/io/folders.h"

namespace engine {
namespace {

constexpr const char* kFallbackSource = R"(@shader Hidden/Fallback
@tag RenderType Opaque
@pass
@state cull=off
@vertex
void main() { gl_Position = u_MVP * vec4(a_Position, 1.0); }
@fragment
out vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }
)";

// The mutex covers both other members. Shaders handed out are shared, so they outlive a reset of
// the map.
struct Library {
    std::mutex mutex;
    bool loaded = false;
    std::map<std::string, std::shared_ptr<Shader>> byName;
};

Library& TheLibrary() {
    static Library library;
    return library;
}

// The caller must hold the library's mutex. Since loaded is set first, a missing folder gives one
// warning and not one per lookup.
void LoadLibrary(Library& lib) {
    lib.loaded = true;
    lib.byName.clear();
    const std::filesystem::path folder = Folders::ContentRoot() / "shaders";
    // With an error code, a missing folder makes the test return false where it would otherwise
    // throw.
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        Log::Warning("Shader library: no shader folder " + folder.string());
        return;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".shader") files.push_back(entry.path());
    }
    // Directory order is unspecified and the first shader of a name wins. Sorting makes the winner
    // the same on each run: if a.shader and b.shader share a name, a.shader is kept.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        const std::string asset = "shaders/" + file.filename().string();
        auto shader = Shader::FromText(text.str(), asset);
        // FromText has already logged the error, and one bad file does not stop the others.
        if (!shader) continue;
        if (lib.byName.count(shader->name())) {
            Log::Error("Shader library: " + asset + " repeats the shader name \"" + shader->name() +
                       "\"; the first one is kept");
            continue;
        }
        lib.byName.emplace(shader->name(), shader);
    }
}

}  // namespace

Shader::Shader(ShaderSource source, std::string asset)
    : source_(std::move(source)), asset_(std::move(asset)) {}

Shader::~Shader() {
    // Programs of an earlier device are gone with it, and a shader that never built any has
    // nothing to destroy.
    if (deviceGeneration_ != GraphicsDevice::Generation()) return;
    GpuDevice& device = GraphicsDevice::Current();
    for (GpuHandle p : programs_) {
        if (p != 0) device.DestroyProgram(p);
    }
}

std::shared_ptr<Shader> Shader::Find(const std::string& name) {
    Library& lib = TheLibrary();
    std::lock_guard lock(lib.mutex);
    if (!lib.loaded) LoadLibrary(lib);
    auto it = lib.byName.find(name);
    if (it == lib.byName.end()) {
        Log::Error("Shader::Find(): unknown shader \"" + name + "\"");
        return nullptr;
    }
    return it->second;
}

// Only parses and does not add the shader to the library; no device is needed until Program is
// called.
std::shared_ptr<Shader> Shader::FromText(const std::string& text, const std::string& asset) {
    std::string error;
    std::optional<ShaderSource> source = ParseShaderSource(text, error);
    if (!source) {
        Log::Error("Shader asset " + asset + ": " + error);
        return nullptr;
    }
    return std::make_shared<Shader>(std::move(*source), asset);
}

// Made once and kept for the rest of the run. It is not in the library, so Find does not see it.
std::shared_ptr<Shader> Shader::Fallback() {
    static std::shared_ptr<Shader> fallback = FromText(kFallbackSource, "builtin fallback");
    return fallback;
}

// Materials that hold a shader keep the old object; only later lookups get the newly read one.
void Shader::ResetLibrary() {
    Library& lib = TheLibrary();
    std::lock_guard lock(lib.mutex);
    lib.loaded = false;
    lib.byName.clear();
}

std::vector<std::string> Shader::LibraryNames() {
    Library& lib = TheLibrary();
    std::lock_guard lock(lib.mutex);
    if (!lib.loaded) LoadLibrary(lib);
    std::vector<std::string> names;
    for (const auto& [name, shader] : lib.byName) names.push_back(name);
    return names;
}

const std::string& Shader::PassName(int pass) const {
    static const std::string none;
    if (pass < 0 || pass >= passCount()) return none;
    return source_.passes[static_cast<std::size_t>(pass)].name;
}

const RenderState& Shader::PassState(int pass) const {
    // A static default lets the method return a valid reference for a pass that does not exist.
    static const RenderState defaults;
    if (pass < 0 || pass >= passCount()) return defaults;
    return source_.passes[static_cast<std::size_t>(pass)].state;
}

std::string Shader::GetTag(const std::string& key) const {
    auto it = source_.tags.find(key);
    return it == source_.tags.end() ? std::string() : it->second;
}

// The pointer leads into this shader's own source and is valid only while the shader lives.
const ShaderPropertyDecl* Shader::FindProperty(const std::string& name) const {
    for (const auto& p : source_.properties) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

GpuHandle Shader::Program(int pass) {
    if (pass < 0 || pass >= passCount()) pass = 0;
    if (deviceGeneration_ != GraphicsDevice::Generation()) {
        // Programs of an earlier device died with it.
        programs_.assign(source_.passes.size(), 0);
        deviceGeneration_ = GraphicsDevice::Generation();
        // A new device gets a fresh try. errorLogged_ is left alone, so a shader that fails again
        // is not logged twice.
        failed_ = false;
    }
    GpuHandle& program = programs_[static_cast<std::size_t>(pass)];
    // failed_ stands for the whole shader: once one pass fails, no other is compiled, and even
    // passes that did compile give way to the fallback.
    if (program == 0 && !failed_) {
        const ShaderPassSource& p = source_.passes[static_cast<std::size_t>(pass)];
        std::string error;
        program = GraphicsDevice::Current().CreateProgram(
            BuildStageSource(source_, p, true), BuildStageSource(source_, p, false), error);
        if (program == 0) {
            failed_ = true;
            if (!errorLogged_) {
                errorLogged_ = true;
                Log::Error("Shader \"" + source_.name + "\" (" + asset_ + ") pass " +
                           std::to_string(pass) + " does not compile: " + error);
            }
        }
    }
    if (failed_) {
        Shader* fallback = Fallback().get();
        // Returning 0 when the fallback itself fails stops it from calling itself without end.
        return fallback == this ? 0 : fallback->Program(0);
    }
    return program;
}

// Builds the passes ahead of drawing by asking for each program. False means that the shader will
// draw with the fallback on this device.
bool Shader::Warm() {
    for (int i = 0; i < passCount(); ++i) Program(i);
    return !failed_;
}

}  // namespace engine
