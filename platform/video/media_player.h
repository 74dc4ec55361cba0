#pragma once
// The media player component: opens a video file by a path relative to the app media folder,
// plays it through a VideoPlayback paced by the World's scaled clock (so a time scale of 0 holds
// the picture), and calls its listeners with (player, event, error code) in its Update, on the
// main thread. Under a fixed-step clock (headless runs, tests) decoding is deterministic: the same
// frames show at the same frame numbers on every run.
//
// Settings: `mediaPath` (opened at Start when not empty), `startWhenOpened` (Open without an
// explicit choice starts at once), `playbackRate` (given to the playback at each open, and at
// once while one is open), `loop`, `volume`.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/behaviour.h"
#include "platform/video/media_event.h"
#include "platform/video/video_playback.h"

namespace platform::video {

class MediaPlayer;

// The transport of an open video: what the app calls to play, pause, seek and ask.
class MediaControl {
  public:
    explicit MediaControl(VideoPlayback& playback) : playback_(playback) {}

    void Play() { playback_.Play(); }
    void Pause() { playback_.Pause(); }
    // Holds, goes back to the start and shows no picture until the next Play or Seek.
    void Stop() { playback_.Stop(); }
    // Back to the start, keeping the play state.
    void Rewind() { playback_.Rewind(); }
    // Fast seek to `ms` milliseconds (clamped to the media).
    void Seek(double ms) { playback_.Seek(ms); }
    bool IsPlaying() const { return playback_.IsPlaying(); }
    bool IsPaused() const { return playback_.IsPaused(); }
    bool IsFinished() const { return playback_.IsFinished(); }
    bool IsLooping() const { return playback_.Loop(); }
    void SetLooping(bool loop) { playback_.SetLoop(loop); }
    double GetCurrentTimeMs() const { return playback_.TimeMs(); }
    // NaN for a stream without a duration.
    double GetDurationMs() const { return playback_.DurationMs(); }
    float GetPlaybackRate() const { return playback_.Rate(); }
    // Negative rates play backwards (see VideoPlayback).
    void SetPlaybackRate(float rate) { playback_.SetRate(rate); }
    float GetVolume() const { return playback_.Volume(); }
    // 0 to 1.
    void SetVolume(float volume) { playback_.SetVolume(volume); }

  private:
    VideoPlayback& playback_;
};

class MediaPlayer : public engine::Behaviour {
    KORVEL_TYPE(MediaPlayer, engine::Behaviour);

    MediaPlayer();
    ~MediaPlayer() override;

    std::string mediaPath;        // opened at Start when not empty
    bool startWhenOpened = true;  // OpenMedia(path) starts at once
    bool loop = false;
    float volume = 1.0f;

    // The playback-rate setting: used at each open, and applied at once to an open video.
    float playbackRate() const { return playbackRate_; }
    void SetPlaybackRate(float rate);

    // Opens `path` (relative to the app media folder), starting at once when `autoStart`.
    // False when it cannot be played: one error naming the file and the reason, an Error event.
    bool OpenMedia(const std::string& path, bool autoStart);
    // Opens `path` with the start-when-opened setting.
    bool OpenMedia(const std::string& path) { return OpenMedia(path, startWhenOpened); }
    // Closes the open video (Closing event).
    void CloseMedia();
    // The path opened (relative, as given), empty when none is open.
    const std::string& MediaPath() const { return openedPath_; }
    bool VideoOpened() const { return playback_->IsOpen(); }
    // The transport of the open video; null while none is open.
    MediaControl* Control() { return VideoOpened() ? &control_ : nullptr; }

    // Shortcuts by name for scene events and animation clips (nothing happens while closed).
    void Play();
    void Pause();
    void Stop();
    void Rewind();
    void Seek(float ms);

    // Called with (player, event, error code) on the main thread in this player's Update.
    using Listener = std::function<void(MediaPlayer&, MediaEvent, MediaError)>;
    int AddListener(Listener listener);
    void RemoveListener(int id);

    // The decoded picture and the playback behind the control (the video surface reads these).
    const VideoPlayback& playback() const { return *playback_; }
    VideoPlayback& playback() { return *playback_; }

  protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void DeliverEvents();

    std::unique_ptr<VideoPlayback> playback_;
    MediaControl control_;
    std::string openedPath_;
    float playbackRate_ = 1.0f;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextListenerId_ = 0;
};

}  // namespace platform::video
