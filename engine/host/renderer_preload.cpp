#include "engine/host/renderer_preload.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "engine/core/library_load.h"
#include "engine/core/profiler.h"

namespace engine::host {
namespace {

// Where libraries cannot bind to their own dependencies first (sanitizer runtimes), EGL loads
// Mesa the usual way.
constexpr bool kPreload = kOwnSymbolsFirst != 0;
constexpr int kFlags = RTLD_NOW | RTLD_LOCAL | kOwnSymbolsFirst;

// Mesa's driver folder: the first of $LIBGL_DRIVERS_PATH, else "dri" beside its EGL library.
std::string DriverFolder(void* eglMesa) {
    if (const char* env = std::getenv("LIBGL_DRIVERS_PATH"); env && *env) {
        const std::string paths = env;
        return paths.substr(0, paths.find(':'));
    }
    link_map* map = nullptr;
    if (dlinfo(eglMesa, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return {};
    const std::string path = map->l_name;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash) + "/dri";
}

}  // namespace

void PreloadSoftwareRenderer() {
    if constexpr (!kPreload) return;
    static std::once_flag once;
    std::call_once(once, [] {
        profile::Zone zone("renderer preload", "load");
        // The handles stay open for the process, as EGL keeps the same libraries.
        void* eglMesa = dlopen("libEGL_mesa.so.0", kFlags);
        if (!eglMesa) return;
        const std::string folder = DriverFolder(eglMesa);
        if (!folder.empty()) dlopen((folder + "/swrast_dri.so").c_str(), kFlags);
    });
}

}  // namespace engine::host
