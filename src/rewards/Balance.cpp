/*
 * Replaces two wallet amounts outright with the server's figures, adding nothing to them.
 */
#include "rewards/Balance.h"

#include "session/records/PlayerData.h"

void rewards::TakeBalance(const Balance& balance) {
    UserInfo& user = PlayerData::userInfo();
    user.SetDiamond(balance.coins, "server");
    user.SetRedEnvelope(balance.chips, "server");
}
