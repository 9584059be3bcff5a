// A server that stays up under hostile input: compressed and oversized bodies, slow and silent
// clients, more connections than one client address may hold.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "RawClient.h"
#include "ServerFixture.h"

namespace servertest {
namespace {

using Clock = std::chrono::steady_clock;

std::string PostHead(std::size_t length, const std::string& extra = "") {
    return "POST /api/v1/coin/consume HTTP/1.1\r\nHost: x\r\nContent-Type: "
           "application/x-www-form-urlencoded\r\n" +
           extra + "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

class HostileInput : public OnEachStore {};

TEST_P(HostileInput, CompressedAndOversizedBodiesAreRefusedBeforeTheyAreRead) {
    TestServer s(Store());
    ASSERT_TRUE(s.server) << s.error;
    const int port = s.server->port();
    {
        // An 895 KB body that would inflate to a gigabyte: refused from its head alone.
        RawClient c(port);
        ASSERT_TRUE(c.Send(PostHead(895 * 1024, "Content-Encoding: gzip\r\n")));
        EXPECT_EQ(c.Status(), 415);
    }
    {
        RawClient c(port);
        ASSERT_TRUE(c.Send(PostHead(2 << 20)));
        EXPECT_EQ(c.Status(), 413);
    }
    {
        RawClient c(port);
        ASSERT_TRUE(
            c.Send("POST /api/v1/coin/consume HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"));
        EXPECT_EQ(c.Status(), 411);
    }
    {
        RawClient c(port);
        ASSERT_TRUE(c.Send("GET / HTTP/1.1\r\nX: " + std::string(20000, 'x') + "\r\n\r\n"));
        EXPECT_EQ(c.Status(), 431);
    }
    CashClient honest(s, "udid");
    EXPECT_EQ(honest.Login().code(), 0);
}

TEST_P(HostileInput, AProgressSnapshotOver64KBGetsItsOwnCodeNotAnHttpError) {
    TestServer s(Store());
    CashClient c(s, "udid");
    ASSERT_EQ(c.Login().code(), 0);
    const std::string filler(40 * 1024, 'x');
    const std::string small = R"({"userInfo":{"maxEggLv":3},"f":")" + filler + "\"}";
    const std::string big = R"({"userInfo":{"maxEggLv":3},"f":")" + filler + filler + "\"}";
    Answer a = c.Post("/api/v1/user/progress/save", {{"progress", small}});
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.code(), 0) << a.body.substr(0, 200);
    Answer b = c.Post("/api/v1/user/progress/save", {{"progress", big}});
    EXPECT_EQ(b.status, 200);
    EXPECT_EQ(b.code(), 30301) << b.body.substr(0, 200);
}

TEST_P(HostileInput, SixtyFourSlowClientsDoNotDelayAnHonestOne) {
    TestServer s(Store());
    ASSERT_TRUE(s.server) << s.error;
    SlowClients slow(s.server->port(), "POST /api/v1/coin/consume HTTP/1.1\r\n", PostHead(1000));
    ASSERT_TRUE(slow.connected());
    CashClient honest(s, "udid");
    ASSERT_EQ(honest.Login().code(), 0);
    const double ms = SlowestMs(20, [&] {
        EXPECT_EQ(honest.Post("/api/v1/coin/consume", {{"amount", 1}, {"type", 2}}).code(), 0);
    });
    std::printf("slowest honest request beside 64 slow clients: %.1f ms\n", ms);
    // Generous: the point is seconds (a thread held per slow client) against milliseconds.
    EXPECT_LT(ms, 2000);
}

TEST_P(HostileInput, SlowHeadsIdleConnectionsAndCrowdsFromOneAddressAreCut) {
    server::HttpLimits limits;
    limits.headDeadlineMs = 300;
    limits.bodyDeadlineMs = 300;
    limits.idleMs = 300;
    limits.perAddress = 4;
    TestServer s(Store(), TestSettings(), {}, std::nullopt, limits);
    ASSERT_TRUE(s.server) << s.error;
    const int port = s.server->port();
    {
        RawClient trickler(port);
        ASSERT_TRUE(trickler.Send("GET / HTTP/1.1\r\n"));
        const auto t0 = Clock::now();
        for (int i = 0; i < 20 && trickler.Send("X"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(trickler.Status(), 0);  // closed, whatever it still sends
        EXPECT_LT(Clock::now() - t0, std::chrono::seconds(4));
    }
    {
        RawClient body(port);
        ASSERT_TRUE(body.Send(PostHead(100) + "data="));
        EXPECT_EQ(body.Status(), 0);
    }
    {
        RawClient idle(port);
        ASSERT_TRUE(idle.Send("GET / HTTP/1.1\r\nHost: x\r\n\r\n"));
        const std::string got = idle.ReadAll();  // the answer, then the idle connection closes
        EXPECT_EQ(got.rfind("HTTP/1.1 200", 0), 0u) << got;
    }
    std::vector<std::unique_ptr<RawClient>> crowd;
    for (int i = 0; i < 4; ++i) crowd.push_back(std::make_unique<RawClient>(port));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    RawClient fifth(port);
    ASSERT_TRUE(fifth.Send("GET / HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(fifth.Status(), 503);
    RawClient elsewhere(port, "127.0.0.2");
    ASSERT_TRUE(elsewhere.Send("GET / HTTP/1.1\r\nConnection: close\r\n\r\n"));
    EXPECT_EQ(elsewhere.Status(), 200);
}

EGGIDLE_ON_EACH_STORE(HostileInput);

}  // namespace
}  // namespace servertest
