#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/UserInfo.h"
#include "engine/services/json/Json.h"
#include "session/records/PlayerData.h"
#include "session/store/PlayerPrefsUtil.h"
#include "support/MainSceneFixture.h"

using session::PlayerData;
using session::PlayerPrefsUtil;

using core::UserInfo;

namespace {

// The auto-save, timed against the minute a player is promised (1 s after start, then every
// 60 s): a change made between two saves reaches the store at the next one and not before.
class AutoSaveTest : public gametest::MainSceneFixture {
  protected:
    int64_t StoredCoupons() {
        auto stored = engine::json::Read<UserInfo>(PlayerPrefsUtil::Load("UserInfo", ""));
        return stored ? stored->redEnvelope : -1;
    }
};

TEST_F(AutoSaveTest, SavesOneSecondAfterStartThenEveryMinute) {
    PlayerData::userInfo().redEnvelope = 1111;  // changed without saving, as balance changes are
    app.Advance(1.5);
    EXPECT_EQ(StoredCoupons(), 1111) << "the first save comes 1 s after the start";

    PlayerData::userInfo().redEnvelope = 2222;
    app.Advance(58);  // 59.5 s after the start: the next save is still to come
    EXPECT_EQ(StoredCoupons(), 1111) << "a save came before the minute was up";
    app.Advance(2);  // 61.5 s
    EXPECT_EQ(StoredCoupons(), 2222) << "no save a minute after the first";

    PlayerData::userInfo().redEnvelope = 3333;
    app.Advance(60);  // 121.5 s
    EXPECT_EQ(StoredCoupons(), 3333) << "the saves keep coming every minute";
}

}  // namespace
