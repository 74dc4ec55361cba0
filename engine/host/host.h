#pragma once
// The host of a run: picks and starts the rendering backend, feeds window events to input,
// presents each frame and takes the requested screenshots.
//   window   - an SDL2 window when a display exists (DISPLAY or WAYLAND_DISPLAY set);
//   headless - EGL on Mesa's software renderer (forced by `headless`, or when no display);
//   null     - nothing drawn (pure logic runs; `backend = "null"`).
// When neither a display nor EGL can start, Create fails with a clear message; it never waits.
#include <memory>
#include <string>
#include <vector>

#include "engine/host/frame_fence.h"
#include "engine/math/vec.h"

namespace engine {
class World;
class GpuDevice;
}  // namespace engine

namespace engine::host {

class GraphicsContext;

// `--screenshot-at SECONDS:FILE`: write the frame shown at or after SECONDS of frame time.
struct ScreenshotRequest {
    double seconds = 0;
    std::string file;
    bool taken = false;
};

struct HostOptions {
    bool headless = false;  // never open a window
    std::string backend;    // "", "window", "headless" or "null"
    int width = 720;        // screen size (portrait phone by default)
    int height = 1280;
    std::string title = "Korvel";
    std::vector<ScreenshotRequest> screenshots;
};

// Parses "SECONDS:FILE" (seconds >= 0, a non-empty file); false with `error` set otherwise.
bool ParseScreenshotSpec(const std::string& spec, ScreenshotRequest& out, std::string& error);
// Parses "WxH" (each 16..8192); false with `error` set otherwise.
bool ParseScreenSize(const std::string& spec, int& width, int& height, std::string& error);

// A window point (pixels from the top left) as a screen point (pixels from the bottom left) of a
// `screenWidth` x `screenHeight` frame shown letterboxed in the window, as Present shows it.
// Points in the bars map outside the screen.
Vec2 WindowToScreenPoint(Vec2 window, int windowWidth, int windowHeight, int screenWidth,
                         int screenHeight);

class Host {
  public:
    // Starts the backend the options ask for; nullptr with `error` set when none can start.
    static std::unique_ptr<Host> Create(const HostOptions& options, std::string& error);
    // Starts the slow part of the backend Create(options) will choose on a worker thread (the
    // headless renderer's display), so that it overlaps the scene's loading.
    static void Prepare(const HostOptions& options);
    // Waits for what Prepare started and no Create took, and releases it (see
    // EglHeadlessContext::FinishPrepared); call it before the process ends.
    static void FinishPrepared();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // "window", "headless" or "null".
    const std::string& backendName() const { return backend_; }
    // Renders in `world`'s rendering phase, polls window events in its input phase and presents
    // (and takes due screenshots) in its present phase. Call once per World.
    void Attach(World& world);
    // False once the user closed the window (always true headless).
    bool open() const { return open_; }
    // Presents the frame and writes every screenshot due at `frameTime` seconds.
    void Present(double frameTime);
    // Returns once the renderer has finished every frame presented so far.
    void FinishFrames();
    // Writes every screenshot not yet taken (at the end of a run that stopped early); returns
    // the number written.
    int FlushScreenshots();
    // Writes the next presented frame to `file` (PNG), as a timed screenshot would.
    void RequestScreenshot(std::string file);
    // Minimises the window (the app's task moved to the back); nothing headless.
    void Minimize();
    // Screenshots still waiting.
    const std::vector<ScreenshotRequest>& screenshots() const { return options_.screenshots; }
    // Screenshots that were due but could not be written.
    int failedScreenshots() const { return failedScreenshots_; }

  private:
    Host() = default;
    bool WriteScreenshot(ScreenshotRequest& request);
    HostOptions options_;
    std::string backend_;
    std::unique_ptr<GraphicsContext> context_;
    std::unique_ptr<GpuDevice> device_;
    FrameFence fence_;  // GL backends: one frame in flight at most
    bool open_ = true;
    int failedScreenshots_ = 0;
};

}  // namespace engine::host
