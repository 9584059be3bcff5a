// The request checks every cash operation shares: cipher, signature, timestamp window, token.

#include <gtest/gtest.h>

#include "ServerFixture.h"

namespace servertest {
namespace {

// Made with the openssl command line and Python's hashlib, not with the code under test, so a
// fault shared by the server's two directions (sealing and opening) cannot hide.
class CashWire : public OnEachStore {};
class CashRequestChecks : public OnEachStore {};

TEST_P(CashWire, MatchesIndependentlyComputedRequests) {
    TestServer s(Store());
    struct Case {
        const char* json;
        std::int64_t userId;
        const char* data;
        const char* signature;
    } cases[] = {
        {"{}", 0, "f3rN9DP8r0PBKc2hb0pA6g==", "81b8c498148a76f9292bf360dad84ae3"},
        {R"({"amount":300,"type":1})", 17,
         "LmMzqggE0gT5jjQWuVI476rsHQ6449cJUodnpAcikJ4=", "fbda81ba2c23d916789f91e2e08a4ee9"},
    };
    for (const auto& c : cases) {
        auto sealed =
            server::cash::SealRequest(*s.cipher, s.keys.salt, c.json, c.userId, 1797508800);
        EXPECT_EQ(sealed.data, c.data) << c.json;
        EXPECT_EQ(sealed.signature, c.signature) << c.json;
        EXPECT_EQ(sealed.timestamp, "1797508800");
        auto opened = s.cipher->Open(c.data);
        ASSERT_TRUE(opened) << opened.error();
        EXPECT_EQ(*opened, c.json);
    }
    EXPECT_FALSE(s.cipher->Open("not base64!"));
    EXPECT_FALSE(s.cipher->Open("AAAAAAAAAAAAAAAAAAAAAA=="));  // one block, wrong padding
}

TEST_P(CashRequestChecks, RefuseWhatIsNotTheSignedInAccountsOwnRequest) {
    TestServer s(Store());
    ASSERT_TRUE(s.server) << s.error;
    CashClient alice(s, "device-alice"), bob(s, "device-bob");
    ASSERT_EQ(alice.Login().code(), 0);
    ASSERT_EQ(bob.Login().code(), 0);
    const Value spend{{"amount", 10}, {"type", 2}};
    using T = CashClient::Tamper;
    struct Case {
        const char* what;
        T tamper;
        int code;
    } cases[] = {
        {"honest request", T{}, 0},
        {"wrong signature", T{.signature = std::string(32, 'a')}, 10103},
        {"signature over another user id", T{.signAs = 999}, 10103},
        {"another account's token", T{.token = bob.token}, 10103},
        {"token never issued", T{.token = std::string(32, 'f')}, 10202},
        {"no token", T{.token = std::string()}, 10201},
        {"timestamp 301 s old", T{.timestampShift = -301}, 10104},
        {"timestamp 301 s ahead", T{.timestampShift = 301}, 10104},
        {"timestamp 299 s old", T{.timestampShift = -299}, 0},
        {"data not Base64", T{.data = std::string("%%%")}, 10102},
        {"data not our cipher", T{.data = std::string("AAAAAAAAAAAAAAAAAAAAAA==")}, 10102},
        {"body not a JSON object", T{.data = s.cipher->Seal("[1,2]")}, 10102},
    };
    for (const auto& c : cases) {
        Answer a = alice.Post("/api/v1/coin/consume", spend, c.tamper);
        EXPECT_EQ(a.status, 200) << c.what;
        EXPECT_EQ(a.code(), c.code) << c.what << ": " << a.body;
        if (c.code != 0) {
            EXPECT_TRUE(a.data().is_null()) << c.what;
        }
    }
    // Two honest spends of 10 went through; nothing else touched the balance.
    Answer check = alice.Post("/api/v1/coin/consume", spend);
    EXPECT_EQ(check.data()["balance"]["coins"], 500 - 30);
}

TEST_P(CashRequestChecks, AnIncompleteFormIsRefusedAndEveryAnswerIsDated) {
    TestServer s(Store());
    httplib::Client http("127.0.0.1", s.server->port());
    auto r = http.Post("/api/v1/cash/rulelist", httplib::Params{{"data", "x"}, {"timestamp", "1"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(CashClient::Read(r).code(), 10101);
    EXPECT_EQ(r->get_header_value("Date"), "Thu, 17 Dec 2026 12:00:00 GMT");

    s.AdvanceSeconds(90061);  // one day, one hour, one minute, one second
    for (const char* path : {"/", "/s3/config.json", "/ipinfo", "/no/such/path"}) {
        auto g = http.Get(path);
        ASSERT_TRUE(g) << path;
        EXPECT_EQ(g->get_header_value("Date"), "Fri, 18 Dec 2026 13:01:01 GMT") << path;
    }
    auto missing = http.Get("/api/v1/none");
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(CashClient::Read(missing).code(), 20101);
}

EGGIDLE_ON_EACH_STORE(CashWire);
EGGIDLE_ON_EACH_STORE(CashRequestChecks);

}  // namespace
}  // namespace servertest
