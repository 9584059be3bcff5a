/*
 * Posts analytics forms to a running server and then reads the stored reports straight from its
 * database. The forms share a common set of fields, and each case adds those its path requires.
 * Accepted and refused forms go through the same client, so the final count shows both that good
 * reports were kept and that refused ones left no row.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include "ServerFixture.h"
#include "server/analytics/Analytics.h"

namespace {

using Form = httplib::Params;

Form Common() {
    return {{"af_id", "udid-1"}, {"bundle_id", "com.eggidle.game"}, {"timestamp", "1797508800"}};
}

// Takes the form by value, so the caller's copy stays as it was. The parameters are a multimap, so
// emplace keeps a repeated name; the case that gives user_id twice depends on this.
Form With(Form f, std::initializer_list<std::pair<std::string, std::string>> more) {
    for (auto& [k, v] : more) f.emplace(k, v);
    return f;
}

}  // namespace

class AnalyticsServer : public servertest::OnEachStore {};

TEST_P(AnalyticsServer, StoresWellFormedFormsInOrderAndRefusesTheRest) {
    servertest::TestServer s(Store());
    ASSERT_TRUE(s.server) << s.error;
    httplib::Client http("127.0.0.1", s.server->port());

    struct Case {
        const char* path;
        Form form;
        int status;
    };
    // The five accepted forms come first, so their positions here are also their positions in the
    // store. An empty idfa or mac passes, while an empty af_id is refused.
    const Case cases[] = {
        {"/api/login", With(Common(), {{"idfa", ""}, {"user_id", "42"}}), 200},
        {"/api/device",
         With(Common(), {{"idfa", ""}, {"user_id", "42"}, {"udid", "udid-1"}, {"mac", ""}}), 200},
        {"/api/ad_worth",
         With(Common(),
              {{"network_id", "945000001"}, {"ad_source", "bytedance_reward"}, {"type", "4"}}),
         200},
        {"/api/purchase_worth",
         With(Common(), {{"purchase_id", "p1"},
                         {"purchase_name", "gems"},
                         {"type", "iap"},
                         {"revenue", "1.5"}}),
         200},
        {"/api/ab_test_tag",
         With(
             Common(),
             {{"test_no", "1"}, {"test_name", "n"}, {"test_group", "a"}, {"test_group_name", "A"}}),
         200},
        // Refused: a missing field, a number that is not one, an empty required value, a field
        // given twice, a control character.
        {"/api/login", With(Common(), {{"idfa", ""}}), 400},
        {"/api/ad_worth",
         With(Common(), {{"network_id", "1"}, {"ad_source", "bytedance_feed"}, {"type", "4x"}}),
         400},
        {"/api/login",
         With(Form{{"af_id", ""}, {"bundle_id", "b"}, {"timestamp", "1"}},
              {{"idfa", ""}, {"user_id", "1"}}),
         400},
        {"/api/login", With(Common(), {{"idfa", ""}, {"user_id", "1"}, {"user_id", "2"}}), 400},
        {"/api/device",
         With(Common(), {{"idfa", ""}, {"user_id", "4"}, {"udid", "a\nb"}, {"mac", ""}}), 400},
    };
    for (const auto& c : cases) {
        auto res = http.Post(c.path, c.form);
        // A request that got no answer has no response to look at, so this must stop the test
        // before the status is read.
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.path << " " << res->body;
    }
    // A body that is not a form.
    auto json = http.Post("/api/login", R"({"af_id":"x"})", "application/json");
    ASSERT_TRUE(json);
    EXPECT_EQ(json->status, 400);

    auto stored = server::analytics::ReadReports(s.server->context().db());
    ASSERT_TRUE(stored);
    // Five accepted forms, five rows: neither the five refused ones nor the JSON body added any.
    ASSERT_EQ(stored->size(), 5u);
    EXPECT_EQ((*stored)[0].path, "/api/login");
    // The whole text is compared, so field order counts: idfa comes after timestamp, which is not
    // alphabetical. Numbers stay strings, just as the form sent them.
    EXPECT_EQ(
        (*stored)[0].fields,
        R"({"af_id":"udid-1","bundle_id":"com.eggidle.game","timestamp":"1797508800","idfa":"","user_id":"42"})");
    EXPECT_EQ((*stored)[2].path, "/api/ad_worth");
    EXPECT_EQ((*stored)[4].path, "/api/ab_test_tag");
    EXPECT_EQ((*stored)[0].at, s.nowSeconds());
}

// Runs the suite on each store kind, so the order of reports must hold on all of them.
EGGIDLE_ON_EACH_STORE(AnalyticsServer);
