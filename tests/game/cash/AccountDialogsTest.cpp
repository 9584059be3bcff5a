/*
 * Plays the cash-out dialogs in the main scene, by taps and by real requests to a loopback server
 * whose answers each test sets per path. A test opens a dialog, steps frames until an answer has
 * taken effect, and then compares shown texts, active objects and the requests that arrived. The
 * fixtures build on each other: the base one sets up server, ads and event log, and those for the
 * history and the phone form add their own answers. Two kinds of time are in play: Advance moves
 * the app's time for countdowns and refreshes, while answers from the server need real time to
 * pass.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "_Base/dialogs/DialogManager.h"
#include "_Base/events/EventManager.h"
#include "cash/dialogs/BindingPhoneDialog.h"
#include "cash/dialogs/UserAccountDialog.h"
#include "cash/dialogs/WithDrawDialog.h"
#include "cash/dialogs/WithDrawHistoryDialog.h"
#include "core/Const.h"
#include "engine/services/json/Json.h"
#include "game/ads/FakeAdBridge.h"
#include "game/analytics/Events.h"
#include "rewards/panels/CurrencyPanels.h"
#include "session/NetworkErrorDialog.h"
#include "support/CashTestSettings.h"
#include "support/CashWireServer.h"
#include "support/MainSceneFixture.h"
#include "support/TestKit.h"

using session::NetworkErrorDialog;
using session::PlayerData;
using session::WXUnionID;

using core::Const;

using cash::BindingPhoneDialog;
using cash::UserAccountDialog;
using cash::WithDrawAccountDialog;
using cash::WithDrawDialog;
using cash::WithDrawHistoryDialog;
using cash::WithDrawHistoryItem;

using rewards::DiamondPanel;

using cash::CashRule;

namespace {

using BaseFramework::DialogManager;
using BaseFramework::EventManager;
using gametest::CashWireServer;
using Value = engine::json::Value;

/// The main scene against the loopback cash server: the dialogs' requests go over the wire and
/// the test sets what each path answers.
class AccountDialogTest : public gametest::MainSceneFixture {
  protected:
    // A member, so it already listens when SetUp hands its address to the settings.
    CashWireServer server;
    std::shared_ptr<adtest::FakeAdBridge> ads;
    std::unique_ptr<eventtest::EventLog> log;

    void SetUp() override {
        gametest::MainSceneFixture::SetUp();
        gametest::UseCashTestSettings(server.Base() + "/api");
        ads = adtest::FakeAdBridge::Install();
        // Made here and not as a plain member, because its constructor puts a class into the
        // current Java registry and starts the capture, which belongs after the base fixture's
        // set-up.
        log = std::make_unique<eventtest::EventLog>();
    }
    // Ends the log capture before the fixture's members and its base are destroyed.
    void TearDown() override { log.reset(); }

    /// Steps frames (in real time, for the server's answers) until `done`.
    void StepUntil(const std::function<bool()>& done) {
        // The assertion leaves only this helper: after a time-out the test is marked as failed,
        // but its body goes on with the next statement.
        ASSERT_TRUE(testkit::StepUntil(app, done));
    }

    /// Requests that reached `path` (under the cash server's "/api").
    std::vector<CashWireServer::Arrival> At(const std::string& path) {
        // Returns copies taken at this moment, so a test that waits for a request has to call it
        // again each time.
        std::vector<CashWireServer::Arrival> out;
        for (auto& a : server.arrivals())
            if (a.path == "/api" + path) out.push_back(a);
        return out;
    }

    // Builds the server's envelope. Code 0 carries an empty message and the data; any other code
    // carries "refused" and no data field at all.
    static std::string Answer(int code, const Value& data = nullptr) {
        Value v = {{"code", code}, {"message", code == 0 ? "" : "refused"}};
        if (code == 0) v["data"] = data;
        return engine::json::Dump(v);
    }

    // Gives the dialog two frames to come up and returns null if it did not, so callers assert on
    // the result before they use it.
    template <class T>
    T* Open() {
        DialogManager::Open<T>();
        app.Frames(2);
        return DialogManager::GetDialog<T>();
    }

    static std::string TextOf(const engine::Handle<engine::ui::Text>& t) {
        return t ? t->text() : "<none>";
    }
};

// ---- the account page ---------------------------------------------------------------------------

TEST_F(AccountDialogTest, TheCurrencyPanelOpensThePageOnlyInTheCashOutRegion) {
    auto* panel = BaseFramework::DataHub::Get<DiamondPanel>();
    ASSERT_TRUE(panel);
    PlayerData::deviceInfo().availiableState = false;
    Tap(panel);
    // The same two frames that Open allows, so a dialog the tap had wrongly opened would be there
    // by now.
    app.Frames(2);
    EXPECT_FALSE(DialogManager::GetDialog<UserAccountDialog>());

    PlayerData::deviceInfo().availiableState = true;
    Tap(panel);
    app.Frames(2);
    ASSERT_TRUE(DialogManager::GetDialog<UserAccountDialog>());
    EXPECT_EQ(ads->feedShows, 1);
    const auto events = log->events();
    // Exactly one although the panel was tapped twice: the tap outside the region must not count
    // as an opening.
    EXPECT_EQ(std::count(events.begin(), events.end(), "account_open"), 1);

    // Its withdraw button leads on to the withdrawal dialog and closes the page.
    Tap(DialogManager::GetDialog<UserAccountDialog>()->withDrawBtn);
    app.Frames(2);
    EXPECT_FALSE(DialogManager::GetDialog<UserAccountDialog>());
    auto* withdraw = DialogManager::GetDialog<WithDrawDialog>();
    ASSERT_TRUE(withdraw);
    // The feed ad that came up with the page goes away with it, once.
    EXPECT_EQ(ads->feedCloses, 1);
    // Whose history button opens the history.
    Tap(withdraw->historyBtn);
    app.Frames(2);
    EXPECT_TRUE(DialogManager::GetDialog<WithDrawHistoryDialog>());
}

TEST_F(AccountDialogTest, CouponsShowTheirCashValueAtTenThousandToTheYuan) {
    // The amount is the coupons divided by 10000, without trailing zeros: 3500 gives 0.35, 10000
    // gives 1 and not 1.0000, and 123456 keeps all four decimals.
    const std::vector<std::pair<int64_t, std::string>> cases = {
        {5000, "0.5"}, {10000, "1"}, {0, "0"}, {3500, "0.35"}, {123456, "12.3456"}};
    for (const auto& [coupons, yuan] : cases) {
        PlayerData::userInfo().SetRedEnvelope(coupons, "test");
        auto* d = Open<UserAccountDialog>();
        ASSERT_TRUE(d);
        EXPECT_EQ(TextOf(d->redEnvelopeText), std::to_string(coupons));
        EXPECT_EQ(TextOf(d->moneyText), yuan) << coupons;
        // Closed on each round, so the next amount is read by a page that is opened anew.
        d->Close();
        app.Frames(2);
    }
}

TEST_F(AccountDialogTest, ThePageFollowsCouponsAndTheBindingOnlyWhileItIsShown) {
    PlayerData::userInfo().SetRedEnvelope(100, "test");
    auto* d = Open<UserAccountDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(TextOf(d->nameText), "未绑定微信");

    PlayerData::userInfo().SetRedEnvelope(5000, "test");
    EXPECT_EQ(TextOf(d->moneyText), "0.5");
    // Writing the nickname tells nobody; the page reads it again only when the login event is
    // raised.
    PlayerData::accountInfo().wxUnionID.nickname = "小鸡";
    EventManager::InvokeEvent(Const::EventKey::ON_WX_LOGIN);
    EXPECT_EQ(TextOf(d->nameText), "小鸡");

    // Hidden, it stops following both and closes the feed ad.
    d->gameObject()->SetActive(false);
    EXPECT_EQ(ads->feedCloses, 1);
    // Both values change while the page is hidden, and the texts must keep the old 0.5 and the old
    // name. This shows that it has let go of its listeners and is not merely out of sight.
    PlayerData::userInfo().SetRedEnvelope(10000, "test");
    PlayerData::accountInfo().wxUnionID.nickname = "大鹅";
    EventManager::InvokeEvent(Const::EventKey::ON_WX_LOGIN);
    EXPECT_EQ(TextOf(d->moneyText), "0.5");
    EXPECT_EQ(TextOf(d->nameText), "小鸡");

    // Shown again, it reads both afresh and follows them again.
    d->gameObject()->SetActive(true);
    // Nothing was raised since the page came back, so these texts can only come from reading the
    // data again on being shown.
    EXPECT_EQ(TextOf(d->moneyText), "1");
    EXPECT_EQ(TextOf(d->nameText), "大鹅");
    PlayerData::userInfo().SetRedEnvelope(0, "test");
    EXPECT_EQ(TextOf(d->redEnvelopeText), "0");
    // One show for the opening and one for the return.
    EXPECT_EQ(ads->feedShows, 2);
}

TEST_F(AccountDialogTest, TheBoundHeadPictureReplacesTheDefaultOneWhenItArrives) {
    // A real picture from the assets, read in binary mode so that no byte is changed, because the
    // dialog has to decode what it downloads.
    std::ifstream in(EGGIDLE_SOURCE_DIR "/assets/SpriteAtlas/Loading.png", std::ios::binary);
    server.Set("/head.png", std::string(std::istreambuf_iterator<char>(in), {}));
    WXUnionID& bound = PlayerData::accountInfo().wxUnionID;
    bound.nickname = "小鸡";
    bound.headimgurl = server.Base() + "/head.png";
    auto* d = Open<UserAccountDialog>();
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->headImg);
    // The picture comes over the wire after the dialog is open, so the texture is empty at first
    // and has to be waited for.
    StepUntil([&] { return d->headImg->texture != nullptr; });
    EXPECT_TRUE(d->headImg->gameObject()->activeSelf());
}

// ---- the history --------------------------------------------------------------------------------

TEST(WithDrawHistoryItemTime, ServerTimesAreShownInTheDevicesZone) {
    testkit::ScopedTz tz("Asia/Shanghai");
    engine::App app(gametest::HeadlessConfig());
    // A time without a zone counts as UTC and moves by eight hours here: 02:00 becomes 10:00, and
    // 20:30:05 becomes 04:30:05 on the next day. Text that cannot be read as a date, month 13
    // included, is returned unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"2026-12-24 02:00:00", "2026-12-24 10:00:00"},
        {"2026-12-24 20:30:05", "2026-12-25 04:30:05"},  // across midnight
        {"2026-12-24T02:00:00Z", "2026-12-24 10:00:00"},
        {"2026-12-24T10:00:00+08:00", "2026-12-24 10:00:00"},  // its own zone is kept
        {"昨天", "昨天"},                                      // not a date: as it came
        {"2026-13-40 99:00:00", "2026-13-40 99:00:00"},
        {"", ""},
    };
    for (const auto& [utc, local] : cases)
        EXPECT_EQ(WithDrawHistoryItem::ToLocalTime(utc), local) << utc;
}

class HistoryTest : public AccountDialogTest {
  protected:
    // With the device in UTC the server's times appear as they were sent, so the expected texts
    // can repeat them.
    testkit::ScopedTz tz{"UTC"};

    // One application as the server lists it. In these tests status 1 lands in the running list
    // and 4 and 10 in the finished one; out_type 1 shows the WeChat icon and 3 the Alipay icon.
    static Value Item(int id, int status, int outType, const std::string& amount,
                      const std::string& created, const std::string& updated) {
        return {{"id", id},
                {"freeze_amount", 5000},
                {"status", status},
                {"created_at", created},
                {"updated_at", updated},
                {"currency", "CNY"},
                {"name", "提现"},
                {"out_amount", amount},
                {"out_type", outType}};
    }
    // The size is listed before the items are moved, and a braced list is evaluated from left to
    // right; with the two swapped, the size would be read from a value already moved away.
    static Value Page(Value items) {
        return {{"page_index", 0},
                {"page_size", 500},
                {"total_size", items.size()},
                {"items", std::move(items)}};
    }
    // One running and two finished applications, newest first. The delay holds the answer back for
    // tests that act before it arrives.
    void AnswerThree(int delayMs = 0) {
        CashWireServer::Answer a;
        a.delayMs = delayMs;
        a.body = Answer(0, Page(Value::array({
                               Item(3, 1, 1, "0.3", "2026-12-24 08:00:00", ""),
                               Item(2, 4, 3, "1", "2026-12-23 08:00:00", "2026-12-23 09:30:00"),
                               Item(1, 10, 1, "0.5", "2026-12-22 08:00:00", "2026-12-22 12:00:00"),
                           })));
        server.Set("/api/v1/cash/history", a);
    }
    // Tells for each item whether it is active itself; an empty handle counts as not shown.
    static std::vector<bool> Shown(const std::vector<engine::Handle<WithDrawHistoryItem>>& items) {
        std::vector<bool> out;
        for (auto& i : items) out.push_back(i && i->gameObject()->activeSelf());
        return out;
    }
};

TEST_F(HistoryTest, ItemsFollowTheServersOrderIntoTheirTabsWithTheirTimes) {
    AnswerThree();
    auto* d = Open<WithDrawHistoryDialog>();
    ASSERT_TRUE(d);
    // Waits on both lists together, since a single answer is split between them.
    StepUntil([&] { return d->withDrawingItems.size() + d->withDrawDoneItems.size() == 3; });
    ASSERT_EQ(At("/v1/cash/history").size(), 1u);
    // The whole history is asked for as one page of up to 500.
    EXPECT_EQ(At("/v1/cash/history")[0].plain, R"({"page_index":0,"page_size":500})");

    ASSERT_EQ(d->withDrawingItems.size(), 1u);
    ASSERT_EQ(d->withDrawDoneItems.size(), 2u);
    EXPECT_EQ(Shown(d->withDrawingItems), (std::vector<bool>{true}));
    // The finished items already exist but stay inactive, because the dialog opens on the running
    // tab.
    EXPECT_EQ(Shown(d->withDrawDoneItems), (std::vector<bool>{false, false}));

    WithDrawHistoryItem* pending = d->withDrawingItems[0].Get();
    EXPECT_EQ(TextOf(pending->statusText), "兑换0.3元红包 兑换中");
    EXPECT_TRUE(pending->weChatIconImg->activeSelf());
    EXPECT_FALSE(pending->aliPayIconImg->activeSelf());
    EXPECT_EQ(TextOf(pending->doneTimeText), "");

    // Paid (status 4) through Alipay: both times.
    WithDrawHistoryItem* paid = d->withDrawDoneItems[0].Get();
    EXPECT_EQ(TextOf(paid->statusText), "兑换1元红包 兑换成功");
    EXPECT_TRUE(paid->aliPayIconImg->activeSelf());
    EXPECT_FALSE(paid->weChatIconImg->activeSelf());
    EXPECT_EQ(TextOf(paid->creatTimeText), "申请时间: 2026-12-23 08:00:00");
    EXPECT_EQ(TextOf(paid->doneTimeText), "打款时间: 2026-12-23 09:30:00");
    // Refused (status 10): only the application time, though the server sent another.
    WithDrawHistoryItem* refused = d->withDrawDoneItems[1].Get();
    EXPECT_EQ(TextOf(refused->statusText), "兑换0.5元红包 兑换失败");
    EXPECT_EQ(TextOf(refused->creatTimeText), "申请时间: 2026-12-22 08:00:00");
    EXPECT_EQ(TextOf(refused->doneTimeText), "");

    // The finished tab, then back; a tap on the tab in force changes nothing.
    Tap(d->withDrawDoneBtn);
    EXPECT_FALSE(d->isShowWithDrawing);
    // The switch can be used on the running tab only; it comes back below when that tab is chosen
    // again.
    EXPECT_FALSE(d->switchBtn->interactable());
    EXPECT_EQ(d->withDrawDoneBtn->GetComponent<engine::ui::Image>()->color(), d->showColor);
    EXPECT_EQ(d->withDrawingBtn->GetComponent<engine::ui::Image>()->color(), d->hideColor);
    EXPECT_EQ(Shown(d->withDrawingItems), (std::vector<bool>{false}));
    EXPECT_EQ(Shown(d->withDrawDoneItems), (std::vector<bool>{true, true}));
    // A tap that merely flipped the tab would go back to the running list here.
    Tap(d->withDrawDoneBtn);
    EXPECT_FALSE(d->isShowWithDrawing);
    Tap(d->withDrawingBtn);
    EXPECT_TRUE(d->isShowWithDrawing);
    EXPECT_TRUE(d->switchBtn->interactable());
    EXPECT_EQ(Shown(d->withDrawingItems), (std::vector<bool>{true}));
    EXPECT_EQ(Shown(d->withDrawDoneItems), (std::vector<bool>{false, false}));
}

TEST_F(HistoryTest, ItemsArrivingAfterATabSwitchFollowTheTabInForce) {
    // The hold makes sure the tab is switched before the list is there; the check for an empty
    // list below confirms it.
    AnswerThree(/*delayMs=*/300);
    auto* d = Open<WithDrawHistoryDialog>();
    ASSERT_TRUE(d);
    Tap(d->withDrawDoneBtn);
    ASSERT_TRUE(d->withDrawDoneItems.empty());
    StepUntil([&] { return d->withDrawDoneItems.size() == 2; });
    EXPECT_EQ(Shown(d->withDrawingItems), (std::vector<bool>{false}));
    EXPECT_EQ(Shown(d->withDrawDoneItems), (std::vector<bool>{true, true}));
}

// The operator pays while the player looks: the open list follows within REFRESH_SECONDS, and
// at once when a tab is shown again; an empty tab says so, and a failed refresh keeps the list.
TEST_F(HistoryTest, AnOperatorsPaymentShowsWithoutReopening) {
    // Sets the answer to the same application, id 7, in another state, so that a change in the
    // lists can only come from a refresh.
    auto one = [&](int status, const std::string& updated) {
        server.Set(
            "/api/v1/cash/history",
            Answer(0,
                   Page(Value::array({Item(7, status, 1, "1", "2026-12-24 08:00:00", updated)}))));
    };
    one(1, "");
    auto* d = Open<WithDrawHistoryDialog>();
    ASSERT_TRUE(d);
    StepUntil([&] { return d->withDrawingItems.size() == 1; });
    EXPECT_FALSE(d->emptyText->gameObject()->activeInHierarchy());

    one(4, "2026-12-24 09:00:00");  // paid on the server
    // Taken as a base, so the request made on opening does not count.
    const size_t asked = At("/v1/cash/history").size();
    // One second short of the interval nothing may be sent. The next step of 1.5 seconds passes
    // the mark by half a second and triggers the refresh.
    app.Advance(WithDrawHistoryDialog::REFRESH_SECONDS - 1);
    EXPECT_EQ(At("/v1/cash/history").size(), asked);
    app.Advance(1.5);
    StepUntil([&] { return d->withDrawingItems.empty(); });
    ASSERT_EQ(d->withDrawDoneItems.size(), 1u);
    // The application has moved to the finished list, which is not the tab in force, so it stays
    // hidden and the running tab shows its empty text.
    EXPECT_EQ(Shown(d->withDrawDoneItems), (std::vector<bool>{false}));
    EXPECT_TRUE(d->emptyText->gameObject()->activeInHierarchy());
    EXPECT_EQ(TextOf(d->emptyText), WithDrawHistoryDialog::EMPTY_WITHDRAWING);

    // Showing the finished tab asks again at once; the paid application is there with its time.
    server.Set("/api/v1/cash/history",
               Answer(0, Page(Value::array({
                             Item(7, 4, 1, "1", "2026-12-24 08:00:00", "2026-12-24 09:00:00"),
                             Item(6, 10, 1, "0.5", "2026-12-23 08:00:00", "2026-12-23 09:00:00"),
                         }))));
    Tap(d->withDrawDoneBtn);
    // The list held one item before, so a size of two proves that the tap fetched a new answer
    // without any time being advanced.
    StepUntil([&] { return d->withDrawDoneItems.size() == 2; });
    EXPECT_EQ(Shown(d->withDrawDoneItems), (std::vector<bool>{true, true}));
    EXPECT_EQ(TextOf(d->withDrawDoneItems[0]->doneTimeText), "打款时间: 2026-12-24 09:00:00");
    EXPECT_FALSE(d->emptyText->gameObject()->activeInHierarchy());

    // A refresh that fails keeps the list and asks nothing of the player.
    CashWireServer::Answer down;
    down.status = 500;
    server.Set("/api/v1/cash/history", down);
    const size_t before = At("/v1/cash/history").size();
    app.Advance(WithDrawHistoryDialog::REFRESH_SECONDS + 0.5);
    // The request has only arrived at this point; its failure still has to travel back.
    StepUntil([&] { return At("/v1/cash/history").size() > before; });
    // Steps for 0.3 seconds with a condition that is never met, to let the failure come in. It
    // calls the testkit function directly, because the fixture's own helper would count the
    // time-out as a test failure.
    testkit::StepUntil(
        app, [&] { return false; }, 0.3);
    EXPECT_EQ(d->withDrawDoneItems.size(), 2u);
    EXPECT_FALSE(DialogManager::IsDialogShowing<NetworkErrorDialog>());
}

TEST_F(HistoryTest, AFailedOrNonsenseAnswerOffersRetryOrClose) {
    // Two ways to fail: an HTTP error status, and a body that is not JSON under the default
    // status. Both must lead to the same error dialog.
    for (const std::string& bad : {std::string("500"), std::string("nonsense")}) {
        CashWireServer::Answer a;
        if (bad == "500") {
            a.status = 500;
        } else {
            a.body = "<html>not json</html>";
        }
        server.Set("/api/v1/cash/history", a);
        auto* d = Open<WithDrawHistoryDialog>();
        ASSERT_TRUE(d);
        StepUntil([&] { return DialogManager::GetDialog<NetworkErrorDialog>() != nullptr; });
        app.Frames(2);
        auto* error = DialogManager::GetDialog<NetworkErrorDialog>();
        ASSERT_TRUE(error);

        // Retry against a mended server lists the applications.
        AnswerThree();
        Tap(error->retryBtn);
        // The same dialog object is filled by the retry, so it must have stayed open behind the
        // error.
        StepUntil([&] { return d->withDrawDoneItems.size() == 2; });
        d->Close();
        app.Frames(2);
    }

    // A history closed before its failure arrives asks nothing.
    CashWireServer::Answer late;
    late.status = 500;
    // Holds the failure until the dialog has been closed.
    late.delayMs = 200;
    server.Set("/api/v1/cash/history", late);
    const size_t asked = At("/v1/cash/history").size();
    ASSERT_TRUE(Open<WithDrawHistoryDialog>());
    DialogManager::GetDialog<WithDrawHistoryDialog>()->Close();
    app.Frames(2);
    // Keeps stepping well past the 200 ms hold, so a late error dialog would have had time to
    // appear.
    testkit::StepUntil(
        app, [&] { return false; }, 0.6);
    // Shows that the request really went out, so the missing error dialog is not just the result
    // of nothing having been asked.
    EXPECT_EQ(At("/v1/cash/history").size(), asked + 1);
    EXPECT_FALSE(DialogManager::IsDialogShowing<NetworkErrorDialog>());

    // Cancel closes the history.
    server.Set("/api/v1/cash/history", Answer(30101));
    // The answer set above is well-formed JSON with a code other than 0, and it raises the same
    // error dialog as a broken one.
    auto* d = Open<WithDrawHistoryDialog>();
    ASSERT_TRUE(d);
    StepUntil([&] { return DialogManager::GetDialog<NetworkErrorDialog>() != nullptr; });
    app.Frames(2);
    Tap(DialogManager::GetDialog<NetworkErrorDialog>()->cancelBtn);
    app.Frames(2);
    EXPECT_FALSE(DialogManager::GetDialog<WithDrawHistoryDialog>());
}

// ---- the phone binding --------------------------------------------------------------------------

class PhoneTest : public AccountDialogTest {
  protected:
    // The dialog under test. The pointer is of no use once that dialog has closed, so a test that
    // opens a new one has to store it here again.
    BindingPhoneDialog* d = nullptr;

    CashRule rule;

    // Both requests succeed by default, and a test replaces an answer where it needs another. A
    // failed assertion in here keeps the test body from running, so tests may use the dialog
    // without checking it.
    void SetUp() override {
        AccountDialogTest::SetUp();
        server.Set("/api/v1/verifycode/get", Answer(0, ""));
        server.Set("/api/v1/user/phone/bind", Answer(0, ""));
        d = Open<BindingPhoneDialog>();
        ASSERT_TRUE(d);
        rule.id = 7;
        rule.in_amount = 5000;
        rule.out_type = 2;
        rule.out_amount = "0.5";
        // The rule is handed on with the binding: the account form that follows is later checked
        // for id 7, the amount 0.5 and isWeChat being false.
        d->SetRule(false, rule);
    }
    // Sets all three inputs, empty ones too, so nothing is left over from an earlier attempt.
    void Fill(const std::string& number, const std::string& code, bool agreed) {
        d->phoneNumInptf->SetText(number);
        d->codeInptf->SetText(code);
        d->agreementToggle->SetIsOn(agreed);
    }
    std::string CodeButton() { return TextOf(d->getCodeBtnText); }
};

TEST_F(PhoneTest, TheGetCodeCountdownRunsFrom59To0ThenTheButtonIsBack) {
    Fill("12345", "", false);
    Tap(d->getCodeBtn);
    // Five digits are refused on the spot, and the button keeps its label and stays usable.
    EXPECT_EQ(Toast(), "手机号码格式错误");
    EXPECT_EQ(CodeButton(), "获取");
    EXPECT_TRUE(d->getCodeBtn->interactable());

    Fill("13800138000", "", false);
    // A refusal of the code request does not hold the countdown up.
    server.Set("/api/v1/verifycode/get", Answer(30101));
    Tap(d->getCodeBtn);
    // The label changes with the tap itself, before any answer and before any time has passed.
    EXPECT_EQ(CodeButton(), "59秒");
    EXPECT_FALSE(d->getCodeBtn->interactable());
    Tap(d->getCodeBtn);  // not while it counts
    // Each second takes one off, from 58 down to 0, and the button is still locked at 0. Only the
    // second after that frees it, so the lock lasts 60 seconds in all.
    for (int left = 58; left >= 0; --left) {
        app.Advance(1.0);
        ASSERT_EQ(CodeButton(), std::to_string(left) + "秒");
        ASSERT_FALSE(d->getCodeBtn->interactable());
    }
    app.Advance(1.0);
    EXPECT_EQ(CodeButton(), "获取");
    EXPECT_TRUE(d->getCodeBtn->interactable());

    // The refusal still gets its error dialog; it only has no influence on the countdown.
    StepUntil([&] { return DialogManager::GetDialog<NetworkErrorDialog>() != nullptr; });
    auto sent = At("/v1/verifycode/get");
    // Three taps but one request: neither the malformed number nor the tap during the countdown
    // sent anything.
    ASSERT_EQ(sent.size(), 1u);
    // The number is sent with 86 in front, though it was typed without it.
    EXPECT_EQ(sent[0].plain, R"({"phone":"8613800138000","type":1})");
}

TEST_F(PhoneTest, TheCommitChecksComeInOrderAndSendNothing) {
    struct Case {
        bool binding;
        std::string number, code;
        bool agreed;
        std::string toast;
    };
    // The first row breaks every check at once and gets the binding toast, so that check comes
    // first. The others each break one thing only: a number one digit short, an empty code, a
    // missing agreement.
    const std::vector<Case> cases = {
        {true, "", "", false, "绑定中"},
        {false, "1380013800", "1234", true, "手机号码格式错误"},
        {false, "13800138000", "", true, "验证码为空"},
        {false, "13800138000", "1234", false, "需同意用户协议与隐私协议"},
    };
    for (const Case& c : cases) {
        // Set directly, which puts the dialog in the binding state without a request; the next row
        // clears it again.
        d->isBinding = c.binding;
        Fill(c.number, c.code, c.agreed);
        Tap(d->commitButton);
        EXPECT_EQ(Toast(), c.toast) << c.toast;
    }
    // A few more frames, so a request sent by mistake has a chance to show.
    app.Frames(5);
    EXPECT_TRUE(At("/v1/user/phone/bind").empty());
}

TEST_F(PhoneTest, ABindingStoresTheNumberAndLeadsToTheAccountForm) {
    // The answer is held back, so the second tap surely comes while the binding is on its way.
    server.Set("/api/v1/user/phone/bind", CashWireServer::Answer{200, Answer(0, ""), 500});
    Fill("13800138000", "4321", true);
    Tap(d->commitButton);
    // The flag is up as soon as the tap is handled, well before the answer, and it is what turns
    // the second tap away.
    EXPECT_TRUE(d->isBinding);
    Tap(d->commitButton);
    EXPECT_EQ(Toast(), "绑定中");
    StepUntil([&] { return !DialogManager::GetDialog<BindingPhoneDialog>(); });
    // Stored as typed, while the request below carries it with the 86 prefix.
    EXPECT_EQ(PlayerData::accountInfo().phone, "13800138000");
    EXPECT_EQ(Toast(), "绑定手机号成功");
    app.Frames(2);
    auto* form = DialogManager::GetDialog<WithDrawAccountDialog>();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->isWeChat);
    EXPECT_EQ(form->cashRule.id, 7);
    EXPECT_EQ(TextOf(form->moneyText), "￥0.5");
    auto sent = At("/v1/user/phone/bind");
    // Two taps on the button, yet only one binding was sent.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].plain, R"({"phone":"8613800138000","code":"4321"})");
}

// A refused or lost binding leaves the form "绑定中" (the binding may have been applied); a new
// opening of the dialog is a fresh form that can bind.
TEST_F(PhoneTest, ARefusedBindingStaysBindingUntilTheDialogIsOpenedAgain) {
    server.Set("/api/v1/user/phone/bind", Answer(30101));
    Fill("13800138000", "0000", true);
    Tap(d->commitButton);
    StepUntil([&] { return DialogManager::GetDialog<NetworkErrorDialog>() != nullptr; });
    // The number is stored only after a success, so it is still unset.
    EXPECT_FALSE(PlayerData::accountInfo().phone.has_value());
    EXPECT_TRUE(d->isBinding);
    EXPECT_TRUE(DialogManager::GetDialog<BindingPhoneDialog>());

    Tap(DialogManager::GetDialog<NetworkErrorDialog>()->cancelBtn);
    app.Frames(2);
    server.Set("/api/v1/user/phone/bind", Answer(0, ""));
    d->codeInptf->SetText("4321");
    Tap(d->commitButton);
    EXPECT_EQ(Toast(), "绑定中");
    app.Frames(5);
    // The server would accept now, but the form is still in its binding state, so the tap brings
    // only the toast and no second request.
    EXPECT_EQ(At("/v1/user/phone/bind").size(), 1u);

    Tap(d->closeBtn);
    // Waits until the old dialog is gone, so that the one found next is surely the new one.
    StepUntil([&] { return !DialogManager::GetDialog<BindingPhoneDialog>(); });
    d = Open<BindingPhoneDialog>();
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->isBinding);
    // The rule given in SetUp went to the old dialog, so the new one needs it again.
    d->SetRule(false, rule);
    Fill("13800138000", "4321", true);
    Tap(d->commitButton);
    StepUntil([&] { return !DialogManager::GetDialog<BindingPhoneDialog>(); });
    EXPECT_EQ(PlayerData::accountInfo().phone, "13800138000");
    // The refused attempt and this one; the blocked tap in between sent nothing.
    EXPECT_EQ(At("/v1/user/phone/bind").size(), 2u);
}

}  // namespace
