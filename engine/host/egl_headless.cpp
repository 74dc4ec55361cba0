#include "engine/host/egl_headless.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/load_gate.h"
#include "engine/core/profiler.h"
#include "engine/host/renderer_preload.h"

namespace engine::host {
namespace {

std::string EglErrorText(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}

}  // namespace

namespace {

// A context made on an initialised display, not yet current anywhere, or the reason there is
// none (with whatever was made before the failure, for the context to release).
struct PreparedContext {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    std::string error;
};

void ForceSoftwareRenderer() {
    // Same pixels everywhere: Mesa's llvmpipe, never a GPU driver.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
}

// Opens the display (loading and starting Mesa) and makes the context and, off the surfaceless
// platform, its 1x1 pbuffer. Any thread may run it: a context is bound to no thread until made
// current.
PreparedContext MakeContext() {
    PreloadSoftwareRenderer();
    profile::Zone zone("EGL display", "load");
    PreparedContext out;
    bool surfaceless = false;
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (clientExtensions &&
        std::string(clientExtensions).find("EGL_MESA_platform_surfaceless") != std::string::npos) {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) {
            out.display =
                getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            surfaceless = out.display != EGL_NO_DISPLAY;
        }
    }
    EGLint major = 0, minor = 0;
    if (out.display == EGL_NO_DISPLAY || !eglInitialize(out.display, &major, &minor)) {
        surfaceless = false;
        out.display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (out.display == EGL_NO_DISPLAY || !eglInitialize(out.display, &major, &minor)) {
            out.error = "no EGL display: " + EglErrorText("eglInitialize") +
                        " (install Mesa's EGL: libegl-mesa0 libgl1-mesa-dri)";
            out.display = EGL_NO_DISPLAY;
            return out;
        }
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        out.error = EglErrorText("eglBindAPI(GL ES)");
        return out;
    }
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_ES3_BIT,
                                    EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_ALPHA_SIZE,
                                    8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(out.display, configAttribs, &config, 1, &count) || count == 0) {
        if (!surfaceless) {
            out.error = "no GL ES 3 capable EGL configuration";
            return out;
        }
        config = nullptr;  // surfaceless contexts may go without a config
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                     EGL_NONE};
    out.context = eglCreateContext(out.display, config, EGL_NO_CONTEXT, contextAttribs);
    if (out.context == EGL_NO_CONTEXT) {
        out.error = EglErrorText("eglCreateContext(GL ES 3.0)");
        return out;
    }
    if (!surfaceless) {
        const EGLint pbufferAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        out.surface = eglCreatePbufferSurface(out.display, config, pbufferAttribs);
        if (out.surface == EGL_NO_SURFACE) {
            out.error = EglErrorText("eglCreatePbufferSurface");
            return out;
        }
    }
    return out;
}

// The context Prepare() is making, taken by the next Create.
std::mutex& PreparedMutex() {
    static std::mutex mutex;
    return mutex;
}
std::future<PreparedContext>& Prepared() {
    static std::future<PreparedContext> prepared;
    return prepared;
}

}  // namespace

void EglHeadlessContext::Prepare() {
    std::lock_guard lock(PreparedMutex());
    static bool once = false;
    if (once) return;
    once = true;
    ForceSoftwareRenderer();
    // Marked from here, not from the worker, so that no later load can slip in before it starts.
    auto urgent = std::make_unique<load_gate::Urgent>();
    Prepared() = std::async(std::launch::async, [urgent = std::move(urgent)]() mutable {
        PreparedContext made = MakeContext();
        urgent.reset();
        return made;
    });
}

void EglHeadlessContext::FinishPrepared() {
    PreparedContext made;
    {
        std::lock_guard lock(PreparedMutex());
        if (!Prepared().valid()) return;
        made = Prepared().get();
    }
    if (made.display == EGL_NO_DISPLAY) return;
    if (made.surface != EGL_NO_SURFACE) eglDestroySurface(made.display, made.surface);
    if (made.context != EGL_NO_CONTEXT) eglDestroyContext(made.display, made.context);
}

std::unique_ptr<EglHeadlessContext> EglHeadlessContext::Create(std::string& error) {
    ForceSoftwareRenderer();
    profile::Zone zone("EGL context", "load");
    PreparedContext made;
    {
        std::lock_guard lock(PreparedMutex());
        if (Prepared().valid()) {
            made = Prepared().get();
        } else {
            load_gate::Urgent urgent;
            made = MakeContext();
        }
    }
    std::unique_ptr<EglHeadlessContext> ctx(new EglHeadlessContext());
    ctx->display_ = made.display;
    if (made.context != EGL_NO_CONTEXT) ctx->context_ = made.context;
    if (made.surface != EGL_NO_SURFACE) ctx->surface_ = made.surface;
    if (!made.error.empty()) {
        error = made.error;
        return nullptr;
    }
    // The rendering API is per thread: bind it here too, where the context becomes current.
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        error = EglErrorText("eglBindAPI(GL ES)");
        return nullptr;
    }
    if (!ctx->MakeCurrent()) {
        error = EglErrorText("eglMakeCurrent");
        return nullptr;
    }
    return ctx;
}

EglHeadlessContext::~EglHeadlessContext() {
    auto display = static_cast<EGLDisplay>(display_);
    if (display == EGL_NO_DISPLAY || display == nullptr) return;
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_) eglDestroySurface(display, static_cast<EGLSurface>(surface_));
    if (context_) eglDestroyContext(display, static_cast<EGLContext>(context_));
    // The display stays initialised: other contexts of the process may share it.
}

bool EglHeadlessContext::MakeCurrent() {
    auto surface = surface_ ? static_cast<EGLSurface>(surface_) : EGL_NO_SURFACE;
    return eglMakeCurrent(static_cast<EGLDisplay>(display_), surface, surface,
                          static_cast<EGLContext>(context_)) == EGL_TRUE;
}

}  // namespace engine::host
