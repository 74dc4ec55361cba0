#include "platform/ffmpeg/ffmpeg_libs.h"

#include <dlfcn.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/core/library_load.h"
#include "engine/core/load_gate.h"
#include "engine/core/profiler.h"

namespace platform::ffmpeg {
namespace {

struct State {
    std::once_flag once;
    bool loaded = false;
    std::string error;
    Functions functions;
};

// Never destroyed: a background load may still be running while the process exits.
State& S() {
    static State* state = new State;
    return *state;
}

void LoadOnce(State& s) {
    engine::profile::Zone zone("FFmpeg load", "load");
    // Each library by the major version the project was built against, dependencies first.
    const std::string names[] = {
        "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR),
        "libswresample.so." + std::to_string(LIBSWRESAMPLE_VERSION_MAJOR),
        "libswscale.so." + std::to_string(LIBSWSCALE_VERSION_MAJOR),
        "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR),
        "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR),
    };
    void* handles[5] = {};
    for (int i = 0; i < 5; ++i) {
        // Local: found through these handles only, never by other libraries' look-ups; their
        // references bind among FFmpeg's own libraries first (binding their tens of thousands
        // otherwise searches every library of the executable before theirs, a third of the load).
        handles[i] = dlopen(names[i].c_str(), RTLD_NOW | RTLD_LOCAL | engine::kOwnSymbolsFirst);
        if (!handles[i]) {
            const char* why = dlerror();
            s.error = "FFmpeg's library " + names[i] + " cannot be loaded" +
                      (why ? std::string(": ") + why : std::string());
            return;
        }
    }
    const auto find = [&](const char* name) -> void* {
        for (void* h : handles)
            if (void* f = dlsym(h, name)) return f;
        return nullptr;
    };
#define KORVEL_FFMPEG_BIND(name)                                         \
    s.functions.name = reinterpret_cast<decltype(&::name)>(find(#name)); \
    if (!s.functions.name) {                                             \
        s.error = "FFmpeg's libraries have no function " #name;          \
        return;                                                          \
    }
    KORVEL_FFMPEG_FUNCTIONS(KORVEL_FFMPEG_BIND)
#undef KORVEL_FFMPEG_BIND
    s.loaded = true;
}

}  // namespace

bool Load(std::string& error) {
    State& s = S();
    std::call_once(s.once, [&s] { LoadOnce(s); });
    if (!s.loaded) error = s.error;
    return s.loaded;
}

namespace {

// The background load, as the process's exit sees it: an exit must not run the libraries'
// teardown while the loader is still starting FFmpeg's libraries (their start-up code calls
// into libraries being torn down), so it waits for a load under way and stops one not begun.
struct Background {
    std::mutex mutex;
    std::condition_variable done;
    bool loading = false;
    bool exiting = false;
    bool started = false;   // the thread was started
    bool finished = false;  // and has ended its work
};

// Never destroyed, like the state: the thread may outlive the exit handlers.
Background& B() {
    static Background* background = new Background;
    return *background;
}

void BackgroundLoad() {
    State& s = S();
    std::call_once(s.once, [&s] {
        // The renderer's libraries first, when they are loading: they are wanted before any
        // media opens, and the loader would load both in turn anyway.
        engine::load_gate::WaitForUrgent();
        {
            std::lock_guard lock(B().mutex);
            if (B().exiting) {
                s.error = "FFmpeg was not loaded: the process is ending";
                return;
            }
            B().loading = true;
        }
        LoadOnce(s);
        std::lock_guard lock(B().mutex);
        B().loading = false;
    });  // the caller's own Load() reports a failure
    std::lock_guard lock(B().mutex);
    B().finished = true;
    B().done.notify_all();
}

void WaitForBackgroundLoadAtExit() {
    std::unique_lock lock(B().mutex);
    B().exiting = true;
    B().done.wait(lock, [] { return !B().loading; });
}

}  // namespace

void LoadInBackground() {
    static std::once_flag started;
    std::call_once(started, [] {
        try {
            std::thread(BackgroundLoad).detach();
            {
                std::lock_guard lock(B().mutex);
                B().started = true;
            }
            // The last resort of processes that end without WaitForBackgroundLoad().
            std::atexit(WaitForBackgroundLoadAtExit);
        } catch (const std::system_error&) {
            // No thread to spare: the first Load() loads in the caller's thread as before.
        }
    });
}

void WaitForBackgroundLoad() {
    std::unique_lock lock(B().mutex);
    B().done.wait(lock, [] { return !B().started || B().finished; });
}

const Functions& Bound() {
    State& s = S();
    if (!s.loaded) {
        std::fprintf(stderr, "korvel: an FFmpeg function was called before FFmpeg was loaded\n");
        std::abort();
    }
    return s.functions;
}

}  // namespace platform::ffmpeg
