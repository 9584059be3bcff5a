// The game's cash client against the embedded server: both sides of the protocol built apart,
// meeting on loopback.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include "app/EmbeddedServer.h"
#include "cash/CashServerHelper.h"
#include "engine/core/App.h"
#include "engine/services/Services.h"
#include "engine/services/settings/Settings.h"
#include "sdk/native/NativePlugins.h"
#include "session/records/AccountInfo.h"
#include "session/records/PlayerData.h"
#include "support/TestKit.h"

using session::PlayerData;
using session::WXUnionID;

using cash::BalanceResult;
using cash::CashApplyHistorys;
using cash::CashRules;
using cash::CashServerErrorCode;
using cash::CashServerHelper;
using cash::LoginResult;
using cash::ResponseData;
using cash::SmashResult;

namespace {

constexpr int64_t kWallMs = 1797508800000;  // 2026-12-17 12:00:00 UTC

class ClientMeetsServer : public testkit::ServicesTest {
  protected:
    ClientMeetsServer() : ServicesTest("eggidle-meet") {}

    void TearDown() override { Stop(); }

    /// The game starting over the same data directory, with its embedded server.
    void Start(const engine::json::Value& faults = nullptr, int64_t startCoupons = 0) {
        Stop();
        ASSERT_NO_FATAL_FAILURE(StartApp(kWallMs));
        engine::Settings::Current().Set("localServer.faults", faults);
        engine::Settings::Current().Set("localServer.startCoupons", startCoupons);
        app::StartEmbeddedServer();
        sdk::RegisterNativePlugins();
        PlayerData::LoadAll();
        if (PlayerData::deviceInfo().udid.empty()) PlayerData::deviceInfo().udid = "meet-device";
    }

    void Stop() {
        if (!app) return;
        // The order matters: records are saved while the services still run, the services shut
        // down next, and the app they run on goes last.
        PlayerData::SaveAllAndFlush();
        engine::Services::Shutdown();
        app.reset();
    }

    // Turns an asynchronous request into a plain call: send passes the callback to the client,
    // frames are stepped until it has run, and the copied response is returned. T can't be deduced
    // from the arguments, so callers name it.
    template <class T, class Send>
    ResponseData<T> Call(Send send) {
        int calls = 0;
        ResponseData<T> got;
        send([&](const ResponseData<T>& r) {
            ++calls;
            got = r;
        });
        StepUntil([&] { return calls > 0; });
        // Extra frames give a wrong second callback the chance to show up in the count.
        app->Frames(3);
        EXPECT_EQ(calls, 1);
        return got;
    }

    /// An operation whose first answer is lost: that attempt ends as a transport failure, and
    /// the player's retry (the same call) gets the answer.
    template <class T, class Send>
    ResponseData<T> LostThenRetried(Send send) {
        EXPECT_EQ(Call<T>(send).code, CashServerErrorCode::C_1);
        return Call<T>(send);
    }
};

TEST_F(ClientMeetsServer, LoginSpendAndTheSameAccountAfterARestart) {
    Start();
    bool fetched = false, done = false;
    CashServerHelper::TryGetS3([&](bool ok) { fetched = ok, done = true; });
    StepUntil([&] { return done; });
    ASSERT_TRUE(fetched);
    EXPECT_EQ(CashServerHelper::URL(), engine::Settings::Current().GetString("cash.url"));

    auto login = Call<LoginResult>([](auto cb) { CashServerHelper::Login(cb); });
    ASSERT_EQ(login.code, 0) << login.message;
    EXPECT_EQ(login.data.balance.coins, 500);
    EXPECT_EQ(login.data.time, kWallMs / 1000);
    const int32_t userId = login.data.user_id;
    EXPECT_EQ(PlayerData::userInfo().diamond, 500);

    auto spent = Call<BalanceResult>([](auto cb) {
        CashServerHelper::ConsumeDiamond(300, CashServerHelper::CONSUME_SPEEDUP, cb);
    });
    ASSERT_EQ(spent.code, 0) << spent.message;
    EXPECT_EQ(spent.data.balance.coins, 200);
    auto tooMuch = Call<BalanceResult>([](auto cb) {
        CashServerHelper::ConsumeDiamond(201, CashServerHelper::CONSUME_SHOP_EGG, cb);
    });
    EXPECT_EQ(tooMuch.code, CashServerErrorCode::C_40503);
    auto rules = Call<CashRules>([](auto cb) { CashServerHelper::CashRuleList(cb); });
    ASSERT_EQ(rules.code, 0);
    EXPECT_EQ(rules.data.items.size(), 6u);
    auto smash = Call<SmashResult>([](auto cb) { CashServerHelper::GetSmashResult(1, cb); });
    ASSERT_EQ(smash.code, 0);
    EXPECT_EQ(smash.data.type, 2);
    EXPECT_EQ(smash.data.balance.chips, smash.data.amount);
    auto task = Call<BalanceResult>([](auto cb) { CashServerHelper::CheckTaskCoin(20, 1, 1, cb); });
    EXPECT_EQ(task.code, 0);
    // A second claim, a second later: the same form in the same second would be one operation
    // sent twice (docs/server.md, "Operations are applied once").
    app->clock().SetWallClockMs(kWallMs + 1000);
    task = Call<BalanceResult>([](auto cb) { CashServerHelper::CheckTaskCoin(20, 1, 1, cb); });
    EXPECT_EQ(task.code, CashServerErrorCode::C_40203);
    auto history =
        Call<CashApplyHistorys>([](auto cb) { CashServerHelper::CashHistory(0, 500, cb); });
    EXPECT_EQ(history.code, 0);

    // The game starts again: the same account, its balance, a new token.
    const std::optional<std::string> firstToken = PlayerData::accountInfo().authorization;
    Start();
    done = false;
    CashServerHelper::TryGetS3([&](bool) { done = true; });
    StepUntil([&] { return done; });
    login = Call<LoginResult>([](auto cb) { CashServerHelper::Login(cb); });
    ASSERT_EQ(login.code, 0) << login.message;
    EXPECT_EQ(login.data.user_id, userId);
    EXPECT_EQ(login.data.balance.coins, 220);
    EXPECT_NE(PlayerData::accountInfo().authorization, firstToken);
}

// Every answer that carries money is lost once on its way back, after the server committed it;
// the player tries again as the game does (a named operation repeats its Idempotency-Key after a
// lost answer). Each ends applied exactly once, and two purchases in one second are two.
TEST_F(ClientMeetsServer, EveryLostAnswerRetriedEndsAppliedOnce) {
    // The first attempt of each path loses its answer. Consume carries three operations: the
    // egg's first attempt is lost, its retry and a second egg of the same second pass ("none"
    // twice), then the speed-up's first attempt is lost.
    Start(engine::json::Value::parse(R"({"rules": [
        {"path": "/api/v1/coin/consume", "fault": "lose-answer", "times": 1},
        {"path": "/api/v1/coin/consume", "fault": "none", "times": 2},
        {"path": "/api/v1/coin/consume", "fault": "lose-answer", "times": 1},
        {"path": "/api/v1/plovery/smash", "fault": "lose-answer", "times": 1},
        {"path": "/api/v1/bubble/coin", "fault": "lose-answer", "times": 1},
        {"path": "/api/v1/dailytask/coin", "fault": "lose-answer", "times": 1},
        {"path": "/api/v1/cash/apply", "fault": "lose-answer", "times": 1}]})"),
          120000);
    ASSERT_EQ(Call<LoginResult>([](auto cb) { CashServerHelper::Login(cb); }).code, 0);
    ASSERT_EQ(PlayerData::userInfo().diamond, 500);

    // The game's operation names: a retry after a lost answer repeats the first attempt's key.
    auto egg = [](auto cb) {
        CashServerHelper::ConsumeDiamond(60, CashServerHelper::CONSUME_SHOP_EGG, cb, "egg:7");
    };
    auto bought = LostThenRetried<BalanceResult>(egg);
    ASSERT_EQ(bought.code, 0) << bought.message;
    EXPECT_EQ(bought.data.balance.coins, 440);
    // The same egg again in the same second: a new purchase with a new key, though its form is
    // the same.
    bought = Call<BalanceResult>(egg);
    ASSERT_EQ(bought.code, 0) << bought.message;
    EXPECT_EQ(bought.data.balance.coins, 380);

    auto sped = LostThenRetried<BalanceResult>([](auto cb) {
        CashServerHelper::ConsumeDiamond(300, CashServerHelper::CONSUME_SPEEDUP, cb, "speedup");
    });
    ASSERT_EQ(sped.code, 0) << sped.message;
    EXPECT_EQ(sped.data.balance.coins, 80);

    // The first smash of an account draws coupons; its retry answers the same draw.
    auto drawn = LostThenRetried<SmashResult>(
        [](auto cb) { CashServerHelper::GetSmashResult(1, cb, "smash:1"); });
    ASSERT_EQ(drawn.code, 0) << drawn.message;
    ASSERT_EQ(drawn.data.type, 2);
    const int64_t prize = drawn.data.amount;
    ASSERT_GT(prize, 0);
    EXPECT_EQ(drawn.data.balance.chips, 120000 + prize);

    // Bubble diamonds, retried under one name through the client's own request code.
    auto popped = LostThenRetried<BalanceResult>([](auto cb) {
        CashServerHelper::Post<BalanceResult>(CashServerHelper::URL() + "/v1/bubble/coin",
                                              {{"amount", 20}, {"type", 2}}, cb, "bubble");
    });
    ASSERT_EQ(popped.code, 0) << popped.message;
    EXPECT_EQ(popped.data.balance.coins, 100);

    // A task's claim carries no name: claimed again from the task panel it is a new request,
    // which the server refuses because the first one was applied.
    auto claimed = LostThenRetried<BalanceResult>(
        [](auto cb) { CashServerHelper::CheckTaskCoin(20, 1, 1, cb); });
    EXPECT_EQ(claimed.code, CashServerErrorCode::C_40203);

    auto applied = LostThenRetried<BalanceResult>([](auto cb) {
        CashServerHelper::CashApply(4, "13800138000", "张三", "", cb, "apply:4:13800138000:张三");
    });
    ASSERT_EQ(applied.code, 0) << applied.message;
    EXPECT_EQ(applied.data.balance.chips, 120000 + prize - 100000);

    // What the store holds: every balance and application as if each had been applied once.
    auto history =
        Call<CashApplyHistorys>([](auto cb) { CashServerHelper::CashHistory(0, 500, cb); });
    ASSERT_EQ(history.code, 0);
    EXPECT_EQ(history.data.total_size, 1);
    auto login = Call<LoginResult>([](auto cb) { CashServerHelper::Login(cb); });
    ASSERT_EQ(login.code, 0) << login.message;
    EXPECT_EQ(login.data.balance.coins, 120);  // 500 - 2 × 60 - 300 + 20 + 20
    EXPECT_EQ(login.data.balance.chips, 120000 + prize - 100000);
}

// A few hundred requests of every operation against every kind of fault: each ends in exactly
// one callback, and the client and server both go on.
TEST_F(ClientMeetsServer, EveryFaultEndsInExactlyOneCallback) {
    // The fixed seed is for the server's draws. The login path is set to have no fault, so the
    // login below can be required to succeed and the later requests have an account to work on.
    Start(engine::json::Value::parse(R"({"seed": 3, "rules": [
        {"path": "/api/v1/user/login", "fault": "none"},
        {"fault": "drop", "probability": 0.15},
        {"fault": "http500", "probability": 0.15},
        {"fault": "empty", "probability": 0.15},
        {"fault": "garbled", "probability": 0.15},
        {"fault": "code", "code": 10104, "probability": 0.15},
        {"delayMs": 20, "probability": 0.3}]})"));
    auto login = Call<LoginResult>([](auto cb) { CashServerHelper::Login(cb); });
    ASSERT_EQ(login.code, 0) << login.message;

    // Keyed by request, so its size is the number of requests answered. A request answered twice
    // can't make up for one that got no answer.
    std::map<int, int> calls;  // request number -> callbacks
    std::map<int32_t, int> codes;
    // Builds the callback for one request. The number is captured by value, as the caller's
    // counter moves on before the answer comes; the two maps are shared by reference.
    auto count = [&](int n) {
        return [&, n](int32_t code) {
            ++calls[n];
            ++codes[code];
        };
    };
    using Op = std::function<void(std::function<void(int32_t)>)>;
    WXUnionID wx;
    wx.openid = "open-1";
    wx.unionid = "union-1";
    // Each entry sends one kind of request and reduces its typed response to the bare code, so a
    // single callback type serves them all. The inner lambdas copy k because the response arrives
    // after the entry has returned.
    const std::vector<Op> ops = {
        [](auto k) {
            CashServerHelper::Login([k](const ResponseData<LoginResult>& r) { k(r.code); });
        },
        [](auto k) {
            CashServerHelper::SaveProgress("{}",
                                           [k](const ResponseData<std::string>& r) { k(r.code); });
        },
        [](auto k) {
            CashServerHelper::GetSmashResult(
                3, [k](const ResponseData<SmashResult>& r) { k(r.code); });
        },
        [](auto k) {
            CashServerHelper::CheckTaskCoin(
                20, 2, 1, [k](const ResponseData<BalanceResult>& r) { k(r.code); });
        },
        [](auto k) {
            CashServerHelper::CheckBubbleDiamond(
                10, 1, [k](const ResponseData<BalanceResult>& r) { k(r.code); });
        },
        [](auto k) {
            CashServerHelper::CheckFlyDiamond(
                30, 1, [k](const ResponseData<BalanceResult>& r) { k(r.code); });
        },
        [](auto k) {
            CashServerHelper::ConsumeDiamond(
                1, 2, [k](const ResponseData<BalanceResult>& r) { k(r.code); });
        },
        [](auto k) {
            CashServerHelper::CashApply(1, "", "", "open-1",
                                        [k](const ResponseData<BalanceResult>& r) { k(r.code); });
        },
        [](auto k) {
            CashServerHelper::CashRuleList([k](const ResponseData<CashRules>& r) { k(r.code); });
        },
        [](auto k) {
            CashServerHelper::CashHistory(
                0, 500, [k](const ResponseData<CashApplyHistorys>& r) { k(r.code); });
        },
        [](auto k) {
            CashServerHelper::SendVerifyCode(
                "13800138000", [k](const ResponseData<std::string>& r) { k(r.code); });
        },
        [](auto k) {
            CashServerHelper::BindingPhone("13800138000", "123456",
                                           [k](const ResponseData<std::string>& r) { k(r.code); });
        },
        [wx](auto k) {
            CashServerHelper::BindingWechat(wx,
                                            [k](const ResponseData<std::string>& r) { k(r.code); });
        },
        [](auto k) {
            CashServerHelper::RecordIP("http://x/ipinfo", {{"country_code", "CN"}},
                                       [k](const ResponseData<std::string>& r) { k(r.code); });
        },
    };
    // A fixed seed gives the same sequence of operations in every run.
    std::mt19937 rng(9);
    const int kRequests = 300;
    int sent = 0;
    while (sent < kRequests) {
        // A few in flight at once, as the game has them.
        for (int j = 0; j < 6 && sent < kRequests; ++j, ++sent)
            ops[rng() % ops.size()](count(sent));
        // Waits for the whole batch before sending the next, so at most six requests are open: 300
        // requests go out in 50 rounds.
        StepUntil([&] { return static_cast<int>(calls.size()) == sent; });
    }
    // Leaves time for late duplicates before the counts are checked.
    app->Frames(10);
    ASSERT_EQ(static_cast<int>(calls.size()), kRequests);
    for (const auto& [n, c] : calls) EXPECT_EQ(c, 1) << "request " << n;
    // Indexing a code that never came creates a zero entry, so these checks then fail in the
    // ordinary way.
    EXPECT_GT(codes[-1], 0);                            // transport failures
    EXPECT_GT(codes[CashServerErrorCode::C_10104], 0);  // injected codes
    EXPECT_GT(codes[0], 0);                             // served for real
}

}  // namespace
