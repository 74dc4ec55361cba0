#pragma once
// An SDL2 window with a GL ES 3.0 context. Supports: the window at the screen size (scaled to fit
// the desktop when taller), presenting the frame, and the SDL events fed to engine/input (mouse as
// the pointer, touches, keys with the Android back key as Escape, typed text) and the close
// button. The window is sized once; resizing scales the frame to the window. Frames are paced to
// the display's refresh rate (60 per second when it reports none), never unpaced.
#include <memory>
#include <string>

#include "engine/host/frame_pacer.h"
#include "engine/host/graphics_context.h"

namespace engine::host {

class SdlWindowContext final : public GraphicsContext {
  public:
    // Opens the window and its context; nullptr with `error` set (no display, no GL ES 3).
    static std::unique_ptr<SdlWindowContext> Create(int width, int height, const std::string& title,
                                                    std::string& error);
    ~SdlWindowContext() override;

    const char* Name() const override { return "sdl-window"; }
    bool MakeCurrent() override;
    void SwapBuffers() override;
    void DrawableSize(int& width, int& height) const override;
    void Minimize() override;

    // Feeds pending SDL events to engine/input; false once the window was asked to close.
    // `screenWidth` x `screenHeight` is the frame size pointer positions are mapped to.
    bool PumpEvents(int screenWidth, int screenHeight);

  private:
    SdlWindowContext() = default;
    void* window_ = nullptr;   // SDL_Window*
    void* context_ = nullptr;  // SDL_GLContext
    FramePacer pacer_{60};
};

}  // namespace engine::host
