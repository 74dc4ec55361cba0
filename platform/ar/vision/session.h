#pragma once
// A running AR camera: a camera source feeding the tracker, either synchronously (one frame per
// Step, for headless runs and tests: deterministic) or on a worker thread (in a window: the
// newest frame is tracked, the main thread takes the latest result without waiting).
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ar/vision/camera_source.h"
#include "platform/ar/vision/tracker.h"

namespace platform::ar {

// What the main thread takes after each processed frame.
struct SessionSnapshot {
    long sequence = 0;  // grows with every processed frame (0: none yet)
    Frame frame;
    Intrinsics intrinsics;
    std::vector<TargetResult> results;
    FrameStats stats;
    bool ended = false;  // the source has no more frames (or failed)
};

class Session {
  public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Takes a source that is open; `threaded` runs it on a worker thread.
    void Start(std::unique_ptr<CameraSource> source, bool threaded);
    // Stops the worker (if any) and closes the source; results go back to no pose.
    void Stop();
    bool running() const { return source_ != nullptr; }
    bool threaded() const { return threaded_; }

    // Synchronous mode: reads and tracks one frame (no-op when threaded or stopped).
    void Step();
    // The newest snapshot (copy).
    SessionSnapshot Latest() const;

    // The targets to track (any thread; applied before the next frame).
    void SetTargets(std::vector<std::shared_ptr<const TargetModel>> targets);
    // Whether frames are tracked at all (the image tracker's start/stop).
    void SetTracking(bool on);
    // Forwards newly loaded labels to the source (see CameraSource::OfferLabels).
    void OfferLabels(const std::vector<LabelArt>& labels);
    // Asks the source for a focus mode; false when it has no such control or none runs.
    bool SetFocusMode(FocusMode mode);

  private:
    void ProcessOne();
    void Run();

    mutable std::mutex mutex_;
    std::unique_ptr<CameraSource> source_;
    Tracker tracker_;
    std::vector<std::shared_ptr<const TargetModel>> pendingTargets_;
    bool targetsChanged_ = false;
    std::atomic<bool> tracking_{true};
    SessionSnapshot latest_;
    bool threaded_ = false;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

}  // namespace platform::ar
