#pragma once
// The process-wide audio state: the active backend, the audio clock and the application's pause.
// The clock advances once a frame by the unscaled frame time (the World's animation hook calls
// Advance) and stands still while the application is paused, in a window and headless alike.
#include <memory>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_stream.h"

namespace engine {

class AudioSystem {
  public:
    // The backend in use; silent until a window opens the device.
    static AudioBackend& Backend();
    // Replaces the backend (stops nothing: callers switch before any sound plays).
    static void UseBackend(std::unique_ptr<AudioBackend> backend);
    // Opens the SDL2_mixer device; keeps the silent backend (with a warning) when it cannot.
    static bool OpenDevice();
    // Clock back to 0 and not paused; the backend stays (run when a World is created, which may
    // come after a window opened the device).
    static void Reset();

    // Audio time in seconds: the sum of the unscaled frame times while not paused.
    static double Clock();
    // Moves the clock on by `seconds` (ignored while paused or when negative).
    static void Advance(double seconds);

    // The application's pause: every voice and stream holds, and the clock stops.
    static void SetApplicationPaused(bool paused);
    static bool ApplicationPaused();

    // A stream mixed by the active backend at its output format; Close() it when done.
    static std::shared_ptr<AudioStream> OpenStream(int frequency, int channels);
};

}  // namespace engine
