/*
 * Feeds frames from a camera source to the tracker and publishes the outcome as one snapshot that
 * other threads copy. Start installs a source; then either the worker loops in Run or the caller
 * drives Step, and both go through ProcessOne. New targets wait in a pending list until the next
 * frame picks them up. The mutex covers that hand-over and the swap of the snapshot, while reading
 * and tracking run outside it.
 */
#include "platform/ar/vision/session.h"

#include <chrono>

namespace platform::ar {

Session::Session() = default;

Session::~Session() {
    Stop();
}

void Session::Start(std::unique_ptr<CameraSource> source, bool threaded) {
    // A worker from an earlier Start has to be joined first: assigning to a std::thread that is
    // still joinable terminates the program.
    Stop();
    {
        std::lock_guard lock(mutex_);
        source_ = std::move(source);
        threaded_ = threaded;
        latest_ = {};
        tracker_.Reset();
    }
    // Stop has just set this flag, so it must be cleared before the thread exists or Run would
    // return at once.
    stop_ = false;
    if (threaded_) worker_ = std::thread([this] { Run(); });
}

void Session::Stop() {
    stop_ = true;
    // Joined before the lock is taken: the worker needs mutex_ to finish its frame, so waiting for
    // it with the lock held would deadlock.
    if (worker_.joinable()) worker_.join();
    std::lock_guard lock(mutex_);
    if (source_) source_->Close();
    source_.reset();
    tracker_.Reset();
    // The count survives a stop although frame and results are dropped; Start sets it back to 0.
    const long sequence = latest_.sequence;
    latest_ = {};
    latest_.sequence = sequence;
    latest_.ended = true;
    threaded_ = false;
}

void Session::SetTargets(std::vector<std::shared_ptr<const TargetModel>> targets) {
    std::lock_guard lock(mutex_);
    pendingTargets_ = std::move(targets);
    targetsChanged_ = true;
    // With no source ProcessOne returns early and would not apply the list, so the tracker gets it
    // here.
    if (!source_) {
        tracker_.SetTargets(pendingTargets_);
        targetsChanged_ = false;
    }
}

void Session::SetTracking(bool on) {
    tracking_ = on;
}

bool Session::SetFocusMode(FocusMode mode) {
    std::lock_guard lock(mutex_);
    return source_ && source_->SetFocusMode(mode);
}

void Session::OfferLabels(const std::vector<LabelArt>& labels) {
    std::lock_guard lock(mutex_);
    if (source_) source_->OfferLabels(labels);
}

SessionSnapshot Session::Latest() const {
    std::lock_guard lock(mutex_);
    return latest_;
}

void Session::ProcessOne() {
    // The source and tracker are only touched by one thread at a time: the worker, or the main
    // thread in synchronous mode. The lock guards the hand-over of targets and results.
    CameraSource* source = nullptr;
    {
        std::lock_guard lock(mutex_);
        source = source_.get();
        if (!source || latest_.ended) return;
        if (targetsChanged_) {
            tracker_.SetTargets(pendingTargets_);
            targetsChanged_ = false;
        }
    }
    Frame frame;
    const bool ok = source->Read(frame) && !frame.image.empty();
    SessionSnapshot snap;
    if (ok) {
        snap.intrinsics =
            frame.truth ? source->intrinsics()
                        : IntrinsicsFor(frame.image.cols, frame.image.rows, source->intrinsics());
        // The intrinsics must be in pixels of this very frame before the tracker uses them.
        if (snap.intrinsics.width != frame.image.cols || snap.intrinsics.height != frame.image.rows)
            snap.intrinsics = snap.intrinsics.Scaled(frame.image.cols, frame.image.rows);
        if (tracking_) {
            snap.results = tracker_.Process(frame.image, snap.intrinsics);
            snap.stats = tracker_.stats();
        } else {
            tracker_.Reset();
            snap.results = tracker_.results();
        }
        // Moved last, since the tracker reads frame.image above.
        snap.frame = std::move(frame);
    } else {
        tracker_.Reset();
        snap.results = tracker_.results();
        snap.ended = true;
    }
    std::lock_guard lock(mutex_);
    snap.sequence = latest_.sequence + 1;
    latest_ = std::move(snap);
}

void Session::Step() {
    if (threaded_) return;
    ProcessOne();
}

void Session::Run() {
    while (!stop_) {
        ProcessOne();
        bool live = false, ended = false;
        {
            std::lock_guard lock(mutex_);
            live = source_ && source_->IsLive();
            ended = latest_.ended;
        }
        // The source stays in place after its last frame; Stop closes it.
        if (ended) break;
        // Devices pace themselves; files and synthetic sequences play at about 30 frames a second.
        if (!live) std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
}

}  // namespace platform::ar
