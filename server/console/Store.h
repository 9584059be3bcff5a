#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/services/common/Result.h"
#include "server/core/Database.h"

/// The console's own tables: the operators who may sign in, and the audit log of what every
/// operator did. Standard SQL only (the store may be another database than SQLite).
namespace server::console {

/// Its tables are made by the store's migrations (server/core/Migrations.cpp).

/// Five wrong passwords in a row lock a name for a quarter of an hour.
inline constexpr int kWrongPasswordsBeforeLock = 5;
inline constexpr std::int64_t kLockSeconds = 15 * 60;

struct OperatorRow {
    std::string name;
    std::int64_t createdAt = 0;
    std::int64_t lastSignIn = 0;
    /// Signing in is refused until then (Unix seconds; 0 or past: not locked).
    std::int64_t lockedUntil = 0;
};

/// Whether a text may be an operator's name: 1..32 letters, digits, '.', '_' or '-'.
bool IsOperatorName(const std::string& name);

/// Adds an operator with the password's hash; refused when the name is taken or not a name.
engine::Status AddOperator(Database& db, const std::string& name, const std::string& password,
                           std::int64_t now);
/// Removes an operator (their console sessions end at their next request); refused when unknown.
engine::Status RemoveOperator(Database& db, const std::string& name);
engine::Result<std::vector<OperatorRow>> ListOperators(Database& db);
/// Whether the operator still exists (a session outlives nobody's removal).
bool OperatorExists(Transaction& tx, const std::string& name);

enum class SignIn { Ok, Wrong, Locked };
struct SignInResult {
    SignIn outcome = SignIn::Wrong;
    /// While locked: when signing in is possible again.
    std::int64_t lockedUntil = 0;
};
/// Checks a name and password, counting wrong passwords towards the lock; a right one clears
/// the count. An unknown name takes as long as a wrong password and reads the same. The slow
/// hash runs outside any transaction (the game's requests do not wait for it); sign-ins are
/// checked one at a time, so guesses sent at once still count one by one.
SignInResult CheckSignIn(Database& db, const std::string& name, const std::string& password,
                         std::int64_t now);

/// One line of the audit log.
struct AuditEntry {
    std::int64_t id = 0;
    std::int64_t at = 0;
    std::string who;
    /// Where the action came from: the console's client address, or "command line".
    std::string address;
    std::string action;
    std::string target;
    std::string detail;
};

/// Appends to the audit log inside the caller's transaction: the entry is written with the
/// change it records, or neither is. Nothing ever updates or deletes an entry.
void AppendAudit(Transaction& tx, const AuditEntry& entry);
/// Newest first, `limit` entries from `offset`; `total` is set to the count of all.
engine::Result<std::vector<AuditEntry>> ListAudit(Database& db, std::int64_t offset,
                                                  std::int64_t limit, std::int64_t* total);

}  // namespace server::console
