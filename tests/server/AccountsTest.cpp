// Accounts by device identity: the login, its token, the update it announces.

#include <gtest/gtest.h>

#include <fstream>

#include "ServerFixture.h"
#include "support/TestKit.h"

namespace servertest {
namespace {

// Each test of this suite runs once for every store kind the base class is given, so nothing in
// the tests may depend on a particular database.
class Login : public OnEachStore {};

TEST_P(Login, AReturningDeviceGetsItsAccountBackWithAFreshToken) {
    const auto db = Store();
    std::int64_t firstId = 0;
    std::string firstToken;
    {
        // The scope shuts the first server down before another opens the same store, so the second
        // one knows only what was saved.
        TestServer s(db);
        ASSERT_TRUE(s.server) << s.error;
        CashClient phone(s, "udid-1");
        Answer a = phone.Login();
        ASSERT_EQ(a.code(), 0) << a.body;
        EXPECT_EQ(a.data()["balance"], (Value{{"chips", 0}, {"coins", 500}}));
        EXPECT_EQ(a.data()["time"], s.nowSeconds());
        EXPECT_EQ(a.data()["version_update"]["type"], 0);
        EXPECT_EQ(a.data()["ad"], "");
        firstId = phone.userId;
        firstToken = phone.token;
        EXPECT_EQ(firstToken.size(), 32u);
        // Spends 300 of the 500 coins a new account starts with. The 200 left are looked for after
        // the restart.
        ASSERT_EQ(phone.Post("/api/v1/coin/consume", {{"amount", 300}, {"type", 1}}).code(), 0);

        CashClient other(s, "udid-2");
        ASSERT_EQ(other.Login().code(), 0);
        EXPECT_NE(other.userId, firstId);
    }
    // The server restarts on the same file: same account, same balance, a new token, and the
    // old token no longer works.
    TestServer s(db);
    CashClient phone(s, "udid-1");
    phone.userId = firstId;  // the game signs its login with the id it stored
    phone.token = firstToken;
    Answer a = phone.Login();
    ASSERT_EQ(a.code(), 0) << a.body;
    EXPECT_EQ(phone.userId, firstId);
    EXPECT_NE(phone.token, firstToken);
    EXPECT_EQ(a.data()["balance"]["coins"], 200);
    // The login replaced phone.token, so the old token has to be passed explicitly. The same
    // request with the new token passes just below, which shows that the token alone is what gets
    // refused.
    EXPECT_EQ(phone.Post("/api/v1/cash/rulelist", Value::object(), {.token = firstToken}).code(),
              10202);
    EXPECT_EQ(phone.Post("/api/v1/cash/rulelist", Value::object()).code(), 0);
}

TEST_P(Login, IsSignedWithUserIdZeroTheTokensIdOrTheDevicesId) {
    TestServer s(Store());
    CashClient a(s, "udid-a"), b(s, "udid-b");
    ASSERT_EQ(a.Login().code(), 0);
    ASSERT_EQ(b.Login().code(), 0);
    using T = CashClient::Tamper;
    // The token is blanked in these calls, so the server has only the device in the body to tell
    // whose id may sign.
    EXPECT_EQ(a.Post("/api/v1/user/login", a.LoginBody(), T{.signAs = 0, .token = ""}).code(), 0);
    EXPECT_EQ(
        a.Post("/api/v1/user/login", a.LoginBody(), T{.signAs = a.userId, .token = ""}).code(), 0);
    // Neither zero, nor this device's id, nor the id of the token sent.
    EXPECT_EQ(
        a.Post("/api/v1/user/login", a.LoginBody(), T{.signAs = b.userId, .token = ""}).code(),
        10103);
    EXPECT_EQ(
        a.Post("/api/v1/user/login", a.LoginBody(), T{.signature = std::string(32, '0')}).code(),
        10103);
    // Signed with an id that is accepted above, so the signature is not the reason: the empty
    // device id has an error code of its own.
    Value noDevice = a.LoginBody();
    noDevice["d_udid"] = "";
    EXPECT_EQ(a.Post("/api/v1/user/login", noDevice, T{.signAs = 0}).code(), 30101);
}

TEST_P(Login, ANewDevicesSignatureIsCheckedToo) {
    TestServer s(Store());
    CashClient fresh(s, "udid-new");
    using T = CashClient::Tamper;
    // One wrong value of the right length, one that is not hexadecimal and one that is empty; all
    // must give the same error as any bad signature.
    for (const std::string& wrong : {std::string(32, '0'), std::string("not hex"), std::string()})
        EXPECT_EQ(fresh.Post("/api/v1/user/login", fresh.LoginBody(), T{.signature = wrong}).code(),
                  10103)
            << wrong;
    // Signed with a salt that is not the server's.
    auto sealed = server::cash::SealRequest(
        *s.cipher, "another salt", engine::json::Dump(fresh.LoginBody()), 0, s.nowSeconds());
    EXPECT_EQ(fresh.Post("/api/v1/user/login", fresh.LoginBody(), T{.signature = sealed.signature})
                  .code(),
              10103);
    // A game whose server lost its store signs with the id it kept, which is unknown here: the
    // first ids a store hands out are tried.
    EXPECT_EQ(fresh.Post("/api/v1/user/login", fresh.LoginBody(), T{.signAs = 4096}).code(), 0);
    // A second unknown device is needed, since the login just above gave the first one an account.
    CashClient other(s, "udid-other");
    // One past the last id that is tried. Together with the 4096 accepted above, this fixes the
    // exact limit of the search.
    EXPECT_EQ(other.Post("/api/v1/user/login", other.LoginBody(), T{.signAs = 4097}).code(), 10103);
    // The refusal left nothing behind that would keep the same device from a proper login.
    EXPECT_EQ(other.Post("/api/v1/user/login", other.LoginBody(), T{.signAs = 0}).code(), 0);
}

TEST_P(Login, AnnouncesUpdatesAndRefusesBlockedDevices) {
    Value settings = TestSettings();
    settings["localServer"]["minAppVersion"] = 5;
    settings["localServer"]["latestAppVersion"] = 7;
    settings["localServer"]["blockedDevices"] = Value::array({"udid-blocked"});
    TestServer s(Store(), settings);
    struct Case {
        // With a minimum of 5 and a latest of 7, version 4 is below the minimum and gets type 2,
        // versions 5 and 6 are allowed but behind and get type 1, and 7 or newer gets 0.
        int version, type;
    } cases[] = {{4, 2}, {5, 1}, {6, 1}, {7, 0}, {8, 0}};
    for (auto c : cases) {
        CashClient phone(s, "udid-v" + std::to_string(c.version));
        Answer a = phone.Login(c.version);
        ASSERT_EQ(a.code(), 0) << a.body;
        const Value& u = a.data()["version_update"];
        EXPECT_EQ(u["type"], c.type) << c.version;
        EXPECT_EQ(u["version"], 7);
        // The link and the description are filled only when there is something to update to, while
        // the latest version number is sent in every case.
        EXPECT_EQ(u["url"].get<std::string>().empty(), c.type == 0) << c.version;
        EXPECT_EQ(u["version_desc"].get<std::string>().empty(), c.type == 0) << c.version;
    }
    CashClient blocked(s, "udid-blocked");
    EXPECT_EQ(blocked.Login().code(), 30201);
}

// Parameterised tests run only once they are instantiated, so this line has to stay with the
// suite.
EGGIDLE_ON_EACH_STORE(Login);

}  // namespace
}  // namespace servertest

namespace servertest {
namespace {

// A damaged file must neither stop the server from starting nor be lost: it is moved aside under a
// new name and an empty store takes its place.
TEST(Store, AFileThatIsNotADatabaseIsKeptAsideAndANewStoreStarts) {
    testkit::TempDir dir;
    const auto db = dir.path() / "server.db";
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before the server opens it.
    std::ofstream(db) << std::string(4096, 'x');
    TestServer s(db);
    ASSERT_TRUE(s.server) << s.error;
    CashClient phone(s, "udid");
    EXPECT_EQ(phone.Login().code(), 0);
    int kept = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("server.db.broken-", 0) == 0) {
            // Only the start of the name is matched, as the rest is not fixed here. The unchanged
            // size shows that the file was kept whole.
            ++kept;
            EXPECT_EQ(std::filesystem::file_size(e.path()), 4096u);
        }
    EXPECT_EQ(kept, 1);
}

}  // namespace
}  // namespace servertest
