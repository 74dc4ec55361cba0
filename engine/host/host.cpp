/*
 * Picks a rendering backend, owns its context and device, and shows or saves finished frames.
 * Create installs the device for the renderer, then Attach hooks the host into a World so that its
 * frames end in Present. Present writes the screenshots that are due, copies the screen target
 * into the window if there is one, and sets the frame's fence. The null backend has no context, so
 * the fence is used only when context_ is set. Prepare can start the headless context early;
 * FinishPrepared releases it if no Create took it.
 */
#include "engine/host/host.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/gfx/gl_device.h"
#include "engine/gfx/graphics.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/null_device.h"
#include "engine/host/egl_headless.h"
#include "engine/host/sdl_window.h"
#include "engine/scene/world.h"

namespace engine::host {

// Splits at the first colon, so the file name may contain more of them: "2.5:out/a:b.png" gives
// 2.5 seconds and "out/a:b.png". On failure `out` is left as it was.
bool ParseScreenshotSpec(const std::string& spec, ScreenshotRequest& out, std::string& error) {
    const auto colon = spec.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= spec.size()) {
        error = "expected SECONDS:FILE, got \"" + spec + "\"";
        return false;
    }
    try {
        std::size_t used = 0;
        const double s = std::stod(spec.substr(0, colon), &used);
        // A number that stops short of the colon, as in "2s:a.png", is refused. Writing !(s >= 0)
        // also refuses NaN, which s < 0 would let through.
        if (used != colon || !(s >= 0) || s > 1e7) throw std::invalid_argument("range");
        out.seconds = s;
    } catch (...) {
        error = "screenshot time must be a number of seconds >= 0, got \"" + spec.substr(0, colon) +
                "\"";
        return false;
    }
    out.file = spec.substr(colon + 1);
    out.taken = false;
    return true;
}

// Both numbers must use up their side of the x, so "640x480p" fails. Numbers too large for int
// throw in stoi and end in the same error; width and height change only on success.
bool ParseScreenSize(const std::string& spec, int& width, int& height, std::string& error) {
    const auto x = spec.find_first_of("xX");
    try {
        if (x == std::string::npos) throw std::invalid_argument("no x");
        std::size_t a = 0, b = 0;
        const int w = std::stoi(spec.substr(0, x), &a);
        const int h = std::stoi(spec.substr(x + 1), &b);
        if (a != x || b != spec.size() - x - 1) throw std::invalid_argument("junk");
        if (w < 16 || h < 16 || w > 8192 || h > 8192) throw std::out_of_range("size");
        width = w;
        height = h;
        return true;
    } catch (...) {
        error = "expected WIDTHxHEIGHT (16..8192 each), got \"" + spec + "\"";
        return false;
    }
}

namespace {

// Where the frame sits inside a window (from the bottom left), letterboxed to keep its shape.
struct Letterbox {
    int x, y, width, height;
};
// The smaller of the two ratios makes the whole frame fit, and the spare room is split evenly. A
// 1600x900 screen in an 800x800 window has k 0.5, giving 800x450 at x 0, y 175.
Letterbox Fit(int windowWidth, int windowHeight, int screenWidth, int screenHeight) {
    const float k = std::min(static_cast<float>(windowWidth) / static_cast<float>(screenWidth),
                             static_cast<float>(windowHeight) / static_cast<float>(screenHeight));
    const int w = std::max(1, static_cast<int>(static_cast<float>(screenWidth) * k));
    const int h = std::max(1, static_cast<int>(static_cast<float>(screenHeight) * k));
    return {(windowWidth - w) / 2, (windowHeight - h) / 2, w, h};
}

}  // namespace

// Undoes Fit for a point measured from the window's top left. With a 1600x900 screen in an 800x800
// window, (400, 400) becomes (800, 450). Points on the bars fall outside the screen: window y 0
// gives 1250.
Vec2 WindowToScreenPoint(Vec2 window, int windowWidth, int windowHeight, int screenWidth,
                         int screenHeight) {
    windowWidth = std::max(windowWidth, 1);
    windowHeight = std::max(windowHeight, 1);
    const Letterbox box = Fit(windowWidth, windowHeight, screenWidth, screenHeight);
    const float fromBottom = static_cast<float>(windowHeight) - window.y;
    return Vec2{(window.x - static_cast<float>(box.x)) * static_cast<float>(screenWidth) /
                    static_cast<float>(box.width),
                (fromBottom - static_cast<float>(box.y)) * static_cast<float>(screenHeight) /
                    static_cast<float>(box.height)};
}

namespace {

bool HasDisplay() {
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

// An explicit backend wins over the headless flag and the display test. Prepare and Create both
// choose through here, so they agree on whether a headless context is wanted.
std::string ChosenBackend(const HostOptions& options, bool hasDisplay) {
    if (!options.backend.empty()) return options.backend;
    return options.headless || !hasDisplay ? "headless" : "window";
}

}  // namespace

void Host::Prepare(const HostOptions& options) {
    if (ChosenBackend(options, HasDisplay()) == "headless") EglHeadlessContext::Prepare();
}

void Host::FinishPrepared() {
    EglHeadlessContext::FinishPrepared();
}

std::unique_ptr<Host> Host::Create(const HostOptions& options, std::string& error) {
    std::unique_ptr<Host> host(new Host());
    host->options_ = options;
    Graphics::SetScreenSize(options.width, options.height);
    const bool hasDisplay = HasDisplay();
    const std::string want = ChosenBackend(options, hasDisplay);

    if (want == "null") {
        host->device_ = std::make_unique<NullDevice>();
    } else if (want == "window") {
        if (!hasDisplay) {
            error =
                "cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are unset); "
                "use --headless to render without one";
            return nullptr;
        }
        std::string why;
        auto window = SdlWindowContext::Create(options.width, options.height, options.title, why);
        if (!window) {
            error = why + " (use --headless to render without a display)";
            return nullptr;
        }
        host->context_ = std::move(window);
        host->device_ = std::make_unique<GlDevice>();
    } else if (want == "headless") {
        std::string why;
        auto egl = EglHeadlessContext::Create(why);
        if (!egl) {
            error = "cannot render headless: " + why;
            return nullptr;
        }
        host->context_ = std::move(egl);
        host->device_ = std::make_unique<GlDevice>();
    } else {
        error = "unknown backend \"" + want + "\" (window, headless, null)";
        return nullptr;
    }
    host->backend_ = want;
    GraphicsDevice::Install(host->device_.get());  // the render phase: engine::InstallRender
    Log::Info("Host: " + want + " backend, screen " + std::to_string(options.width) + "x" +
              std::to_string(options.height) +
              (host->device_->IsNull() ? std::string() : ", " + host->device_->Describe()));
    return host;
}

Host::~Host() {
    // Uninstall the device only if it is still the current one; another host may have installed
    // its own since.
    if (&GraphicsDevice::Current() == device_.get()) GraphicsDevice::Install(nullptr);
    // The fence and the device are released while the GL context still exists, so context_ must go
    // last.
    if (context_) fence_.Drain();
    device_.reset();
    context_.reset();
}

// The hooks capture this host and its window, so the host must outlive the World's last frame.
void Host::Attach(World& world) {
    if (auto* window = dynamic_cast<SdlWindowContext*>(context_.get())) {
        world.AddHook(
            FramePhase::Input,
            [this, window](World&) {
                if (!window->PumpEvents(Graphics::ScreenWidth(), Graphics::ScreenHeight()))
                    open_ = false;
            },
            -100);
    }
    world.AddHook(FramePhase::Present, [this](World&) { Present(Time::GetTime()); });
}

void Host::Present(double frameTime) {
    for (ScreenshotRequest& r : options_.screenshots) {
        // The small tolerance absorbs rounding in summed frame times: 0.9999999999 counts as 1
        // second.
        if (!r.taken && frameTime + 1e-9 >= r.seconds) WriteScreenshot(r);
    }
    if (auto* window = dynamic_cast<SdlWindowContext*>(context_.get())) {
        // Scale the frame into the window (letterboxed to keep its shape).
        int dw = 0, dh = 0;
        window->DrawableSize(dw, dh);
        auto screen = Graphics::ScreenTarget();
        // Binding through the device and asking GL for the binding yields the framebuffer name,
        // which the blit needs as its source.
        device_->BindRenderTarget(screen->TargetHandle());
        GLint readFb = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &readFb);
        const Letterbox box = Fit(dw, dh, screen->width(), screen->height());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // A scissor left on would cut both the clear and the blit.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFb));
        glBlitFramebuffer(0, 0, screen->width(), screen->height(), box.x, box.y, box.x + box.width,
                          box.y + box.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(readFb));
        window->SwapBuffers();
    }
    if (context_) fence_.EndFrame();
}

void Host::FinishFrames() {
    if (context_) fence_.Drain();
}

// Writes requests whose time never came, and counts only those that succeeded.
int Host::FlushScreenshots() {
    int written = 0;
    for (ScreenshotRequest& r : options_.screenshots) {
        if (!r.taken && WriteScreenshot(r)) ++written;
    }
    return written;
}

bool Host::WriteScreenshot(ScreenshotRequest& request) {
    // Marked before the attempt, so a failed write is not retried every frame.
    request.taken = true;
    Image frame = Graphics::ReadScreen();
    // The screen shows no transparency: a screenshot is opaque.
    for (std::size_t i = 3; i < frame.rgba.size(); i += 4) frame.rgba[i] = 255;
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(request.file).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::string error;
    if (!SavePng(request.file, frame, error)) {
        Log::Error("Screenshot " + request.file + " not written: " + error);
        ++failedScreenshots_;
        return false;
    }
    Log::Info("Screenshot " + request.file + " at " + std::to_string(Time::GetTime()) + " s");
    return true;
}

void Host::RequestScreenshot(std::string file) {
    // Time 0 makes it due at the next Present.
    options_.screenshots.push_back({0, std::move(file), false});
}

void Host::Minimize() {
    if (context_) context_->Minimize();
}

}  // namespace engine::host
