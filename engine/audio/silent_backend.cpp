#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_stream.h"

namespace engine {

VoiceId SilentAudioBackend::Start(const AudioClip&, bool, float) {
    ++live_;
    return next_++;
}

void SilentAudioBackend::Stop(VoiceId voice) {
    if (voice != 0 && live_ > 0) --live_;
}

void SilentAudioBackend::AddStream(std::shared_ptr<AudioStream> stream) {
    // Nothing is heard headless; the queue is dropped so a producer never backs up.
    if (stream) stream->Clear();
}

}  // namespace engine
