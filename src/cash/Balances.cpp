#include "cash/Balances.h"

#include "session/records/PlayerData.h"

using session::PlayerData;

using core::UserInfo;

void cash::TakeBalance(const Balance& balance) {
    UserInfo& user = PlayerData::userInfo();
    user.SetDiamond(balance.coins, "server");
    user.SetRedEnvelope(balance.chips, "server");
}
