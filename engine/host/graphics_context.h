#pragma once
// A GL ES 3 context the renderer draws with, and the surface it presents to. Implementations:
//   EglHeadlessContext - Mesa's software renderer through EGL, no display needed (surfaceless,
//                        falling back to a 1x1 pbuffer); Present does nothing.
//   SdlWindowContext   - an SDL2 window with a GL ES 3 context; Present shows the frame.
#include <string>

namespace engine::host {

class GraphicsContext {
  public:
    virtual ~GraphicsContext() = default;
    // "egl-headless" or "sdl-window".
    virtual const char* Name() const = 0;
    // Makes the context current on the calling thread.
    virtual bool MakeCurrent() = 0;
    // Draws the default framebuffer on screen (no-op headless).
    virtual void SwapBuffers() = 0;
    // Pixel size of the default framebuffer (0 x 0 when there is none, as headless).
    virtual void DrawableSize(int& width, int& height) const = 0;
    // Hides the surface from the desktop (a window minimises; nothing to do headless).
    virtual void Minimize() {}
};

}  // namespace engine::host
