// Withdrawal applications from the player's side to the operator's and back: the refusals, the
// frozen coupons, paying and rejecting once, granting coupons, the texted codes, and the
// operator's command line on the store of a running server.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "ServerFixture.h"
#include "server/cash/Operator.h"
#include "server/cash/Outbox.h"
#include "support/TestKit.h"

namespace servertest {
namespace {

namespace ops = server::cash::ops;

// Works on a copy of the shared settings. The limit of three applications a day is what the daily
// limit test counts up to.
Value Settings(std::int64_t coupons) {
    Value v = TestSettings();
    v["localServer"]["startCoupons"] = coupons;
    v["localServer"]["cashApplicationsPerDay"] = 3;
    return v;
}

/// A server on a file store in a directory of its own, a signed-in player with WeChat bound,
/// and the operator's own connection to the same store.
class Operated : public OnEachStore {
  protected:
    explicit Operated(std::int64_t coupons = 250000)
        : s(Store(), Settings(coupons)), player(s, "udid-player") {}

    void SetUp() override {
        ASSERT_TRUE(s.server) << s.error;
        ASSERT_EQ(player.Login().code(), 0);
        ASSERT_EQ(BindWechat(player, "union-player").code(), 0);
        auto db = server::Database::OpenExisting(Store());
        ASSERT_TRUE(db) << db.error();
        store = std::move(*db);
    }

    static Answer BindWechat(CashClient& who, const std::string& unionId) {
        return who.Post("/api/v1/user/wechat/bind", WechatBindBody(unionId));
    }
    // The open id has to be the one that SetUp bound through the union id "union-player"; another
    // one is refused with 50103. The answer is returned unchecked because many callers expect a
    // refusal.
    Answer ApplyWechat(int rule) {
        return player.Post("/api/v1/cash/apply",
                           {{"cash_config_id", rule}, {"wx_open_id", "open-union-player"}});
    }
    // Logs in again to get the balance, so each call reads what the server sees now, including
    // changes made through the operator's connection. The wire calls coupons "chips".
    std::int64_t Coupons() { return player.Login().data()["balance"]["chips"].get<std::int64_t>(); }
    Value History() {
        Answer h = player.Post("/api/v1/cash/history", {{"page_index", 0}, {"page_size", 500}});
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns one.
        EXPECT_EQ(h.code(), 0) << h.body;
        return h.data()["items"];
    }

    TestServer s;
    CashClient player;
    std::unique_ptr<server::Database> store;
};

// 10000 coupons are exactly the price of rule 2, so one application empties the balance.
class Exact : public Operated {
  protected:
    Exact() : Operated(10000) {}
};

TEST_P(Exact, AnApplicationIsCheckedAgainstRuleBalanceAccountAndLimits) {
    const Value wx{{"wx_open_id", "open-union-player"}};
    auto with = [](Value base, Value more) {
        for (auto& [k, v] : more.items()) base[k] = v;
        return base;
    };
    struct Case {
        const char* what;
        Value body;
        int code;
    } refused[] = {
        {"no such rule", with(wx, {{"cash_config_id", 77}}), 50101},
        {"no rule at all", wx, 50101},
        {"more than the balance", with(wx, {{"cash_config_id", 3}}), 50102},
        {"open id not the bound one", {{"cash_config_id", 2}, {"wx_open_id", "open-other"}}, 50103},
        {"no open id", {{"cash_config_id", 2}}, 50103},
        {"alipay without a name", {{"cash_config_id", 4}, {"phone", "13800138000"}}, 50103},
        {"alipay phone not mobile",
         {{"cash_config_id", 4}, {"phone", "12345"}, {"name", "张三"}},
         50103},
        {"alipay e-mail not one",
         {{"cash_config_id", 4}, {"email", "not-an-address"}, {"name", "张三"}},
         50103},
        {"alipay without an account", {{"cash_config_id", 4}, {"name", "张三"}}, 50103},
    };
    for (const auto& c : refused)
        EXPECT_EQ(player.Post("/api/v1/cash/apply", c.body).code(), c.code) << c.what;
    EXPECT_EQ(Coupons(), 10000) << "a refusal takes nothing";

    // 10000 coupons against a rule of 10000: equal is enough, and the coupons are frozen.
    ASSERT_EQ(ApplyWechat(2).code(), 0);
    EXPECT_EQ(Coupons(), 0);
    EXPECT_EQ(ApplyWechat(2).code(), 50102);
}

TEST_P(Operated, TheNewUserRuleIsOnceAndTheDailyLimitSaysWhy) {
    ASSERT_EQ(ApplyWechat(1).code(), 0);
    // Rejected or not, the new-user rule stays used.
    ASSERT_TRUE(ops::Reject(*store, 1, s.nowSeconds()));
    EXPECT_EQ(ApplyWechat(1).code(), 50104);
    ASSERT_EQ(ApplyWechat(2).code(), 0);
    ASSERT_EQ(ApplyWechat(2).code(), 0);
    Answer limit = ApplyWechat(2);
    EXPECT_EQ(limit.code(), 50105);
    EXPECT_FALSE(limit.doc["message"].get<std::string>().empty());
    s.AdvanceSeconds(24 * 3600);
    ASSERT_EQ(player.Login().code(), 0);
    EXPECT_EQ(ApplyWechat(2).code(), 0) << "a new day, a new limit";
}

TEST_P(Operated, PayingAndRejectingHappenOnceAndRejectedCouponsComeBack) {
    ASSERT_EQ(ApplyWechat(2).code(), 0);  // id 1
    s.AdvanceSeconds(60);
    ASSERT_EQ(player
                  .Post("/api/v1/cash/apply", {{"cash_config_id", 4},
                                               // As typed: the game checks it trimmed.
                                               {"email", " zhang@example.cn "},
                                               {"name", "张三 "},
                                               {"wx_open_id", ""}})
                  .code(),
              0);  // id 2
    ASSERT_EQ(Coupons(), 250000 - 10000 - 100000);

    auto list = ops::ListApplications(*store);
    ASSERT_TRUE(list) << list.error();
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[1].payee, "张* z***@example.cn");
    EXPECT_EQ((*list)[0].payee, "open-u…");

    const std::int64_t paidAt = s.nowSeconds() + 30;
    auto paid = ops::Pay(*store, 1, paidAt);
    ASSERT_TRUE(paid) << paid.error();
    auto again = ops::Pay(*store, 1, paidAt);
    ASSERT_FALSE(again);
    EXPECT_NE(again.error().find("paid already"), std::string::npos) << again.error();
    EXPECT_FALSE(ops::Reject(*store, 1, paidAt)) << "a paid application stays paid";

    ASSERT_TRUE(ops::Reject(*store, 2, paidAt));
    EXPECT_EQ(Coupons(), 250000 - 10000) << "the rejected coupons are back";
    EXPECT_FALSE(ops::Reject(*store, 2, paidAt)) << "and only once";
    EXPECT_FALSE(ops::Pay(*store, 2, paidAt));
    EXPECT_EQ(Coupons(), 250000 - 10000);
    EXPECT_FALSE(ops::Pay(*store, 99, paidAt));

    const Value items = History();  // newest first
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["status"], 10);
    EXPECT_EQ(items[0]["out_type"], 2);
    EXPECT_EQ(items[1]["status"], 4);
    EXPECT_EQ(items[1]["created_at"], "2026-12-17 12:00:00");
    EXPECT_EQ(items[1]["updated_at"], "2026-12-17 12:01:30");
}

TEST_P(Operated, OneBalanceIsNeverSpentTwiceByRequestsAtOnce) {
    ASSERT_TRUE(ops::GrantCoupons(*store, player.userId, -250000 + 10000));
    std::vector<int> codes(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < codes.size(); ++i)
        threads.emplace_back([&, i] {
            CashClient same(s, "udid-player");
            same.userId = player.userId;
            same.token = player.token;
            codes[i] = same.Post("/api/v1/cash/apply",
                                 {{"cash_config_id", 2}, {"wx_open_id", "open-union-player"}})
                           .code();
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 50102), 7);
    EXPECT_EQ(Coupons(), 0);
}

TEST_P(Operated, GrantedCouponsShowInTheNextBalance) {
    auto now = ops::GrantCoupons(*store, player.userId, 5000);
    ASSERT_TRUE(now) << now.error();
    EXPECT_EQ(*now, 255000);
    EXPECT_EQ(Coupons(), 255000);
    EXPECT_FALSE(ops::GrantCoupons(*store, player.userId, -300000)) << "never below 0";
    EXPECT_FALSE(ops::GrantCoupons(*store, 4242, 10)) << "no such account";
    EXPECT_EQ(Coupons(), 255000);
}

TEST_P(Operated, AVerificationCodeIsUsedOnceAndOnlyTheOutboxAndTheOperatorSeeIt) {
    const std::string number = "8613800138000";
    ASSERT_EQ(player.Post("/api/v1/verifycode/get", {{"phone", number}, {"type", 1}}).code(), 0);
    auto pending = ops::PendingCodes(*store, s.server->context().dataDir() / "server-sms.jsonl",
                                     s.nowSeconds());
    ASSERT_TRUE(pending) << pending.error();
    ASSERT_EQ(pending->size(), 1u);
    EXPECT_EQ((*pending)[0].phone, number);
    EXPECT_EQ((*pending)[0].userId, player.userId);
    const std::string text = (*pending)[0].text;
    ASSERT_EQ(text, s.server->context().Shared<server::cash::Outbox>().Recent().back().text);
    const std::string code = text.substr(text.find_first_of("0123456789"), 6);

    ASSERT_EQ(player.Post("/api/v1/user/phone/bind", {{"phone", number}, {"code", code}}).code(),
              0);
    EXPECT_EQ(player.Post("/api/v1/user/phone/bind", {{"phone", number}, {"code", code}}).code(),
              30402)
        << "a code works once";
    pending = ops::PendingCodes(*store, s.server->context().dataDir() / "server-sms.jsonl",
                                s.nowSeconds());
    EXPECT_TRUE(pending && pending->empty());

    // Five wrong tries spend a code: the right one is refused after them.
    const std::string other = "8613900139000";
    ASSERT_EQ(player.Post("/api/v1/verifycode/get", {{"phone", other}, {"type", 1}}).code(), 0);
    const std::string last =
        s.server->context().Shared<server::cash::Outbox>().Recent().back().text;
    const std::string right = last.substr(last.find_first_of("0123456789"), 6);
    const std::string wrong = right == "111111" ? "222222" : "111111";
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(
            player.Post("/api/v1/user/phone/bind", {{"phone", other}, {"code", wrong}}).code(),
            30402);
    EXPECT_EQ(player.Post("/api/v1/user/phone/bind", {{"phone", other}, {"code", right}}).code(), 0)
        << "four wrong tries leave the code usable";
    s.AdvanceSeconds(61);
    ASSERT_EQ(player.Login().code(), 0);
    ASSERT_EQ(player.Post("/api/v1/verifycode/get", {{"phone", other}, {"type", 1}}).code(), 0);
    const std::string again =
        s.server->context().Shared<server::cash::Outbox>().Recent().back().text;
    const std::string fresh = again.substr(again.find_first_of("0123456789"), 6);
    const std::string bad = fresh == "111111" ? "222222" : "111111";
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(player.Post("/api/v1/user/phone/bind", {{"phone", other}, {"code", bad}}).code(),
                  30402);
    EXPECT_EQ(player.Post("/api/v1/user/phone/bind", {{"phone", other}, {"code", fresh}}).code(),
              30402)
        << "the fifth wrong try spent it";
}

TEST_P(Operated, AUnionIdBoundElsewhereIsRefusedAndItsOwnAccountMayBindItAgain) {
    CashClient other(s, "udid-other");
    ASSERT_EQ(other.Login().code(), 0);
    EXPECT_EQ(BindWechat(other, "union-player").code(), 30406);
    EXPECT_EQ(BindWechat(player, "union-player").code(), 0);
    // Refused, the other account may still apply with nothing bound to it.
    EXPECT_EQ(other
                  .Post("/api/v1/cash/apply",
                        {{"cash_config_id", 2}, {"wx_open_id", "open-union-player"}})
                  .code(),
              50103);
}

// ---- the command line ---------------------------------------------------------------------

/// Runs the server's command line in folder `cwd` (where a PostgreSQL store's server keeps its
/// outbox).
Ran Command(const std::vector<std::string>& args, const std::filesystem::path& cwd = {}) {
    std::string line = cwd.empty() ? "" : "cd '" + cwd.string() + "' && ";
    line += EGGIDLE_SERVER_BIN;
    for (const auto& a : args) line += " '" + a + "'";
    return RunShell(line + " 2>&1");
}

TEST_P(Operated, TheCommandLineWorksOnTheStoreOfARunningServer) {
    const std::string db = Store().string();
    ASSERT_EQ(ApplyWechat(2).code(), 0);

    Ran list = Command({"applications", "--db", db});
    EXPECT_EQ(list.status, 0) << list.out;
    EXPECT_NE(list.out.find("WeChat"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("applied"), std::string::npos) << list.out;

    Ran pay = Command({"pay", "1", "--db", db});
    EXPECT_EQ(pay.status, 0) << pay.out;
    EXPECT_EQ(History()[0]["status"], 4) << "the running server answers the new status";
    Ran twice = Command({"pay", "1", "--db", db});
    EXPECT_EQ(twice.status, 1);
    EXPECT_NE(twice.out.find("paid already"), std::string::npos) << twice.out;

    Ran grant = Command({"grant-coupons", std::to_string(player.userId), "20000", "--db", db});
    EXPECT_EQ(grant.status, 0) << grant.out;
    EXPECT_EQ(Coupons(), 250000 - 10000 + 20000);

    ASSERT_EQ(
        player.Post("/api/v1/verifycode/get", {{"phone", "8613900139000"}, {"type", 1}}).code(), 0);
    Ran codes = Command({"codes", "--db", db}, s.server->context().dataDir());
    EXPECT_EQ(codes.status, 0) << codes.out;
    EXPECT_NE(codes.out.find("8613900139000"), std::string::npos) << codes.out;
    EXPECT_NE(codes.out.find("验证码"), std::string::npos) << codes.out;

    for (const auto& bad : std::vector<std::vector<std::string>>{
             {"pay", "--db", db}, {"pay", "x", "--db", db}, {"frobnicate", "--db", db}})
        EXPECT_EQ(Command(bad).status, 2) << bad[0];
    const auto none = Store().parent_path() / "none.db";
    Ran missing =
        Command({"applications", "--db",
                 postgres() ? testkit::PgCluster::Shared().Address("no_such_db") : none.string()});
    EXPECT_EQ(missing.status, 1) << missing.out;
    EXPECT_FALSE(std::filesystem::exists(none)) << "nothing is created";
}

EGGIDLE_ON_EACH_STORE(Operated);
EGGIDLE_ON_EACH_STORE(Exact);

}  // namespace
}  // namespace servertest
