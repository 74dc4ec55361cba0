/*
 * Opens the SDL2 and SDL2_mixer shared libraries at run time and fills one process-wide table of
 * function pointers. Each library has its own Part holding the once flag, the result and the error
 * text. LoadSdl or LoadMixer has to succeed first; Bound then hands out the table.
 */
#include "engine/sdl/sdl_libs.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace engine::sdl {
namespace {

struct Part {
    std::once_flag once;
    bool loaded = false;
    std::string error;
};

Functions& F() {
    static Functions functions;
    return functions;
}

Part& SdlPart() {
    static Part part;
    return part;
}

Part& MixerPart() {
    static Part part;
    return part;
}

void* Open(const char* name, std::string& error) {
    // RTLD_NOW makes unresolved functions fail here, not at a later call. The handle is never
    // closed, so the bound pointers stay valid.
    void* handle = dlopen(name, RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
        const char* why = dlerror();
        error = std::string("the library ") + name + " cannot be loaded" +
                (why ? std::string(": ") + why : std::string());
    }
    return handle;
}

// Expands inside a loader that has `handle` and `part` in scope. The first missing function
// returns from that loader, leaving `loaded` false even though earlier pointers are already set.
#define KORVEL_SDL_BIND(name)                                             \
    F().name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
    if (!F().name) {                                                      \
        part.error = "the library has no function " #name;                \
        return;                                                           \
    }

void LoadSdlOnce(Part& part) {
    void* handle = Open("libSDL2-2.0.so.0", part.error);
    if (!handle) return;
    KORVEL_SDL_FUNCTIONS(KORVEL_SDL_BIND)
    part.loaded = true;
}

void LoadMixerOnce(Part& part) {
    void* handle = Open("libSDL2_mixer-2.0.so.0", part.error);
    if (!handle) return;
    KORVEL_MIXER_FUNCTIONS(KORVEL_SDL_BIND)
    part.loaded = true;
}

#undef KORVEL_SDL_BIND

bool Load(Part& part, void (*once)(Part&), std::string& error) {
    std::call_once(part.once, [&part, once] { once(part); });
    // `error` is written only on failure; repeated calls get the stored text.
    if (!part.loaded) error = part.error;
    return part.loaded;
}

}  // namespace

bool LoadSdl(std::string& error) {
    return Load(SdlPart(), LoadSdlOnce, error);
}

bool LoadMixer(std::string& error) {
    return LoadSdl(error) && Load(MixerPart(), LoadMixerOnce, error);
}

const Functions& Bound() {
    if (!SdlPart().loaded) {
        std::fprintf(stderr, "korvel: an SDL function was called before SDL was loaded\n");
        std::abort();
    }
    return F();
}

}  // namespace engine::sdl
