// The server's rules for earning, spending, drawing and cashing out.

#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "server/cash/Outbox.h"

namespace servertest {
namespace {

class Rules : public OnEachStore {
  protected:
    explicit Rules(Value settings = TestSettings())
        : s(Store(), std::move(settings)), phone(s, "udid") {}
    void SetUp() override {
        ASSERT_TRUE(s.server) << s.error;
        ASSERT_EQ(phone.Login().code(), 0);
    }
    Value Balance() {
        Answer a = phone.Login();
        return a.data()["balance"];
    }
    TestServer s;
    CashClient phone;
};

TEST_P(Rules, SpendingChecksTypeAmountAndBalanceAndARefusalChangesNothing) {
    struct Case {
        int type, amount, code;
    } cases[] = {
        {2, 150, 0},      // a shop egg
        {1, 300, 0},      // the speed-up at its price
        {1, 299, 40502},  // the speed-up at another price
        {3, 10, 40501},  {2, 0, 40502}, {2, -5, 40502}, {2, 51, 40503},  // 50 left
        {2, 50, 0},
    };
    for (auto c : cases) {
        Answer a = phone.Post("/api/v1/coin/consume", {{"amount", c.amount}, {"type", c.type}});
        EXPECT_EQ(a.code(), c.code) << c.type << "/" << c.amount << ": " << a.body;
    }
    EXPECT_EQ(Balance()["coins"], 0);
    EXPECT_EQ(phone.Post("/api/v1/coin/consume", {{"type", 2}}).code(), 40502);
}

TEST_P(Rules, PrizesAreBoundedByTheirMultiplier) {
    struct Case {
        const char* path;
        Value body;
        int code;
    } cases[] = {
        {"/api/v1/bubble/coin", {{"amount", 15}, {"type", 1}}, 0},
        {"/api/v1/bubble/coin", {{"amount", 16}, {"type", 1}}, 40301},
        {"/api/v1/bubble/coin", {{"amount", 30}, {"type", 2}}, 0},
        {"/api/v1/bubble/coin", {{"amount", 5}, {"type", 3}}, 40302},
        {"/api/v1/fly/coin", {{"amount", 75}, {"type", 1}}, 0},
        {"/api/v1/fly/coin", {{"amount", 151}, {"type", 2}}, 40401},
        {"/api/v1/fly/coin", {{"amount", 1}, {"type", 0}}, 40402},
        {"/api/v1/dailytask/coin", {{"amount", 20}, {"task_type", 1}, {"from_ad", 1}}, 0},
        {"/api/v1/dailytask/coin", {{"amount", 60}, {"task_type", 3}, {"from_ad", 2}}, 0},
        {"/api/v1/dailytask/coin", {{"amount", 401}, {"task_type", 4}, {"from_ad", 2}}, 40202},
        {"/api/v1/dailytask/coin", {{"amount", 20}, {"task_type", 7}, {"from_ad", 1}}, 40201},
    };
    for (const auto& c : cases) {
        Answer a = phone.Post(c.path, c.body);
        EXPECT_EQ(a.code(), c.code) << c.path << " " << c.body.dump() << ": " << a.body;
    }
    EXPECT_EQ(Balance()["coins"], 500 + 15 + 30 + 75 + 20 + 60);
}

TEST_P(Rules, ADailyTaskPaysOnceADayAndAgainTheNextDay) {
    const Value claim{{"amount", 30}, {"task_type", 6}, {"from_ad", 1}};
    ASSERT_EQ(phone.Post("/api/v1/dailytask/coin", claim).code(), 0);
    Answer again = phone.Post("/api/v1/dailytask/coin", claim);
    EXPECT_EQ(again.code(), 40203);
    EXPECT_TRUE(again.data().is_null());
    // Another task type is another claim.
    EXPECT_EQ(
        phone.Post("/api/v1/dailytask/coin", {{"amount", 30}, {"task_type", 5}, {"from_ad", 1}})
            .code(),
        0);
    s.AdvanceSeconds(24 * 3600);
    ASSERT_EQ(phone.Login().code(), 0);
    EXPECT_EQ(phone.Post("/api/v1/dailytask/coin", claim).code(), 0);
}

TEST_P(Rules, SmashDrawsCouponsBoundedByTheLastSnapshotsLevel) {
    // The first try always draws coupons, within level 1's bound.
    Answer first = phone.Post("/api/v1/plovery/smash", {{"type", 1}});
    ASSERT_EQ(first.code(), 0) << first.body;
    EXPECT_EQ(first.data()["type"], 2);
    const auto won = first.data()["amount"].get<std::int64_t>();
    EXPECT_GE(won, 400);
    EXPECT_LE(won, 2000);
    EXPECT_EQ(first.data()["balance"]["chips"], won);

    const std::string snapshot =
        R"({"userInfo":{"level":3,"experience":0,"coin":1e9,"diamond":0,"redEnvelope":0,)"
        R"("stationLv":[30,0,0,0,0,0,0,0,0,0,0,0],"eggBuyCount":[],"maxEggLv":30},"appVersion":1})";
    ASSERT_EQ(phone.Post("/api/v1/user/progress/save", {{"progress", snapshot}}).code(), 0);
    EXPECT_EQ(phone.Post("/api/v1/user/progress/save", {{"progress", "{oops"}}).code(), 30301);
    int coupons = 0, coins = 0;
    std::int64_t chips = won;
    for (int i = 0; i < 40; ++i) {
        Answer a = phone.Post("/api/v1/plovery/smash", {{"type", 3}});
        ASSERT_EQ(a.code(), 0) << a.body;
        const auto amount = a.data()["amount"].get<std::int64_t>();
        if (a.data()["type"] == 2) {
            ++coupons;
            EXPECT_GE(amount, 2100);  // a fifth of level 30's 10500
            EXPECT_LE(amount, 10500);
            chips += amount;
        } else {
            ++coins;
            EXPECT_EQ(amount, 0);
        }
        EXPECT_EQ(a.data()["balance"]["chips"], chips);
    }
    EXPECT_GT(coupons, 0);
    EXPECT_GT(coins, 0);
}

TEST_P(Rules, BoughtSmashesCostDiamondsTenADay) {
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(phone.Post("/api/v1/plovery/smash", {{"type", 2}}).code(), 0);
    // 100 diamonds left: refused, and the refusal took nothing.
    Answer poor = phone.Post("/api/v1/plovery/smash", {{"type", 2}});
    EXPECT_EQ(poor.code(), 40102);
    EXPECT_EQ(Balance()["coins"], 100);
    EXPECT_EQ(phone.Post("/api/v1/plovery/smash", {{"type", 4}}).code(), 40101);
}

class CashOut : public Rules {
  protected:
    // Static, because it is called as a default argument before the fixture exists. It extends
    // TestSettings, so the cipher keys stay the same.
    static Value Rich() {
        Value v = TestSettings();
        v["localServer"]["startCoupons"] = 250000;
        v["localServer"]["cashApplicationsPerDay"] = 3;
        return v;
    }
    explicit CashOut(Value settings = Rich()) : Rules(std::move(settings)) {}
    int Apply(const Value& body) { return phone.Post("/api/v1/cash/apply", body).code(); }
    Value BindWechat(CashClient& who, const std::string& unionId) {
        return who.Post("/api/v1/user/wechat/bind", WechatBindBody(unionId)).doc;
    }
};

TEST_P(CashOut, ApplicationsFollowTheRules) {
    Answer rules = phone.Post("/api/v1/cash/rulelist", Value::object());
    ASSERT_EQ(rules.code(), 0);
    ASSERT_FALSE(rules.data()["items"].empty());
    EXPECT_EQ(rules.data()["items"][0]["type"], 2);  // the new-user rule

    EXPECT_EQ(Apply({{"cash_config_id", 99}, {"wx_open_id", ""}}), 50101);
    EXPECT_EQ(Apply({{"cash_config_id", 1}, {"wx_open_id", "open-u1"}}), 50103);  // not bound
    ASSERT_EQ(BindWechat(phone, "u1")["code"], 0);
    EXPECT_EQ(Apply({{"cash_config_id", 1}, {"wx_open_id", "open-other"}}), 50103);
    EXPECT_EQ(Apply({{"cash_config_id", 1}, {"wx_open_id", "open-u1"}}), 0);
    EXPECT_EQ(Apply({{"cash_config_id", 1}, {"wx_open_id", "open-u1"}}), 50104);
    // Alipay needs an account and a name; e-mail counts as an account.
    EXPECT_EQ(Apply({{"cash_config_id", 4}, {"phone", "13800138000"}, {"wx_open_id", ""}}), 50103);
    EXPECT_EQ(Apply({{"cash_config_id", 4},
                     {"phone", "13800138000"},
                     {"name", std::string(200, 'x')},
                     {"wx_open_id", ""}}),
              50103);
    EXPECT_EQ(
        Apply({{"cash_config_id", 6}, {"email", "a@b.cn"}, {"name", "张三"}, {"wx_open_id", ""}}),
        50102);  // 500000 needed
    EXPECT_EQ(
        Apply({{"cash_config_id", 4}, {"email", "a@b.cn"}, {"name", "张三"}, {"wx_open_id", ""}}),
        0);
    EXPECT_EQ(Balance()["chips"], 250000 - 3000 - 100000);
    EXPECT_EQ(Apply({{"cash_config_id", 2}, {"wx_open_id", "open-u1"}}), 0);
    Answer limit =
        phone.Post("/api/v1/cash/apply", {{"cash_config_id", 2}, {"wx_open_id", "open-u1"}});
    EXPECT_EQ(limit.code(), 50105);
    EXPECT_FALSE(limit.doc["message"].get<std::string>().empty());
}

/// The server that pays by itself after a while, for trying the game without an operator.
class AutoSettle : public CashOut {
  protected:
    static Value Settling() {
        Value v = Rich();
        v["localServer"]["cashSettleMinutes"] = 10;
        return v;
    }
    AutoSettle() : CashOut(Settling()) {}
};

TEST_P(AutoSettle, HistoryListsNewestFirstAndSettlesLater) {
    ASSERT_EQ(BindWechat(phone, "u1")["code"], 0);
    ASSERT_EQ(Apply({{"cash_config_id", 1}, {"wx_open_id", "open-u1"}}), 0);
    s.AdvanceSeconds(60);
    ASSERT_EQ(Apply({{"cash_config_id", 2}, {"wx_open_id", "open-u1"}}), 0);
    Answer h = phone.Post("/api/v1/cash/history", {{"page_index", 0}, {"page_size", 500}});
    ASSERT_EQ(h.code(), 0) << h.body;
    ASSERT_EQ(h.data()["total_size"], 2);
    const Value& items = h.data()["items"];
    EXPECT_EQ(items[0]["out_amount"], "1");
    EXPECT_EQ(items[0]["created_at"], "2026-12-17 12:01:00");
    EXPECT_EQ(items[1]["out_amount"], "0.3");
    EXPECT_EQ(items[0]["status"], 1);
    EXPECT_EQ(items[0]["updated_at"], "");

    s.AdvanceSeconds(10 * 60 - 30);  // the first is 10 min old, the second not yet
    ASSERT_EQ(phone.Login().code(), 0);
    h = phone.Post("/api/v1/cash/history", {{"page_index", 0}, {"page_size", 500}});
    EXPECT_EQ(h.data()["items"][0]["status"], 1);
    EXPECT_EQ(h.data()["items"][1]["status"], 4);
    EXPECT_EQ(h.data()["items"][1]["updated_at"], "2026-12-17 12:10:00");
    EXPECT_EQ(phone.Post("/api/v1/cash/history", {{"page_index", 0}, {"page_size", 0}}).code(),
              50201);
}

TEST_P(CashOut, AWechatAccountBindsToOneAccountOnly) {
    CashClient other(s, "udid-other");
    ASSERT_EQ(other.Login().code(), 0);
    EXPECT_EQ(BindWechat(phone, "u1")["code"], 0);
    EXPECT_EQ(BindWechat(phone, "u1")["code"], 0);  // again: still this account's
    EXPECT_EQ(BindWechat(other, "u1")["code"], 30406);
    EXPECT_EQ(BindWechat(other, "u2")["code"], 0);
    EXPECT_EQ(other.Post("/api/v1/user/wechat/bind", {{"unionid", ""}}).code(), 10204);
}

TEST_P(Rules, APhoneBindsWithTheCodeTextedToIt) {
    auto& outbox = s.server->context().Shared<server::cash::Outbox>();
    auto code = [&] {
        const std::string text = outbox.Recent().back().text;
        const auto at = text.find_first_of("0123456789");
        return text.substr(at, 6);
    };
    const std::string number = "8613800138000";
    EXPECT_EQ(phone.Post("/api/v1/verifycode/get", {{"phone", "86123"}, {"type", 1}}).code(),
              60101);
    ASSERT_EQ(phone.Post("/api/v1/verifycode/get", {{"phone", number}, {"type", 1}}).code(), 0);
    EXPECT_EQ(outbox.Recent().back().phone, number);
    EXPECT_EQ(phone.Post("/api/v1/verifycode/get", {{"phone", number}, {"type", 1}}).code(), 60102);
    const std::string wrong = code() == "111111" ? "222222" : "111111";
    EXPECT_EQ(phone.Post("/api/v1/user/phone/bind", {{"phone", number}, {"code", wrong}}).code(),
              30402);
    s.AdvanceSeconds(301);
    ASSERT_EQ(phone.Login().code(), 0);
    EXPECT_EQ(phone.Post("/api/v1/user/phone/bind", {{"phone", number}, {"code", code()}}).code(),
              30403);
    ASSERT_EQ(phone.Post("/api/v1/verifycode/get", {{"phone", number}, {"type", 1}}).code(), 0);
    EXPECT_EQ(phone.Post("/api/v1/user/phone/bind", {{"phone", number}, {"code", code()}}).code(),
              0);

    CashClient other(s, "udid-other");
    ASSERT_EQ(other.Login().code(), 0);
    ASSERT_EQ(other.Post("/api/v1/verifycode/get", {{"phone", number}, {"type", 1}}).code(), 0);
    EXPECT_EQ(other.Post("/api/v1/user/phone/bind", {{"phone", number}, {"code", code()}}).code(),
              30405);
}

EGGIDLE_ON_EACH_STORE(Rules);
EGGIDLE_ON_EACH_STORE(CashOut);
EGGIDLE_ON_EACH_STORE(AutoSettle);

}  // namespace
}  // namespace servertest
