#include "cash/WeChatUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/App.h"
#include "engine/services/Services.h"
#include "engine/services/native/JavaBridge.h"
#include "support/CashWireServer.h"
#include "support/TestKit.h"

using session::WXToken;
using session::WXUnionID;

using cash::WeChatUtil;
using cash::WXListener;

namespace {

using gametest::CashWireServer;

// Shared by the settings and the expectations, so one test can demand it in the request and also
// search the log for it.
constexpr const char* kSecret = "00112233445566778899aabbccddeeff";

class WeChatUtilTest : public testkit::ServicesTest {
  protected:
    WeChatUtilTest() : ServicesTest("eggidle-wechat") {}
    CashWireServer server;
    /// Every line the test writes, from the start of the application on.
    std::optional<testkit::LogCapture> log;

    // A fatal failure in StartApp ends SetUp here, before the settings are touched. The log
    // capture is optional so that it can be created last, once the application runs.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartApp());
        auto& settings = engine::Settings::Current();
        settings.Set("wechat.apiBase", server.Base() + "/");
        settings.Set("wechat.appId", "wx0123456789abcdef");
        settings.Set("wechat.appSecret", kSecret);
        log.emplace();
    }
};

TEST_F(WeChatUtilTest, QueryValuesAreEscapedAndSecretsStayOutOfTheLog) {
    server.Set("/sns/oauth2/access_token",
               R"({"access_token":"AT-secret-1","expires_in":7200,"refresh_token":"RT-secret-2",)"
               R"("openid":"o1","scope":"snsapi_userinfo"})");
    int calls = 0;
    WXToken token;
    // Unescaped, the '&' would end the code after "c0de" and start a second grant_type, and the
    // '#' would cut off whatever the URL holds after it.
    const std::string code = "c0de&grant_type=x #";
    WeChatUtil::GetAccessToken(code, [&](bool ok, const WXToken& t) {
        ++calls;
        EXPECT_TRUE(ok);
        token = t;
    });
    StepUntil([&] { return calls > 0; });
    // Three spare frames give a repeated callback the chance to show up as calls == 2.
    app->Frames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(token.access_token, "AT-secret-1");
    EXPECT_EQ(token.expires_in, 7200);
    ASSERT_EQ(server.count(), 1u);
    auto got = server.arrivals()[0];
    EXPECT_EQ(got.path, "/sns/oauth2/access_token");
    EXPECT_EQ(got.fields["code"], code);  // one member, not an extra grant_type
    EXPECT_EQ(got.fields["grant_type"], "authorization_code");
    EXPECT_EQ(got.fields["secret"], kSecret);
    // Proves that the capture does see the response line; without it the absence checks below
    // could pass on an empty log.
    EXPECT_TRUE(log->Has("Response: "));
    // Only the "c0de" part of the code is searched for, since escaping leaves letters and digits
    // alone and it would match in either form.
    for (const std::string& secret : {std::string(kSecret), std::string("c0de"),
                                      std::string("AT-secret-1"), std::string("RT-secret-2")}) {
        EXPECT_FALSE(log->Has(secret)) << secret;
    }
}

// success tells whether an answer could be read, valid whether its errcode was 0. The third case
// has errcode 0 but status 500, so the status alone is enough to fail it.
TEST_F(WeChatUtilTest, CheckTokenValidReadsBothAnswersAndFailures) {
    struct Case {
        int status;
        std::string body;
        bool success, valid;
    };
    const std::vector<Case> cases = {
        {200, R"({"errcode":0,"errmsg":"ok"})", true, true},
        {200, R"({"errcode":42001,"errmsg":"access_token expired"})", true, false},
        {500, R"({"errcode":0})", false, false},
        {200, "not json", false, false},
        {200, "", false, false},
    };
    for (const Case& c : cases) {
        CashWireServer::Answer answer;
        answer.status = c.status;
        answer.body = c.body;
        server.Set("/sns/auth", answer);
        int calls = 0;
        // Both start as the opposite of what is expected, so the checks pass only if the callback
        // really assigned them.
        bool success = !c.success, valid = !c.valid;
        WeChatUtil::CheckTokenValid("tok", "o1", [&](bool s, bool v) {
            ++calls;
            success = s;
            valid = v;
        });
        // The callback writes to locals of this loop pass by reference, so the pass must not end
        // before it has run.
        StepUntil([&] { return calls > 0; });
        EXPECT_EQ(success, c.success) << c.body;
        EXPECT_EQ(valid, c.valid) << c.body;
    }
}

TEST_F(WeChatUtilTest, UserInfoAndTheBoundTest) {
    server.Set("/sns/userinfo", R"({"openid":"o1","nickname":"玩家","sex":1,"privilege":[],)"
                                R"("headimgurl":"http://x/h.png","unionid":"u1"})");
    bool done = false;
    WXUnionID user;
    WeChatUtil::GetUnionID("tok", "o1", "zh_CN", [&](bool ok, const WXUnionID& u) {
        EXPECT_TRUE(ok);
        user = u;
        done = true;
    });
    StepUntil([&] { return done; });
    EXPECT_EQ(user.unionid, "u1");
    EXPECT_EQ(user.nickname, "玩家");
    EXPECT_EQ(server.arrivals()[0].fields["lang"], "zh_CN");

    WXUnionID onlyName;
    EXPECT_TRUE(onlyName.IsDefult());
    onlyName.nickname = "n";
    EXPECT_FALSE(onlyName.IsDefult());  // counts as bound
}

TEST_F(WeChatUtilTest, GetImageEmptyDownloadedThenCached) {
    bool emptyCalled = false;
    WeChatUtil::GetImage("", [&](bool ok, std::shared_ptr<engine::Texture> image) {
        emptyCalled = true;
        EXPECT_FALSE(ok);
        EXPECT_FALSE(image);
    });
    EXPECT_TRUE(emptyCalled);  // at once

    // A real image is served because the helper must turn the bytes into a texture; binary mode
    // keeps them unchanged.
    std::ifstream in(EGGIDLE_SOURCE_DIR "/assets/SpriteAtlas/Loading.png", std::ios::binary);
    ASSERT_TRUE(in);
    server.Set("/head.png", std::string(std::istreambuf_iterator<char>(in), {}));
    const std::string url = server.Base() + "/head.png";
    int calls = 0;
    std::shared_ptr<engine::Texture> first;
    WeChatUtil::GetImage(url, [&](bool ok, std::shared_ptr<engine::Texture> image) {
        ++calls;
        EXPECT_TRUE(ok);
        first = image;
    });
    EXPECT_EQ(calls, 0);
    StepUntil([&] { return calls > 0; });
    ASSERT_TRUE(first);
    bool cachedCalled = false;
    WeChatUtil::GetImage(url, [&](bool ok, std::shared_ptr<engine::Texture> image) {
        cachedCalled = true;
        EXPECT_TRUE(ok);
        // Compares pointers: the cache hands out the same texture object, not an equal copy.
        EXPECT_EQ(image, first);
    });
    EXPECT_TRUE(cachedCalled);  // inside the call, no second download
    EXPECT_EQ(server.count(), 1u);

    // The counter still holds 1 from the first download, and without the reset the wait below
    // would return at once.
    calls = 0;  // a failed download is not cached
    WeChatUtil::GetImage("http://127.0.0.1:1/none.png", [&](bool ok, auto image) {
        ++calls;
        EXPECT_FALSE(ok);
        EXPECT_FALSE(image);
    });
    StepUntil([&] { return calls > 0; });
}

// The second Login replaces the first callback, so an entry starting with "old" would make the
// final comparison fail.
TEST_F(WeChatUtilTest, LoginAnswersThroughTheListenerToTheNewestCallback) {
    std::vector<std::string> got;
    WeChatUtil::Login([&](bool, const std::string& c) { got.push_back("old" + c); });
    WeChatUtil::Login([&](bool ok, const std::string& c) {
        got.push_back(std::string(ok ? "ok:" : "failed:") + c);
    });
    // Without a native class only the console line is written; nothing answers.
    EXPECT_TRUE(log->Has("[WXEntryActivity] [Vexor] Login"));
    ASSERT_NE(engine::GameObject::Find(WXListener::kObjectName), nullptr);

    engine::NativeMessages::SendMessage(WXListener::kObjectName, "OnLoginSuccess", "code-77");
    EXPECT_TRUE(got.empty());  // a later frame
    StepUntil([&] { return !got.empty(); });
    // No new Login comes before this message: the callback stays registered after it has been
    // answered once.
    engine::NativeMessages::SendMessage(WXListener::kObjectName, "OnLoginFailed", "denied");
    StepUntil([&] { return got.size() == 2; });
    EXPECT_EQ(got, (std::vector<std::string>{"ok:code-77", "failed:denied"}));
    EXPECT_FALSE(log->Has("code-77")) << log->Joined();
}

}  // namespace
