// The replay memory's store. Plain SQL that SQLite and PostgreSQL read alike (INSERT ... ON
// CONFLICT), so a second store backend takes it unchanged.

#include "server/cash/Replay.h"

namespace server::cash {

namespace {

/// Forgetting runs at most this often: one indexed DELETE a minute instead of one per request.
constexpr std::int64_t kPurgeEverySeconds = 60;

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS replay_answers(
    user_id INTEGER NOT NULL,
    op_key TEXT NOT NULL,
    request_hash TEXT NOT NULL,
    answer TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    PRIMARY KEY(user_id, op_key));
CREATE INDEX IF NOT EXISTS replay_answers_age ON replay_answers(created_at);
)sql";

}  // namespace

ReplayMemory::ReplayMemory(ServerContext& context) {
    EnsureTables(context.db(), kSchema);
}

std::optional<ReplayMemory::Entry> ReplayMemory::Find(Transaction& tx, std::int64_t userId,
                                                      const std::string& key,
                                                      std::int64_t now) const {
    auto st = tx.Prepare(
        "SELECT request_hash, answer FROM replay_answers "
        "WHERE user_id = ? AND op_key = ? AND created_at > ?");
    st.Bind(1, userId).Bind(2, key).Bind(3, now - kReplayMemorySeconds);
    if (!st.Step()) return std::nullopt;
    return Entry{st.Text(0), st.Text(1)};
}

void ReplayMemory::Remember(Transaction& tx, std::int64_t userId, const std::string& key,
                            const Entry& entry, std::int64_t now) {
    auto st = tx.Prepare(
        "INSERT INTO replay_answers(user_id, op_key, request_hash, answer, created_at) "
        "VALUES(?, ?, ?, ?, ?) ON CONFLICT(user_id, op_key) DO UPDATE SET "
        "request_hash = excluded.request_hash, answer = excluded.answer, "
        "created_at = excluded.created_at");
    st.Bind(1, userId).Bind(2, key).Bind(3, entry.requestHash).Bind(4, entry.answer).Bind(5, now);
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
