/*
 * Checks the network time: a Date header is fetched over HTTP, read as local time and kept as a
 * stamp that then advances with the app clock. The first tests need no server; they set the stamp
 * directly or feed header texts to the parser. The fetch tests run against small loopback servers
 * whose replies can be delayed or damaged, and step the app until a callback has recorded the
 * result. A stamp answers later requests without the network unless a fetch is forced.
 */
#include "session/time/TimeUtil.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/App.h"
#include "support/LoopbackSocket.h"
#include "support/TestKit.h"

using session::TimeUtil;

namespace {

using engine::DateTime;
using engine::DateTimeKind;

DateTime At(int y, int mo, int d, int h, int mi, int s, DateTimeKind kind = DateTimeKind::Local) {
    return *DateTime::FromParts(y, mo, d, h, mi, s, 0, kind);
}

engine::AppConfig Quiet() {
    engine::AppConfig c;
    c.echoConsole = false;
    return c;
}

// What one FetchNetTime call delivered.
struct Outcome {
    // Vectors rather than single values, so that a test can tell one delivery from two. The
    // callbacks hold a pointer to this object, so it must stay in place until the fetch has
    // delivered.
    std::vector<DateTime> fetched;
    std::vector<std::string> failed;
    TimeUtil::FetchedCallback OnFetched() {
        return [this](DateTime t) { fetched.push_back(t); };
    }
    TimeUtil::FailedCallback OnFailed() {
        return [this](const std::string& why) { failed.push_back(why); };
    }
    bool done() const { return !fetched.empty() || !failed.empty(); }
};

TEST(TimeUtilTest, TheStampRunsOnTheAppClockNotTheDeviceClock) {
    engine::App app(Quiet());
    testkit::ScopedTz tz("Asia/Shanghai");
    TimeUtil::SetWebTimeUrl("http://127.0.0.1:1/");  // never asked while a stamp exists
    const DateTime t = At(2026, 12, 17, 16, 30, 0);
    // The app clock is moved off its start before stamping, so that only time since the stamp may
    // count: adding the whole clock would give 102.5 seconds instead of 90.
    app.clock().AdvanceReal(12.5);
    TimeUtil::SetNetTime(t);
    app.clock().AdvanceReal(90);
    // A jump of the device clock by years must not move the network time.
    app.clock().SetWallClockMs(At(2031, 1, 1, 0, 0, 0, DateTimeKind::Utc).ToUnixMilliseconds());
    Outcome o;
    TimeUtil::FetchNetTime(o.OnFetched(), o.OnFailed());
    ASSERT_EQ(o.fetched.size(), 1u);  // within the call
    EXPECT_EQ(o.fetched[0], t.AddSeconds(90));
    EXPECT_FALSE(TimeUtil::isFetching());
    TimeUtil::FetchNetTime(nullptr, nullptr);  // absent callbacks are fine
}

TEST(TimeUtilTest, GMT2LocalReadsDateHeadersAsLocalWallClock) {
    engine::App app(Quiet());
    testkit::ScopedTz tz("Asia/Shanghai");
    const DateTime expected = At(2026, 12, 17, 16, 30, 0);
    for (const char* header : {
             "Thu, 17 Dec 2026 08:30:00 GMT", "thu, 17 dec 2026 08:30:00 gmt",
             "Thu, 17 Dec 2026 16:30:00 +0800", "Thu, 17 Dec 2026 16:30:00 +08:00",
             "Thu, 17 Dec 2026 08:30:00 GMT+0000",
             "Thu, 17 Dec 2026 03:30:00 -0500",  // no pattern: read as a general date
             "2026-12-17T08:30:00Z",
             "2026-12-17 16:30:00",  // no zone: already local
         }) {
        // Every text names the same moment. For example, 03:30 at -0500 is 08:30 UTC, which is
        // 16:30 in Shanghai.
        DateTime local = TimeUtil::GMT2Local(header);
        EXPECT_EQ(local, expected) << header << " -> " << local.ToIso8601();
        EXPECT_EQ(local.kind(), DateTimeKind::Local) << header;
    }
}

TEST(TimeUtilTest, GMT2LocalGivesTheMinimumForUnreadableText) {
    engine::App app(Quiet());
    testkit::LogCapture log;
    for (const char* header : {
             "",
             "yesterday",
             "Fri, 17 Dec 2026 08:30:00 GMT",   // another date's day name
             "Thu, 17 Dec 2026 8:30:00 GMT",    // one-digit hour
             "Thu,  17 Dec 2026 08:30:00 GMT",  // two blanks
             "Thu, 17 Dec 2026 08:30:00 GMT ",  // trailing blank
             "Tue, 31 Feb 2026 08:30:00 GMT",   // no such day
             "Thu, 17 Dec 2026 16:30:00 +08",   // offset without minutes
             "Thu, 17 Dec 2026 16:30:00 +0800 GMT",
         }) {
        // Unreadable text is reported through the minimum value and the log, so callers have to
        // compare against the minimum.
        EXPECT_EQ(TimeUtil::GMT2Local(header), DateTime::MinValue()) << header;
    }
    // Nine texts, nine entries: each failure is logged once.
    EXPECT_EQ(log.Count("Failed to convert GMT to local date time: "), 9u);
    EXPECT_TRUE(log.Has("[GMT2Local] GMT Time : yesterday"));
}

TEST(TimeUtilTest, MillisecondsAndGmtTexts) {
    engine::App app(Quiet());
    testkit::ScopedTz tz("Asia/Shanghai");
    EXPECT_EQ(TimeUtil::GetTimeMillis(At(1970, 1, 1, 0, 0, 1, DateTimeKind::Utc)), 1000);
    EXPECT_EQ(TimeUtil::GetTimeMillis(At(1970, 1, 1, 8, 0, 1)), 1000);  // local converted
    // 08:00 in Shanghai is the epoch itself, so this is half a millisecond before it. The result
    // is 0 and not -1: the fraction is not rounded down.
    EXPECT_EQ(TimeUtil::GetTimeMillis(At(1970, 1, 1, 8, 0, 0).AddMilliseconds(-0.5)), 0);

    const DateTime local = At(2026, 12, 17, 16, 30, 0);
    EXPECT_EQ(TimeUtil::LocalToGMTString(local), "Thu, 17 Dec 2026 08:30:00 GMT");
    // This form keeps the wall clock it is given and appends the offset, while the one above
    // converts to UTC first. Both name the same moment, which is why GMT2Local can read this one
    // back.
    EXPECT_EQ(TimeUtil::LocalToGMTFormat(local), "Thu, 17 Dec 2026 16:30:00 GMT+0800");
    EXPECT_EQ(TimeUtil::GMT2Local(TimeUtil::LocalToGMTFormat(local)), local);
    EXPECT_EQ(TimeUtil::LocalToGMTFormat(local.ToUniversalTime()),
              "Thu, 17 Dec 2026 08:30:00 GMT+0000");
    testkit::ScopedTz west("America/St_Johns");  // a negative offset with minutes
    // Newfoundland is three and a half hours behind UTC in December: 05:00 plus 3:30 is 08:30 GMT.
    // The minutes of the offset must not be lost or take the wrong sign.
    EXPECT_EQ(TimeUtil::LocalToGMTFormat(At(2026, 12, 17, 5, 0, 0)),
              "Thu, 17 Dec 2026 05:00:00 GMT-0330");
    EXPECT_EQ(TimeUtil::LocalToGMTString(At(2026, 12, 17, 5, 0, 0)),
              "Thu, 17 Dec 2026 08:30:00 GMT");
}

// ---- fetching over loopback ------------------------------------------------------------------

class TimeServer {
  public:
    // The handler runs on the server's own threads. The counter and the hold flag are atomic
    // because tests touch them during a request; date and status are plain, so change them only
    // between requests.
    TimeServer() {
        server_.Get("/", [this](const httplib::Request&, httplib::Response& res) {
            // Counted before the wait, so a test can see that a request has arrived while its
            // answer is still held back.
            ++hits;
            while (hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (status) res.status = status;
            if (date) res.set_header("Date", *date);
            res.set_content("ok", "text/plain");
        });
        server_.set_keep_alive_timeout(1);  // the client's idle connection must not hold stop()
        // Binding happens before the thread starts, so the port is already known when Url() is
        // called. The system picks a free one.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TimeServer() {
        // Must come first: a handler still waiting on the flag would never finish, and the join
        // below would hang.
        hold = false;
        server_.stop();
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

    // No value leaves the header out, while an empty string sends it with nothing in it. The
    // failure tests need both.
    std::optional<std::string> date = "Thu, 17 Dec 2026 08:30:00 GMT";
    // Zero leaves the library's own status for a normal answer.
    int status = 0;
    std::atomic<bool> hold{false};
    std::atomic<int> hits{0};

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// A loopback port that answers every connection with a bare status line and no headers.
class HeaderlessServer {
  public:
    HeaderlessServer() {
        fd_ = testkit::BindLoopback(port_);
        ::listen(fd_, 4);
        thread_ = std::thread([this] {
            // One connection is served, then the thread ends.
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            // The request is read before answering, because closing a socket with unread input can
            // reset the connection and lose the answer.
            char buf[2048];
            (void)::recv(c, buf, sizeof buf, 0);
            // The size less one keeps the string's closing zero byte off the wire.
            const char answer[] = "HTTP/1.0 200 OK\r\n\r\n";
            (void)::send(c, answer, sizeof answer - 1, MSG_NOSIGNAL);
            ::close(c);
        });
    }
    // Shutting the listening socket down makes a blocked accept return on Linux, so the join
    // completes even if no client ever connected.
    ~HeaderlessServer() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  private:
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

class TimeFetchTest : public ::testing::Test {
  protected:
    // Members are destroyed in reverse order, so the server stops while the app still exists.
    engine::App app{Quiet()};
    testkit::ScopedTz tz{"Asia/Shanghai"};
    TimeServer server;

    void SetUp() override { TimeUtil::SetWebTimeUrl(server.Url()); }

    // A failed ASSERT leaves only this helper and not the calling test, so callers check the
    // outcome's size before they index into it.
    void StepUntil(const std::function<bool()>& done) {
        ASSERT_TRUE(testkit::StepUntil(app, done, 10, std::chrono::milliseconds(5)));
    }
    Outcome Fetch(bool force = false) {
        Outcome o;
        TimeUtil::FetchNetTime(o.OnFetched(), o.OnFailed(), force);
        StepUntil([&] { return o.done(); });
        return o;
    }
};

TEST_F(TimeFetchTest, WithoutAStampTheDateHeaderIsFetchedOnceAndThenRunsOnTheAppClock) {
    Outcome first = Fetch();
    ASSERT_EQ(first.fetched.size(), 1u) << (first.failed.empty() ? "" : first.failed[0]);
    EXPECT_EQ(first.fetched[0], At(2026, 12, 17, 16, 30, 0));
    EXPECT_TRUE(TimeUtil::alreadyLoadNetTime());
    EXPECT_FALSE(TimeUtil::isFetching());

    app.clock().AdvanceReal(30);
    Outcome later;
    TimeUtil::FetchNetTime(later.OnFetched(), later.OnFailed());
    ASSERT_EQ(later.fetched.size(), 1u);
    // Thirty seconds of app time on top of the fetched 16:30:00. The hit count below stays at 1,
    // which shows that the stamp gave the answer.
    EXPECT_EQ(later.fetched[0], At(2026, 12, 17, 16, 30, 30));
    EXPECT_EQ(server.hits, 1);

    server.date = "Thu, 17 Dec 2026 09:00:00 GMT";
    Outcome forced = Fetch(true);  // a forced fetch replaces the stamp
    ASSERT_EQ(forced.fetched.size(), 1u);
    // 09:00 GMT is 17:00 in Shanghai. The thirty seconds advanced earlier do not show, because the
    // new stamp counts from its own arrival.
    EXPECT_EQ(forced.fetched[0], At(2026, 12, 17, 17, 0, 0));
    EXPECT_EQ(server.hits, 2);
}

TEST_F(TimeFetchTest, ASecondRequestWhileOneIsInFlightIsRefused) {
    server.hold = true;
    Outcome first, second;
    TimeUtil::FetchNetTime(first.OnFetched(), first.OnFailed());
    EXPECT_TRUE(TimeUtil::isFetching());
    TimeUtil::FetchNetTime(second.OnFetched(), second.OnFailed());
    // The refusal arrives within the call, through the second caller's own failure callback. The
    // text is compared exactly, spelling included.
    EXPECT_EQ(second.failed, (std::vector<std::string>{"isFectching"}));
    EXPECT_TRUE(second.fetched.empty());
    // The request has to reach the server before it is released, so that the two calls truly
    // overlap.
    StepUntil([&] { return server.hits == 1; });
    server.hold = false;
    StepUntil([&] { return first.done(); });
    EXPECT_EQ(first.fetched.size(), 1u);
    EXPECT_FALSE(TimeUtil::isFetching());
}

TEST_F(TimeFetchTest, FailuresSayWhyAndLeaveNoStamp) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string reason;  // the start of the reason given
    };
    const std::string url = server.Url();
    const Case cases[] = {
        {"no Date header", [&] { server.date.reset(); }, "Invalid response headers of url: " + url},
        {"empty Date header", [&] { server.date = ""; }, "Invalid response headers of url: " + url},
        {"unreadable Date header", [&] { server.date = "soon"; },
         "Invalid response headers of url: " + url},
        {"error status", [&] { server.status = 500; }, "HTTP/1.1 500"},
    };
    for (const auto& c : cases) {
        // Every case starts from a good reply, so the damage done by one cannot decide the result
        // of the next.
        server.date = "Thu, 17 Dec 2026 08:30:00 GMT";
        server.status = 0;
        c.arrange();
        Outcome o = Fetch();
        EXPECT_TRUE(o.fetched.empty()) << c.what;
        ASSERT_EQ(o.failed.size(), 1u) << c.what;
        EXPECT_EQ(o.failed[0].rfind(c.reason, 0), 0u) << c.what << ": " << o.failed[0];
        EXPECT_FALSE(TimeUtil::alreadyLoadNetTime()) << c.what;
        EXPECT_FALSE(TimeUtil::isFetching()) << c.what;
    }
    // These fetches are not forced, so a stamp left behind by a failure would have answered a
    // later case and kept this count below four.
    EXPECT_EQ(server.hits, 4);  // every failed request fetched again

    {
        HeaderlessServer bare;
        TimeUtil::SetWebTimeUrl(bare.Url());
        Outcome o = Fetch();
        EXPECT_EQ(o.failed, (std::vector<std::string>{"Response headers is empty!"}));
    }
    TimeUtil::SetWebTimeUrl("http://127.0.0.1:1/");  // nobody listens
    Outcome refused = Fetch();
    ASSERT_EQ(refused.failed.size(), 1u);
    // The wording comes from the connection failure itself, so only its presence is checked.
    EXPECT_FALSE(refused.failed[0].empty());

    // Back to the first server, whose status is still 500 from the last case until it is reset
    // here.
    TimeUtil::SetWebTimeUrl(url);
    server.date = "Thu, 17 Dec 2026 08:30:00 GMT";
    server.status = 0;
    Outcome ok = Fetch();
    ASSERT_EQ(ok.fetched.size(), 1u);  // nothing stuck from the failures
    EXPECT_TRUE(TimeUtil::alreadyLoadNetTime());
}

}  // namespace
