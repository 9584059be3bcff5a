/*
 * Drives HttpRequest over real loopback sockets and checks what goes out, what comes back and how
 * failures are reported. A request is built, given headers or a time-out, then started with Send,
 * which returns at once; completion is delivered while the App steps frames, so the tests keep
 * stepping before they read a result. An httplib server answers the ordinary cases, while raw
 * sockets serve where the exact bytes, the moment of the answer or a dropped connection matter.
 * Lifetimes are ordered throughout: the App ends before the server it talks to, and helper threads
 * are joined before their results are read.
 */
#include "engine/services/http/HttpRequest.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include "engine/core/App.h"
#include "engine/core/Routine.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/services/settings/Settings.h"
#include "support/DroppingPeer.h"
#include "support/LoopbackSocket.h"
#include "support/TestKit.h"

using namespace engine;

namespace {

// A loopback server started by the test, on a free port.
class LoopbackServer {
  public:
    LoopbackServer() {
        // The server takes ownership of the pool. A connection occupies a worker while it is open,
        // so sleeping /slow handlers and idle kept-alive connections need spare workers beside
        // them.
        server_.new_task_queue = [] { return new httplib::ThreadPool(128); };
        server_.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body, "text/plain");
        });
        server_.Get("/headers", [](const httplib::Request& req, httplib::Response& res) {
            // The brackets tell a header sent with an empty value, which gives auth=[], from one
            // that was not sent, which gives auth=absent.
            std::string seen = "auth=" + (req.has_header("Authorization")
                                              ? "[" + req.get_header_value("Authorization") + "]"
                                              : std::string("absent"));
            seen += " test=" + req.get_header_value("X-Test");
            res.set_header("X-Reply", "yes");
            // httplib keeps response headers in a multimap, so the second set_header adds another
            // Set-Cookie line and does not replace the first.
            res.set_header("Set-Cookie", "a=1");
            res.set_header("Set-Cookie", "b=2");
            res.set_content(seen, "text/plain");
        });
        server_.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            // Must stay well above the 0.2 s and 0.3 s time-outs that tests set against this path.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            res.set_content("late", "text/plain");
        });
        server_.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("{\"why\":\"broken\"}", "application/json");
        });
        server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            std::string body(2 * 1024 * 1024, '\0');
            // The pattern repeats every 251 bytes, a prime, so it never lines up with power-of-two
            // buffer sizes; a lost or swapped block then shows up as a mismatch.
            for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 % 251);
            res.set_content(body, "application/octet-stream");
        });
        server_.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/headers");
        });
        // Reads payload when the request arrives, so one test can serve different bytes in turn.
        server_.Get("/bytes", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(payload, "application/octet-stream");
        });
        server_.Get("/loop", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/loop");
        });
        // 8 MiB of zeros that travel as a few KiB of gzip, announced without a length.
        server_.Get("/inflates", [](const httplib::Request&, httplib::Response& res) {
            // Compressed once, on the first request, and shared by later ones.
            static const std::string packed = [] {
                std::string zeros(8 << 20, '\0'), out;
                httplib::detail::gzip_compressor gz;
                // The true marks this as the last input, which makes the compressor flush and
                // finish the gzip stream.
                gz.compress(zeros.data(), zeros.size(), true, [&](const char* d, size_t n) {
                    out.append(d, n);
                    return true;
                });
                return out;
            }();
            res.set_header("Content-Encoding", "gzip");
            res.set_chunked_content_provider("application/octet-stream",
                                             [](size_t, httplib::DataSink& sink) {
                                                 // The packed bytes go out in one write and done()
                                                 // ends the stream, so the offset argument is not
                                                 // needed.
                                                 sink.write(packed.data(), packed.size());
                                                 sink.done();
                                                 return true;
                                             });
        });
        // Limits to one second how long a worker waits on an idle kept-alive connection, which
        // also limits how long the listener thread takes to end.
        server_.set_keep_alive_timeout(1);
        // Binding happens before the thread starts, so port_ is set before Url can be called and
        // is not written again.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks until stop(), hence the thread. The constructor then waits for
        // is_running(), because stop() on a server that is not yet running would have no effect
        // and the join would hang.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        // stop() comes first because it is what makes the listener return; without the join,
        // destroying a running std::thread would terminate the process.
        server_.stop();
        thread_.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Body served by /bytes. Worker threads read it without a lock, so change it only between
    // requests.
    std::string payload;

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Steps frames until the request completes (or 20 s of real time pass).
void StepUntilDone(App& app, const std::shared_ptr<HttpRequest>& r) {
    // A failed ASSERT returns from this helper only; the calling test goes on to its own
    // expectations. The URL in the message tells which request hung.
    ASSERT_TRUE(testkit::StepUntil(
        app, [&] { return r->isDone(); }, 20, std::chrono::milliseconds(5)))
        << r->url();
}

// A loopback port with a bound socket; listens when asked. Closing it leaves a port nobody
// listens on.
class RawSocket {
  public:
    // Assigned in the body because the default initialisers have run by then. In an initialiser
    // list, port_ would be reset to 0 after BindLoopback had filled it.
    RawSocket() { fd_ = testkit::BindLoopback(port_); }
    ~RawSocket() { Close(); }
    // May be called repeatedly: fd_ becomes -1 after the first close, so the destructor cannot
    // close a descriptor number that has since been reused.
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int port() const { return port_; }
    /// Starts listening (before a client may connect).
    void Listen() { ::listen(fd_, 256); }
    // Accepts `count` connections and reads each one's request before answering any: every
    // answer then proves that all `count` requests were in flight at the same time. Each
    // answer echoes the request's path.
    void AnswerTogether(int count) {
        // Pairs of an open connection and the path it asked for.
        std::vector<std::pair<int, std::string>> open;
        for (int i = 0; i < count; ++i) {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) break;
            std::string head;
            char buf[4096];
            // The head may arrive in several pieces, so reading goes on to the blank line that
            // ends it, or until the peer closes or recv fails.
            while (head.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                head.append(buf, static_cast<std::size_t>(n));
            }
            // Cuts the path out of the request line. In "GET /n7 HTTP/1.1" the spaces are at 3 and
            // 7, so 7 - 3 - 1 = 3 characters from position 4 give "/n7".
            auto sp = head.find(' ');
            open.emplace_back(c, head.substr(sp + 1, head.find(' ', sp + 1) - sp - 1));
        }
        for (auto& [c, path] : open) {
            // Connection: close tells the client not to reuse a connection that is closed right
            // after the answer. MSG_NOSIGNAL turns a write to a vanished client into an error,
            // where SIGPIPE would end the test process.
            std::string reply =
                "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(path.size()) +
                "\r\nConnection: close\r\n\r\n" + path;
            ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(c);
        }
    }
    // Answers one request with an empty 200 and returns the request's head as received.
    std::string CaptureOne() {
        // Blocks until a client connects, so it has to run on another thread than the one stepping
        // the App.
        int c = ::accept(fd_, nullptr, nullptr);
        std::string head;
        char buf[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            head.append(buf, static_cast<std::size_t>(n));
        }
        // The body is the two bytes "ok", as Content-Length says. sizeof also counts the
        // terminating zero, hence the minus one when sending.
        const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        ::send(c, reply, sizeof reply - 1, MSG_NOSIGNAL);
        ::close(c);
        return head;
    }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// The port number is copied out before the destructor of s closes the socket. Since the socket
// never listened, a connection to that port is refused at once and does not wait for a time-out.
int ClosedPort() {
    RawSocket s;
    return s.port();
}

// gtest builds a new fixture for each test, so server, port and App are not carried over from one
// test to the next.
class Http : public ::testing::Test {
  protected:
    // The server outlives the application, so the client's connections close before the
    // server stops.
    LoopbackServer server;
    App app{AppConfig{.echoConsole = false}};
};

// /form echoes the raw body, so text() is exactly what was sent, before any decoding.
TEST_F(Http, FormFieldsGoInTheGivenOrderAndEncoded) {
    auto r = HttpRequest::PostForm(
        server.Url("/form"),
        {{"data", "a+b/c=="}, {"signature", "中 &x"}, {"timestamp", "1797000000"}, {"empty", ""}});
    r->Send();
    // Send only starts the request; even a fast answer is not visible until a frame has run.
    EXPECT_FALSE(r->isDone());
    StepUntilDone(app, r);
    EXPECT_EQ(r->result(), HttpResult::Success) << r->error();
    EXPECT_EQ(r->responseCode(), 200);
    // A space becomes %20 and not "+", 中 becomes its three UTF-8 bytes E4 B8 AD, and the empty
    // field keeps its name and equals sign.
    EXPECT_EQ(r->text(),
              "data=a%2Bb%2Fc%3D%3D&signature=%E4%B8%AD%20%26x&timestamp=1797000000&empty=");
    EXPECT_EQ(r->error(), "");
    httplib::Params decoded;
    // Decoding with httplib's own parser shows that an independent reader gets the original value
    // back.
    httplib::detail::parse_query_text(r->text(), decoded);
    EXPECT_EQ(decoded.find("signature")->second, "中 &x");
}

TEST(HttpEscape, KeepsUnreservedBytesAndEncodesEveryOther) {
    std::string every;
    for (int c = 0; c < 256; ++c) every += static_cast<char>(c);
    std::string expected;
    // The loop variable is unsigned char because isalnum is undefined for negative values, which
    // bytes from 128 up would be in a signed char.
    for (unsigned char c : every) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            expected += static_cast<char>(c);
        } else {
            // Room for the percent sign, two hex digits and the terminator: byte 10 gives "%0A",
            // in upper case and padded to two digits.
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", c);
            expected += code;
        }
    }
    EXPECT_EQ(HttpRequest::Escape(every), expected);
    EXPECT_EQ(HttpRequest::Escape(""), "");
    EXPECT_EQ(HttpRequest::Escape("ab+/=="), "ab%2B%2F%3D%3D");
    EXPECT_EQ(HttpRequest::Escape("+"), "%2B");
}

TEST_F(Http, HeadersBothWaysEmptyValuesIncluded) {
    // A raw socket shows the request head as sent; a server's parsed view would hide how an empty
    // value was written.
    RawSocket raw;
    raw.Listen();
    std::string head;
    std::thread capture([&] { head = raw.CaptureOne(); });
    auto plain = HttpRequest::Get("http://127.0.0.1:" + std::to_string(raw.port()) + "/x");
    // libcurl takes a header line with nothing after the colon as an order to leave that header
    // out, so an empty value is a case of its own and must still reach the wire.
    plain->SetHeader("Authorization", "").SetHeader("X-Test", "42").Send();
    StepUntilDone(app, plain);
    // The join must come before head is read, since the capture thread writes it.
    capture.join();
    EXPECT_EQ(plain->text(), "ok");
    EXPECT_NE(head.find("\r\nAuthorization:\r\n"), std::string::npos) << head;  // present, empty
    EXPECT_NE(head.find("\r\nX-Test: 42\r\n"), std::string::npos) << head;

    auto r = HttpRequest::Get(server.Url("/headers"));
    r->SetHeader("Authorization", "Bearer t").SetHeader("X-Test", "42").Send();
    StepUntilDone(app, r);
    ASSERT_EQ(r->result(), HttpResult::Success) << r->error();
    EXPECT_EQ(r->text(), "auth=[Bearer t] test=42");
    // Header names match whatever their case, as HTTP requires.
    EXPECT_EQ(r->GetResponseHeader("x-reply"), "yes");
    EXPECT_EQ(r->GetResponseHeader("X-REPLY"), "yes");
    // Repeated headers come back as one value, joined with a comma and a space in the order
    // received.
    EXPECT_EQ(r->GetResponseHeader("set-cookie"), "a=1, b=2");
    EXPECT_FALSE(r->GetResponseHeader("X-Missing"));
    EXPECT_TRUE(r->GetResponseHeader("Content-Length"));

    auto redirected = HttpRequest::Get(server.Url("/redirect"));
    redirected->SetHeader("Authorization", "Bearer t").Send();
    StepUntilDone(app, redirected);
    EXPECT_EQ(redirected->responseCode(), 200);
    EXPECT_EQ(redirected->GetResponseHeader("X-Reply"), "yes");  // the final answer's headers
    // Location came with the redirect answer alone, so its absence shows that headers do not pile
    // up from one hop to the next.
    EXPECT_FALSE(redirected->GetResponseHeader("Location"));
}

// The three requests run side by side. ConnectionError stands for a request without a complete
// answer, ProtocolError for a complete answer whose status is an error.
TEST_F(Http, TimeOutRefusedConnectionAndErrorStatus) {
    auto slow = HttpRequest::Get(server.Url("/slow"));
    slow->SetTimeout(0.2).Send();
    auto refused = HttpRequest::Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/");
    refused->Send();
    auto fail = HttpRequest::Get(server.Url("/fail"));
    fail->Send();
    StepUntilDone(app, slow);
    StepUntilDone(app, refused);
    StepUntilDone(app, fail);

    EXPECT_EQ(slow->result(), HttpResult::ConnectionError);
    EXPECT_NE(slow->error().find("Timeout"), std::string::npos) << slow->error();
    EXPECT_EQ(refused->result(), HttpResult::ConnectionError);
    // No status line was received, so there is no code to report.
    EXPECT_EQ(refused->responseCode(), 0);
    // Without its first letter the word matches whether the message writes it with a capital or
    // not.
    EXPECT_NE(refused->error().find("onnect"), std::string::npos) << refused->error();
    EXPECT_EQ(fail->result(), HttpResult::ProtocolError);
    EXPECT_TRUE(fail->isHttpError());
    EXPECT_EQ(fail->responseCode(), 500);
    EXPECT_EQ(fail->error(), "HTTP/1.1 500 Internal Server Error");
    EXPECT_EQ(fail->text(), "{\"why\":\"broken\"}");  // the body of an error answer is kept
}

TEST_F(Http, AnswersAreBoundedAndEveryRequestEndsWithoutATimeOutOfItsOwn) {
    // 1 << 20 is 1048576, the number expected in the error text below. Both settings are in place
    // before the first request is made.
    Settings::Current().Set("http.maxAnswerBytes", 1 << 20);
    Settings::Current().Set("http.timeoutSeconds", 0.3);
    // Only the stalled request goes by the short default: the others carry a time-out of their
    // own, so a loaded machine cannot turn their refusal into a time-out.
    constexpr double kOwn = 60;
    auto big = HttpRequest::Get(server.Url("/big"))->SetTimeout(kOwn).Send();  // 2 MiB, a length
    // Only a few KiB travel, far below the bound, so this is refused only if decoded bytes are
    // counted.
    auto bomb = HttpRequest::Get(server.Url("/inflates"))->SetTimeout(kOwn).Send();  // 8 MiB
    auto loop = HttpRequest::Get(server.Url("/loop"))->SetTimeout(kOwn).Send();      // for ever
    auto stalled = HttpRequest::Get(server.Url("/slow"))->Send();  // no SetTimeout
    auto fits = HttpRequest::Get(server.Url("/headers"))->SetTimeout(kOwn).Send();
    for (const auto& r : {big, bomb, loop, stalled, fits}) StepUntilDone(app, r);
    for (const auto& r : {big, bomb}) {
        EXPECT_EQ(r->result(), HttpResult::ConnectionError) << r->url();
        EXPECT_NE(r->error().find("went over 1048576 bytes"), std::string::npos) << r->error();
        // Nothing of a refused body is handed over, not even the part below the bound.
        EXPECT_TRUE(r->text().empty());
    }
    EXPECT_EQ(loop->result(), HttpResult::ConnectionError);
    // The message carries the redirect limit in parentheses: following stops after five.
    EXPECT_NE(loop->error().find("(5)"), std::string::npos) << loop->error();
    EXPECT_EQ(stalled->result(), HttpResult::ConnectionError);
    EXPECT_NE(stalled->error().find("Timeout"), std::string::npos) << stalled->error();
    // A small answer under the same lowered bound still succeeds, so the refusals above come from
    // size and not from the setting itself.
    EXPECT_EQ(fits->result(), HttpResult::Success) << fits->error();
}

TEST_F(Http, OnlyHttpUrlsAndCleanHeadersAreSent) {
    for (const char* bad : {"file:///etc/passwd", "ftp://127.0.0.1/", "gopher://x", "not a url"}) {
        auto r = HttpRequest::Get(bad);
        bool called = false;
        r->OnCompleted([&] { called = true; });
        r->Send();
        EXPECT_FALSE(called);  // never inside Send
        // One frame is enough, because a refused URL needs no network traffic.
        app.Step();
        EXPECT_TRUE(called) << bad;
        EXPECT_EQ(r->result(), HttpResult::ConnectionError) << bad;
        EXPECT_NE(r->error().find("unsupported URL"), std::string::npos) << r->error();
    }
    auto injected = HttpRequest::Get(server.Url("/headers"));
    // The line break inside the value would end the X-Test line and start a second header, so the
    // whole request is refused and nothing is sent.
    injected->SetHeader("X-Test", "1\r\nX-Evil: 1").Send();
    app.Step();
    EXPECT_EQ(injected->result(), HttpResult::ConnectionError);
    EXPECT_NE(injected->error().find("invalid request header"), std::string::npos);
}

TEST_F(Http, TwoMegabyteBodyArrivesWhole) {
    auto r = HttpRequest::Get(server.Url("/big"));
    r->Send();
    StepUntilDone(app, r);
    ASSERT_EQ(r->result(), HttpResult::Success) << r->error();
    ASSERT_EQ(r->bytes().size(), 2u * 1024 * 1024);
    bool same = true;
    // Stops at the first difference and leaves one expectation for two million bytes. The detour
    // through char repeats the server's conversion: 200 becomes -56 where char is signed, and 200
    // again as uint8_t.
    for (std::size_t i = 0; i < r->bytes().size() && same; ++i)
        same = r->bytes()[i] == static_cast<std::uint8_t>(static_cast<char>(i * 7 % 251));
    EXPECT_TRUE(same);
}

TEST_F(Http, HundredRequestsInFlightCompleteOnlyOnTheMainThread) {
    const auto mainId = std::this_thread::get_id();
    std::vector<std::shared_ptr<HttpRequest>> requests;
    // Atomic because it would be raised from a foreign thread in the very case it counts;
    // completed is meant for the main thread and stays a plain int.
    std::atomic<int> offMain{0};
    int completed = 0;
    RawSocket gate;
    gate.Listen();
    // No answer leaves until a hundred requests have been read, so a client that ran fewer at once
    // would stall here and the count below would fall short.
    std::thread answer([&] { gate.AnswerTogether(100); });
    for (int i = 0; i < 100; ++i) {
        auto r = HttpRequest::Get("http://127.0.0.1:" + std::to_string(gate.port()) + "/n" +
                                  std::to_string(i));
        r->OnCompleted([&, mainId] {
            if (std::this_thread::get_id() != mainId) ++offMain;
            EXPECT_TRUE(app.inFrame());
            ++completed;
        });
        requests.push_back(r->Send());
    }
    // 4000 rounds of 5 ms give at least 20 s before the test gives up.
    for (int i = 0; i < 4000 && completed < 100; ++i) {
        app.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    answer.join();
    ASSERT_EQ(completed, 100);
    EXPECT_EQ(offMain.load(), 0);
    // The echoed path ties an answer to its request: number 7 must hold "/n7", so mixed-up answers
    // would show.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(requests[i]->text(), "/n" + std::to_string(i));
}

// The URL is taken by value because the coroutine frame must own what it uses after a suspension;
// out has to stay valid until the routine ends.
Routine FetchInto(std::string url, std::string* out) {
    auto r = HttpRequest::Get(std::move(url))->Send();
    co_await r;
    *out = r->result() == HttpResult::Success ? r->text() : "error: " + r->error();
}

TEST_F(Http, RoutinesAwaitRequestsAndAbortEndsOne) {
    std::string got;
    app.routines().Start(nullptr, FetchInto(server.Url("/headers"), &got));
    // Either outcome fills got, since a failure writes "error: ...", so the loop also ends early
    // when the request fails.
    for (int i = 0; i < 2000 && got.empty(); ++i) {
        app.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(got, "auth=absent test=");

    auto slow = HttpRequest::Get(server.Url("/slow"))->Send();
    slow->Abort();
    // An aborted request still completes through a frame, as a ConnectionError; its message is
    // what tells it from a time-out.
    StepUntilDone(app, slow);
    EXPECT_EQ(slow->result(), HttpResult::ConnectionError);
    EXPECT_EQ(slow->error(), "Request aborted");
}

TEST_F(Http, ImagesDownloadIntoTextures) {
    testkit::TempDir dir;
    Texture picture(3, 2, "p");
    picture.Fill(Color{1, 0, 0, 1});
    ASSERT_TRUE(render::SavePng(picture, (dir / "p.png").string()));
    server.payload = testkit::ReadFile(dir / "p.png");
    auto r = HttpRequest::GetTexture(server.Url("/bytes"));
    r->Send();
    StepUntilDone(app, r);
    ASSERT_EQ(r->result(), HttpResult::Success);
    ASSERT_TRUE(r->texture());
    EXPECT_EQ(r->texture()->width(), 3);
    // Opaque red has 0xFF in both the red and the alpha byte, so this value reads the same in RGBA
    // and ABGR order.
    EXPECT_EQ(r->texture()->PixelAt(0, 0), 0xFF0000FFu);

    server.payload = "not an image";
    auto junk = HttpRequest::GetTexture(server.Url("/bytes"));
    junk->Send();
    StepUntilDone(app, junk);
    // The result describes the transfer alone. Bytes that cannot be decoded leave the texture
    // empty, so callers have to check texture() as well.
    EXPECT_EQ(junk->result(), HttpResult::Success);
    EXPECT_FALSE(junk->texture());
}

// Records the thread that destroys it.
struct ReleaseWitness {
    // Must point at a variable that outlives the witness, since the destructor writes through it.
    std::thread::id* releasedOn;
    ~ReleaseWitness() { *releasedOn = std::this_thread::get_id(); }
};

TEST(HttpShutdown, AppEndingWithRequestsInFlightIsCleanAndReleasesThemOnTheMainThread) {
    LoopbackServer server;
    // A default id equals no running thread, so the final check also fails if the witness is never
    // destroyed.
    std::thread::id releasedOn;
    {
        App app{AppConfig{.echoConsole = false}};
        auto r = HttpRequest::Get(server.Url("/slow"));
        auto witness = std::make_shared<ReleaseWitness>(&releasedOn);
        r->OnCompleted([witness] { ADD_FAILURE() << "no completion after the application ended"; });
        // Leaves the callback as the sole owner, so the witness dies exactly when the callback is
        // released.
        witness.reset();
        r->Send();
        app.Step();
        // 50 ms is well short of the 1.5 s that /slow takes, so the App ends while the answer is
        // still outstanding.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the transfer start
    }
    // The callback (and what it holds) went with the last reference to the request, which the
    // transfer thread must not be the one to drop.
    EXPECT_EQ(releasedOn, std::this_thread::get_id());
}

}  // namespace

namespace {

// libcurl sends a request again on a fresh connection when a kept-alive connection it reused
// closes before any answer. For a POST that can apply an operation twice, so nothing is sent
// twice: the request ends as a connection error, in one completion.
TEST(HttpOnce, ARequestOnAReusedConnectionThatClosesUnansweredIsSentOnceAndFails) {
    // Requests 2 and 4, counted over the whole test, get no answer: the runs below succeed, fail,
    // succeed, fail and succeed.
    testkit::DroppingPeer peer({2, 4});
    App app{AppConfig{.echoConsole = false}};
    // Runs one request to its end and returns it, after checking that it completed exactly once.
    auto run = [&](std::shared_ptr<HttpRequest> r) {
        int completions = 0;
        r->OnCompleted([&] { ++completions; });
        r->Send();
        EXPECT_TRUE(testkit::StepUntil(app, [&] { return r->isDone(); }));
        // A resend would go out at once; give it time to arrive before counting.
        for (int i = 0; i < 20; ++i) {
            // Twenty rounds of 10 ms wait at least 200 ms, and stepping meanwhile lets a second
            // completion be counted too.
            app.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(completions, 1);
        return r;
    };
    const HttpRequest::Fields form{{"data", "x"}, {"signature", "s"}, {"timestamp", "1"}};
    auto first = run(HttpRequest::PostForm(peer.Url("/v1/coin/consume"), form));
    EXPECT_EQ(first->result(), HttpResult::Success) << first->error();
    auto dropped = run(HttpRequest::PostForm(peer.Url("/v1/coin/consume"), form));
    // One request per run so far; a resend of the dropped one would make three.
    EXPECT_EQ(peer.requests().size(), 2u);
    EXPECT_EQ(dropped->result(), HttpResult::ConnectionError);
    EXPECT_EQ(dropped->responseCode(), 0);
    EXPECT_FALSE(dropped->error().empty());

    // The same for a GET, and a connection that stays open keeps serving.
    auto third = run(HttpRequest::Get(peer.Url("/a")));
    EXPECT_EQ(third->result(), HttpResult::Success) << third->error();
    auto droppedGet = run(HttpRequest::Get(peer.Url("/b")));
    EXPECT_EQ(droppedGet->result(), HttpResult::ConnectionError);
    auto fifth = run(HttpRequest::Get(peer.Url("/c")));
    EXPECT_EQ(fifth->result(), HttpResult::Success) << fifth->error();
    EXPECT_EQ(peer.requests().size(), 5u);
    // The message gives the reason, so a caller can tell this from a peer that could not be
    // reached.
    EXPECT_NE(droppedGet->error().find("not sent again"), std::string::npos) << droppedGet->error();
}

// An answer that never ends, in chunks without a length: the transfer stops at the bound, in one
// failure, and what the client holds meanwhile stays near the bound.
TEST(HttpBound, AnEndlessChunkedAnswerIsCutAtTheBoundWithBoundedMemory) {
    httplib::Server server;
    // Raised on a server thread and read on the main thread.
    std::atomic<std::size_t> written{0};
    server.Get("/endless", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream",
                                         [&](size_t, httplib::DataSink& sink) {
                                             // 64 KiB a call. httplib keeps calling the provider
                                             // until it returns false or the sink is marked done,
                                             // which never happens here.
                                             static const std::string block(64 << 10, 'e');
                                             // The write fails once the client has closed the
                                             // connection; returning false then frees the worker,
                                             // without which the server could not stop.
                                             if (!sink.write(block.data(), block.size()))
                                                 return false;
                                             written += block.size();
                                             return true;
                                         });
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread listener([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        // The inner block ends the App, and with it the client's connections, before the server is
        // stopped.
        App app{AppConfig{.echoConsole = false}};
        constexpr std::size_t kBound = 64 << 20;  // the default
        // Taken after the App is built, so its own memory does not count. The allowance checked
        // below is 64 + 32 + 8 = 104 MiB over this figure.
        const std::size_t before = testkit::HeapInUse();
        std::size_t most = before;
        int completions = 0;
        auto r = HttpRequest::Get("http://127.0.0.1:" + std::to_string(port) + "/endless");
        r->OnCompleted([&] { ++completions; });
        // The long time-out leaves the size bound as the thing that ends the transfer.
        r->SetTimeout(120).Send();
        EXPECT_TRUE(testkit::StepUntil(
            app,
            [&] {
                // Sampled each time the condition is tested, with a 1 ms pause between frames, to
                // catch the peak while the buffer grows.
                most = std::max(most, testkit::HeapInUse());
                return r->isDone();
            },
            120, std::chrono::milliseconds(1)));
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(r->result(), HttpResult::ConnectionError);
        EXPECT_NE(r->error().find("went over " + std::to_string(kBound) + " bytes"),
                  std::string::npos)
            << r->error();
        EXPECT_TRUE(r->text().empty());
        EXPECT_GE(written.load(), kBound);
        // The bound, plus the half-size buffer it grew from while it was copied, and slack.
        EXPECT_LT(most - before, kBound + kBound / 2 + (8 << 20)) << most - before;
    }
    server.stop();
    listener.join();
}

}  // namespace
