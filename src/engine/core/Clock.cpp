/*
 * Keeps game, unscaled, real and wall time in two modes. A virtual clock derives real and wall
 * time from one seconds counter that BeginFrame and AdvanceReal raise, while a real clock reads
 * the machine. The real-clock delta has to be measured before BeginFrame, which restarts the
 * measured interval.
 */
#include "engine/core/Clock.h"

#include <algorithm>

namespace engine {

namespace {
int64_t SystemNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

Clock::Clock(bool isVirtual) : virtual_(isVirtual), start_(Steady::now()), lastFrame_(start_) {
    virtualWallStartMs_ = SystemNowMs();
}

double Clock::realtimeSinceStartup() const {
    if (virtual_) return virtualReal_;
    return std::chrono::duration<double>(Steady::now() - start_).count();
}

int64_t Clock::wallClockMs() const {
    if (virtual_) return virtualWallStartMs_ + static_cast<int64_t>(virtualReal_ * 1000.0);
    return SystemNowMs() + wallOffsetMs_;
}

void Clock::SetWallClockMs(int64_t unixMs) {
    if (virtual_) {
        // Solves for the start value so that time already elapsed is not counted twice: at 2.5 s,
        // setting 10000 stores 7500.
        virtualWallStartMs_ = unixMs - static_cast<int64_t>(virtualReal_ * 1000.0);
    } else {
        wallOffsetMs_ = unixMs - SystemNowMs();
    }
}

void Clock::AdvanceReal(double seconds) {
    if (virtual_ && seconds > 0) virtualReal_ += seconds;
}

void Clock::BeginFrame(double unscaledDelta) {
    delta_ = std::max(0.0, unscaledDelta);
    unscaledTime_ += delta_;
    // A scale of 0 freezes this sum while unscaled time runs on.
    time_ += delta_ * timeScale_;
    if (virtual_) virtualReal_ += delta_;
    lastFrame_ = Steady::now();
}

double Clock::MeasureFrameDelta(double maxDelta) const {
    double d = std::chrono::duration<double>(Steady::now() - lastFrame_).count();
    return std::clamp(d, 0.0, maxDelta);
}

}  // namespace engine
