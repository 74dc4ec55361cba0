/*
 * Drives one media player through a list of files and takes its cue from a second player that it
 * only watches. Play opens the current entry and leaves the start to the DelayedStart routine,
 * which checks `intent` again after its wait, so a Pause or Stop in between cancels the start.
 * Update starts the cycle once the watched player is past the fade time; from then on the finish
 * events of its own player move the list forward through BeginNextVideo. `isFading` is the latch
 * between the two: set by Update, cleared when entry 0 finishes or on Stop.
 */
#include "korvel/experience/movie_helper_splash.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "engine/input/input.h"
#include "engine/scene/scene_object.h"
#include "korvel/util/utils.h"

namespace korvel {

namespace video = platform::video;

KORVEL_REGISTER(MovieHelperSplash) {
    KORVEL_FIELD(applyTo);
    KORVEL_FIELD(videoDirectory);
    KORVEL_FIELD(videos);
    KORVEL_FIELD(hasFadeOut);
    KORVEL_FIELD(fadeAtTime);
    KORVEL_FIELD(useTextureSwapping);
    KORVEL_FIELD(defaultTextures);
    KORVEL_FIELD(currentVideoIndex);
    KORVEL_FIELD(isFading);
    type.Operation("Play", &Self::Play);
    KORVEL_OP(Pause);
    KORVEL_OP(Stop);
    KORVEL_OP(Forward);
    KORVEL_OP(Rewind);
    KORVEL_OP(SetVideoTime);
}

// The controlled player sits on this object, while the watched one is looked up below the parent.
// Without a parent the watched reference stays null, and Update then starts no cycle.
void MovieHelperSplash::Awake() {
    mediaPlayer_ = GetComponent<video::MediaPlayer>();
    const engine::Transform* parent = transform().parent();
    videoPlayer_ =
        parent ? Utils::FindComponent<video::MediaPlayer>(parent, kWatchedPlayer) : nullptr;
    if (auto* player = mediaPlayer_.get()) {
        // The listener holds a reference and tests it at each event, so an event that arrives
        // after this component is gone does nothing.
        engine::Ref<MovieHelperSplash> self(this);
        player->AddListener(
            [self](video::MediaPlayer&, video::MediaEvent event, video::MediaError) {
                if (MovieHelperSplash* h = self.get()) h->OnPlayerEvent(event);
            });
    }
}

// The index is not checked: it must lie in 0 to videos.size() - 1. Play and BeginNextVideo bring
// it into range first.
std::string MovieHelperSplash::PathOf(int index) const {
    return videoDirectory + "/" + videos[std::size_t(index)];
}

// The player gets the product of both volumes, so 0.5 with a master of 0.8 plays at 0.4. Without a
// control nothing is sent, but both values are kept for the next call.
void MovieHelperSplash::ApplyVolume() {
    video::MediaPlayer* player = mediaPlayer_.get();
    if (!player || !player->Control()) return;
    player->Control()->SetVolume(_volume * _masterVolume);
}

void MovieHelperSplash::SetVolume(float volume) {
    _volume = volume;
    ApplyVolume();
}

void MovieHelperSplash::SetMasterVolume(float volume) {
    _masterVolume = volume;
    ApplyVolume();
}

bool MovieHelperSplash::OpenVideo(const std::string& path, bool bAutoPlay) {
    video::MediaPlayer* player = mediaPlayer_.get();
    if (!player) return false;
    const bool opened = player->OpenMedia(path, bAutoPlay);
    // Applied again here because a volume set while the player had no control has not reached it
    // yet.
    ApplyVolume();
    return opened;
}

bool MovieHelperSplash::Play(float) {
    video::MediaPlayer* player = mediaPlayer_.get();
    if (!Utils::ActiveAndEnabled(player) || videos.empty()) return false;
    // The index is a public field, so a value outside the list falls back to the first entry.
    if (currentVideoIndex < 0 || currentVideoIndex >= int(videos.size())) currentVideoIndex = 0;
    const std::string path = PathOf(currentVideoIndex);
    // A file that is already loaded is not opened again; it starts from where the player stands.
    if (player->MediaPath() != path) {
        engine::Log::Info("video paths are different: " + player->MediaPath() + ", " + path);
        if (!OpenVideo(path, false)) return false;
    }
    intent = Intent::playing;
    // Keeps the player from starting by itself on opening, which would bypass the delay and the
    // intent check.
    player->startWhenOpened = false;
    StartRoutine(DelayedStart(kStartDelay));
    return true;
}

// Also serves BeginNextVideo, which does not touch `intent`: its video starts only if the intent
// is `playing` when the wait ends. A NaN, zero or negative delay skips the wait.
engine::Routine MovieHelperSplash::DelayedStart(float delay) {
    if (std::isnan(delay)) delay = 0;
    if (delay > 0) co_await engine::Seconds{delay};
    if (intent != Intent::playing) co_return;
    if (video::MediaPlayer* player = mediaPlayer_.get()) player->Play();
}

void MovieHelperSplash::Pause() {
    // Set before the null check, so a pending start is cancelled even without a player. The rate
    // goes back to 1 below to drop any speed left by Forward or Rewind.
    intent = Intent::paused;
    video::MediaPlayer* player = mediaPlayer_.get();
    if (!player) return;
    player->SetPlaybackRate(1);
    player->Pause();
}

void MovieHelperSplash::Stop() {
    intent = Intent::stopped;
    if (video::MediaPlayer* player = mediaPlayer_.get()) {
        player->SetPlaybackRate(1);
        player->Stop();
    }
    // With the index back at 0, the next Play finds a different path if a later entry is still
    // loaded, and opens the first one. Clearing `isFading` lets Update begin a new cycle.
    currentVideoIndex = 0;
    isFading = false;
    SetVideoTime(0);
    if (useTextureSwapping) ShowDefaultTexture(1);
}

// An index without a texture leaves the surface as it is, so the texture list may be shorter than
// the video list.
void MovieHelperSplash::ShowDefaultTexture(int index) {
    if (index < 0 || index >= int(defaultTextures.size())) return;
    if (auto* surface = applyTo.get())
        surface->SetDefaultTexture(defaultTextures[std::size_t(index)].shared());
}

// This query and those below give a neutral answer without a player or control: false, a rate of
// 1, or a time of 0.
bool MovieHelperSplash::IsPlaying() {
    auto* c = mediaPlayer_ ? mediaPlayer_->Control() : nullptr;
    return c && c->IsPlaying();
}
bool MovieHelperSplash::IsPaused() {
    auto* c = mediaPlayer_ ? mediaPlayer_->Control() : nullptr;
    return c && c->IsPaused();
}
bool MovieHelperSplash::Loop() {
    auto* c = mediaPlayer_ ? mediaPlayer_->Control() : nullptr;
    return c && c->IsLooping();
}
void MovieHelperSplash::SetLoop(bool loop) {
    if (auto* c = mediaPlayer_ ? mediaPlayer_->Control() : nullptr) c->SetLooping(loop);
}
float MovieHelperSplash::PlaybackRate() {
    auto* c = mediaPlayer_ ? mediaPlayer_->Control() : nullptr;
    return c ? c->GetPlaybackRate() : 1.0f;
}
void MovieHelperSplash::SetPlaybackRate(float rate) {
    if (auto* c = mediaPlayer_ ? mediaPlayer_->Control() : nullptr) c->SetPlaybackRate(rate);
}
void MovieHelperSplash::SetAutoPlay(bool autoplay) {
    if (auto* player = mediaPlayer_.get()) player->startWhenOpened = autoplay;
}
// From rate 1, repeated calls give 2, 4, 8; from a rewind at -4 the first call goes straight to 2.
// Rewind mirrors this with negative rates.
void MovieHelperSplash::Forward() {
    const float rate = PlaybackRate();
    SetPlaybackRate(rate > 0 ? rate * 2 : 2);
}
void MovieHelperSplash::Rewind() {
    const float rate = PlaybackRate();
    SetPlaybackRate(rate < 0 ? rate * 2 : -2);
}
float MovieHelperSplash::GetVideoDuration() {
    auto* c = mediaPlayer_ ? mediaPlayer_->Control() : nullptr;
    if (!c) return 0;
    const double ms = c->GetDurationMs();
    // The duration can be NaN, which is reported as 0; otherwise 12500 ms becomes 12.5 s.
    return std::isnan(ms) ? 0.0f : float(ms / 1000.0);
}
float MovieHelperSplash::GetVideoTime() {
    auto* c = mediaPlayer_ ? mediaPlayer_->Control() : nullptr;
    return c ? float(c->GetCurrentTimeMs() / 1000.0) : 0.0f;
}
void MovieHelperSplash::SetVideoTime(float time) {
    video::MediaPlayer* player = mediaPlayer_.get();
    // Seeking needs an opened video; before that the request is dropped, not stored.
    if (!player || !player->VideoOpened()) return;
    player->Control()->Seek(double(time) * 1000.0);
}

void MovieHelperSplash::BeginNextVideo(bool skip, float addedDelay) {
    if (videos.empty()) return;
    const int count = int(videos.size());
    float delay = kInterstitialDelay;
    // The longer wait applies when leaving the last entry after a normal finish: OnPlayerEvent
    // passes 1, giving 2 s. The handover from Update passes `skip` and keeps 1 s.
    if (currentVideoIndex == count - 1 && !skip) delay = addedDelay + 1.0f;
    // A file that cannot be opened is skipped (at most once round the list), so one missing or
    // broken file does not end the cycle.
    for (int attempt = 0; attempt < count; ++attempt) {
        // With three entries and index 2 this gives 0. If no file opens, the index has gone once
        // round to where it began and no start is scheduled.
        currentVideoIndex = (currentVideoIndex + 1) % count;
        engine::Log::Info("<color=red> Current Video = " + std::to_string(currentVideoIndex) +
                          " </color>");
        if (OpenVideo(PathOf(currentVideoIndex), false)) {
            StartRoutine(DelayedStart(delay));
            return;
        }
        engine::Log::Warning("MovieHelperSplash: skipping " + PathOf(currentVideoIndex));
    }
}

void MovieHelperSplash::OnPlayerEvent(video::MediaEvent event) {
    if (event == video::MediaEvent::FinishedPlaying) {
        // Entry 0 closes the cycle: after a handover at index 0, three entries play as 1, 2, 0.
        // Outside a cycle, a finished later entry has no follow-up.
        if (currentVideoIndex == 0) {
            isFading = false;
        } else if (isFading) {
            BeginNextVideo(false, 1.0f);
            engine::Log::Info("<color=blue> Beginning next video </color>");
        }
    } else if (event == video::MediaEvent::FirstFrameReady && useTextureSwapping) {
        // Swapped at the first frame of the new video, not when its file is opened.
        ShowDefaultTexture(currentVideoIndex);
    }
}

void MovieHelperSplash::Update() {
    if (hasFadeOut && !isFading) {
        video::MediaPlayer* watched = videoPlayer_.get();
        video::MediaControl* c = watched ? watched->Control() : nullptr;
        // The player counts in milliseconds and the setting in seconds: 4.5 is compared as 4500.
        if (c && c->GetCurrentTimeMs() > double(fadeAtTime) * 1000.0) {
            // Set before the call so that later frames, where the watched player is still past the
            // mark, do not advance the list again.
            isFading = true;
            BeginNextVideo(true, 0.0f);
        }
    }
    // Space logs the watched player's position in milliseconds, or 0 without one.
    if (engine::Input::GetKeyDown(engine::Key::Space)) {
        video::MediaPlayer* watched = videoPlayer_.get();
        video::MediaControl* c = watched ? watched->Control() : nullptr;
        engine::Log::Warning(std::to_string(c ? c->GetCurrentTimeMs() : 0.0));
    }
}

}  // namespace korvel
