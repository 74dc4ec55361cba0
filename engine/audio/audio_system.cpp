/*
 * Keeps one process-wide state of backend, clock and pause flag behind static functions. The
 * backend pointer is never null, since a silent one stands in, and the pause flag is carried over
 * to whichever backend is active.
 */
#include "engine/audio/audio_system.h"

#include "engine/core/log.h"

namespace engine {
namespace {

struct State {
    std::unique_ptr<AudioBackend> backend = std::make_unique<SilentAudioBackend>();
    double clock = 0.0;
    bool paused = false;
};

State& S() {
    static State state;
    return state;
}

}  // namespace

AudioBackend& AudioSystem::Backend() {
    return *S().backend;
}

void AudioSystem::UseBackend(std::unique_ptr<AudioBackend> backend) {
    if (!backend) backend = std::make_unique<SilentAudioBackend>();
    S().backend = std::move(backend);
    if (S().paused) S().backend->PauseAll(true);
}

bool AudioSystem::OpenDevice() {
    auto backend = CreateSdlMixerBackend();
    if (!backend) return false;
    UseBackend(std::move(backend));
    return true;
}

void AudioSystem::Reset() {
    // The backend is released while the flag still says paused; once it is cleared,
    // SetApplicationPaused(false) would return early and leave the voices held.
    if (S().paused) S().backend->PauseAll(false);
    S().clock = 0.0;
    S().paused = false;
}

double AudioSystem::Clock() {
    return S().clock;
}

void AudioSystem::Advance(double seconds) {
    // Written as a negated comparison so that NaN is refused along with zero and negative times.
    if (S().paused || !(seconds > 0.0)) return;
    S().clock += seconds;
}

void AudioSystem::SetApplicationPaused(bool paused) {
    // The frame hook calls this every frame, so only a change of state reaches the backend.
    if (S().paused == paused) return;
    S().paused = paused;
    S().backend->PauseAll(paused);
}

bool AudioSystem::ApplicationPaused() {
    return S().paused;
}

std::shared_ptr<AudioStream> AudioSystem::OpenStream(int frequency, int channels) {
    auto stream = std::make_shared<AudioStream>(frequency, channels);
    S().backend->AddStream(stream);
    return stream;
}

}  // namespace engine
