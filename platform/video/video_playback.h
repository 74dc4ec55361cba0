#pragma once
// The player without the engine: opens a file, decodes it on a worker thread and presents the
// frame for the media clock, which advances only by the time given to Update (so a paused clock,
// or a time scale of 0, holds the picture). Every call and every event is on the main thread.
//
// Rates: any finite rate. Above 0 the clock runs forwards at that speed; 0 holds the picture
// while still "playing"; below 0 the clock runs backwards and the picture follows it frame by
// frame (each backward frame is decoded from the key frame before it, so long key-frame intervals
// cost decoding time). Playing backwards ends at the start with FinishedPlaying, or, when
// looping, goes on from the end. Sound plays only at rate 1; otherwise it is skipped.
//
// Deterministic mode (headless runs, tests): Update waits for the frame that the clock asks for,
// so the same clock steps present the same frames at the same updates on every run.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/video/media_event.h"
#include "platform/video/media_info.h"
#include "platform/video/video_frame.h"

namespace platform::video {

class AudioOutput;
class DecodeWorker;

struct PlaybackOptions {
    bool deterministic = false;   // Update waits for the frame the clock needs
    std::size_t queueFrames = 4;  // frames decoded ahead
    int decoderThreads = 0;       // 0: by picture size (1 to 4)
};

struct MediaEventRecord {
    MediaEvent type;
    MediaError error = MediaError::None;
};

class VideoPlayback {
  public:
    explicit VideoPlayback(PlaybackOptions options = {});
    ~VideoPlayback();
    VideoPlayback(const VideoPlayback&) = delete;
    VideoPlayback& operator=(const VideoPlayback&) = delete;

    // Opens `path` (closing what was open) and, with `autoStart`, plays it. False when the file
    // cannot be played: one error is logged naming the file and the reason, and an Error event
    // with LoadFailed is queued.
    bool Open(const std::string& path, bool autoStart);
    // Closes the open file (Closing event); the picture goes away.
    void Close();
    // The path opened last, empty when none is open.
    const std::string& Path() const { return path_; }
    bool IsOpen() const { return worker_ != nullptr; }
    const MediaInfo& Info() const { return info_; }

    // Starts or resumes playback; after the end, starts again from the beginning (from the end
    // when the rate is negative).
    void Play();
    // Holds the clock and the picture.
    void Pause();
    // Holds, returns to the start and takes the picture away until the next Play or Seek.
    void Stop();
    // Goes back to the start, keeping the play state.
    void Rewind();
    // Moves the clock to `ms` milliseconds (clamped to the media) and shows the frame there.
    void Seek(double ms);

    bool IsPlaying() const { return playing_; }
    bool IsPaused() const { return paused_; }
    bool IsFinished() const { return finished_; }
    bool Loop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }
    double TimeMs() const { return mediaTime_ * 1000.0; }
    // NaN for a stream that has no duration.
    double DurationMs() const;
    float Rate() const { return rate_; }
    // Any finite rate (see above); others are refused with a warning.
    void SetRate(float rate);
    float Volume() const { return volume_; }
    // Clamped to 0..1.
    void SetVolume(float volume);
    // Where the sound goes; a silent output by default. Takes effect at the next Open.
    void SetAudioOutput(std::shared_ptr<AudioOutput> output);
    AudioOutput& Audio() const { return *audio_; }

    // Advances the clock by `seconds` times the rate (when playing) and presents its frame.
    void Update(double seconds);
    // Deterministic mode on or off (see above); takes effect at the next Update.
    void SetDeterministic(bool deterministic) { options_.deterministic = deterministic; }
    bool Deterministic() const { return options_.deterministic; }
    // Refuses an open on the caller's grounds (e.g. a path outside the media folder) exactly as a
    // file that cannot be read: what was open is closed, one error is logged, an Error event
    // queued.
    void RefuseOpen(const std::string& path, const std::string& reason);
    // Events queued since the last call, oldest first.
    std::vector<MediaEventRecord> TakeEvents();

    // The frame on show, or null (nothing open, stopped, not yet decoded).
    std::shared_ptr<const VideoFrame> CurrentFrame() const { return current_; }
    // Changes whenever the frame on show changes (a new frame, or none).
    std::uint64_t FrameVersion() const { return frameVersion_; }
    // Frames the decoding pool holds (for memory checks).
    std::size_t PooledFrames() const;

  private:
    void Fail(const std::string& reason);
    void Restart(double seconds);
    void PresentForward();
    void PresentBackward();
    void ShowFrame(std::shared_ptr<const VideoFrame> frame);
    void ReportDecodeError(const std::string& reason);
    void Finish(double time);
    double Span() const;
    int Direction() const { return rate_ < 0 ? -1 : 1; }
    void Push(MediaEvent type, MediaError error = MediaError::None);
    void SyncAudio();

    PlaybackOptions options_;
    std::shared_ptr<AudioOutput> audio_;
    std::unique_ptr<DecodeWorker> worker_;
    std::string path_;
    MediaInfo info_;
    std::vector<MediaEventRecord> events_;

    double mediaTime_ = 0.0;
    float rate_ = 1.0f;
    float volume_ = 1.0f;
    bool playing_ = false;
    bool paused_ = false;
    bool finished_ = false;
    bool loop_ = false;
    bool showPicture_ = false;
    bool restartPending_ = false;  // the next queued frame is the first after a restart
    bool endSeen_ = false;
    double endTime_ = 0.0;
    double knownEnd_ = std::numeric_limits<double>::quiet_NaN();
    bool errorReported_ = false;
    bool firstFrameShown_ = false;
    bool audible_ = true;

    std::shared_ptr<const VideoFrame> current_;
    std::uint64_t frameVersion_ = 0;
};

}  // namespace platform::video
