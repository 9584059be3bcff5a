// The replay memory's store: every statement on its table (made by the store's migration 4,
// server/core/Migrations.cpp). Plain SQL that SQLite and PostgreSQL read alike (INSERT ... ON
// CONFLICT ... RETURNING).

#include "server/cash/Replay.h"

namespace server::cash {

namespace {

/// Forgetting runs at most this often: one indexed DELETE a minute instead of one per request.
constexpr std::int64_t kPurgeEverySeconds = 60;

}  // namespace

ReplayMemory::ReplayMemory(ServerContext&) {}

std::optional<ReplayMemory::Entry> ReplayMemory::Find(Transaction& tx, std::int64_t userId,
                                                      const std::string& key, std::int64_t now) {
    auto st = tx.Prepare(
        "SELECT request_hash, answer FROM replay_answers "
        "WHERE user_id = ? AND op_key = ? AND created_at > ?");
    st.Bind(1, userId).Bind(2, key).Bind(3, now - kReplayMemorySeconds);
    if (!st.Step()) return std::nullopt;
    return Entry{st.Text(0), st.Text(1)};
}

bool ReplayMemory::Remember(Transaction& tx, std::int64_t userId, const std::string& key,
                            const std::string& requestHash, const std::string& answer,
                            std::int64_t now) {
    // One statement: a new key is inserted with its answer, and a key older than a day is taken
    // over (it is free again). A key that is younger is another attempt's, committed since Find
    // looked: nothing is returned, and this attempt must not be applied.
    auto st = tx.Prepare(
        "INSERT INTO replay_answers(user_id, op_key, request_hash, answer, created_at) "
        "VALUES(?, ?, ?, ?, ?) ON CONFLICT(user_id, op_key) DO UPDATE SET "
        "request_hash = excluded.request_hash, answer = excluded.answer, "
        "created_at = excluded.created_at WHERE replay_answers.created_at <= ? "
        "RETURNING created_at");
    st.Bind(1, userId).Bind(2, key).Bind(3, requestHash).Bind(4, answer).Bind(5, now);
    st.Bind(6, now - kReplayMemorySeconds);
    const bool kept = st.Step();
    if (kept) st.Run();
    std::int64_t last = lastPurge_.load();
    if (kept && (now - last >= kPurgeEverySeconds || now < last)) {
        lastPurge_ = now;
        auto purge = tx.Prepare("DELETE FROM replay_answers WHERE created_at <= ?");
        purge.Bind(1, now - kReplayMemorySeconds);
        purge.Run();
    }
    return kept;
}

}  // namespace server::cash
