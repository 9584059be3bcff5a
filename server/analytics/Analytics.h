#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/services/common/Result.h"
#include "server/core/Context.h"
#include "server/core/Database.h"
#include "server/core/Router.h"

namespace server::analytics {

/// The maker's analytics server: "/api/login", "/api/device", "/api/ad_worth",
/// "/api/purchase_worth" and "/api/ab_test_tag". Each takes a URL-encoded form that starts with
/// "af_id", "bundle_id" and "timestamp" and then carries its own fields; a form with every field
/// present and well-formed is stored in order and answered {"code": 0}; anything else is refused
/// with status 400 and {"code": 1, "msg": why}, and nothing is stored.
engine::Status InstallAnalytics(Router& router, ServerContext& context);

/// One stored report.
struct StoredReport {
    std::int64_t id = 0;
    std::string path;
    /// The form's fields in the order they came, as a JSON object text.
    std::string fields;
    /// Server clock, Unix seconds, when it was stored.
    std::int64_t at = 0;
};

/// Every stored report, oldest first (eggidle-server --reports, tests).
engine::Result<std::vector<StoredReport>> ReadReports(Database& db);

}  // namespace server::analytics
