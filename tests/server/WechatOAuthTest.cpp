// WeChat's OAuth web API as the local server plays it: codes, tokens, the user and its picture.

#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "engine/render/ImageDecoder.h"
#include "engine/render/Texture.h"
#include "server/wechat/OAuth.h"

namespace servertest {
namespace {

// Walks through the OAuth sequence over HTTP: Authorize yields a code, Exchange turns it into a
// token document, and that document feeds Check, UserInfo and Refresh. WechatClient sends the
// requests and ErrCode reduces each reply to its error number. The tests break one part of the
// sequence at a time, or move the server's clock past a lifetime, and compare the number with the
// server's constants.
constexpr const char* kAppId = "wx0123456789abcdef";
constexpr const char* kSecret = "0123456789abcdef0123456789abcdef";

Value WechatSettings() {
    Value s = TestSettings();
    s["wechat"] = Value{{"appId", kAppId}, {"appSecret", kSecret}};
    return s;
}

/// The game's side of the API: plain GETs with escaped query values.
class WechatClient {
  public:
    // Takes the port from s.server without a check, so the server must have started.
    explicit WechatClient(TestServer& s) : http_("127.0.0.1", s.server->port()) {
        http_.set_read_timeout(10, 0);
    }
    // A form POST, unlike the other calls. The user field is sent only when a name is given, and
    // different names stand for different accounts.
    Answer Authorize(const std::string& appId = kAppId, const std::string& user = "") {
        httplib::Params form{{"appid", appId}};
        if (!user.empty()) form.emplace("user", user);
        return CashClient::Read(http_.Post(server::wechat::kAuthorizePath, form));
    }
    Answer Get(const std::string& path, const httplib::Params& query) {
        return CashClient::Read(http_.Get(path, query, httplib::Headers{}));
    }
    Answer Exchange(const std::string& code, const std::string& secret = kSecret,
                    const std::string& appId = kAppId) {
        return Get("/sns/oauth2/access_token", {{"appid", appId},
                                                {"secret", secret},
                                                {"code", code},
                                                {"grant_type", "authorization_code"}});
    }
    Answer Refresh(const std::string& refresh) {
        return Get(
            "/sns/oauth2/refresh_token",
            {{"appid", kAppId}, {"grant_type", "refresh_token"}, {"refresh_token", refresh}});
    }
    // Takes the whole token document, so a test can copy it, change one field and leave the other
    // valid.
    Answer Check(const Value& token) {
        return Get("/sns/auth", {{"access_token", token["access_token"].get<std::string>()},
                                 {"openid", token["openid"].get<std::string>()}});
    }
    Answer UserInfo(const Value& token) {
        return Get("/sns/userinfo", {{"access_token", token["access_token"].get<std::string>()},
                                     {"openid", token["openid"].get<std::string>()},
                                     {"lang", "zh_CN"}});
    }
    httplib::Client http_;
};

// A successful reply may carry no errcode, so a missing one counts as 0. The same 0 comes back
// when the body is not a JSON object, which is why the tests also read fields from the reply.
int ErrCode(const Answer& a) {
    return a.doc.is_object() && a.doc.contains("errcode") ? a.doc["errcode"].get<int>() : 0;
}

class WechatOAuth : public OnEachStore {};

TEST_P(WechatOAuth, CodeTokenUserAndPicture) {
    TestServer s(Store(), WechatSettings());
    ASSERT_TRUE(s.server) << s.error;
    WechatClient wx(s);
    Answer code = wx.Authorize();
    ASSERT_EQ(ErrCode(code), 0) << code.body;
    Answer token = wx.Exchange(code.doc["code"].get<std::string>());
    ASSERT_EQ(ErrCode(token), 0) << token.body;
    EXPECT_EQ(token.doc["expires_in"], server::wechat::kAccessLifeSeconds);
    EXPECT_EQ(ErrCode(wx.Check(token.doc)), 0);
    EXPECT_EQ(wx.Check(token.doc).doc["errmsg"], "ok");

    Answer user = wx.UserInfo(token.doc);
    ASSERT_EQ(ErrCode(user), 0) << user.body;
    EXPECT_EQ(user.doc["openid"], token.doc["openid"]);
    EXPECT_EQ(user.doc["unionid"], token.doc["unionid"]);
    EXPECT_FALSE(user.doc["nickname"].get<std::string>().empty());
    EXPECT_EQ(user.doc["province"], "广东");

    // The head picture is served where the record says, and decodes.
    const std::string url = user.doc["headimgurl"].get<std::string>();
    const std::string prefix = "http://127.0.0.1:" + std::to_string(s.server->port());
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    auto png = wx.http_.Get(url.substr(prefix.size()));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->status, 200);
    EXPECT_EQ(png->get_header_value("Content-Type"), "image/png");
    std::string why;
    auto picture = engine::render::DecodeImage(
        reinterpret_cast<const std::uint8_t*>(png->body.data()), png->body.size(), "head", why);
    ASSERT_TRUE(picture) << why;
    ASSERT_EQ(picture->width(), 64);
    auto red = [&](int x, int y) { return picture->pixels()[y * picture->pitch() + x * 4]; };
    EXPECT_GT(red(32, 24), red(2, 2)) << "a lighter head on a darker ground";
    EXPECT_GT(red(32, 62), red(2, 62)) << "and shoulders";
    EXPECT_EQ(wx.http_.Get("/sns/headimg?id=../x")->status, 404);

    // Another test user is another WeChat account.
    Answer other = wx.Exchange(wx.Authorize(kAppId, "second").doc["code"].get<std::string>());
    EXPECT_NE(other.doc["unionid"], token.doc["unionid"]);
}

TEST_P(WechatOAuth, CodesAreSingleUseExpireAndNeedTheAppsKeys) {
    TestServer s(Store(), WechatSettings());
    WechatClient wx(s);
    EXPECT_EQ(ErrCode(wx.Authorize("wx_other_app_0000")), server::wechat::kBadAppId);

    const std::string code = wx.Authorize().doc["code"].get<std::string>();
    EXPECT_EQ(ErrCode(wx.Exchange(code, "wrong")), server::wechat::kBadSecret);
    EXPECT_EQ(ErrCode(wx.Exchange(code, kSecret, "wx_other_app_0000")), server::wechat::kBadAppId);
    EXPECT_EQ(ErrCode(wx.Exchange("nonsense")), server::wechat::kBadCode);
    // The refusals above did not spend the code; the first exchange does.
    EXPECT_EQ(ErrCode(wx.Exchange(code)), 0);
    EXPECT_EQ(ErrCode(wx.Exchange(code)), server::wechat::kCodeUsed);

    const std::string late = wx.Authorize().doc["code"].get<std::string>();
    s.AdvanceSeconds(server::wechat::kCodeLifeSeconds);
    EXPECT_EQ(ErrCode(wx.Exchange(late)), server::wechat::kCodeExpired);
}

TEST_P(WechatOAuth, AccessTokensExpireAndRefresh) {
    TestServer s(Store(), WechatSettings());
    WechatClient wx(s);
    Value token = wx.Exchange(wx.Authorize().doc["code"].get<std::string>()).doc;

    Value wrongOpenId = token;
    wrongOpenId["openid"] = "o-someone-else";
    EXPECT_EQ(ErrCode(wx.Check(wrongOpenId)), server::wechat::kBadOpenId);
    Value forged = token;
    forged["access_token"] = "forged";
    EXPECT_EQ(ErrCode(wx.UserInfo(forged)), server::wechat::kBadCredential);

    s.AdvanceSeconds(server::wechat::kAccessLifeSeconds);
    EXPECT_EQ(ErrCode(wx.Check(token)), server::wechat::kAccessExpired);
    EXPECT_EQ(ErrCode(wx.UserInfo(token)), server::wechat::kAccessExpired);

    Answer fresh = wx.Refresh(token["refresh_token"].get<std::string>());
    ASSERT_EQ(ErrCode(fresh), 0) << fresh.body;
    EXPECT_NE(fresh.doc["access_token"], token["access_token"]);
    EXPECT_EQ(fresh.doc["openid"], token["openid"]);
    EXPECT_EQ(ErrCode(wx.UserInfo(fresh.doc)), 0);
    EXPECT_EQ(ErrCode(wx.Refresh(token["access_token"].get<std::string>())),
              server::wechat::kBadRefreshToken);  // an access token is no refresh token

    s.AdvanceSeconds(server::wechat::kRefreshLifeSeconds);
    EXPECT_EQ(ErrCode(wx.Refresh(token["refresh_token"].get<std::string>())),
              server::wechat::kRefreshExpired);
}

TEST_P(WechatOAuth, WithoutConfiguredKeysNothingIsIssued) {
    TestServer s(Store());  // no wechat.* settings
    ASSERT_TRUE(s.server) << s.error;
    WechatClient wx(s);
    EXPECT_EQ(ErrCode(wx.Authorize("")), server::wechat::kBadAppId);
    EXPECT_EQ(ErrCode(wx.Exchange("x", "", "")), server::wechat::kBadAppId);
}

EGGIDLE_ON_EACH_STORE(WechatOAuth);

}  // namespace
}  // namespace servertest
