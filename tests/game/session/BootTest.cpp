#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "_Base/dialogs/DialogManager.h"
#include "_Base/resources/SceneHelper.h"
#include "cash/CashServerHelper.h"
#include "core/ConfigManager.h"
#include "engine/services/Services.h"
#include "engine/services/device/Device.h"
#include "sdk/native/NativePlugins.h"
#include "session/GameStart.h"
#include "session/Loading.h"
#include "session/NetworkErrorDialog.h"
#include "session/records/PlayerData.h"
#include "session/time/TimeUtil.h"
#include "support/CashTestSettings.h"
#include "support/CashWireServer.h"
#include "support/MainScene.h"
#include "support/TestKit.h"

using session::DeviceInfo;
using session::Loading;
using session::NetworkErrorDialog;
using session::NewAppVersionDialog;
using session::PlayerData;
using session::RegisterGame;
using session::TimeUtil;

using cash::CashServerHelper;

namespace {

using BaseFramework::DialogManager;
using Value = engine::json::Value;

/// The game from its first scene on a fresh (or kept) data directory. Every request of the cash
/// client (the remote configuration GET and the POSTs) waits in `pending` until the test answers
/// it, so the order of events is the test's.
class BootTest : public testkit::ServicesTest {
  protected:
    struct Pending {
        CashServerHelper::WireRequest wire;
        CashServerHelper::Completion done;
    };
    BootTest() : ServicesTest("eggidle-boot") {}
    std::vector<Pending> pending;
    /// The maker's analytics server: the login reports arrive here.
    gametest::CashWireServer analytics;
    size_t reportsSeen = 0;

    /// The login and device reports that arrived since the last call, each as "device <af_id>
    /// <user id>" or "login ...", sorted (they are independent posts: either may land first).
    std::vector<std::string> NewReports(size_t expected) {
        auto got = [&] {
            std::vector<std::string> out;
            auto all = analytics.arrivals();
            for (size_t i = reportsSeen; i < all.size(); ++i) {
                const auto& a = all[i];
                if (a.path != "/api/device" && a.path != "/api/login") continue;
                out.push_back(a.path.substr(5) + " " + a.fields.at("af_id") + " " +
                              a.fields.at("user_id"));
            }
            return out;
        };
        testkit::StepUntil(*app, [&] { return got().size() >= expected; });
        std::vector<std::string> out = got();
        reportsSeen = analytics.arrivals().size();
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> opened;

    void SetUp() override { Boot(); }
    // Ends the app while the fixture's members still exist, since the transport and hooks
    // installed by Boot refer back to them.
    void TearDown() override { app.reset(); }

    /// Starts the game (again, over the same data directory).
    void Boot(int frames = 10) {
        pending.clear();
        ASSERT_NO_FATAL_FAILURE(StartApp());
        gametest::UseCashTestSettings();
        engine::Settings::Current().Set("cash.s3", "http://127.0.0.1:9/s3.json");
        engine::resources::Resources::Current().SetRoot(gametest::kAssets);
        engine::audio::AudioSystem::Current().Open(/*silent=*/true);
        engine::platform::RegisterPlatformTypes(engine::resources::TypeRegistry::Current());
        engine::resources::InstallSceneFileLoader();
        engine::ui::InstallUi(*app);
        BaseFramework::RegisterTriggerTypes();
        BaseFramework::InstallPresentation(*app);
        sdk::RegisterNativePlugins();
        PlayerData::LoadAll();
        RegisterGame();
        TimeUtil::SetWebTimeUrl("http://127.0.0.1:9/");  // nobody there: no fetched time
        engine::Device::SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        CashServerHelper::SetTransport(
            [this](const CashServerHelper::WireRequest& wire, CashServerHelper::Completion done) {
                // The auto-save's upload is answered at once; it plays no part in the boot.
                if (wire.url.find("/progress/save") != std::string::npos) return;
                pending.push_back({wire, std::move(done)});
            });
        engine::Settings::Current().Set("analytics.domain", analytics.Base());
        app->scenes().LoadScene("Splash");
        app->Frames(frames);
    }

    std::string Scene() { return app->scenes().activeSceneName(); }
    // Null once the loading scene has been left.
    Loading* loading() {
        auto* go = engine::GameObject::Find("LoadingCanvas");
        return go ? go->GetComponent<Loading>() : nullptr;
    }
    // -1 lies outside the bar's range of 0 to 1 and means that there is no loading screen.
    float Bar() { return loading() ? loading()->bar->fillAmount() : -1; }

    /// Answers the oldest request whose URL ends in `suffix`; false when there is none.
    bool Answer(const std::string& suffix, bool ok, const std::string& text) {
        for (size_t i = 0; i < pending.size(); ++i) {
            const std::string& url = pending[i].wire.url;
            // The length is compared first, because the unsigned subtraction would wrap around for
            // an address shorter than the suffix.
            if (url.size() >= suffix.size() &&
                url.compare(url.size() - suffix.size(), suffix.size(), suffix) == 0) {
                // The request is taken out of the list before its callback runs. The callback may
                // send the next request at once, as the configuration's answer does with the
                // login, and that would change the list while this entry was still in use.
                Pending p = std::move(pending[i]);
                pending.erase(pending.begin() + static_cast<long>(i));
                p.done(ok, text);
                return true;
            }
        }
        return false;
    }
    bool AnswerS3() { return Answer("/s3.json", true, R"({"servers":[],"ipinfos":[]})"); }
    // Builds the server's answer to a login. Data is present only with code 0. `extra` is a JSON
    // object whose top-level keys replace or extend the usual ones: {"time":1798000000} changes
    // the time and leaves user 77 as it is.
    static std::string LoginAnswer(int code, const std::string& extra = "") {
        Value v = {{"code", code}, {"message", code ? "refused" : ""}};
        if (code == 0) {
            v["data"] = Value::parse(R"({"user_id":77,"authorization":"tok","balance":)"
                                     R"({"chips":9,"coins":650},"time":0,"ad":""})");
            if (!extra.empty()) v["data"].update(Value::parse(extra));
        }
        return engine::json::Dump(v);
    }
    bool AnswerLogin(int code, const std::string& extra = "") {
        return Answer("/v1/user/login", true, LoginAnswer(code, extra));
    }
    // Null when no such dialog is showing, so that it can serve as a yes-or-no check too.
    NetworkErrorDialog* ErrorDialog() {
        return DialogManager::IsDialogShowing<NetworkErrorDialog>()
                   ? DialogManager::GetDialog<NetworkErrorDialog>()
                   : nullptr;
    }
    // Presses the button directly, without a tap through the event system, and gives the dialog
    // three frames to react.
    void Click(engine::ui::Button* b) {
        ASSERT_TRUE(b);
        b->Press();
        app->Frames(3);
    }
};

TEST_F(BootTest, AFreshStartMakesTheIdentityCountsTheStartAndLogsIn) {
    ASSERT_EQ(Scene(), "Loading");
    EXPECT_TRUE(engine::LocationService::IsRunning() || !pending.empty());
    const DeviceInfo& device = PlayerData::deviceInfo();
    EXPECT_EQ(device.udid.size(), 36u);
    EXPECT_EQ(device.udid[8], '-');
    EXPECT_EQ(PlayerData::counterInfo().loginTime, 1);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].wire.method, "GET");
    ASSERT_TRUE(AnswerS3());
    ASSERT_EQ(pending.size(), 1u);
    auto body = Value::parse(pending[0].wire.plainBody);
    EXPECT_EQ(body["d_udid"], device.udid);
    EXPECT_FALSE(engine::LocationService::IsRunning());  // the body is built: the fix is read
    ASSERT_TRUE(AnswerLogin(0));
    app->Frames(60);
    EXPECT_EQ(Scene(), "Main");
    EXPECT_EQ(PlayerData::userInfo().diamond, 650);
    EXPECT_EQ(PlayerData::accountInfo().user_id, 77);
    // First start: the device report and the login report.
    EXPECT_EQ(NewReports(2), (std::vector<std::string>{"device " + device.udid + " 77",
                                                       "login " + device.udid + " 77"}));

    // The next start keeps the identity and sends the login report only.
    const std::string udid = device.udid;
    PlayerData::SaveAllAndFlush();
    Boot();
    EXPECT_EQ(PlayerData::deviceInfo().udid, udid);
    EXPECT_EQ(PlayerData::counterInfo().loginTime, 2);
    ASSERT_TRUE(AnswerS3());
    ASSERT_TRUE(AnswerLogin(0));
    app->Frames(60);
    EXPECT_EQ(NewReports(1), (std::vector<std::string>{"login " + udid + " 77"}));
}

TEST_F(BootTest, TheMainSceneWaitsForBothTheTablesAndTheLogin) {
    // The login answers while the tables are still loading: the bar holds at 0.3 for them.
    Boot(0);
    // Steps only until the configuration request appears, which lets the login be answered before
    // the tables are done. The limit of 30 keeps a request that never comes from hanging the test.
    for (int i = 0; i < 30 && pending.empty(); ++i) app->Step();
    ASSERT_TRUE(AnswerS3());
    ASSERT_TRUE(AnswerLogin(0));
    ASSERT_TRUE(loading());
    // One half of the wait is over and the other is not, which is the state this part is about.
    EXPECT_TRUE(loading()->isLoginSuccess);
    EXPECT_FALSE(loading()->isLodingFinish);
    app->Step();
    EXPECT_LE(Bar(), 0.3f);
    EXPECT_EQ(Scene(), "Loading");
    app->Frames(60);
    EXPECT_EQ(Scene(), "Main");

    // Tables first: the bar waits at 0.6 for the login.
    Boot(60);
    ASSERT_EQ(Scene(), "Loading");
    EXPECT_TRUE(loading()->isLodingFinish);
    EXPECT_FLOAT_EQ(Bar(), 0.6f);
    ASSERT_TRUE(AnswerS3());
    app->Frames(60);
    EXPECT_EQ(Scene(), "Loading");
    // The configuration's answer alone does not move the bar; the login is still open.
    EXPECT_FLOAT_EQ(Bar(), 0.6f);
    ASSERT_TRUE(AnswerLogin(0));
    app->Step();
    EXPECT_GT(Bar(), 0.6f);  // on its way to 1 as the main scene loads
    app->Frames(60);
    EXPECT_EQ(Scene(), "Main");
}

TEST_F(BootTest, AFailedStepParksOnTheNetworkErrorDialogAndRetryRunsItAgain) {
    // The remote configuration cannot be had: retry fetches it again.
    ASSERT_TRUE(Answer("/s3.json", false, "Connection refused"));
    app->Frames(3);
    ASSERT_TRUE(ErrorDialog());
    EXPECT_TRUE(pending.empty());
    Click(ErrorDialog()->retryBtn.Get());
    EXPECT_FALSE(ErrorDialog());
    ASSERT_EQ(pending.size(), 1u);
    ASSERT_TRUE(AnswerS3());

    // A refused login switches the location service on again and offers retry = login.
    ASSERT_TRUE(Answer("/v1/user/login", true, LoginAnswer(10101)));
    app->Frames(3);
    EXPECT_TRUE(engine::LocationService::IsRunning());
    ASSERT_TRUE(ErrorDialog());
    // A second failure while the dialog is open queues onto the same dialog...
    ASSERT_TRUE(ErrorDialog()->onRetryClick.size() == 1u);
    NetworkErrorDialog::Show([] {}, {});
    app->Frames(2);
    EXPECT_EQ(ErrorDialog()->onRetryClick.size(), 2u);
    // ...and one click runs every queued action of that button.
    Click(ErrorDialog()->retryBtn.Get());
    EXPECT_EQ(pending.size(), 1u);  // the login again
    const std::string lostKey = pending[0].wire.idempotencyKey;
    ASSERT_TRUE(Answer("/v1/user/login", false, "timed out"));
    app->Frames(3);
    ASSERT_TRUE(ErrorDialog());
    EXPECT_EQ(ErrorDialog()->onRetryClick.size(), 1u);
    ASSERT_TRUE(ErrorDialog()->retryBtn);
    Click(ErrorDialog()->retryBtn.Get());
    // The answer was lost, so the retry is the same login to the server.
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_FALSE(lostKey.empty());
    EXPECT_EQ(pending[0].wire.idempotencyKey, lostKey);
    ASSERT_TRUE(AnswerLogin(0));
    app->Frames(60);
    EXPECT_EQ(Scene(), "Main");
}

TEST_F(BootTest, CancelQuitsTheGame) {
    ASSERT_TRUE(Answer("/s3.json", false, "Connection refused"));
    app->Frames(3);
    ASSERT_TRUE(ErrorDialog());
    Click(ErrorDialog()->cancelBtn.Get());
    // Gives the request to quit time to arrive. The app only raises a flag for it, so the test
    // itself goes on.
    app->Advance(0.5);
    EXPECT_TRUE(app->quitRequested());
}

// Unlike other refusals such as 10101 above, this code opens no dialog and sends nothing more, so
// there is no retry to click. 120 frames are twice what a normal boot gets here to reach the main
// scene.
TEST_F(BootTest, Code30201StopsTheBootWithoutADialog) {
    ASSERT_TRUE(AnswerS3());
    ASSERT_TRUE(AnswerLogin(30201));
    app->Frames(120);
    EXPECT_EQ(Scene(), "Loading");
    EXPECT_FALSE(ErrorDialog());
    EXPECT_TRUE(pending.empty());
}

// The boot is held only by an update of type 2 that has a page to go to. The second case has the
// page but type 1, and carries on to the main scene.
TEST_F(BootTest, OnlyARequiredUpdateWithAPageHoldsTheBootOnTheUpdateDialog) {
    struct Case {
        const char* update;
        bool holds;
    };
    const Case cases[] = {
        {R"({"type":2,"version":9,"version_desc":"新版本","url":""})", false},
        {R"({"type":1,"version":9,"version_desc":"新版本","url":"https://example.org/d"})", false},
        {R"({"type":2,"version":9,"version_desc":"请更新到新版本","url":"https://example.org/d"})",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.update);
        Boot();
        ASSERT_TRUE(AnswerS3());
        // The case's object is wrapped under "version_update" and merged into the data of a
        // successful login.
        ASSERT_TRUE(AnswerLogin(0, std::string(R"({"version_update":)") + c.update + "}"));
        app->Frames(90);
        EXPECT_EQ(Scene(), c.holds ? "Loading" : "Main");
        auto* dialog = DialogManager::IsDialogShowing<NewAppVersionDialog>()
                           ? DialogManager::GetDialog<NewAppVersionDialog>()
                           : nullptr;
        EXPECT_EQ(dialog != nullptr, c.holds);
        // The cases that do not hold the boot are finished here, as they have no dialog to click.
        if (!dialog) continue;
        EXPECT_EQ(dialog->infoText->text(), "请更新到新版本");
        Click(dialog->downBtn.Get());
        // The list is not cleared between the cases, so this also shows that the earlier ones
        // opened no page.
        EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/d"}));
        EXPECT_TRUE(DialogManager::IsDialogShowing<NewAppVersionDialog>());  // it stays
        Click(dialog->cancelBtn.Get());
        app->Frames(60);
        EXPECT_FALSE(DialogManager::IsDialogShowing<NewAppVersionDialog>());
        // Cancelling takes the dialog away but does not let the boot go on: the update stays
        // required.
        EXPECT_EQ(Scene(), "Loading");
    }
}

TEST_F(BootTest, TheLoginTimeBecomesNetworkTimeOnlyWhenGiven) {
    ASSERT_TRUE(AnswerS3());
    ASSERT_TRUE(AnswerLogin(0));  // time 0
    // A time of 0 counts as not given. Boot points the web time at an address where nobody
    // answers, so the login is the only possible source here.
    EXPECT_FALSE(TimeUtil::alreadyLoadNetTime());

    Boot();
    ASSERT_TRUE(AnswerS3());
    ASSERT_TRUE(AnswerLogin(0, R"({"time":1798000000})"));
    ASSERT_TRUE(TimeUtil::alreadyLoadNetTime());
    engine::DateTime got;
    // `got` is filled only if the callback runs within this call, which it does when the network
    // time is already known.
    TimeUtil::FetchNetTime([&](engine::DateTime t) { got = t; });
    // The login gives seconds and the helper returns milliseconds, hence the division by 1000.
    EXPECT_EQ(TimeUtil::GetTimeMillis(got) / 1000, 1798000000);
    // The day check ran with it.
    EXPECT_EQ(PlayerData::timeInfo().lastLoginNetTime, got);
}

}  // namespace
