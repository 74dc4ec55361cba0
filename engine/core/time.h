#pragma once
// Frame time of the current World and the clocks that pace it.
#include <array>
#include <chrono>
#include <cstdint>

namespace engine {

// The time values of one World; the World advances it once per frame (phase 1).
struct TimeState {
    double time = 0;               // scaled seconds since start (fixedTime inside a fixed step)
    double unscaledTime = 0;       // unscaled seconds since start
    double deltaTime = 0;          // scaled interval of this frame (fixedDeltaTime in a fixed step)
    double unscaledDeltaTime = 0;  // real interval of this frame
    double smoothDeltaTime = 0;    // mean of the last eight unscaled intervals times timeScale
    double timeScale = 1;
    double fixedDeltaTime = 0.02;
    double fixedTime = 0;                 // scaled time of the last fixed step
    double maximumDeltaTime = 1.0 / 3.0;  // cap on one frame's scaled interval
    double realtimeSinceStartup = 0;
    int64_t frameCount = 0;  // frames begun; 1 during the first frame
    bool inFixedStep = false;

    // Begins a frame whose real interval is `unscaledInterval` seconds.
    void BeginFrame(double unscaledInterval, double realtimeNow);

  private:
    std::array<double, 8> history_{};
    int historyCount_ = 0;
    int historyNext_ = 0;
};

// Static accessors of the current World's clock (defaults when there is no World).
class Time {
  public:
    static float DeltaTime();
    static float UnscaledDeltaTime();
    static float SmoothDeltaTime();
    static float TimeScale();
    // Negative values are clamped to 0.
    static void SetTimeScale(float scale);
    static float FixedDeltaTime();
    // Values below 0.0001 s are clamped.
    static void SetFixedDeltaTime(float seconds);
    static float GetTime();
    static float UnscaledTime();
    static float FixedTime();
    static float RealtimeSinceStartup();
    static int64_t FrameCount();
    static bool InFixedStep();
    // Double-precision time, for schedulers that compare deadlines.
    static double TimeD();
    static double RealtimeD();

    // The state the accessors read (World sets it); never null.
    static TimeState& State();
    static void SetCurrent(TimeState* state);
};

// The source of frame intervals.
class Clock {
  public:
    virtual ~Clock() = default;
    // Seconds since the previous call (or since construction on the first call).
    virtual double NextInterval() = 0;
    // Seconds since the clock started, for realtimeSinceStartup.
    virtual double Now() const = 0;
};

// Deterministic clock for headless runs and tests: every frame lasts `step` seconds.
class FixedStepClock : public Clock {
  public:
    explicit FixedStepClock(double step = 1.0 / 60.0) : step_(step) {}
    double NextInterval() override {
        double d = step_ + pending_;
        pending_ = 0;
        now_ += step_;
        return d;
    }
    double Now() const override { return now_; }
    void SetStep(double step) { step_ = step; }
    double step() const { return step_; }
    // Makes the next frame `seconds` longer (tests of realtime waits and long frames).
    void Advance(double seconds) {
        pending_ += seconds;
        now_ += seconds;
    }

  private:
    double step_;
    double now_ = 0;
    double pending_ = 0;
};

// Wall-clock for windows: intervals measured with a steady clock.
class RealClock : public Clock {
  public:
    RealClock();
    double NextInterval() override;
    double Now() const override;

  private:
    std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace engine
