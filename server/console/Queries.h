#pragma once

#include <cstdint>
#include <string>

#include "engine/services/common/Result.h"
#include "engine/services/json/Json.h"
#include "server/core/Database.h"

/// What the console's pages show, read from the store as JSON for the page's script. Every
/// payee, phone number and open id is masked; tokens, codes and hashes are never read at all.
namespace server::console {

struct ApplicationFilter {
    /// 0: every status; else kApplicationInProgress, kApplicationPaid or kApplicationRejected.
    int status = 0;
    /// A local calendar day "YYYY-MM-DD" the applications were made on; empty: every day.
    std::string day;
    std::int64_t offset = 0;
    std::int64_t limit = 50;
};

/// Whether a text is a calendar day "YYYY-MM-DD"; its local [start, end) in Unix seconds.
bool DayBounds(const std::string& day, std::int64_t& start, std::int64_t& end);

/// {"total", "counts": {"applied", "paid", "rejected"}, "items": [...]}: waiting ones first
/// (oldest first, the order they are paid in), then the decided ones, last decided first.
engine::Result<engine::json::Value> ListApplications(Database& db, const ApplicationFilter& f);

/// Accounts whose user id or device id is the text, or whose WeChat nickname contains it; at
/// most 50. {"items": [...]}
engine::Result<engine::json::Value> FindPlayers(Database& db, const std::string& query);

/// One account: balances, binding, last login, the last progress snapshot, its applications and
/// the verification codes waiting for it. Nothing (no value, no error) for an unknown id.
engine::Result<engine::json::Value> PlayerDetail(Database& db, std::int64_t userId,
                                                 std::int64_t now);

/// Per local day, the last `days` days up to `now`: logins, active and new players, smash draws,
/// coupons drawn, granted and paid, applications, and the analytics posts by path.
engine::Result<engine::json::Value> Activity(Database& db, std::int64_t now, int days);

}  // namespace server::console
