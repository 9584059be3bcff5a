#include "cash/CashServerHelper.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "_Base/events/EventManager.h"
#include "cash/LoginInfo.h"
#include "core/Const.h"
#include "engine/core/App.h"
#include "engine/services/Services.h"
#include "engine/services/prefs/PrefsStore.h"
#include "sdk/native/NativePlugins.h"
#include "session/records/PlayerData.h"
#include "session/store/PlayerPrefsUtil.h"
#include "support/CashWireServer.h"
#include "support/DroppingPeer.h"
#include "support/LoopbackSocket.h"
#include "support/TestKit.h"

using session::AccountInfo;
using session::PlayerData;
using session::PlayerPrefsUtil;
using session::WXUnionID;

using core::Const;

using cash::BalanceResult;
using cash::CashRules;
using cash::CashServerErrorCode;
using cash::CashServerHelper;
using cash::IpInfo;
using cash::LoginInfo;
using cash::LoginResult;
using cash::ResponseData;

namespace {

using gametest::CashWireServer;
using Value = engine::json::Value;

constexpr int64_t kWallMs = 1'798'000'000'123;  // 2026-12-23, a fixed wall clock

class CashWireTest : public testkit::ServicesTest {
  protected:
    CashWireTest() : ServicesTest("eggidle-cash") {}
    // The server belongs to the fixture and not to the application, so its answers and recorded
    // requests outlive a Restart().
    CashWireServer server;

    void SetUp() override { Restart(); }

    /// A new application over the same data directory: the game started again.
    void Restart() {
        ASSERT_NO_FATAL_FAILURE(StartApp(kWallMs));
        gametest::UseCashTestSettings(server.Base() + "/api");
        engine::Settings::Current().Set("cash.s3", server.Base() + "/s3.json");
    }

    /// Runs `send` with a callback that counts and keeps the answer; waits for it, then a few
    /// more frames to see that no second callback follows.
    template <class T, class Send>
    ResponseData<T> Call(Send send) {
        int calls = 0;
        ResponseData<T> got;
        send([&](const ResponseData<T>& r) {
            ++calls;
            got = r;
        });
        // The answer has to come on a later frame. A callback made from inside the operation would
        // run before the caller's own code had finished.
        EXPECT_EQ(calls, 0) << "answered inside the call";
        StepUntil([&] { return calls > 0; });
        app->Frames(5);
        EXPECT_EQ(calls, 1);
        return got;
    }

    CashWireServer::Arrival Last() {
        auto all = server.arrivals();
        EXPECT_FALSE(all.empty());
        // back() on an empty list is undefined, so an empty record is returned after the failure
        // has been noted.
        return all.empty() ? CashWireServer::Arrival{} : all.back();
    }
};

TEST_F(CashWireTest, ARequestIsAnEncryptedSignedFormInFieldOrder) {
    Call<BalanceResult>([](auto cb) {
        CashServerHelper::ConsumeDiamond(300, CashServerHelper::CONSUME_SPEEDUP, cb);
    });
    CashWireServer::Arrival a = Last();
    EXPECT_EQ(a.method, "POST");
    EXPECT_EQ(a.path, "/api/v1/coin/consume");
    EXPECT_EQ(a.fieldOrder, (std::vector<std::string>{"data", "signature", "timestamp"}));
    EXPECT_EQ(a.plain, R"({"amount":300,"type":1})");
    // The clock stands at 1798000000123 ms; the form carries whole seconds, so the 123 ms are
    // dropped.
    EXPECT_EQ(a.fields["timestamp"], std::to_string(kWallMs / 1000));
    // Before the first login: user id "0" and an Authorization header with an empty value.
    EXPECT_EQ(a.fields["signature"],
              CashWireServer::Md5Lower(a.fields["data"] + gametest::kCashSalt + "0" +
                                       a.fields["timestamp"]));
    EXPECT_EQ(a.authorization, "");  // the stand-in cannot tell empty from absent: see below

    // The id and token current when the request is built are the ones it carries.
    AccountInfo& account = PlayerData::accountInfo();
    account.user_id = 4711;
    account.authorization = "tok-abc";
    // The clock moves on 61 seconds, which shows that the timestamp is taken anew for each request
    // and signed together with the new id.
    app->clock().SetWallClockMs(kWallMs + 61'000);
    Call<CashRules>([](auto cb) { CashServerHelper::CashRuleList(cb); });
    a = Last();
    // An operation without parameters still sends a body, an empty object.
    EXPECT_EQ(a.plain, "{}");
    EXPECT_EQ(a.fields["timestamp"], std::to_string(kWallMs / 1000 + 61));
    EXPECT_EQ(a.fields["signature"],
              CashWireServer::Md5Lower(a.fields["data"] + gametest::kCashSalt + "4711" +
                                       a.fields["timestamp"]));
    EXPECT_EQ(a.authorization, "tok-abc");
}

// The stand-in's HTTP library drops a header without a value, so this looks at the raw request.
TEST_F(CashWireTest, BeforeTheFirstLoginTheAuthorizationHeaderIsSentEmpty) {
    int port = 0;
    const int fd = testkit::BindLoopback(port);
    ASSERT_GE(fd, 0);
    ::listen(fd, 1);
    std::string raw;
    // accept and recv block, so the peer needs its own thread while the test steps the frames that
    // send the request.
    std::thread peer([&] {
        const int c = ::accept(fd, nullptr, nullptr);
        if (c < 0) return;
        char buf[4096];
        // The timestamp is the last field of the form, so once its name is seen the headers have
        // arrived in full, however the data was split over the reads.
        while (raw.find("timestamp=") == std::string::npos) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            raw.append(buf, static_cast<size_t>(n));
        }
        // The body {"code":0} is ten bytes long, matching the Content-Length. `sizeof answer - 1`
        // leaves out the terminating zero.
        const char answer[] =
            "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n{\"code\":0}";
        (void)::send(c, answer, sizeof answer - 1, MSG_NOSIGNAL);
        ::close(c);
    });
    engine::Settings::Current().Set("cash.url",
                                    "http://127.0.0.1:" + std::to_string(port) + "/api");
    auto r = Call<CashRules>([](auto cb) { CashServerHelper::CashRuleList(cb); });
    // The thread writes to `raw`, so it must have ended before the text is searched.
    peer.join();
    ::close(fd);
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(raw.find("\r\nAuthorization:\r\n"), std::string::npos) << raw;
}

TEST_F(CashWireTest, EveryOperationSendsItsMembersInOrderToItsPath) {
    using H = CashServerHelper;
    WXUnionID wx;
    wx.openid = "o1";
    wx.nickname = "小蛋";
    wx.headimgurl = "http://h/i.png";
    wx.sex = 2;
    wx.province = "P";
    wx.city = "C";
    wx.country = "CN";
    wx.unionid = "u9";
    struct Case {
        std::function<void(std::function<void()>)> send;
        const char* path;
        std::string body;
    };
    // Each operation hands its callback its own response type. The generic lambda accepts any of
    // them and drops it, so one table can hold all the operations.
    auto done = [](std::function<void()> f) { return [f](const auto&) { f(); }; };
    // The progress text is sent as a JSON string inside the JSON body, hence the escaped quotes.
    // For a cash application the account goes out as `email` or `phone` depending on its form; an
    // empty account or name is left out, but `wx_open_id` is sent even when empty. The phone
    // number gets its 86 in front without being trimmed. In the last row the `url` argument wins
    // over the member of the same name in the map.
    const std::vector<Case> cases = {
        {[&](auto f) { H::SaveProgress(R"({"userInfo":{}})", done(f)); }, "/v1/user/progress/save",
         R"({"progress":"{\"userInfo\":{}}"})"},
        {[&](auto f) { H::GetSmashResult(1, done(f)); }, "/v1/plovery/smash", R"({"type":1})"},
        {[&](auto f) { H::CheckTaskCoin(40, 3, 2, done(f)); }, "/v1/dailytask/coin",
         R"({"amount":40,"task_type":3,"from_ad":2})"},
        {[&](auto f) { H::CheckBubbleDiamond(20, 2, done(f)); }, "/v1/bubble/coin",
         R"({"amount":20,"type":2})"},
        {[&](auto f) { H::CheckFlyDiamond(10, 1, done(f)); }, "/v1/fly/coin",
         R"({"amount":10,"type":1})"},
        {[&](auto f) { H::ConsumeDiamond(120, H::CONSUME_SHOP_EGG, done(f)); }, "/v1/coin/consume",
         R"({"amount":120,"type":2})"},
        {[&](auto f) { H::CashApply(7, "", "", "wx1", done(f)); }, "/v1/cash/apply",
         R"({"cash_config_id":7,"wx_open_id":"wx1"})"},
        {[&](auto f) { H::CashApply(7, "a@b.cn", "张三", "", done(f)); }, "/v1/cash/apply",
         R"({"cash_config_id":7,"email":"a@b.cn","name":"张三","wx_open_id":""})"},
        {[&](auto f) { H::CashApply(7, "13800138000", "", "wx1", done(f)); }, "/v1/cash/apply",
         R"({"cash_config_id":7,"phone":"13800138000","wx_open_id":"wx1"})"},
        {[&](auto f) { H::CashRuleList(done(f)); }, "/v1/cash/rulelist", "{}"},
        {[&](auto f) { H::CashHistory(0, 500, done(f)); }, "/v1/cash/history",
         R"({"page_index":0,"page_size":500})"},
        {[&](auto f) { H::SendVerifyCode("13800138000", done(f)); }, "/v1/verifycode/get",
         R"({"phone":"8613800138000","type":1})"},
        {[&](auto f) { H::BindingPhone(" 138 0013", "4321", done(f)); }, "/v1/user/phone/bind",
         R"({"phone":"86 138 0013","code":"4321"})"},
        {[&](auto f) { H::BindingWechat(wx, done(f)); }, "/v1/user/wechat/bind",
         R"({"open_id":"o1","nickname":"小蛋","headimgurl":"http://h/i.png","sex":2,)"
         R"("province":"P","city":"C","country":"CN","unionid":"u9"})"},
        {[&](auto f) {
             H::RecordIP("http://ip/x", {{"ip", "1.2.3.4"}, {"url", "dropped"}}, done(f));
         },
         "/v1/ip/record", R"({"url":"http://ip/x","ip":"1.2.3.4"})"},
    };
    testkit::LogCapture log;
    for (const Case& c : cases) {
        int calls = 0;
        c.send([&] { ++calls; });
        StepUntil([&] { return calls == 1; });
        // The cases run one after another, so the newest arrival is the one this case sent.
        CashWireServer::Arrival a = Last();
        EXPECT_EQ(a.path, std::string("/api") + c.path);
        EXPECT_EQ(a.plain, c.body) << c.path;
    }
    // This shows that requests were logged at all; without it, the missing code in the next check
    // would prove nothing.
    EXPECT_TRUE(log.Has("Request: "));
    EXPECT_FALSE(log.Has("4321"));  // a verification code never reaches the log
}

TEST_F(CashWireTest, AnswersDecodeIntoExactlyOneCallback) {
    struct Case {
        const char* what;
        CashWireServer::Answer answer;
        int32_t code;
        int32_t coins;
    };
    // Code -1 stands for an answer that can't be used: a failed HTTP status, even with a
    // well-formed body, or a body that isn't an object with an integral code. A server's refusal
    // keeps its own code, and its data is ignored: nine coins are sent and zero are read. Data of
    // the wrong shape doesn't undo a success; the code stays 0 and the result keeps its default
    // values.
    const Case cases[] = {
        {"success",
         {200, R"({"code":0,"message":"ok","data":{"balance":{"chips":5,"coins":77}}})"},
         0,
         77},
        {"success with null data", {200, R"({"code":0,"data":null})"}, 0, 0},
        {"success without data", {200, R"({"code":0})"}, 0, 0},
        {"refusal with data",
         {200, R"({"code":40203,"message":"x","data":{"balance":{"coins":9}}})"},
         40203,
         0},
        {"HTTP 500", {500, R"({"code":0,"data":{"balance":{"coins":9}}})"}, -1, 0},
        {"empty body", {200, ""}, -1, 0},
        {"not JSON", {200, "<html>busy</html>"}, -1, 0},
        {"a JSON array", {200, "[1,2]"}, -1, 0},
        {"code as text", {200, R"({"code":"0","data":{}})"}, -1, 0},
        {"code not integral", {200, R"({"code":0.5})"}, -1, 0},
        {"data of another shape", {200, R"({"code":0,"data":{"balance":"lots"}})"}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.Set("/api/v1/fly/coin", c.answer);
        testkit::LogCapture log;
        // One operation serves for all rows, as only the answer differs.
        auto r = Call<BalanceResult>([](auto cb) { CashServerHelper::CheckFlyDiamond(1, 1, cb); });
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.data.balance.coins, c.coins);
        // Failures found by the client itself must bring a text of their own, since the server
        // supplied none.
        if (c.code == -1) {
            EXPECT_FALSE(r.message.empty());
        }
        if (std::string(c.what) == "data of another shape") {
            EXPECT_TRUE(log.Has("DeserializeJsonError 1: "));
            EXPECT_TRUE(log.Has("DeserializeJsonError 2: "));
        }
    }
}

TEST_F(CashWireTest, NobodyListeningOrAStalledServerEndsInATransportFailure) {
    engine::Settings::Current().Set("cash.url", "http://127.0.0.1:9/api");  // refused
    auto refused = Call<std::string>([](auto cb) { CashServerHelper::SaveProgress("{}", cb); });
    EXPECT_EQ(refused.code, CashServerErrorCode::C_1);
    EXPECT_FALSE(refused.message.empty());

    Restart();
    // The limit of half a second is far below the stall of three, so it is the client's timeout
    // that ends the request.
    engine::Settings::Current().Set("cash.timeoutSeconds", 0.5);
    CashWireServer::Answer stall;
    stall.delayMs = 3000;
    server.Set("/api/v1/user/progress/save", stall);
    auto late = Call<std::string>([](auto cb) { CashServerHelper::SaveProgress("{}", cb); });
    EXPECT_EQ(late.code, CashServerErrorCode::C_1);
}

// The "Idempotency-Key" header of a raw request; empty when it has none.
std::string KeyOf(const std::string& request) {
    const std::string name = "\r\nIdempotency-Key: ";
    const auto at = request.find(name);
    if (at == std::string::npos) return {};
    const auto from = at + name.size();
    return request.substr(from, request.find("\r\n", from) - from);
}

// A request that reached the server but lost its answer is not sent again on its own: the caller
// gets one transport failure. Its next attempt under the same name repeats its key, so the
// server can answer the first answer instead of applying it twice; an answer ends the operation.
TEST_F(CashWireTest, ALostAnswerIsOneFailureAndTheRetryRepeatsItsKey) {
    testkit::DroppingPeer peer({2});
    engine::Settings::Current().Set("cash.url", peer.Url("/api"));
    auto speedUp = [this] {
        return Call<BalanceResult>([](auto cb) {
            CashServerHelper::ConsumeDiamond(300, CashServerHelper::CONSUME_SPEEDUP, cb, "speedup");
        });
    };
    EXPECT_EQ(speedUp().code, 0);
    auto lost = speedUp();  // the second request: read, then the connection closes
    EXPECT_EQ(lost.code, CashServerErrorCode::C_1);
    EXPECT_FALSE(lost.message.empty());
    EXPECT_EQ(peer.requests().size(), 2u) << "sent again";
    EXPECT_EQ(speedUp().code, 0);  // the retry
    EXPECT_EQ(speedUp().code, 0);  // a new purchase
    Call<BalanceResult>([](auto cb) { CashServerHelper::CheckFlyDiamond(10, 1, cb); });
    Call<BalanceResult>([](auto cb) { CashServerHelper::CheckFlyDiamond(10, 1, cb); });

    const auto sent = peer.requests();
    ASSERT_EQ(sent.size(), 6u);
    std::vector<std::string> keys;
    for (const auto& r : sent) keys.push_back(KeyOf(r));
    for (const auto& k : keys) EXPECT_EQ(k.size(), 36u) << k;  // a GUID
    EXPECT_NE(keys[1], keys[0]);
    EXPECT_EQ(keys[2], keys[1]);
    EXPECT_NE(keys[3], keys[2]);
    EXPECT_NE(keys[4], keys[3]);
    EXPECT_NE(keys[5], keys[4]);  // two equal one-off requests are two operations
}

// Two attempts under one name in flight at once are two purchases, never one key.
TEST_F(CashWireTest, AKeptKeyGoesToOneAttemptOnly) {
    server.Set("/api/v1/coin/consume", CashWireServer::Answer{500, "busy"});
    Call<BalanceResult>([](auto cb) {
        CashServerHelper::ConsumeDiamond(50, CashServerHelper::CONSUME_SHOP_EGG, cb, "egg:3");
    });
    server.Set("/api/v1/coin/consume", CashWireServer::Answer{});
    int answers = 0;
    auto count = [&](const ResponseData<BalanceResult>&) { ++answers; };
    CashServerHelper::ConsumeDiamond(50, CashServerHelper::CONSUME_SHOP_EGG, count, "egg:3");
    CashServerHelper::ConsumeDiamond(50, CashServerHelper::CONSUME_SHOP_EGG, count, "egg:3");
    StepUntil([&] { return answers == 2; });
    const auto all = server.arrivals();
    ASSERT_EQ(all.size(), 3u);
    // The two may arrive in either order: one repeats the lost attempt's key, one has its own.
    const std::string& lostKey = all[0].idempotencyKey;
    EXPECT_EQ((all[1].idempotencyKey == lostKey) + (all[2].idempotencyKey == lostKey), 1);
    EXPECT_NE(all[1].idempotencyKey, all[2].idempotencyKey);
    EXPECT_FALSE(all[1].idempotencyKey.empty() || all[2].idempotencyKey.empty());
}

TEST_F(CashWireTest, LoginStoresTheAccountAndBalancesAndNeverLogsTheToken) {
    server.Set("/api/v1/user/login",
               R"({"code":0,"data":{"user_id":31,"authorization":"secret-token","balance":)"
               R"({"chips":1200,"coins":450},"time":1798000000,"ad":""}})");
    sdk::RegisterNativePlugins();
    PlayerData::deviceInfo().udid = "dev-1";
    testkit::LogCapture log;
    auto r = Call<LoginResult>([](auto cb) { CashServerHelper::Login(cb); });
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.data.time, 1798000000);
    EXPECT_EQ(PlayerData::accountInfo().user_id, 31);
    EXPECT_EQ(PlayerData::accountInfo().authorization, "secret-token");
    // Of the two balances in the answer, `coins` (450) becomes the diamonds and `chips` (1200) the
    // red envelope.
    EXPECT_EQ(PlayerData::userInfo().diamond, 450);
    EXPECT_EQ(PlayerData::userInfo().redEnvelope, 1200);
    EXPECT_FALSE(log.Has("secret-token"));
    // The body is the device description, members in their wire order.
    auto body = engine::json::Parse(Last().plain);
    ASSERT_TRUE(body);
    std::vector<std::string> keys;
    // This relies on the JSON type keeping members in the order they were parsed. A type that
    // sorts its keys would hide a wrong order on the wire.
    for (auto it = body->begin(); it != body->end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"type", "bundle_id", "bundle_version", "d_udid",
                                              "d_timezone", "d_timezone_str", "d_lat", "d_lng",
                                              "d_location", "d_language", "d_country", "d_idfa",
                                              "appsflyer_id", "d_os"}));
    EXPECT_EQ((*body)["d_udid"], "dev-1");
    EXPECT_EQ((*body)["d_os"], "android");
    EXPECT_EQ((*body)["bundle_version"], EGGIDLE_VERSION_CODE);
    // The balances reached the store at once; a refused login changes nothing.
    Restart();
    EXPECT_EQ(PlayerData::userInfo().diamond, 450);
    server.Set("/api/v1/user/login", R"({"code":30201,"message":"closed"})");
    auto refused = Call<LoginResult>([](auto cb) { CashServerHelper::Login(cb); });
    EXPECT_EQ(refused.code, 30201);
    // The refusal carried no balance, and the stored 450 must not be overwritten by a default of
    // zero.
    EXPECT_EQ(PlayerData::userInfo().diamond, 450);
}

TEST_F(CashWireTest, TheRemoteConfigurationPicksTheServerAndTheChoiceOutlivesARestart) {
    // The stand-in plays the remote document, the new server and the IP service at once.
    server.Set("/s3.json",
               R"({"servers":[")" + server.HostPort() + R"(","other:1"],"ipinfos":[]})");
    engine::Settings::Current().Set("cash.url", "http://127.0.0.1:9/api");
    bool fetched = false, answered = false;
    CashServerHelper::TryGetS3([&](bool ok) { fetched = ok, answered = true; });
    StepUntil([&] { return answered; });
    EXPECT_TRUE(fetched);
    EXPECT_EQ(CashServerHelper::URL(), "http://" + server.HostPort() + "/api");
    EXPECT_EQ(PlayerPrefsUtil::Load(CashServerHelper::kUrlPrefsKey, std::string()),
              CashServerHelper::URL());
    // The choice has to be on disk before the next start reads the preferences.
    PlayerPrefsUtil::Flush();

    // Next start: the stored address, even when the document cannot be had.
    Restart();
    engine::Settings::Current().Set("cash.url", "http://127.0.0.1:9/api");
    // With the document out of reach as well, the address saved earlier is the only way left to
    // the server. The request sent below confirms that it works.
    engine::Settings::Current().Set("cash.s3", "http://127.0.0.1:9/s3.json");
    answered = false;
    CashServerHelper::TryGetS3([&](bool ok) { fetched = ok, answered = true; });
    StepUntil([&] { return answered; });
    EXPECT_FALSE(fetched);
    EXPECT_EQ(CashServerHelper::URL(), "http://" + server.HostPort() + "/api");
    auto r = Call<std::string>([](auto cb) { CashServerHelper::SaveProgress("{}", cb); });
    EXPECT_EQ(r.code, 0);

    // No server entry, or one that is not a host: success, the address stays; an unreadable
    // document is a failure.
    engine::Settings::Current().Set("cash.s3", server.Base() + "/s3.json");
    for (const char* doc : {R"({"servers":[]})", R"({"servers":["evil/path?x=1"]})", "{]"}) {
        server.Set("/s3.json", doc);
        answered = false;
        CashServerHelper::TryGetS3([&](bool ok) { fetched = ok, answered = true; });
        StepUntil([&] { return answered; });
        // Only the broken document "{]" counts as a failure. An empty list or a host with a path
        // was still fetched and read, so the result is true even though the address isn't changed.
        EXPECT_EQ(fetched, std::string(doc) != "{]") << doc;
        EXPECT_EQ(CashServerHelper::URL(), "http://" + server.HostPort() + "/api") << doc;
    }
}

TEST_F(CashWireTest, IpInformationSetsTheRegionFlagAndReportsTheNamedMembers) {
    struct Ev {
        int count = 0;
        void On() { ++count; }
    } ev;
    // `ev` lives on this function's stack, so the registration has to be taken back before the
    // test returns.
    BaseFramework::EventManager::AddEvent(Const::EventKey::ON_Get_COUNT, &ev, &Ev::On);
    IpInfo info;
    info.url = server.Base() + "/ip";
    info.pair = {{{"json_key", "ip"}, {"value_key", "client_ip"}},
                 {{"json_key", "city"}, {"value_key", "client_ip"}},  // already filled
                 {{"json_key", "missing"}, {"value_key", "m"}},
                 {{"json_key", "asn"}, {"value_key", "url"}},  // "url" stays the service's
                 {{"value_key", "half"}}};
    struct Case {
        const char* answer;
        bool flagAfter;
        int events;
    };
    // The event numbers are running totals. The second answer names another country and clears the
    // flag, yet still raises the event.
    const Case cases[] = {
        {R"({"country_code":"CN","ip":"1.2.3.4","city":"Hangzhou","asn":64512})", true, 1},
        {R"({"country_code":"US","ip":"5.6.7.8"})", false, 2},
        {R"({"ip":"9.9.9.9"})", false, 2},  // no country code: the flag stays, no event
    };
    PlayerData::deviceInfo().availiableState = false;
    for (const Case& c : cases) {
        server.Set("/ip", c.answer);
        const size_t before = server.count();
        CashServerHelper::GetS3Ipinfo(info);
        // GetS3Ipinfo takes no callback, so the server's request count tells when it is done. The
        // answer without a country code is reported too, so two requests are expected in every
        // round.
        StepUntil([&] { return server.count() == before + 2; });  // the GET and the report
        app->Frames(3);
        EXPECT_EQ(PlayerData::deviceInfo().availiableState, c.flagAfter) << c.answer;
        EXPECT_EQ(ev.count, c.events) << c.answer;
    }
    auto reports = server.arrivals();
    // The first arrival is the lookup of the first round and the second is its report, whose body
    // follows from the pairs above.
    EXPECT_EQ(reports[1].path, "/api/v1/ip/record");
    EXPECT_EQ(reports[1].plain, R"({"url":")" + info.url + R"(","client_ip":"1.2.3.4"})");
    BaseFramework::EventManager::RemoveEvent(Const::EventKey::ON_Get_COUNT, &ev, &Ev::On);
}

TEST(LoginInfoTest, TheTimeZoneOffsetComesFromTheDisplayName) {
    // Only the text before the first space counts, so a name starting with a space gives an empty
    // result. If an offset is present, it alone is kept, sign included: "GMT-05:00" becomes
    // "-05:00". Without one the zone name remains, freed of its brackets.
    const std::pair<const char*, const char*> cases[] = {
        {"(UTC+08:00) Asia/Shanghai", "+08:00"},
        {"GMT-05:00 Eastern", "-05:00"},
        {"UTC", "UTC"},
        {"(UTC) UTC", "UTC"},
        {" leading", ""},
        {"", ""},
    };
    for (auto [name, offset] : cases) EXPECT_EQ(LoginInfo::TimeZoneOffset(name), offset) << name;
}

}  // namespace
