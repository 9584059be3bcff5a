#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/services/common/Result.h"
#include "server/cash/CashApi.h"
#include "server/core/Database.h"

/// What the operator does by hand on a server's store, while the server may be running on it:
/// list, pay and reject withdrawal applications, grant coupons, read the verification codes
/// texted. Each call is one transaction of its own connection; the running server reads every
/// balance and status from the store at each request, so it sees the change at once.
namespace server::cash::ops {

struct ApplicationRow {
    std::int64_t id = 0;
    std::int64_t userId = 0;
    std::int64_t ruleId = 0;
    std::string ruleName;
    int outType = 0;  // 1: WeChat, otherwise Alipay
    std::int64_t coupons = 0;
    std::string outAmount;  // yuan, as the rule lists it
    int status = 0;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    /// The payee, masked for the operator's screen (MaskPayee).
    std::string payee;
};

/// The columns ReadApplication reads, in its order; append WHERE / ORDER BY text.
inline constexpr const char* kSelectApplication =
    "SELECT id, user_id, rule_id, name, out_type, freeze_amount, out_amount, status, created_at, "
    "updated_at, account, holder FROM applications";
/// The application at the statement's row (of a kSelectApplication query), its payee masked.
ApplicationRow ReadApplication(Statement& st);

/// Every application, oldest first.
engine::Result<std::vector<ApplicationRow>> ListApplications(Database& db);

/// Pays (status 4) or rejects (status 10, its frozen coupons back to the account) an
/// application in progress, inside the caller's transaction, so that the caller can record the
/// decision in the same transaction. Refused (nothing written that the caller must keep; the
/// caller discards the transaction) for an unknown id or one decided already.
engine::Result<ApplicationRow> Settle(Transaction& tx, std::int64_t id, std::int64_t now,
                                      int newStatus);

/// Adds diamonds and coupons to an account inside the caller's transaction; its new balance.
/// Refused for an unknown account, or when a balance would leave 0..2147483647.
engine::Result<Balance> Grant(Transaction& tx, std::int64_t userId, std::int64_t diamonds,
                              std::int64_t coupons);

/// Pays an application in progress (status 4, paid now). Paying one twice, or one that was
/// rejected, is refused with a message saying so.
engine::Result<ApplicationRow> Pay(Database& db, std::int64_t id, std::int64_t now);

/// Rejects an application in progress (status 10): its frozen coupons go back to the account.
/// Once only; a paid application cannot be rejected.
engine::Result<ApplicationRow> Reject(Database& db, std::int64_t id, std::int64_t now);

/// Adds coupons to an account; its new coupon balance.
engine::Result<std::int64_t> GrantCoupons(Database& db, std::int64_t userId, std::int64_t coupons);

struct PendingCode {
    std::string phone;
    std::int64_t userId = 0;
    std::int64_t sentAt = 0;
    bool expired = false;
    /// The text message that carried the code ("" when the outbox has no copy of it).
    std::string text;
};

/// Verification codes sent and not used yet, oldest first; the texts come from the outbox
/// beside the store (`outbox`, "server-sms.jsonl").
engine::Result<std::vector<PendingCode>> PendingCodes(Database& db,
                                                      const std::filesystem::path& outbox,
                                                      std::int64_t now);

/// A payee as the operator's list shows it: enough to tell accounts apart, not enough to
/// copy one. A phone keeps its first three and last four digits, an e-mail address the first
/// letter and the domain, a name its first character, a WeChat open id its first six.
std::string MaskPayee(int outType, const std::string& account, const std::string& holder);

/// "applied", "paid", "rejected" for the statuses the server uses.
const char* StatusName(int status);

}  // namespace server::cash::ops
