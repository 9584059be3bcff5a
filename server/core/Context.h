#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <typeindex>

#include "engine/services/settings/Settings.h"
#include "server/core/Database.h"

namespace server {

/// The server's clock: calendar time in Unix milliseconds. Called from request threads.
using ClockFn = std::function<std::int64_t()>;

/// The wall clock of the machine.
std::int64_t SystemClockMs();

/// What every endpoint may use: the store, the clock, the random source, the settings. One per
/// running server; every member is safe from the request threads.
class ServerContext {
  public:
    ServerContext(Database& db, ClockFn clock, std::uint64_t seed,
                  const engine::json::Value& settings, std::filesystem::path dataDir);

    Database& db() { return db_; }
    std::int64_t NowMs() const { return clock_(); }
    std::int64_t NowSeconds() const;
    /// A uniform whole number in [lo, hi], both included.
    std::int64_t Draw(std::int64_t lo, std::int64_t hi);
    /// Random bytes as lowercase hexadecimal digits (tokens: from the system's secure source).
    static std::string SecureHex(std::size_t bytes);

    /// The settings document the server was started with (cash keys, localServer.*).
    const engine::Settings& settings() const { return settings_; }
    /// An optional setting: its value, or the fallback (quietly) when it is not set. A value of
    /// the wrong kind also gives the fallback, with a warning.
    std::int64_t Int(std::string_view path, std::int64_t fallback) const;
    std::string Text(std::string_view path, std::string fallback = {}) const;
    /// Where the server keeps files beside its database (the text-message outbox); empty for an
    /// in-memory store.
    const std::filesystem::path& dataDir() const { return dataDir_; }

    /// The one instance of a service shared by several endpoints (made on first use from this
    /// context: `T(ServerContext&)`), e.g. the cash protocol's keys and cipher.
    template <class T>
    T& Shared() {
        std::lock_guard lock(sharedMutex_);
        auto& slot = shared_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<T>(*this);
        return *static_cast<T*>(slot.get());
    }

    /// Waits up to `ms`, returning early (false) when the server stops.
    bool SleepUnlessStopping(int ms);
    void RequestStop();
    bool stopping() const { return stopping_; }

  private:
    Database& db_;
    ClockFn clock_;
    std::mutex rngMutex_;
    std::mt19937_64 rng_;
    engine::Settings settings_;
    std::filesystem::path dataDir_;
    std::mutex sharedMutex_;
    std::map<std::type_index, std::shared_ptr<void>> shared_;
    std::mutex stopMutex_;
    std::condition_variable stopCv_;
    std::atomic<bool> stopping_{false};
};

}  // namespace server
