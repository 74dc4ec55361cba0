/*
 * Keeps the play, pause and stop state of one clip by AudioSystem's clock and passes each change
 * on to the backend voice. No callback reports the end of a clip: Refresh notices it when
 * IsPlaying, Time or Pause is called.
 */
#include "engine/audio/audio_playback.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_system.h"

namespace engine {

AudioPlayback::~AudioPlayback() {
    // A voice id means something only to the backend that issued it, so `backend_` is compared
    // with the active one before it is used.
    if (voice_ != 0 && backend_ == &AudioSystem::Backend()) backend_->Stop(voice_);
}

void AudioPlayback::SetClip(std::shared_ptr<AudioClip> clip) {
    if (clip == clip_) return;
    Stop();
    clip_ = std::move(clip);
}

void AudioPlayback::SetVolume(float volume) {
    // NaN and both infinities become 0, so they mute the voice.
    volume_ = std::clamp(std::isfinite(volume) ? volume : 0.0f, 0.0f, 1.0f);
    if (voice_ != 0 && backend_ == &AudioSystem::Backend()) backend_->SetVolume(voice_, volume_);
}

void AudioPlayback::SetLoop(bool loop) {
    // The mixer cannot change a running chunk's loop count; the clock's view changes at once and
    // the sound follows from the next Play.
    loop_ = loop;
}

void AudioPlayback::Play() {
    Stop();
    if (!clip_) return;
    backend_ = &AudioSystem::Backend();
    voice_ = backend_->Start(*clip_, loop_, volume_);
    // Playing even if Start returned 0: the clip then runs silently for its normal length.
    state_ = State::Playing;
    startClock_ = AudioSystem::Clock();
}

void AudioPlayback::Pause() {
    // Lets a clip that has already ended become Stopped instead of Paused.
    Refresh();
    if (state_ != State::Playing) return;
    pausedAt_ = Elapsed();
    state_ = State::Paused;
    if (voice_ != 0 && backend_ == &AudioSystem::Backend()) backend_->Pause(voice_);
}

void AudioPlayback::UnPause() {
    if (state_ != State::Paused) return;
    state_ = State::Playing;
    // Started at 10 and paused at 13, 3 seconds are held; resuming at 20 sets the start to 17, so
    // Elapsed continues from 3.
    startClock_ = AudioSystem::Clock() - pausedAt_;
    if (voice_ != 0 && backend_ == &AudioSystem::Backend()) backend_->Resume(voice_);
}

void AudioPlayback::Stop() {
    if (voice_ != 0 && backend_ == &AudioSystem::Backend()) backend_->Stop(voice_);
    voice_ = 0;
    backend_ = nullptr;
    state_ = State::Stopped;
    pausedAt_ = 0.0;
}

bool AudioPlayback::IsPlaying() {
    Refresh();
    return state_ == State::Playing;
}

double AudioPlayback::Time() {
    Refresh();
    if (state_ == State::Stopped || !clip_) return 0.0;
    const double elapsed = state_ == State::Paused ? pausedAt_ : Elapsed();
    const double length = clip_->length();
    // A looping 2.5 second clip after 6 seconds is at 1.0.
    if (loop_ && length > 0.0) return std::fmod(elapsed, length);
    return std::min(elapsed, length);
}

double AudioPlayback::Elapsed() const {
    return AudioSystem::Clock() - startClock_;
}

void AudioPlayback::Refresh() {
    // Looping voices run until stopped, and paused ones can't end.
    if (state_ != State::Playing || !clip_ || loop_) return;
    if (Elapsed() >= clip_->length()) Stop();
}

}  // namespace engine
