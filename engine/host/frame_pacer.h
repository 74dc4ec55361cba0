#pragma once
// Paces a window's frames to the display's rate when presenting does not wait by itself (no
// vertical sync): each frame is due one period after the one before. A frame presented on time
// or late (within an eighth of a period, as vertical sync presents them) waits for nothing and
// restarts the schedule from now, so the pacer never fights the display's own clock.
namespace engine::host {

class FramePacer {
  public:
    // `hz` frames per second; 0 or less (a display that reports no rate) means 60.
    explicit FramePacer(double hz) : period_(1.0 / (hz > 0 ? hz : 60.0)) {}

    // Seconds to wait, after the frame presented at `now` (seconds on a steady clock), before the
    // next frame starts.
    double WaitAfterPresent(double now) {
        const double wait = due_ - now;
        if (started_ && wait > period_ / 8) {
            due_ += period_;
            return wait;
        }
        started_ = true;
        due_ = now + period_;
        return 0;
    }

    double period() const { return period_; }

  private:
    double period_;
    double due_ = 0;
    bool started_ = false;
};

}  // namespace engine::host
