// The replay memory's store: every statement on its table (made by the store's migration 4,
// server/core/Migrations.cpp). Plain SQL that SQLite and PostgreSQL read alike (INSERT ... ON
// CONFLICT).

#include "server/cash/Replay.h"

namespace server::cash {

namespace {

/// Forgetting runs at most this often: one indexed DELETE a minute instead of one per request.
constexpr std::int64_t kPurgeEverySeconds = 60;

}  // namespace

ReplayMemory::ReplayMemory(ServerContext&) {}

std::optional<ReplayMemory::Entry> ReplayMemory::Claim(Transaction& tx, std::int64_t userId,
                                                       const std::string& key,
                                                       const std::string& requestHash,
                                                       std::int64_t now) {
    // The key's row is taken first: a second attempt of the operation at the same moment waits
    // on it (PostgreSQL) or on the store's write lock (SQLite) until this one commits, and then
    // finds the answer. Undone with the transaction when the operation is refused.
    auto claim = tx.Prepare(
        "INSERT INTO replay_answers(user_id, op_key, request_hash, answer, created_at) "
        "VALUES(?, ?, ?, '', ?) ON CONFLICT(user_id, op_key) DO NOTHING RETURNING created_at");
    claim.Bind(1, userId).Bind(2, key).Bind(3, requestHash).Bind(4, now);
    if (claim.Step()) {
        claim.Run();
        return std::nullopt;
    }
    auto st = tx.Prepare(
        "SELECT request_hash, answer, created_at FROM replay_answers "
        "WHERE user_id = ? AND op_key = ? FOR UPDATE");
    st.Bind(1, userId).Bind(2, key);
    if (!st.Step()) return std::nullopt;
    if (st.Int(2) > now - kReplayMemorySeconds) return Entry{st.Text(0), st.Text(1)};
    // Older than a day: the key is free again.
    auto renew = tx.Prepare(
        "UPDATE replay_answers SET request_hash = ?, answer = '', created_at = ? "
        "WHERE user_id = ? AND op_key = ?");
    renew.Bind(1, requestHash).Bind(2, now).Bind(3, userId).Bind(4, key);
    renew.Run();
    return std::nullopt;
}

void ReplayMemory::Remember(Transaction& tx, std::int64_t userId, const std::string& key,
                            const std::string& answer, std::int64_t now) {
    auto st = tx.Prepare("UPDATE replay_answers SET answer = ? WHERE user_id = ? AND op_key = ?");
    st.Bind(1, answer).Bind(2, userId).Bind(3, key);
    st.Run();
    std::int64_t last = lastPurge_.load();
    if (now - last >= kPurgeEverySeconds || now < last) {
        lastPurge_ = now;
        auto purge = tx.Prepare("DELETE FROM replay_answers WHERE created_at <= ?");
        purge.Bind(1, now - kReplayMemorySeconds);
        purge.Run();
    }
}

}  // namespace server::cash
