// Operations are applied once: a repeated Idempotency-Key, or without one an identical form,
// answers the first answer and changes nothing, across a restart, for a day.

#include <gtest/gtest.h>

#include "ServerFixture.h"

namespace servertest {
namespace {

const Value kSpeedUp{{"amount", 300}, {"type", 1}};
const Value kEgg{{"amount", 7}, {"type", 2}};

std::int64_t Diamonds(CashClient& c) {
    Answer a = c.Post("/api/v1/coin/consume", {{"amount", 1}, {"type", 2}});
    return a.code() == 0 ? a.data()["balance"]["coins"].get<std::int64_t>() + 1 : -1;
}

class Replay : public OnEachStore {};

TEST_P(Replay, ARepeatedKeyOrARepeatedFormGetsTheFirstAnswerAcrossARestart) {
    const auto db = Store();
    std::int64_t userId = 0;
    std::string token, first, firstUnkeyed;
    Form unkeyed;
    {
        TestServer s(db);
        ASSERT_TRUE(s.server) << s.error;
        CashClient c(s, "udid-1");
        ASSERT_EQ(c.Login().code(), 0);
        Answer a = c.PostKeyed("/api/v1/coin/consume", kSpeedUp, "op-1");
        ASSERT_EQ(a.code(), 0) << a.body;
        EXPECT_EQ(a.data()["balance"]["coins"], 200);
        first = a.body;
        // The retry is a new request (a later timestamp, so a new signature) under the same key.
        s.AdvanceSeconds(5);
        EXPECT_EQ(c.PostKeyed("/api/v1/coin/consume", kSpeedUp, "op-1").body, first);
        // A peer without keys: the very same form again is the same operation.
        unkeyed = c.Seal("/api/v1/bubble/coin", {{"amount", 10}, {"type", 1}});
        Answer b = c.Send(unkeyed);
        ASSERT_EQ(b.code(), 0);
        firstUnkeyed = b.body;
        EXPECT_EQ(c.Send(unkeyed).body, firstUnkeyed);
        EXPECT_EQ(Diamonds(c), 210);
        userId = c.userId;
        token = c.token;
    }
    TestServer s(db);
    CashClient c(s, "udid-1");
    c.userId = userId;
    c.token = token;
    s.AdvanceSeconds(10);
    EXPECT_EQ(c.PostKeyed("/api/v1/coin/consume", kSpeedUp, "op-1").body, first);
    EXPECT_EQ(c.Send(unkeyed).body, firstUnkeyed);  // still inside its timestamp window
    EXPECT_EQ(Diamonds(c), 209);                    // the one diamond Diamonds spent above
}

TEST_P(Replay, TwoPurchasesInOneSecondBothCount) {
    TestServer s(Store());
    CashClient c(s, "udid-1");
    ASSERT_EQ(c.Login().code(), 0);
    // The same price in the same second: the forms are identical, only the keys tell them apart.
    Form one = c.Seal("/api/v1/coin/consume", kEgg, "egg-1");
    Form two = c.Seal("/api/v1/coin/consume", kEgg, "egg-2");
    ASSERT_EQ(one.fields, two.fields);
    EXPECT_EQ(c.Send(one).data()["balance"]["coins"], 493);
    EXPECT_EQ(c.Send(two).data()["balance"]["coins"], 486);
    EXPECT_EQ(c.Send(one).data()["balance"]["coins"], 493);  // a retry of the first
}

TEST_P(Replay, AKeyIsTheAccountsOwnAndNamesOneOperation) {
    TestServer s(Store());
    CashClient a(s, "udid-a"), b(s, "udid-b");
    ASSERT_EQ(a.Login().code(), 0);
    ASSERT_EQ(b.Login().code(), 0);
    ASSERT_EQ(a.PostKeyed("/api/v1/coin/consume", kEgg, "k").code(), 0);
    // Another account's same key is another operation.
    EXPECT_EQ(b.PostKeyed("/api/v1/coin/consume", kEgg, "k").data()["balance"]["coins"], 493);
    // The same key with another body or path is refused and changes nothing.
    EXPECT_EQ(a.PostKeyed("/api/v1/coin/consume", kSpeedUp, "k").code(), 10205);
    EXPECT_EQ(a.PostKeyed("/api/v1/bubble/coin", {{"amount", 1}, {"type", 1}}, "k").code(), 10205);
    EXPECT_EQ(Diamonds(a), 493);
    // A key is at most 128 visible characters.
    EXPECT_EQ(a.PostKeyed("/api/v1/coin/consume", kEgg, std::string(129, 'k')).code(), 10101);
    EXPECT_EQ(Diamonds(a), 492);
}

TEST_P(Replay, ARefusalIsDecidedAgainAndAKeyIsForgottenAfterADay) {
    TestServer s(Store());
    CashClient c(s, "udid-1");
    ASSERT_EQ(c.Login().code(), 0);
    // Refused and rolled back: nothing was applied, so the same key may succeed later.
    EXPECT_EQ(c.PostKeyed("/api/v1/coin/consume", {{"amount", 600}, {"type", 2}}, "big").code(),
              40503);
    ASSERT_EQ(c.PostKeyed("/api/v1/bubble/coin", {{"amount", 15}, {"type", 2}}, "b1").code(), 0);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(c.Post("/api/v1/bubble/coin", {{"amount", 10}, {"type", 1}}).code(), 0);
    EXPECT_EQ(c.PostKeyed("/api/v1/coin/consume", {{"amount", 600}, {"type", 2}}, "big").code(), 0);
    EXPECT_EQ(Diamonds(c), 15);
    s.AdvanceSeconds(24 * 60 * 60 + 1);
    ASSERT_EQ(c.Login().code(), 0);
    EXPECT_EQ(c.PostKeyed("/api/v1/bubble/coin", {{"amount", 15}, {"type", 2}}, "b1")
                  .data()["balance"]["coins"],
              29);
}

TEST_P(Replay, AReadSentAgainSeesTheStoreAsItIsNow) {
    Value settings = TestSettings();
    settings["localServer"]["startCoupons"] = 3000;
    TestServer s(Store(), settings);
    CashClient c(s, "udid-1");
    ASSERT_EQ(c.Login().code(), 0);
    ASSERT_EQ(c.Post("/api/v1/user/wechat/bind", WechatBindBody("u")).code(), 0);
    const Form history = c.Seal("/api/v1/cash/history", {{"page_index", 0}, {"page_size", 500}});
    EXPECT_EQ(c.Send(history).data()["total_size"], 0);
    ASSERT_EQ(
        c.Post("/api/v1/cash/apply", {{"cash_config_id", 1}, {"wx_open_id", "open-u"}}).code(), 0);
    EXPECT_EQ(c.Send(history).data()["total_size"], 1);
}

TEST_P(Replay, ALoginIsNeverReplayed) {
    TestServer s(Store());
    CashClient c(s, "udid-1");
    // Its answer holds a token, which the store keeps only hashed: a repeated login issues a
    // fresh one, and the account is still made once.
    Answer one = c.Send(c.Seal("/api/v1/user/login", c.LoginBody(), "login-1"));
    Answer two = c.Send(c.Seal("/api/v1/user/login", c.LoginBody(), "login-1"));
    ASSERT_EQ(one.code(), 0);
    ASSERT_EQ(two.code(), 0);
    EXPECT_EQ(one.data()["user_id"], two.data()["user_id"]);
    EXPECT_NE(one.data()["authorization"], two.data()["authorization"]);
    c.userId = two.data()["user_id"].get<std::int64_t>();
    c.token = two.data()["authorization"].get<std::string>();
    EXPECT_EQ(Diamonds(c), 500);
}

EGGIDLE_ON_EACH_STORE(Replay);

}  // namespace
}  // namespace servertest
