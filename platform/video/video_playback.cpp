/*
 * Plays one video file against a clock that the caller advances through Update. Open hands a
 * MediaDecoder to a DecodeWorker, and the two Present methods drain the worker's queue until the
 * shown frame fits mediaTime_. Seeks, stops, loops and changes of direction go through Restart,
 * which has the worker begin again elsewhere and keeps restartPending_ set until a frame from
 * there is taken. Events collect in events_ until TakeEvents fetches them.
 */
#include "platform/video/video_playback.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/profiler.h"
#include "platform/video/audio_output.h"
#include "platform/video/decode_worker.h"
#include "platform/video/media_decoder.h"

namespace platform::video {

namespace {
constexpr double kTimeEpsilon = 1e-6;  // clock sums against frame times
}

const char* MediaEventName(MediaEvent event) {
    switch (event) {
        case MediaEvent::MetaDataReady:
            return "MetaDataReady";
        case MediaEvent::ReadyToPlay:
            return "ReadyToPlay";
        case MediaEvent::Started:
            return "Started";
        case MediaEvent::FirstFrameReady:
            return "FirstFrameReady";
        case MediaEvent::FinishedPlaying:
            return "FinishedPlaying";
        case MediaEvent::Closing:
            return "Closing";
        case MediaEvent::Error:
            return "Error";
    }
    return "Unknown";
}

// Starts with a silent output so that audio_ is never null and the other methods can use it
// unchecked.
VideoPlayback::VideoPlayback(PlaybackOptions options)
    : options_(options), audio_(std::make_shared<SilentAudioOutput>()) {}

VideoPlayback::~VideoPlayback() = default;

bool VideoPlayback::Open(const std::string& path, bool autoStart) {
    // What the previous file still had queued is about that file: drop it.
    events_.clear();
    // Runs after the clear, so the old file's Closing event stays in the queue ahead of the new
    // file's events.
    Close();
    DecoderOptions decoderOptions;
    decoderOptions.threads = options_.decoderThreads;
    std::string reason;
    std::unique_ptr<MediaDecoder> decoder = MediaDecoder::Open(path, decoderOptions, reason);
    if (!decoder) {
        Fail(path + "\": " + reason);
        return false;
    }
    // Set before the worker takes the decoder over, as the output has to be known before decoding
    // starts.
    decoder->SetAudioOutput(audio_.get());
    MediaInfo info = decoder->Info();
    auto worker = std::make_unique<DecodeWorker>(std::move(decoder), options_.queueFrames);
    // A file is only playable once it yields a picture: wait for the first one.
    QueuedFrame first;
    {
        engine::profile::Zone zone("first picture", "decode");
        // Front only looks: the picture stays queued, and in forward play the first Update pops
        // and shows it.
        worker->Front(first, true);
    }
    if (first.end) {
        Fail(path + "\": " + (first.error.empty() ? "no picture can be decoded" : first.error));
        return false;
    }
    // The new file's state is set only from here on, so a failure above leaves the playback
    // closed.
    worker_ = std::move(worker);
    info_ = std::move(info);
    path_ = path;
    mediaTime_ = 0.0;
    playing_ = paused_ = finished_ = false;
    showPicture_ = true;
    restartPending_ = true;
    endSeen_ = false;
    knownEnd_ = std::numeric_limits<double>::quiet_NaN();
    errorReported_ = false;
    firstFrameShown_ = false;
    audio_->SetVolume(volume_);
    // The worker began by decoding forward; a negative rate needs it started again in the other
    // direction.
    if (Direction() < 0) Restart(0.0);
    SyncAudio();
    Push(MediaEvent::MetaDataReady);
    Push(MediaEvent::ReadyToPlay);
    if (autoStart) Play();
    return true;
}

void VideoPlayback::RefuseOpen(const std::string& path, const std::string& reason) {
    events_.clear();
    Close();
    Fail(path + "\": " + reason);
}

// `what` begins with the path and its closing quote; the opening quote is in the text here.
void VideoPlayback::Fail(const std::string& what) {
    engine::Log::Error("VideoPlayback: cannot open \"" + what);
    Push(MediaEvent::Error, MediaError::LoadFailed);
}

void VideoPlayback::Close() {
    if (!worker_) return;
    Push(MediaEvent::Closing);
    // The worker goes before the flush, so the decoder that feeds the output is gone when the
    // output is emptied.
    worker_.reset();
    audio_->Flush();
    audio_->SetPlaying(false);
    path_.clear();
    info_ = MediaInfo{};
    playing_ = paused_ = finished_ = false;
    mediaTime_ = 0.0;
    ShowFrame(nullptr);
}

void VideoPlayback::Play() {
    if (!worker_) {
        engine::Log::Warning("VideoPlayback: Play with no file open");
        return;
    }
    // Playing on from an end starts over: at 0 going forward, at the end of the media going
    // backwards. If that end is still unknown, backward play has only 0 to start from.
    if (finished_ || (Direction() < 0 && mediaTime_ <= 0.0)) {
        finished_ = false;
        double from = 0.0;
        if (Direction() < 0) {
            const double span = Span();
            from = std::isfinite(span) ? span : 0.0;
        }
        mediaTime_ = from;
        Restart(from);
    }
    showPicture_ = true;
    paused_ = false;
    // Play on a video that is already playing raises no second Started event.
    if (!playing_) {
        playing_ = true;
        Push(MediaEvent::Started);
    }
    SyncAudio();
}

void VideoPlayback::Pause() {
    if (!playing_) return;
    playing_ = false;
    paused_ = true;
    SyncAudio();
}

// Restarts the worker at 0 right away, so frames for the next Play can be decoded meanwhile. Until
// Play or Seek sets showPicture_ again, Update shows nothing.
void VideoPlayback::Stop() {
    playing_ = paused_ = finished_ = false;
    if (!worker_) return;
    mediaTime_ = 0.0;
    showPicture_ = false;
    ShowFrame(nullptr);
    Restart(0.0);
    SyncAudio();
}

void VideoPlayback::Rewind() {
    Seek(0.0);
}

// Leaves playing_ and paused_ alone, so a playing video plays on from the new place. With a span
// of 10 s, 12500 ms is cut to 10 s and -500 ms becomes 0.
void VideoPlayback::Seek(double ms) {
    if (!worker_) return;
    if (std::isnan(ms)) {
        engine::Log::Warning("VideoPlayback: Seek to a time that is not a number ignored");
        return;
    }
    double seconds = std::max(ms / 1000.0, 0.0);
    const double span = Span();
    if (std::isfinite(span)) seconds = std::min(seconds, span);
    mediaTime_ = seconds;
    finished_ = false;
    showPicture_ = true;
    Restart(seconds);
}

double VideoPlayback::DurationMs() const {
    return info_.durationSeconds * 1000.0;
}

void VideoPlayback::SetRate(float rate) {
    if (!std::isfinite(rate)) {
        engine::Log::Warning("VideoPlayback: playback rate must be a finite number");
        return;
    }
    const int before = Direction();
    rate_ = rate;
    // Only a change of direction needs new frames, because the queued ones are in the old order; a
    // mere change of speed keeps the queue.
    if (worker_ && Direction() != before) Restart(mediaTime_);
    SyncAudio();
}

void VideoPlayback::SetVolume(float volume) {
    // std::clamp would let NaN through, so it is turned away first.
    if (std::isnan(volume)) return;
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    audio_->SetVolume(volume_);
}

void VideoPlayback::SetAudioOutput(std::shared_ptr<AudioOutput> output) {
    if (output) audio_ = std::move(output);
}

std::size_t VideoPlayback::PooledFrames() const {
    return worker_ ? worker_->PoolSize() : 0;
}

void VideoPlayback::Update(double seconds) {
    if (!worker_) return;
    // A negative rate moves the clock back: 0.02 s at rate -2 takes off 0.04 s.
    if (playing_ && std::isfinite(seconds) && seconds > 0) mediaTime_ += seconds * rate_;
    if (!showPicture_) return;
    if (Direction() > 0) {
        PresentForward();
    } else {
        PresentBackward();
    }
}

std::vector<MediaEventRecord> VideoPlayback::TakeEvents() {
    std::vector<MediaEventRecord> out;
    // The swap empties the queue, so each event is handed out once.
    out.swap(events_);
    return out;
}

void VideoPlayback::Restart(double seconds) {
    worker_->Restart(seconds, Direction());
    restartPending_ = true;
    endSeen_ = false;
    errorReported_ = false;
}

// Takes every frame that is due, so late ones are passed over and the newest due frame stays. With
// the clock at 0.05 and frames at 0, 0.04 and 0.08, the first two are taken and 0.08 waits. The
// second pass lets a loop show its first picture in the same Update.
void VideoPlayback::PresentForward() {
    for (int pass = 0; pass < 2; ++pass) {
        for (;;) {
            QueuedFrame item;
            if (!worker_->Front(item, options_.deterministic)) break;
            if (item.end) {
                endSeen_ = true;
                endTime_ = item.endTime;
                // Remembers the furthest end reached, which Span uses when the container gives no
                // duration.
                if (!std::isfinite(knownEnd_) || item.endTime > knownEnd_) knownEnd_ = item.endTime;
                if (!item.error.empty()) ReportDecodeError(item.error);
                break;
            }
            // After a restart the first frame is taken whatever its time, since the old picture no
            // longer fits.
            if (current_ && !restartPending_ && item.frame->time > mediaTime_ + kTimeEpsilon) break;
            worker_->Pop();
            restartPending_ = false;
            ShowFrame(item.frame);
        }
        // Running out of frames is not the end: the last picture stays until the clock reaches
        // endTime_.
        if (!(playing_ && endSeen_ && mediaTime_ >= endTime_ - kTimeEpsilon)) return;
        // An end at 0 cannot loop, and would make the fmod below divide by zero.
        if (!loop_ || endTime_ <= 0.0) {
            Finish(endTime_);
            return;
        }
        // Looping: go on from the start by the time run past the end.
        mediaTime_ = std::fmod(mediaTime_ - endTime_, endTime_);
        Restart(mediaTime_);
    }
}

// Frames arrive in falling order. One stays on show until the clock drops below its time: with
// 0.08 shown and the clock at 0.05, frames are taken until one at or before 0.05 comes.
void VideoPlayback::PresentBackward() {
    for (int pass = 0; pass < 2; ++pass) {
        if (mediaTime_ < 0.0) mediaTime_ = 0.0;
        bool need = restartPending_ || !current_ || current_->time > mediaTime_ + kTimeEpsilon;
        while (need) {
            QueuedFrame item;
            if (!worker_->Front(item, options_.deterministic)) break;
            if (item.end) {
                if (!item.error.empty()) ReportDecodeError(item.error);
                break;
            }
            worker_->Pop();
            restartPending_ = false;
            ShowFrame(item.frame);
            need = item.frame->time > mediaTime_ + kTimeEpsilon;
        }
        // Waits for a picture from the last restart before finishing or looping, even if the clock
        // is already at 0.
        if (!(playing_ && mediaTime_ <= 0.0 && !restartPending_)) return;
        const double span = Span();
        if (!loop_ || !std::isfinite(span) || span <= 0.0) {
            Finish(0.0);
            return;
        }
        mediaTime_ = span;
        Restart(mediaTime_);
    }
}

// The version rises on each change, including from a picture to none, but not from none to none.
// FirstFrameReady comes once per opened file, as only Open resets its flag.
void VideoPlayback::ShowFrame(std::shared_ptr<const VideoFrame> frame) {
    if (frame == current_ && frame) return;
    const bool hadFrame = current_ != nullptr;
    current_ = std::move(frame);
    if (current_ || hadFrame) ++frameVersion_;
    if (current_ && !firstFrameShown_) {
        firstFrameShown_ = true;
        Push(MediaEvent::FirstFrameReady);
    }
}

// The end entry is not popped and can be met again on every Update, so the error is reported once
// until the next Restart.
void VideoPlayback::ReportDecodeError(const std::string& reason) {
    if (errorReported_) return;
    errorReported_ = true;
    engine::Log::Error("VideoPlayback: decoding \"" + path_ + "\" failed: " + reason);
    Push(MediaEvent::Error, MediaError::DecodeFailed);
}

void VideoPlayback::Finish(double time) {
    mediaTime_ = time;
    // Cleared before SyncAudio so that the sound stops too, and so that the next Update does not
    // finish again.
    playing_ = false;
    finished_ = true;
    SyncAudio();
    Push(MediaEvent::FinishedPlaying);
}

// Can be NaN until the end has been reached once; callers check for that.
double VideoPlayback::Span() const {
    if (std::isfinite(info_.durationSeconds)) return info_.durationSeconds;
    return knownEnd_;
}

void VideoPlayback::Push(MediaEvent type, MediaError error) {
    events_.push_back({type, error});
}

void VideoPlayback::SyncAudio() {
    // Sound follows only at rate 1; what was queued for it is dropped when that stops.
    const bool audible = rate_ == 1.0f;
    if (worker_) worker_->SetAudioEnabled(audible);
    // Flushes only on the change from audible to silent, not at every call while silent.
    if (!audible && audible_) audio_->Flush();
    audible_ = audible;
    audio_->SetPlaying(playing_ && audible);
}

}  // namespace platform::video
