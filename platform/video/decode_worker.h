#pragma once
// The player's decoding thread: runs a MediaDecoder ahead of presentation into a small queue of
// RGBA frames, forwards or backwards, from a position the main thread chooses. Frames come from a
// pool that is reused, so playing for any length allocates nothing once the pool is full.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/video/media_decoder.h"

namespace platform::video {

// One entry of the queue: a frame, or the end of what can be decoded in the current direction.
struct QueuedFrame {
    std::shared_ptr<const VideoFrame> frame;  // null at an end
    bool end = false;      // forwards: the stream ended; backwards: the first frame was passed
    double endTime = 0.0;  // forwards end: the time just after the last frame
    std::string error;     // set when decoding failed; the stream ends there
};

class DecodeWorker {
  public:
    // Starts decoding forwards from the beginning at once.
    DecodeWorker(std::unique_ptr<MediaDecoder> decoder, std::size_t capacity);
    ~DecodeWorker();
    DecodeWorker(const DecodeWorker&) = delete;
    DecodeWorker& operator=(const DecodeWorker&) = delete;

    // Drops the queue and decodes from `seconds` on: forwards for direction >= 0, else backwards.
    void Restart(double seconds, int direction);
    // The oldest queued entry. When `wait` is set, blocks until there is one.
    bool Front(QueuedFrame& out, bool wait);
    // Removes the oldest entry.
    void Pop();
    // Decode the sound track (forward playback at normal speed only).
    void SetAudioEnabled(bool enabled);
    // Frames the pool has allocated so far.
    std::size_t PoolSize() const;

  private:
    void Run();
    std::shared_ptr<VideoFrame> AcquireLocked();
    QueuedFrame Produce(VideoFrame& frame, bool seek, double seekTime, int direction);

    std::unique_ptr<MediaDecoder> decoder_;
    const std::size_t capacity_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<QueuedFrame> queue_;
    std::vector<std::shared_ptr<VideoFrame>> pool_;
    std::uint64_t serial_ = 0;
    bool restart_ = true;
    double restartTime_ = 0.0;
    int restartDirection_ = 1;
    bool ended_ = false;
    bool quit_ = false;
    std::atomic<bool> audioEnabled_{true};

    // Worker-thread state.
    std::int64_t cursor_ = 0;  // backwards: the timestamp of the next frame wanted
    double lastEnd_ = 0.0;     // forwards: end time of the latest frame decoded

    std::thread thread_;
};

}  // namespace platform::video
