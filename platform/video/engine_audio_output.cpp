/*
 * Passes decoded sound to an engine stream opened by Configure, and remembers volume and play
 * state so that settings made before a stream exists reach it when it opens.
 */
#include "platform/video/engine_audio_output.h"

#include "engine/audio/audio_system.h"

namespace platform::video {

EngineAudioOutput::~EngineAudioOutput() {
    if (stream_) stream_->Close();
}

void EngineAudioOutput::Configure(int sampleRate, int channels) {
    std::lock_guard lock(mutex_);
    // The same rate and channel count keeps the current stream, so nothing is reopened.
    if (stream_ && stream_->frequency() == sampleRate && stream_->channels() == channels) return;
    if (stream_) stream_->Close();
    stream_ = engine::AudioSystem::OpenStream(sampleRate, channels);
    if (!stream_) return;
    stream_->SetVolume(volume_);
    stream_->SetPaused(!playing_);
}

void EngineAudioOutput::Push(const float* interleaved, int frames, double) {
    std::shared_ptr<engine::AudioStream> stream;
    {
        // Only the pointer is copied under the lock, so SetVolume and the other calls needn't wait
        // while samples are handed over.
        std::lock_guard lock(mutex_);
        stream = stream_;
    }
    if (stream && frames > 0) stream->Push(interleaved, static_cast<std::size_t>(frames));
}

void EngineAudioOutput::Flush() {
    std::lock_guard lock(mutex_);
    if (stream_) stream_->Clear();
}

void EngineAudioOutput::SetVolume(float volume) {
    std::lock_guard lock(mutex_);
    volume_ = volume;
    if (stream_) stream_->SetVolume(volume);
}

void EngineAudioOutput::SetPlaying(bool playing) {
    std::lock_guard lock(mutex_);
    playing_ = playing;
    if (stream_) stream_->SetPaused(!playing);
}

std::shared_ptr<engine::AudioStream> EngineAudioOutput::stream() const {
    std::lock_guard lock(mutex_);
    return stream_;
}

}  // namespace platform::video
