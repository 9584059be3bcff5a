#pragma once

#include "cash/CashRecords.h"

namespace rewards {

/// Overwrites the wallet with a server answer's balances: diamonds := coins, coupons := chips.
void TakeBalance(const Balance& balance);

}  // namespace rewards
