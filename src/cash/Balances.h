#pragma once

#include "cash/CashRecords.h"

namespace cash {

/// Overwrites the wallet with a server answer's balances: diamonds := coins, coupons := chips.
/// Every answer the client accepts that carries a Balance goes through here (the server's
/// balances are the authoritative ones).
void TakeBalance(const Balance& balance);

}  // namespace cash
