#pragma once

#include <chrono>
#include <cstdint>

namespace engine {

/// The application's clocks. Game time is scaled and advances once per frame; unscaled time
/// ignores the scale; real time since start is monotonic and keeps running while the application
/// is paused; the wall clock is calendar time. In a virtual clock all four advance only when told
/// to, so a test can pass an hour in microseconds.
class Clock {
  public:
    explicit Clock(bool isVirtual);

    bool isVirtual() const { return virtual_; }

    float deltaTime() const { return static_cast<float>(delta_ * timeScale_); }
    float unscaledDeltaTime() const { return static_cast<float>(delta_); }
    double time() const { return time_; }
    double unscaledTime() const { return unscaledTime_; }
    float timeScale() const { return static_cast<float>(timeScale_); }
    void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }

    double realtimeSinceStartup() const;
    /// Calendar time in milliseconds since the Unix epoch.
    int64_t wallClockMs() const;
    /// Sets the wall clock (virtual clocks: exactly; real clocks: by an offset that then runs on).
    void SetWallClockMs(int64_t unixMs);

    /// Virtual clock only: lets real and wall time pass without a frame (a paused app, a phone in
    /// a pocket). Game time does not move.
    void AdvanceReal(double seconds);

    /// Starts a frame of `unscaledDelta` seconds (the application calls this).
    void BeginFrame(double unscaledDelta);
    /// Real clocks: seconds since the last BeginFrame, clamped to `maxDelta`.
    double MeasureFrameDelta(double maxDelta) const;

  private:
    using Steady = std::chrono::steady_clock;
    bool virtual_;
    double delta_ = 0;
    double timeScale_ = 1;
    double time_ = 0;
    double unscaledTime_ = 0;
    double virtualReal_ = 0;
    int64_t virtualWallStartMs_ = 0;
    int64_t wallOffsetMs_ = 0;
    Steady::time_point start_;
    Steady::time_point lastFrame_;
};

}  // namespace engine
