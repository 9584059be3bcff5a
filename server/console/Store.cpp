/*
 * Keeps operator accounts and an audit log in two database tables, and decides whether a name and
 * password may sign in. Each function that takes a Database opens its own transactions through
 * Run, while those that take a Transaction join the caller's, so a check or log entry can share
 * the fate of a change. Lambdas pass their findings out through captured variables, because Run
 * itself reports only whether the store worked. Password hashing and verifying happen between
 * transactions, not within them.
 */
#include "server/console/Store.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>

#include "server/console/Password.h"

namespace server::console {

bool IsOperatorName(const std::string& name) {
    return !name.empty() && name.size() <= 32 && std::all_of(name.begin(), name.end(), [](char c) {
        // The cast matters: a negative char passed to isalnum is undefined behaviour, and bytes of
        // non-ASCII text can be negative.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
    });
}

engine::Status AddOperator(Database& db, const std::string& name, const std::string& password,
                           std::int64_t now) {
    if (!IsOperatorName(name))
        return engine::Error{"an operator's name is 1 to 32 letters, digits, '.', '_' or '-'"};
    // Hashed before Run, so the slow work does not hold up the store; an empty hash means hashing
    // failed and nothing is written.
    const std::string hash = HashPassword(password);
    if (hash.empty()) return engine::Error{"cannot hash the password"};
    std::string refusal;
    auto status = db.Run([&](Transaction& tx) {
        if (OperatorExists(tx, name)) {
            // A taken name is no store failure: the transaction ends normally with nothing
            // written, and the text is turned into an error after Run.
            refusal = "operator " + name + " exists already";
            return;
        }
        auto st = tx.Prepare(
            "INSERT INTO console_operators(name, password_hash, created_at) VALUES(?, ?, ?)");
        st.Bind(1, name).Bind(2, hash).Bind(3, now);
        st.Run();
    });
    if (!status.ok()) return status;
    if (!refusal.empty()) return engine::Error{refusal};
    return {};
}

engine::Status RemoveOperator(Database& db, const std::string& name) {
    bool found = false;
    auto status = db.Run([&](Transaction& tx) {
        // Looked up before the delete, since Run on a statement does not tell how many rows it
        // removed.
        found = OperatorExists(tx, name);
        auto st = tx.Prepare("DELETE FROM console_operators WHERE name = ?");
        st.Bind(1, name);
        st.Run();
    });
    if (!status.ok()) return status;
    if (!found) return engine::Error{"no operator " + name};
    return {};
}

engine::Result<std::vector<OperatorRow>> ListOperators(Database& db) {
    std::vector<OperatorRow> rows;
    auto status = db.Run([&](Transaction& tx) {
        auto st = tx.Prepare(
            "SELECT name, created_at, last_sign_in, locked_until FROM console_operators "
            "ORDER BY name");
        while (st.Step()) rows.push_back({st.Text(0), st.Int(1), st.Int(2), st.Int(3)});
    });
    if (!status.ok()) return engine::Error{status.error()};
    return rows;
}

bool OperatorExists(Transaction& tx, const std::string& name) {
    auto st = tx.Prepare("SELECT 1 FROM console_operators WHERE name = ?");
    st.Bind(1, name);
    return st.Step();
}

SignInResult CheckSignIn(Database& db, const std::string& name, const std::string& password,
                         std::int64_t now) {
    // One lock for all names, held from reading the row until the count is written. Without it,
    // several guesses could pass the lock check before any of them was counted.
    static std::mutex oneAtATime;
    std::lock_guard lock(oneAtATime);
    std::optional<std::string> hash;
    std::int64_t lockedUntil = 0;
    auto read = db.Run([&](Transaction& tx) {
        auto st =
            tx.Prepare("SELECT password_hash, locked_until FROM console_operators WHERE name = ?");
        st.Bind(1, name);
        if (!st.Step()) return;
        hash = st.Text(0);
        lockedUntil = st.Int(1);
    });
    // A failed read takes the same path as an unknown name, so the caller sees Wrong for both.
    if (!read.ok() || !hash) {
        SpendVerifyTime(password);
        return {SignIn::Wrong, 0};
    }
    // Tested before the password, so even the right one is refused while locked, and attempts made
    // meanwhile neither count nor lengthen the lock. At exactly lockedUntil the name is open
    // again.
    if (lockedUntil > now) return {SignIn::Locked, lockedUntil};
    const bool right = VerifyPassword(password, *hash);
    SignInResult result{right ? SignIn::Ok : SignIn::Wrong, 0};
    auto write = db.Run([&](Transaction& tx) {
        if (right) {
            auto st = tx.Prepare(
                "UPDATE console_operators SET failures = 0, locked_until = 0, last_sign_in = ? "
                "WHERE name = ?");
            st.Bind(1, now).Bind(2, name);
            st.Run();
            return;
        }
        // A lock clears the count, so a lock that has run out starts a fresh one.
        auto st = tx.Prepare(
            "UPDATE console_operators SET failures = failures + 1, locked_until = 0 WHERE name = "
            "?");
        st.Bind(1, name);
        st.Run();
        // Must follow the increment: with 4 failures stored, the fifth makes 5, this matches, and
        // at now = 1000 the lock runs until 1900. With 3 stored, the count becomes 4 and no row
        // matches.
        auto lockIt = tx.Prepare(
            "UPDATE console_operators SET failures = 0, locked_until = ? "
            "WHERE name = ? AND failures >= ?");
        lockIt.Bind(1, now + kLockSeconds).Bind(2, name).Bind(3, kWrongPasswordsBeforeLock);
        lockIt.Run();
        // Reads the row back to learn whether the lock was set; if the operator has been removed
        // meanwhile, there is no row and the result stays Wrong.
        auto after = tx.Prepare("SELECT locked_until FROM console_operators WHERE name = ?");
        after.Bind(1, name);
        if (after.Step() && after.Int(0) > now) result = {SignIn::Locked, after.Int(0)};
    });
    // Even a right password is answered Wrong if its outcome could not be stored.
    if (!write.ok()) return {SignIn::Wrong, 0};
    return result;
}

void AppendAudit(Transaction& tx, const AuditEntry& e) {
    // MAX without GROUP BY yields one row even from an empty table, so the first entry gets id 1;
    // after 41 comes 42. The id in the passed entry is ignored.
    auto st = tx.Prepare(
        "INSERT INTO console_audit(id, at, who, address, action, target, detail) "
        "SELECT COALESCE(MAX(id), 0) + 1, ?, ?, ?, ?, ?, ? FROM console_audit");
    st.Bind(1, e.at).Bind(2, e.who).Bind(3, e.address).Bind(4, e.action).Bind(5, e.target);
    st.Bind(6, e.detail);
    st.Run();
}

engine::Result<std::vector<AuditEntry>> ListAudit(Database& db, std::int64_t offset,
                                                  std::int64_t limit, std::int64_t* total) {
    std::vector<AuditEntry> rows;
    auto status = db.Run([&](Transaction& tx) {
        // A null total skips the count.
        if (total) {
            auto count = tx.Prepare("SELECT COUNT(*) FROM console_audit");
            *total = count.Step() ? count.Int(0) : 0;
        }
        auto st = tx.Prepare(
            "SELECT id, at, who, address, action, target, detail FROM console_audit "
            "ORDER BY id DESC LIMIT ? OFFSET ?");
        st.Bind(1, limit).Bind(2, offset);
        while (st.Step())
            rows.push_back(
                {st.Int(0), st.Int(1), st.Text(2), st.Text(3), st.Text(4), st.Text(5), st.Text(6)});
    });
    if (!status.ok()) return engine::Error{status.error()};
    return rows;
}

}  // namespace server::console
