/*
 * Supplies request handlers with time, random numbers, settings and the stop signal. Draws share
 * one generator behind a mutex, so the same seed and the same order of draws repeat the same
 * numbers; SecureHex does not touch that generator.
 */
#include "server/core/Context.h"

#include <chrono>

#include "engine/services/crypto/Crypto.h"

namespace server {

std::int64_t SystemClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

ServerContext::ServerContext(Database& db, ClockFn clock, std::uint64_t seed,
                             const engine::json::Value& settings, std::filesystem::path dataDir)
    : db_(db),
      clock_(clock ? std::move(clock) : ClockFn(SystemClockMs)),
      rng_(seed),
      dataDir_(std::move(dataDir)) {
    (void)settings_.LoadText(engine::json::Dump(settings));
}

// Rounds down for times before 1970 as well: 1999 ms gives 1, and -1 ms gives -1 where plain
// division would give 0.
std::int64_t ServerContext::NowSeconds() const {
    const std::int64_t ms = NowMs();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

std::int64_t ServerContext::Draw(std::int64_t lo, std::int64_t hi) {
    // A range of one value, or a reversed one, gives lo and leaves the generator where it was.
    if (hi <= lo) return lo;
    std::lock_guard lock(rngMutex_);
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng_);
}

std::string ServerContext::SecureHex(std::size_t bytes) {
    return engine::crypto::HexEncode(engine::crypto::RandomBytes(bytes));
}

std::int64_t ServerContext::Int(std::string_view path, std::int64_t fallback) const {
    return settings_.Has(path) ? settings_.GetInt(path, fallback) : fallback;
}

std::string ServerContext::Text(std::string_view path, std::string fallback) const {
    return settings_.Has(path) ? settings_.GetString(path, fallback) : fallback;
}

bool ServerContext::SleepUnlessStopping(int ms) {
    std::unique_lock lock(stopMutex_);
    // The condition is tested before waiting and after each wake-up, so an earlier stop returns at
    // once and a spurious wake-up does not end the wait.
    return !stopCv_.wait_for(lock, std::chrono::milliseconds(ms),
                             [this] { return stopping_.load(); });
}

void ServerContext::RequestStop() {
    {
        // The flag changes under the mutex a waiter holds while testing it; otherwise the notice
        // could fall between its test and its wait and be missed.
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopCv_.notify_all();
}

}  // namespace server
