/*
 * Opens an SDL2 window with a GL ES context and turns its SDL events into Input queue calls.
 * Create loads SDL, picks video drivers from the environment, then makes the window, the context
 * and the frame pacer; the destructor releases the SDL parts in reverse. Presenting goes through
 * SwapBuffers, which sleeps for whatever time the pacer still asks for after the swap. PumpEvents
 * drains the SDL queue and maps mouse and touch positions to frame pixels before queueing them, so
 * game code sees them only after the next Input::NewFrame.
 */
#include "engine/host/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/host/host.h"
#include "engine/input/input.h"
#include "engine/sdl/calls.h"

namespace engine::host {
namespace {

// Letters and digits map by offset, so Key must keep A to Z and Alpha0 to Alpha9 contiguous and in
// order: SDLK_c is SDLK_a + 2 and gives Key::A + 2. Keys outside the table give Key::None, which
// PumpEvents drops.
Key MapKey(SDL_Keycode code) {
    if (code >= SDLK_a && code <= SDLK_z)
        return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
    if (code >= SDLK_0 && code <= SDLK_9)
        return static_cast<Key>(static_cast<int>(Key::Alpha0) + (code - SDLK_0));
    switch (code) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return Key::Escape;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_RETURN:
            return Key::Return;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_DELETE:
            return Key::Delete;
        case SDLK_LEFT:
            return Key::LeftArrow;
        case SDLK_RIGHT:
            return Key::RightArrow;
        case SDLK_UP:
            return Key::UpArrow;
        case SDLK_DOWN:
            return Key::DownArrow;
        default:
            return Key::None;
    }
}

}  // namespace

namespace {

// The SDL video drivers of the display the environment names. Without this, SDL falls back to
// its off-screen driver when that display does not answer, and the "window" is never shown.
std::string DisplayDrivers(std::string& where) {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    std::string drivers;
    // A variable that is set but empty counts as no display.
    if (wayland && *wayland) {
        drivers = "wayland";
        where = std::string("WAYLAND_DISPLAY=") + wayland;
    }
    if (x11 && *x11) {
        // With both displays named the result is "wayland,x11", which SDL tries from left to
        // right, and `where` lists both for the error message.
        drivers += drivers.empty() ? "x11" : ",x11";
        where += (where.empty() ? "" : " or ") + std::string("DISPLAY=") + x11;
    }
    return drivers;
}

}  // namespace

std::unique_ptr<SdlWindowContext> SdlWindowContext::Create(int width, int height,
                                                           const std::string& title,
                                                           std::string& error) {
    std::string unavailable;
    // This check precedes every SDL call in the function; nothing has been started yet, so failing
    // here needs no cleanup.
    if (!sdl::LoadSdl(unavailable)) {
        error = "cannot open a window: " + unavailable;
        return nullptr;
    }
    // An explicit SDL_VIDEODRIVER is the user's choice and stays.
    std::string where;
    const std::string drivers = DisplayDrivers(where);
    // With no display named, no hint is set and SDL chooses the driver itself.
    if (!std::getenv("SDL_VIDEODRIVER") && !drivers.empty())
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // When the environment named a display, the message names that display rather than passing
        // on SDL's own text.
        error = where.empty() ? std::string("cannot open a window: ") + SDL_GetError()
                              : "cannot open a window: no display answers at " + where;
        return nullptr;
    }
    std::unique_ptr<SdlWindowContext> ctx(new SdlWindowContext());
    // SDL applies these attributes when it creates the window and context, so they must be set
    // before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Fit a tall portrait frame on the desktop: scale the window down, never the frame.
    int w = width, h = height;
    SDL_DisplayMode mode;
    // Only the height is tested, and both sides shrink by the same factor to keep the aspect. A
    // 720x1280 frame on a 1080 pixel high desktop gives k = 1000 / 1280 = 0.78125 and a 562x1000
    // window. The test on mode.h > 100 keeps the factor positive on tiny or bogus modes.
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.h > 100 && h > mode.h - 80) {
        const float k = static_cast<float>(mode.h - 80) / static_cast<float>(h);
        w = static_cast<int>(static_cast<float>(w) * k);
        h = static_cast<int>(static_cast<float>(h) * k);
    }
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (!window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    ctx->window_ = window;
    SDL_GLContext gl = SDL_GL_CreateContext(window);
    // ctx already holds the window, so this return lets its destructor destroy the window and quit
    // the video subsystem.
    if (!gl) {
        error = std::string("no GL ES 3.0 context for the window: ") + SDL_GetError();
        return nullptr;
    }
    ctx->context_ = gl;
    // Presenting waits for the display where vertical sync works; the pacer keeps the rate where
    // it does not (it then waits only what the swap has not).
    SDL_GL_SetSwapInterval(1);
    SDL_DisplayMode current;
    // A failed query gives rate 0, the same value SDL uses for an unspecified refresh rate, so the
    // pacer handles both cases alike.
    const int rate = SDL_GetWindowDisplayMode(window, &current) == 0 ? current.refresh_rate : 0;
    ctx->pacer_ = FramePacer(rate);
    // SDL sends SDL_TEXTINPUT only while text input is on; without it InputString would stay
    // empty.
    SDL_StartTextInput();
    return ctx;
}

// The context goes before the window it draws to, and the video subsystem last. The null tests
// cover a Create that stopped before either existed.
SdlWindowContext::~SdlWindowContext() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindowContext::MakeCurrent() {
    return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_),
                              static_cast<SDL_GLContext>(context_)) == 0;
}

void SdlWindowContext::SwapBuffers() {
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
    const auto seconds = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    // The clock is read after the swap returns, so time spent blocked on vertical sync counts
    // towards the frame. It is a steady clock, so changes to the system time cannot stretch or
    // skip a wait.
    const double wait = pacer_.WaitAfterPresent(seconds());
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

void SdlWindowContext::DrawableSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &width, &height);
}

// The window size is read once per call, so every event in the batch is mapped with the same
// letterbox, even if the window is resized meanwhile. A quit event does not end the loop: events
// behind it are still queued, and only the return value reports the close.
bool SdlWindowContext::PumpEvents(int screenWidth, int screenHeight) {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &ww, &wh);
    auto toScreen = [&](float x, float y) {
        // Window pixels from the top left -> frame pixels from the bottom left, through the
        // letterbox the frame is shown in.
        return WindowToScreenPoint(Vec2{x, y}, ww, wh, screenWidth, screenHeight);
    };
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                open = false;
                break;
            case SDL_KEYDOWN:
                // Auto-repeat from a held key is dropped here; typed text still repeats, because
                // it arrives separately as SDL_TEXTINPUT.
                if (!e.key.repeat && MapKey(e.key.keysym.sym) != Key::None) {
                    Input::QueueKeyDown(MapKey(e.key.keysym.sym));
                }
                break;
            case SDL_KEYUP:
                if (MapKey(e.key.keysym.sym) != Key::None)
                    Input::QueueKeyUp(MapKey(e.key.keysym.sym));
                break;
            case SDL_TEXTINPUT:
                Input::QueueText(e.text.text);
                break;
            case SDL_MOUSEBUTTONDOWN:
                // SDL also synthesises mouse events from touches, marked SDL_TOUCH_MOUSEID. They
                // are skipped here and in the two cases below, so one finger is not reported both
                // as a touch and as the pointer.
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
                    Input::QueuePointerDown(
                        toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
                    Input::QueuePointerUp(
                        toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                }
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID) {
                    Input::QueuePointerMove(
                        toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
                }
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                const TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                                         : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                                  : TouchPhase::Moved;
                // SDL gives finger positions as fractions of the window, so they are scaled to
                // window pixels before mapping: x = 0.5 in a 360 pixel wide window is 180.
                Input::QueueTouch(static_cast<int>(e.tfinger.fingerId), phase,
                                  toScreen(e.tfinger.x * static_cast<float>(ww),
                                           e.tfinger.y * static_cast<float>(wh)));
                break;
            }
            default:
                break;
        }
    }
    return open;
}

void SdlWindowContext::Minimize() {
    if (window_) SDL_MinimizeWindow(static_cast<SDL_Window*>(window_));
}

}  // namespace engine::host
