#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/core/Context.h"
#include "server/core/Database.h"

namespace server::cash {

/// How long an account's operation keys and their answers are kept.
inline constexpr std::int64_t kReplayMemorySeconds = 24 * 60 * 60;

/// The answers the cash server gave, by account and operation key, so that an operation whose
/// answer was lost is applied once however often it is sent again (docs/server.md, "Operations
/// are applied once"). An entry is written in the transaction of the operation it answers, so
/// an operation is remembered exactly when its writes are committed. All of its SQL is in
/// Replay.cpp.
///
/// Two attempts of one operation at once apply it once: the account's row, locked by the token
/// check, makes them run one after the other (in one process or many), and should two ever meet
/// anyway (the second's lookup read the table before the first committed), the second one's
/// Remember meets the first one's key and that attempt is undone and run again.
class ReplayMemory {
  public:
    explicit ReplayMemory(ServerContext& context);

    struct Entry {
        /// What the operation was (path and body), to tell a key used again for another
        /// operation from a repetition of the same one.
        std::string requestHash;
        /// The answer's envelope as it was sent.
        std::string answer;
    };

    /// The account whose token hash this is, locked for the rest of the transaction as the
    /// token check locks it, and in the same statement the first answer of the account's key
    /// when it is younger than a day (the operation then must not run). Nothing when no account
    /// has the token.
    struct Owner {
        std::int64_t userId = 0;
        std::optional<Entry> first;
    };
    std::optional<Owner> FindWithAccount(Transaction& tx, const std::string& tokenHash,
                                         const std::string& key, std::int64_t now);
    /// Keeps the answer of the operation applied under the key, in `tx`, and now and then
    /// forgets the entries older than a day. Should another attempt of the key have committed
    /// its answer since FindWithAccount looked, the key is taken: `tx` then fails as one that
    /// met another transaction, and runs again, finding that answer.
    void Remember(Transaction& tx, std::int64_t userId, const std::string& key,
                  const std::string& requestHash, const std::string& answer, std::int64_t now);

  private:
    std::atomic<std::int64_t> lastPurge_{0};
};

}  // namespace server::cash
