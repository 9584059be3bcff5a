#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/services/json/Json.h"
#include "server/cash/Wire.h"
#include "server/core/Context.h"
#include "server/core/Database.h"
#include "server/core/Router.h"

namespace server::cash {

/// Every cash operation's path starts with this (the game's "cash.url" ends in it).
inline constexpr const char* kCashBase = "/api";

/// Statuses of a withdrawal application (the game reads 4 and 10 as finished).
inline constexpr int kApplicationInProgress = 1;
inline constexpr int kApplicationPaid = 4;
inline constexpr int kApplicationRejected = 10;

/// How long a texted verification code can be used.
inline constexpr std::int64_t kVerifyCodeLifeSeconds = 300;

struct Balance {
    std::int64_t coins = 0;  // diamonds
    std::int64_t chips = 0;  // red-envelope coupons
};

/// {"chips": .., "coins": ..}, the members in the order the game's record lists them.
engine::json::Value BalanceJson(const Balance& balance);

/// What an operation answers: the envelope's code, message and payload.
struct CashAnswer {
    int code = 0;
    std::string message = "ok";
    engine::json::Value data;

    static CashAnswer Ok(engine::json::Value data) { return {0, "ok", std::move(data)}; }
    static CashAnswer Refuse(int code, std::string message) {
        return {code, std::move(message), nullptr};
    }
    /// A refusal whose writes are kept (a wrong verification code counts against its code).
    static CashAnswer RefuseKeeping(int code, std::string message) {
        CashAnswer a{code, std::move(message), nullptr};
        a.keepWrites = true;
        return a;
    }
    bool keepWrites = false;
};

/// One checked request, handed to its operation inside the request's transaction.
struct CashCall {
    const httplib::Request& http;
    /// The decrypted body (a JSON object).
    const engine::json::Value& body;
    /// The signed-in account; 0 for the login before the device has one.
    std::int64_t userId;
    /// Server time of the request, Unix seconds.
    std::int64_t now;
    /// When the request arrived by the machine's clock, Unix milliseconds (the order of logins:
    /// the server's clock may be the game's, which a player can move).
    std::int64_t arrivedMs;
    Transaction& tx;
    ServerContext& context;

    /// A member of the body as an integer (a JSON integer, or a text of decimal digits, as some
    /// clients send numbers), or nothing when it is missing or of another kind.
    std::optional<std::int64_t> Int(const char* name) const;
    /// A member as text; nothing when it is missing or not a text.
    std::optional<std::string> Text(const char* name) const;
};

using CashHandler = std::function<CashAnswer(CashCall&)>;

/// Who may call an operation.
enum class Access {
    /// A signed-in account: a known token, and a signature made with that account's user id.
    Account,
    /// A signed-in account as above, or, with no token at all, a request signed with user id 0
    /// (a report the game may send before its login has answered); the handler sees user id 0.
    AccountOrNone,
    /// The login: the signature may use user id 0, the id of the token sent, or the id of the
    /// device named by the body's "d_udid"; a device the server has no account for may sign with
    /// any id (it kept one from a store that was lost).
    Login,
};

/// Whether an operation changes the store. Only those that do are remembered (docs/server.md,
/// "Operations are applied once"): a read sent again must see the store as it is now, not the
/// first answer (the history a player reloads shows the payment made since).
enum class Effect { Writes, ReadsOnly };

/// The protocol's shared state: keys, cipher, the time window. One per server.
class CashProtocol {
  public:
    explicit CashProtocol(ServerContext& context);

    const CashKeys& keys() const { return keys_; }
    const BodyCipher& cipher() const { return *cipher_; }
    /// Seconds a request's timestamp may differ from the server's clock.
    std::int64_t window() const { return window_; }
    /// Longest wait, from a request's arrival to the start of its operation, after which it is
    /// not applied ("localServer.operationDeadlineMs").
    std::int64_t deadlineMs() const { return deadlineMs_; }

  private:
    CashKeys keys_;
    std::shared_ptr<BodyCipher> cipher_;
    std::int64_t window_;
    std::int64_t deadlineMs_;
};

/// Adds a cash operation at kCashBase + path: the form, the timestamp window, the token and the
/// signature are checked (refusals per docs/server.md) before `handler` runs. The handler runs in
/// one transaction; an answer with a non-zero code rolls back everything it wrote.
void AddCashOperation(Router& router, ServerContext& context, const std::string& path,
                      CashHandler handler, Access access = Access::Account,
                      Effect effect = Effect::Writes);

/// The header a client sends with every attempt of one operation (the same key on each).
inline constexpr const char* kIdempotencyHeader = "Idempotency-Key";

/// SHA-256 of a text as lowercase hexadecimal digits.
std::string Sha256Hex(std::string_view text);
/// SHA-256 of a login token, the form in which tokens are stored.
std::string TokenHash(std::string_view token);

/// The calendar day of an instant in the server's local time zone, "YYYY-MM-DD": daily limits
/// reset at local midnight, as the game's day does.
std::string LocalDay(std::int64_t unixSeconds);

/// An instant in UTC, "YYYY-MM-DD hh:mm:ss" (the history's times, the operator's listings).
std::string UtcText(std::int64_t unixSeconds);

// ---- the account tables, shared by the operations ---------------------------------------

std::optional<Balance> ReadBalance(Transaction& tx, std::int64_t userId);
/// Adds (or with negative deltas takes) diamonds and coupons; the balance after. Refuses
/// (nothing, nothing changed) when a balance would drop below 0 or leave the 32-bit range the
/// game reads.
std::optional<Balance> ChangeBalance(Transaction& tx, std::int64_t userId, std::int64_t coinsDelta,
                                     std::int64_t chipsDelta);

/// The count of something done today (kind names it: "task:3", "smash:2").
std::int64_t DailyCount(Transaction& tx, std::int64_t userId, const std::string& kind,
                        const std::string& day);
void AddDailyCount(Transaction& tx, std::int64_t userId, const std::string& kind,
                   const std::string& day, std::int64_t n = 1);

}  // namespace server::cash
