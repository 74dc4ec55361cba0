/*
 * Decodes ahead of the caller on one thread and hands entries over through a bounded queue. Run
 * waits for room or a restart, has Produce fill a pooled frame without holding the lock, then
 * queues the result; the caller reads with Front and makes room with Pop. Restart changes position
 * or direction and raises serial_, which makes an entry still being decoded stale. One mutex
 * guards the queue, the pool and the restart request, and changed_ wakes both sides.
 */
#include "platform/video/decode_worker.h"

#include <algorithm>

namespace platform::video {

// A capacity of 0 is raised to 1, as queue_.size() < 0 could never hold. restart_ begins true, so
// the thread's first pass seeks to 0.0.
DecodeWorker::DecodeWorker(std::unique_ptr<MediaDecoder> decoder, std::size_t capacity)
    : decoder_(std::move(decoder)), capacity_(std::max<std::size_t>(capacity, 1)) {
    thread_ = std::thread([this] { Run(); });
}

DecodeWorker::~DecodeWorker() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void DecodeWorker::Restart(double seconds, int direction) {
    {
        std::lock_guard lock(mutex_);
        queue_.clear();
        ++serial_;
        restart_ = true;
        restartTime_ = seconds;
        restartDirection_ = direction >= 0 ? 1 : -1;
        ended_ = false;
    }
    changed_.notify_all();
}

// Copies the entry and leaves it queued. Once an end entry has been popped nothing arrives before
// a Restart, so a caller must not wait then.
bool DecodeWorker::Front(QueuedFrame& out, bool wait) {
    std::unique_lock lock(mutex_);
    if (wait) changed_.wait(lock, [this] { return !queue_.empty(); });
    if (queue_.empty()) return false;
    out = queue_.front();
    return true;
}

void DecodeWorker::Pop() {
    {
        std::lock_guard lock(mutex_);
        if (!queue_.empty()) queue_.pop_front();
    }
    changed_.notify_all();
}

void DecodeWorker::SetAudioEnabled(bool enabled) {
    audioEnabled_.store(enabled);
}

std::size_t DecodeWorker::PoolSize() const {
    std::lock_guard lock(mutex_);
    return pool_.size();
}

// With capacity 3 and one popped frame still held by the caller, 4 pool entries are enough.
std::shared_ptr<VideoFrame> DecodeWorker::AcquireLocked() {
    // A pool entry nobody else holds any more (queue, presenter, surface) is free to reuse.
    for (auto& frame : pool_) {
        if (frame.use_count() == 1) return frame;
    }
    pool_.push_back(std::make_shared<VideoFrame>());
    return pool_.back();
}

void DecodeWorker::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(
            lock, [this] { return quit_ || restart_ || (!ended_ && queue_.size() < capacity_); });
        if (quit_) return;
        const bool seek = restart_;
        const double seekTime = restartTime_;
        const int direction = restartDirection_;
        restart_ = false;
        // Copied under the same lock as the request, so a Restart during the decode shows up as a
        // different number afterwards.
        const std::uint64_t serial = serial_;
        std::shared_ptr<VideoFrame> frame = AcquireLocked();
        lock.unlock();

        QueuedFrame item = Produce(*frame, seek, seekTime, direction);
        if (!item.end) item.frame = frame;
        frame.reset();

        lock.lock();
        if (serial != serial_) continue;  // restarted meanwhile: this entry is stale
        if (item.end) ended_ = true;
        queue_.push_back(std::move(item));
        changed_.notify_all();
    }
}

QueuedFrame DecodeWorker::Produce(VideoFrame& frame, bool seek, double seekTime, int direction) {
    QueuedFrame item;
    std::string reason;
    decoder_->SetAudioEnabled(direction > 0 && audioEnabled_.load());
    if (direction > 0) {
        if (seek && !decoder_->Seek(seekTime, reason)) {
            item.end = true;
            item.error = "seek failed: " + reason;
            item.endTime = lastEnd_;
            return item;
        }
        switch (decoder_->Next(frame, reason)) {
            case MediaDecoder::Result::Frame:
                lastEnd_ = std::max(lastEnd_, frame.time + frame.duration);
                return item;
            case MediaDecoder::Result::EndOfStream:
                item.end = true;
                item.endTime = lastEnd_;
                return item;
            case MediaDecoder::Result::Error:
                item.end = true;
                item.error = reason;
                item.endTime = lastEnd_;
                return item;
        }
        return item;
    }
    const std::int64_t first = decoder_->ToTimestamp(0.0);
    if (seek) cursor_ = decoder_->ToTimestamp(std::max(seekTime, 0.0));
    if (cursor_ < first) {
        item.end = true;
        return item;
    }
    switch (decoder_->DecodeAt(cursor_, frame, reason)) {
        case MediaDecoder::Result::Frame:
            // The next frame wanted ends just before this one: asking for 1300 and getting the
            // frame at 1024 moves the cursor to 1023. The minimum keeps the cursor falling even if
            // the frame found is later.
            cursor_ = std::min(cursor_, frame.timestamp) - 1;
            return item;
        case MediaDecoder::Result::EndOfStream:
            item.end = true;
            return item;
        case MediaDecoder::Result::Error:
            item.end = true;
            item.error = reason;
            return item;
    }
    return item;
}

}  // namespace platform::video
