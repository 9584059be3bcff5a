// An operation the client may have given up on is not applied: none starts later than its
// deadline after its request arrived, and a slow login never replaces a later login's token.

#include <gtest/gtest.h>

#include <thread>

#include "ServerFixture.h"

namespace servertest {
namespace {

Value WithDeadline(int ms) {
    Value v = TestSettings();
    v["localServer"]["operationDeadlineMs"] = ms;
    return v;
}

class Deadline : public OnEachStore {};

TEST_P(Deadline, AnOperationStartedPastItsDeadlineChangesNothingAndItsRetryApplies) {
    // The game waits 30 s and the server's deadline is 20 s; here the same shape in tenths.
    TestServer s(Store(), WithDeadline(300), *server::FaultPlan::FromText(R"({"rules":[
        {"path": "/api/v1/coin/consume", "delayMs": 800, "times": 1}]})"));
    CashClient c(s, "udid");
    ASSERT_EQ(c.Login().code(), 0);
    const Value speedUp{{"amount", 300}, {"type", 1}};
    Answer late = c.PostKeyed("/api/v1/coin/consume", speedUp, "speedup");
    EXPECT_EQ(late.code(), 500) << late.body;
    EXPECT_EQ(c.Login().data()["balance"]["coins"], 500);
    // Not remembered: the retry under the same key is applied, once.
    EXPECT_EQ(c.PostKeyed("/api/v1/coin/consume", speedUp, "speedup").data()["balance"]["coins"],
              200);
    EXPECT_EQ(c.PostKeyed("/api/v1/coin/consume", speedUp, "speedup").data()["balance"]["coins"],
              200);
}

TEST_P(Deadline, ADelayedLoginLeavesTheTokenOfTheRetryValid) {
    TestServer s(Store(), TestSettings(), *server::FaultPlan::FromText(R"({"rules":[
        {"path": "/api/v1/user/login", "delayMs": 800, "times": 1}]})"));
    CashClient slow(s, "udid"), retry(s, "udid");
    Answer first;
    std::thread t([&] { first = slow.Login(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Answer second = retry.Login();  // the player gave up on the first and retried
    t.join();
    ASSERT_EQ(second.code(), 0) << second.body;
    EXPECT_EQ(first.code(), 500) << first.body;
    EXPECT_EQ(retry.Post("/api/v1/cash/rulelist", Value::object()).code(), 0);
    // A later login still replaces it as always.
    ASSERT_EQ(slow.Login().code(), 0);
    EXPECT_EQ(retry.Post("/api/v1/cash/rulelist", Value::object()).code(), 10202);
    EXPECT_EQ(slow.Post("/api/v1/cash/rulelist", Value::object()).code(), 0);
}

EGGIDLE_ON_EACH_STORE(Deadline);

}  // namespace
}  // namespace servertest
