#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/services/common/Result.h"
#include "engine/services/json/Json.h"

namespace server {

/// What a fault does to one request.
enum class FaultKind {
    None,     // only the delay, if any; the request is then served normally
    Drop,     // the connection is closed without an answer
    Http500,  // HTTP status 500 with a short body
    Empty,    // HTTP 200 with an empty body
    Garbled,  // HTTP 200 with a body that is not JSON
    Code,     // HTTP 200 with the envelope {"code": N} and no data
    /// The request is served for real (its transaction commits), then the connection is closed
    /// without the answer: what a client sees when an answer is lost on the way back.
    LoseAnswer,
};

/// One rule of a fault plan: which paths it matches and what it does to them.
struct FaultRule {
    /// An exact path, a prefix ending in "*", or "*" for every path.
    std::string path = "*";
    FaultKind kind = FaultKind::None;
    int delayMs = 0;
    int code = 0;
    /// Chance that a matching request is hit, 0..1.
    double probability = 1;
    /// Hits left; -1 for no limit.
    int times = -1;

    bool Matches(std::string_view requestPath) const;
};

/// The decision for one request.
struct Fault {
    FaultKind kind = FaultKind::None;
    int delayMs = 0;
    int code = 0;
};

/// Fault plan, from JSON:
///
///     {"seed": 7, "rules": [
///        {"path": "/api/v1/user/login", "delayMs": 3000, "times": 1},
///        {"path": "/api/v1/coin/*", "fault": "code", "code": 40503},
///        {"path": "*", "fault": "drop", "probability": 0.1}]}
///
/// "fault" is one of "drop", "lose-answer", "http500", "empty", "garbled", "code"; a rule without
/// one only delays. The first rule that matches and wins its draw decides. Safe from any thread.
class FaultPlan {
  public:
    FaultPlan() = default;
    FaultPlan(const FaultPlan& other);
    FaultPlan& operator=(const FaultPlan& other);

    static engine::Result<FaultPlan> FromJson(const engine::json::Value& doc);
    static engine::Result<FaultPlan> FromText(std::string_view text);
    static engine::Result<FaultPlan> FromFile(const std::string& file);

    Fault Decide(std::string_view path);
    bool empty() const { return rules_.empty(); }

    static const char* KindName(FaultKind kind);

  private:
    mutable std::mutex mutex_;
    std::vector<FaultRule> rules_;
    std::mt19937_64 rng_{1};
};

/// Longest delay a plan may ask for: a fault plan must never hang a test or the game for ever.
inline constexpr int kMaxFaultDelayMs = 120000;

}  // namespace server
