#pragma once
// Headless GL ES 3 through EGL on Mesa (surfaceless platform first, then the default display with
// a pbuffer). Forces the software renderer unless LIBGL_ALWAYS_SOFTWARE is already set, so that
// images are the same on every machine.
#include <memory>
#include <string>

#include "engine/host/graphics_context.h"

namespace engine::host {

class EglHeadlessContext final : public GraphicsContext {
  public:
    // Starts making the context on a worker thread (loading and starting Mesa is most of its
    // cost), so that it overlaps other start-up work; the next Create waits for it and makes it
    // current on the calling thread. Only the first call in a process does anything.
    static void Prepare();
    // Waits for a context Prepare() is making that no Create took, and releases it. Call it
    // before the process ends without a host (a refused scene): an exit while the worker is
    // still starting Mesa would tear down the libraries it is using.
    static void FinishPrepared();
    // Creates and makes current a context; nullptr with `error` set when EGL cannot start.
    static std::unique_ptr<EglHeadlessContext> Create(std::string& error);
    ~EglHeadlessContext() override;

    const char* Name() const override { return "egl-headless"; }
    bool MakeCurrent() override;
    void SwapBuffers() override {}
    void DrawableSize(int& width, int& height) const override {
        width = 0;
        height = 0;
    }

  private:
    EglHeadlessContext() = default;
    void* display_ = nullptr;
    void* context_ = nullptr;
    void* surface_ = nullptr;
};

}  // namespace engine::host
