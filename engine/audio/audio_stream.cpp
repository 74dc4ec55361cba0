/*
 * Buffers interleaved float samples and mixes them into an output of another rate and channel
 * count. Push appends at the back; MixInto reads from the front at a fractional position,
 * interpolates between neighbouring frames and erases the whole frames it has passed. One mutex
 * guards the queue, position, volume and flags, so producer and mixer may call at the same time.
 * Close is final: later pushes are dropped and mixing returns 0.
 */
#include "engine/audio/audio_stream.h"

#include <algorithm>
#include <cmath>

namespace engine {

// At least one channel is kept because QueuedFrames and MixInto divide by the channel count.
AudioStream::AudioStream(int frequency, int channels)
    : frequency_(std::max(frequency, 1)), channels_(std::clamp(channels, 1, 8)) {}

void AudioStream::Push(const float* interleaved, std::size_t frames) {
    if (!interleaved) return;
    std::lock_guard lock(mutex_);
    if (closed_) return;
    queue_.insert(queue_.end(), interleaved,
                  interleaved + frames * static_cast<std::size_t>(channels_));
}

void AudioStream::Clear() {
    std::lock_guard lock(mutex_);
    queue_.clear();
    // The fraction belonged to the dropped samples; the next push starts exactly on its first
    // frame.
    position_ = 0.0;
}

std::size_t AudioStream::QueuedFrames() const {
    std::lock_guard lock(mutex_);
    return queue_.size() / static_cast<std::size_t>(channels_);
}

void AudioStream::SetVolume(float volume) {
    std::lock_guard lock(mutex_);
    volume_ = std::clamp(volume, 0.0f, 1.0f);
}

float AudioStream::Volume() const {
    std::lock_guard lock(mutex_);
    return volume_;
}

void AudioStream::SetPaused(bool paused) {
    std::lock_guard lock(mutex_);
    paused_ = paused;
}

bool AudioStream::Paused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

void AudioStream::Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    queue_.clear();
}

bool AudioStream::Closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

std::size_t AudioStream::MixInto(float* out, std::size_t frames, int outFrequency,
                                 int outChannels) {
    std::lock_guard lock(mutex_);
    if (paused_ || closed_ || !out || outFrequency <= 0 || outChannels <= 0) return 0;
    const auto ch = static_cast<std::size_t>(channels_);
    const std::size_t available = queue_.size() / ch;
    // Source frames per output frame. A 24000 Hz stream on a 48000 Hz output steps 0.5: four
    // output frames read positions 0, 0.5, 1 and 1.5, then two source frames are erased.
    const double step = static_cast<double>(frequency_) / outFrequency;
    std::size_t written = 0;
    for (; written < frames; ++written) {
        const auto i0 = static_cast<std::size_t>(position_);
        if (i0 >= available) break;
        const double frac = position_ - static_cast<double>(i0);
        // The last queued frame has no successor yet, so it is blended with itself.
        const std::size_t i1 = std::min(i0 + 1, available - 1);
        for (int c = 0; c < outChannels; ++c) {
            // Mono spreads to every output channel; extra input channels fold onto the last.
            const std::size_t src = std::min(static_cast<std::size_t>(c), ch - 1);
            const float a = queue_[i0 * ch + src];
            const float b = queue_[i1 * ch + src];
            out[written * static_cast<std::size_t>(outChannels) + static_cast<std::size_t>(c)] +=
                volume_ * static_cast<float>(a + (b - a) * frac);
        }
        position_ += step;
    }
    // When the rate is reduced, the position can pass the end of the queue. With step 2 and three
    // queued frames, reads at 0 and 2 leave it at 4; three frames are erased and the remaining 1
    // skips the first frame of the next push.
    const auto consumed = std::min(static_cast<std::size_t>(position_), available);
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(consumed * ch));
    position_ -= static_cast<double>(consumed);
    return written;
}

}  // namespace engine
