// Fault injection: each kind as a client sees it, and a seeded storm over every operation.

#include <gtest/gtest.h>

#include <random>

#include "ServerFixture.h"

namespace servertest {
namespace {

// Checks how fault plans are parsed and how rules are chosen, then runs a real server under such
// plans and looks at what a client receives. A plan comes from JSON text and is given to the
// server at its start or swapped in later with SetFaults; an empty plan turns faults off. The
// server tests compare the answer with the balance read afterwards, which tells a fault that
// stopped an operation from one that only hid its result. The storm at the end mixes faults and
// operations from fixed seeds.
TEST(FaultPlan, RefusesPlansItCannotFollow) {
    // Each text is valid JSON with a fault of its own, such as a "code" rule without a number.
    // "lose_answer" fails for its underscore; the accepted spelling is "lose-answer".
    const char* bad[] = {
        "[]",
        R"({"rules": {}})",
        R"({"rules": [{"fault": "explode"}]})",
        R"({"rules": [{"fault": "lose_answer"}]})",
        R"({"rules": [{"fault": "code"}]})",
        R"({"rules": [{"delayMs": -1}]})",
        R"({"rules": [{"delayMs": 99999999}]})",
        R"({"rules": [{"probability": 2}]})",
        R"({"rules": [{"path": ""}]})",
        R"({"seed": -3})",
    };
    for (const char* text : bad) EXPECT_FALSE(server::FaultPlan::FromText(text)) << text;
    EXPECT_TRUE(server::FaultPlan::FromText(R"({"seed": 3, "rules": [{"path": "/a*",
        "fault": "code", "code": 40203, "probability": 0.5, "times": 2, "delayMs": 10}]})"));
}

// Every call to Decide that a limited rule answers uses up one of its times, so the order and
// number of the calls below are part of the test.
TEST(FaultPlan, FirstMatchingRuleDecidesAndTimesRunOut) {
    auto plan = *server::FaultPlan::FromText(R"({"rules": [
        {"path": "/api/v1/coin/*", "fault": "code", "code": 40503, "times": 2},
        {"path": "/api/v1/coin/consume", "fault": "http500"},
        {"path": "/s3/config.json", "fault": "empty"}]})");
    using K = server::FaultKind;
    EXPECT_EQ(plan.Decide("/api/v1/coin/consume").kind, K::Code);
    EXPECT_EQ(plan.Decide("/api/v1/coin/consume").code, 40503);
    // The first rule's two uses are spent by the calls above, so the same path now falls through
    // to the second rule.
    EXPECT_EQ(plan.Decide("/api/v1/coin/consume").kind, K::Http500);
    EXPECT_EQ(plan.Decide("/api/v1/coin").kind, K::None);  // the prefix is "/api/v1/coin/"
    EXPECT_EQ(plan.Decide("/s3/config.json").kind, K::Empty);
    // A path without a star must match as a whole, so one more character is enough to miss the
    // rule.
    EXPECT_EQ(plan.Decide("/s3/config.jsonx").kind, K::None);
}

class Faults : public OnEachStore {};

TEST_P(Faults, EachKindReachesTheClientAsIntended) {
    TestServer s(Store());
    CashClient c(s, "udid");
    ASSERT_EQ(c.Login().code(), 0);
    // A null body means that the body is not compared. The code -999 is what the test client
    // reports when an answer has no readable code.
    struct Case {
        const char* plan;
        int status;  // 0: no answer
        const char* body;
        int code;
    } cases[] = {
        {R"({"rules":[{"fault":"drop"}]})", 0, "", -999},
        {R"({"rules":[{"fault":"http500"}]})", 500, nullptr, -999},
        {R"({"rules":[{"fault":"empty"}]})", 200, "", -999},
        {R"({"rules":[{"fault":"garbled"}]})", 200, nullptr, -999},
        {R"({"rules":[{"fault":"code","code":40503}]})", 200, nullptr, 40503},
        {R"({"rules":[{"delayMs":50}]})", 200, nullptr, 0},
    };
    for (const auto& k : cases) {
        // Replaces the plan of the running server, so one login serves all the cases.
        s.server->SetFaults(*server::FaultPlan::FromText(k.plan));
        Answer a = c.Post("/api/v1/coin/consume", {{"amount", 1}, {"type", 2}});
        EXPECT_EQ(a.status, k.status) << k.plan;
        if (k.body) {
            EXPECT_EQ(a.body, k.body) << k.plan;
        }
        EXPECT_EQ(a.code(), k.code) << k.plan << ": " << a.body;
    }
    // The delayed request was served for real; the faulted ones never reached the operation.
    s.server->SetFaults({});
    // The account starts with 500 coins and six requests tried to spend one each. 499 means that
    // only the delayed one did.
    EXPECT_EQ(c.Login().data()["balance"]["coins"], 499);
}

TEST_P(Faults, ALostAnswerIsAppliedAndItsRetryAppliesNothing) {
    TestServer s(Store(), TestSettings(), *server::FaultPlan::FromText(R"({"rules":[
        {"path": "/api/v1/coin/consume", "fault": "lose-answer", "times": 1}]})"));
    CashClient c(s, "udid");
    ASSERT_EQ(c.Login().code(), 0);
    const Value speedUp{{"amount", 300}, {"type", 1}};
    // The server does the work and then closes the connection, so the client cannot tell this from
    // a request that never arrived. Only the key lets the server recognise the retry.
    Answer lost = c.PostKeyed("/api/v1/coin/consume", speedUp, "speedup-1");
    EXPECT_EQ(lost.status, 0);  // the connection closed without a byte of answer
    s.AdvanceSeconds(3);        // the player's retry, a new form under the same key
    Answer retry = c.PostKeyed("/api/v1/coin/consume", speedUp, "speedup-1");
    ASSERT_EQ(retry.code(), 0) << retry.body;
    // 500 less 300 once. Spending 300 a second time is not even possible from 200, so the retry
    // must be answered from the first result.
    EXPECT_EQ(retry.data()["balance"]["coins"], 200);
    EXPECT_EQ(c.Login().data()["balance"]["coins"], 200);
}

TEST_P(Faults, StopCutsAnInjectedDelayShort) {
    TestServer s(Store(), TestSettings(),
                 *server::FaultPlan::FromText(R"({"rules":[{"path":"/","delayMs":60000}]})"));
    std::thread client([&] {
        httplib::Client http("127.0.0.1", s.server->port());
        (void)http.Get("/");
    });
    // Gives the request time to arrive and enter its delay before Stop is called.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto t0 = std::chrono::steady_clock::now();
    s.server->Stop();
    client.join();
    // The limit lies well below the 60 seconds of the delay, so waiting it out would fail. The
    // join comes first, so the client's release is timed too.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
}

// A few hundred requests, seeded, over every operation and every kind of fault: each one ends in
// exactly one outcome the client can tell apart, and the server still serves honestly after.
TEST_P(Faults, ASeededStormOverEveryOperationLeavesTheServerServing) {
    TestServer s(Store(), TestSettings(), *server::FaultPlan::FromText(R"({"seed": 11, "rules": [
        {"fault": "drop", "probability": 0.12},
        {"fault": "http500", "probability": 0.12},
        {"fault": "empty", "probability": 0.12},
        {"fault": "garbled", "probability": 0.12},
        {"fault": "code", "code": 10104, "probability": 0.12},
        {"delayMs": 5, "probability": 0.2}]})"));
    ASSERT_TRUE(s.server) << s.error;
    CashClient c(s, "udid-storm");
    // A null body marks a path that is fetched with GET; the others are posted.
    const std::vector<std::pair<std::string, Value>> ops = {
        {"/api/v1/user/login", c.LoginBody()},
        {"/api/v1/user/progress/save", {{"progress", R"({"userInfo":{"maxEggLv":3}})"}}},
        {"/api/v1/plovery/smash", {{"type", 1}}},
        {"/api/v1/dailytask/coin", {{"amount", 20}, {"task_type", 1}, {"from_ad", 1}}},
        {"/api/v1/bubble/coin", {{"amount", 10}, {"type", 1}}},
        {"/api/v1/fly/coin", {{"amount", 30}, {"type", 1}}},
        {"/api/v1/coin/consume", {{"amount", 1}, {"type", 2}}},
        {"/api/v1/cash/apply", {{"cash_config_id", 1}, {"wx_open_id", "x"}}},
        {"/api/v1/cash/rulelist", Value::object()},
        {"/api/v1/cash/history", {{"page_index", 0}, {"page_size", 500}}},
        {"/api/v1/verifycode/get", {{"phone", "8613800138000"}, {"type", 1}}},
        {"/api/v1/user/phone/bind", {{"phone", "8613800138000"}, {"code", "123456"}}},
        {"/api/v1/user/wechat/bind", {{"open_id", "o"}, {"unionid", "u"}}},
        {"/api/v1/ip/record", {{"url", "http://x/ipinfo"}, {"country_code", "CN"}}},
        {"/s3/config.json", nullptr},
        {"/ipinfo", nullptr},
        {"/", nullptr},
    };
    // A fixed seed gives the same sequence of operations on each run.
    std::mt19937 rng(5);
    std::map<std::string, int> tally;
    const int kRequests = 340;  // 20 per operation on average
    for (int i = 0; i < kRequests; ++i) {
        // A login can be hit by a fault as well and leave no token, so it is tried again before
        // the next request. The one every 25 requests renews a token that is already there.
        if (c.token.empty() || i % 25 == 0) (void)c.Login();
        const auto& [path, body] = ops[rng() % ops.size()];
        Answer a = body.is_null() ? c.Get(path) : c.Post(path, body);
        std::string outcome;
        // The order of the checks makes the outcomes exclusive: each test relies on the ones
        // before it having failed. A JSON object without a "code", as a plain document may be,
        // gets a label of its own.
        if (a.status == 0)
            outcome = "no answer";
        else if (a.status != 200)
            outcome = "http " + std::to_string(a.status);
        else if (a.body.empty())
            outcome = "empty";
        else if (!a.doc.is_object())
            outcome = "unreadable";
        else if (!a.doc.contains("code"))
            outcome = "document";
        else
            outcome = a.code() == 0 ? "ok" : "refused";
        ++tally[outcome];
    }
    int total = 0;
    for (const auto& [k, n] : tally) total += n;
    EXPECT_EQ(total, kRequests);
    // Without this the storm could pass although some kind of fault never occurred.
    for (const char* k : {"no answer", "http 500", "empty", "unreadable", "ok", "refused"})
        EXPECT_GT(tally[k], 0) << k;

    // With faults off, a login and an ordinary request must succeed again, which shows that the
    // storm left no lasting damage.
    s.server->SetFaults({});
    ASSERT_EQ(c.Login().code(), 0);
    EXPECT_EQ(c.Post("/api/v1/cash/rulelist", Value::object()).code(), 0);
}

// Runs the TEST_P cases on each store; the two FaultPlan tests are plain TESTs and need no store.
EGGIDLE_ON_EACH_STORE(Faults);

}  // namespace
}  // namespace servertest
