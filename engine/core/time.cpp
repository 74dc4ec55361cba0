/*
 * Advances a frame's time values from a measured interval and serves them through static
 * accessors. BeginFrame updates one TimeState; the Time functions read whichever state SetCurrent
 * installed, or a file-wide default. BeginFrame leaves fixedTime and inFixedStep alone, so the
 * code running fixed steps must maintain them. RealClock measures intervals and elapsed time in
 * the seconds BeginFrame takes.
 */
#include "engine/core/time.h"

#include <algorithm>

namespace engine {

void TimeState::BeginFrame(double unscaledInterval, double realtimeNow) {
    unscaledInterval = std::max(0.0, unscaledInterval);
    ++frameCount;
    unscaledDeltaTime = unscaledInterval;
    unscaledTime += unscaledInterval;
    realtimeSinceStartup = realtimeNow;
    // The cap applies before the scale: a 1 s interval with a cap of 1/3 and timeScale 2 gives
    // 2/3, while unscaledDeltaTime stays 1.
    deltaTime = std::min(unscaledInterval, maximumDeltaTime) * timeScale;
    time += deltaTime;
    history_[historyNext_] = unscaledInterval;
    historyNext_ = (historyNext_ + 1) % static_cast<int>(history_.size());
    historyCount_ = std::min(historyCount_ + 1, static_cast<int>(history_.size()));
    double sum = 0;
    // Slots fill from index 0, so the first historyCount_ entries are valid even before the ring
    // wraps; after intervals of 0.01 and 0.03 the mean is 0.02.
    for (int i = 0; i < historyCount_; ++i) sum += history_[i];
    smoothDeltaTime = historyCount_ ? sum / historyCount_ * timeScale : 0.0;
}

namespace {
TimeState defaultState;
TimeState* current = nullptr;
}  // namespace

TimeState& Time::State() {
    return current ? *current : defaultState;
}
void Time::SetCurrent(TimeState* state) {
    // Not owned: the state must outlive its use here, or be replaced first; null returns the
    // accessors to defaultState.
    current = state;
}

float Time::DeltaTime() {
    const TimeState& s = State();
    return static_cast<float>(s.inFixedStep ? s.fixedDeltaTime : s.deltaTime);
}
float Time::UnscaledDeltaTime() {
    return static_cast<float>(State().unscaledDeltaTime);
}
float Time::SmoothDeltaTime() {
    return static_cast<float>(State().smoothDeltaTime);
}
float Time::TimeScale() {
    return static_cast<float>(State().timeScale);
}
void Time::SetTimeScale(float scale) {
    State().timeScale = std::max(0.0f, scale);
}
float Time::FixedDeltaTime() {
    return static_cast<float>(State().fixedDeltaTime);
}
void Time::SetFixedDeltaTime(float seconds) {
    State().fixedDeltaTime = std::max(0.0001f, seconds);
}
float Time::GetTime() {
    return static_cast<float>(TimeD());
}
double Time::TimeD() {
    const TimeState& s = State();
    return s.inFixedStep ? s.fixedTime : s.time;
}
float Time::UnscaledTime() {
    return static_cast<float>(State().unscaledTime);
}
float Time::FixedTime() {
    return static_cast<float>(State().fixedTime);
}
float Time::RealtimeSinceStartup() {
    return static_cast<float>(State().realtimeSinceStartup);
}
double Time::RealtimeD() {
    return State().realtimeSinceStartup;
}
int64_t Time::FrameCount() {
    return State().frameCount;
}
bool Time::InFixedStep() {
    return State().inFixedStep;
}

RealClock::RealClock() : start_(std::chrono::steady_clock::now()), last_(start_) {}

double RealClock::NextInterval() {
    auto now = std::chrono::steady_clock::now();
    double d = std::chrono::duration<double>(now - last_).count();
    // Reusing the same reading as the next start keeps time from being lost between intervals.
    last_ = now;
    return d;
}

double RealClock::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

}  // namespace engine
