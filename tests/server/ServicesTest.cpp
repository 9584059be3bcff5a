// The plain GET services: the remote configuration document and the IP-information service.

#include <gtest/gtest.h>

#include "ServerFixture.h"

namespace servertest {
namespace {

// Checks the server's plain GET documents, the one signed report that is accepted before login,
// and the conditions under which a server fails to start. The first tests go through TestServer
// and CashClient, which supply the keys, the movable clock and the signing. The last two call
// LocalServer::Start themselves, because they need options that TestServer does not offer, and so
// they run on the real clock.
TEST(RemoteConfig, NamesTheServerAtTheAddressTheClientUsed) {
    TestServer s;
    CashClient c(s, "udid");
    Answer a = c.Get("/s3/config.json");
    ASSERT_EQ(a.status, 200);
    const std::string host = "127.0.0.1:" + std::to_string(s.server->port());
    EXPECT_EQ(a.doc["servers"], Value::array({host}));
    const Value& info = a.doc["ipinfos"][0];
    EXPECT_EQ(info["url"], "http://" + host + "/ipinfo");
    EXPECT_EQ(info["pair"][1],
              (Value{{"json_key", "country_code"}, {"value_key", "country_code"}}));

    // A Host header that is not a plain host[:port] is not echoed into the document.
    httplib::Client http("127.0.0.1", s.server->port());
    // Sent with a separate client because CashClient::Get takes no headers. The quote and slash
    // would break the JSON or the URL, so the document falls back to the loopback address and
    // port.
    auto r = http.Get("/s3/config.json", httplib::Headers{{"Host", "evil\"/x"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(CashClient::Read(r).doc["servers"], Value::array({host}));
}

TEST(IpInfo, ReportsTheConfiguredCountry) {
    for (const char* country : {"CN", "US"}) {
        Value settings = TestSettings();
        settings["localServer"]["countryCode"] = country;
        TestServer s({}, settings);
        CashClient c(s, "udid");
        Answer a = c.Get("/ipinfo");
        EXPECT_EQ(a.doc["country_code"], country);
        EXPECT_EQ(a.doc["ip"], "127.0.0.1");
    }
}

class IpRecord : public OnEachStore {};

TEST_P(IpRecord, IsTakenBeforeTheLoginAnsweredButNotWithABadTokenOrSignature) {
    TestServer s(Store());
    CashClient early(s, "udid");
    const Value report{{"url", "http://127.0.0.1/ipinfo"}, {"country_code", "CN"}};
    using T = CashClient::Tamper;
    EXPECT_EQ(early.Post("/api/v1/ip/record", report).code(), 0);  // user id 0, no token
    EXPECT_EQ(early.Post("/api/v1/ip/record", report, T{.signAs = 5}).code(), 10103);
    EXPECT_EQ(early.Post("/api/v1/ip/record", report, T{.token = "nope"}).code(), 10202);
    ASSERT_EQ(early.Login().code(), 0);
    EXPECT_EQ(early.Post("/api/v1/ip/record", report).code(), 0);
    EXPECT_EQ(early.Post("/api/v1/ip/record", report, T{.signAs = 0}).code(), 10103);
    // Every other operation still wants the login.
    EXPECT_EQ(
        early.Post("/api/v1/cash/rulelist", Value::object(), T{.signAs = 0, .token = ""}).code(),
        10201);
}

EGGIDLE_ON_EACH_STORE(IpRecord);

TEST(LocalServer, RefusesToStartWithoutUsableKeys) {
    Value settings = TestSettings();
    settings["cash"]["key"] = "short";
    // TestServer does not throw on a failed start: it leaves server null, keeps the error text and
    // falls back to filler keys for its own cipher.
    TestServer s({}, settings);
    EXPECT_FALSE(s.server);
    EXPECT_NE(s.error.find("cash.key"), std::string::npos) << s.error;
}

}  // namespace
}  // namespace servertest

namespace servertest {
namespace {

TEST(LocalServer, AStoreThatCannotOpenFailsTheStartOrEveryRequestThatNeedsIt) {
    server::ServerOptions o;
    o.database = "/nonexistent-dir/server.db";
    o.settings = TestSettings();
    EXPECT_FALSE(server::LocalServer::Start(o));

    // With the same bad path the start now succeeds, and the failure moves to the requests that
    // need the store.
    o.openStoreInBackground = true;
    auto s = server::LocalServer::Start(o);
    ASSERT_TRUE(s) << s.error();
    httplib::Client http("127.0.0.1", (*s)->port());
    auto r = http.Get("/s3/config.json");  // needs no store
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    auto keys = *server::cash::CashKeys::FromSettings(TestServer::SettingsOf(TestSettings()));
    auto cipher = *server::cash::BodyCipher::Create(keys);
    // No test clock is set here, so the request is stamped from the system clock.
    const std::int64_t now = server::SystemClockMs() / 1000;
    auto sealed = server::cash::SealRequest(*cipher, keys.salt, R"({"d_udid":"x"})", 0, now);
    r = http.Post("/api/v1/user/login", httplib::Params{{"data", sealed.data},
                                                        {"signature", sealed.signature},
                                                        {"timestamp", sealed.timestamp}});
    ASSERT_TRUE(r);
    EXPECT_EQ(CashClient::Read(r).code(), 500);
}

TEST(LocalServer, APortInUseFailsTheStartInsteadOfSharingIt) {
    server::ServerOptions o;
    o.settings = TestSettings();
    auto first = server::LocalServer::Start(o);
    ASSERT_TRUE(first) << first.error();
    // The first start chose a free port; asking for that very number makes the second collide.
    o.port = (*first)->port();
    auto second = server::LocalServer::Start(o);
    EXPECT_FALSE(second);
    // Once the first is gone its port is free again at once.
    (*first)->Stop();
    auto again = server::LocalServer::Start(o);
    EXPECT_TRUE(again) << again.error();
}

}  // namespace
}  // namespace servertest
