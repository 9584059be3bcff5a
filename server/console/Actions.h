#pragma once

#include <cstdint>
#include <string>

#include "engine/services/common/Result.h"
#include "server/cash/Operator.h"
#include "server/core/Database.h"

/// What an operator does to the game's store, from the console or the command line alike: each
/// action is the cash module's operator rule and its audit entry in one transaction, so the two
/// ways in can never disagree on a rule, and nothing changes without its entry.
namespace server::console {

/// Who acts, for the audit log.
struct Actor {
    std::string name;
    /// The console client's address, or "command line".
    std::string address;
};

/// Refusals say why in `error()`; `kind` tells the console which answer fits.
enum class Refusal { None, Unknown, Decided, OutOfRange, Store };

template <class T>
struct Outcome {
    engine::Result<T> result;
    Refusal refusal = Refusal::None;
};

Outcome<cash::ops::ApplicationRow> PayApplication(Database& db, const Actor& by, std::int64_t id,
                                                  std::int64_t now);
Outcome<cash::ops::ApplicationRow> RejectApplication(Database& db, const Actor& by, std::int64_t id,
                                                     std::int64_t now);

enum class Grantable { Coupons, Diamonds };
/// Adds (a negative amount takes) coupons or diamonds; the reason goes into the audit log.
Outcome<cash::Balance> GrantToPlayer(Database& db, const Actor& by, std::int64_t userId,
                                     Grantable what, std::int64_t amount, const std::string& reason,
                                     std::int64_t now);

}  // namespace server::console
