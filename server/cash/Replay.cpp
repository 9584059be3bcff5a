// The replay memory's store: every statement on its table (made by the store's migration 4,
// server/core/Migrations.cpp). Plain SQL that SQLite and PostgreSQL read alike.

#include "server/cash/Replay.h"

namespace server::cash {

namespace {

/// Forgetting runs at most this often: one indexed DELETE a minute instead of one per request.
constexpr std::int64_t kPurgeEverySeconds = 60;

}  // namespace

ReplayMemory::ReplayMemory(ServerContext&) {}

std::optional<ReplayMemory::Owner> ReplayMemory::FindWithAccount(Transaction& tx,
                                                                 const std::string& tokenHash,
                                                                 const std::string& key,
                                                                 std::int64_t now) {
    // One round trip for the token check and the lookup (both read before the signature is
    // checked; nothing of the entry is used unless it holds).
    auto st = tx.Prepare(
        "SELECT user_id, "
        "(SELECT request_hash FROM replay_answers r WHERE r.user_id = accounts.user_id "
        "AND r.op_key = ? AND r.created_at > ?), "
        "(SELECT answer FROM replay_answers r WHERE r.user_id = accounts.user_id "
        "AND r.op_key = ? AND r.created_at > ?) "
        "FROM accounts WHERE token_hash = ? FOR UPDATE");
    const std::int64_t youngest = now - kReplayMemorySeconds;
    st.Bind(1, key).Bind(2, youngest).Bind(3, key).Bind(4, youngest).Bind(5, tokenHash);
    if (!st.Step()) return std::nullopt;
    Owner owner{st.Int(0), std::nullopt};
    if (!st.IsNull(1)) owner.first = Entry{st.Text(1), st.Text(2)};
    return owner;
}

void ReplayMemory::Remember(Transaction& tx, std::int64_t userId, const std::string& key,
                            const std::string& requestHash, const std::string& answer,
                            std::int64_t now) {
    // A key older than a day is free again: its entry goes first. Then a plain insert, whose
    // unique key fails the transaction (as one that met another) if another attempt's younger
    // entry is there. Neither waits for an answer: both travel with the commit.
    auto stale = tx.Prepare(
        "DELETE FROM replay_answers WHERE user_id = ? AND op_key = ? AND created_at <= ?");
    stale.Bind(1, userId).Bind(2, key).Bind(3, now - kReplayMemorySeconds);
    stale.Run();
    auto st = tx.Prepare(
        "INSERT INTO replay_answers(user_id, op_key, request_hash, answer, created_at) "
        "VALUES(?, ?, ?, ?, ?)");
    st.Bind(1, userId).Bind(2, key).Bind(3, requestHash).Bind(4, answer).Bind(5, now);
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
