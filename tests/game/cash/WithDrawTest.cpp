// The withdrawal dialog and its account form, on the main scene: the rules by channel, the local
// checks, the application and its answers, and the WeChat binding with its retries.

#include "cash/dialogs/WithDrawDialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "_Base/events/EventManager.h"
#include "cash/WeChatUtil.h"
#include "cash/dialogs/CashDialogTypes.h"
#include "core/Const.h"
#include "core/UpwardCalls.h"
#include "engine/resources/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Ui.h"
#include "game/rewards/RewardFixture.h"
#include "session/records/PlayerData.h"
#include "support/CashWireServer.h"
#include "support/TestKit.h"

using session::AccountInfo;
using session::PlayerData;
using session::WXUnionID;

using core::Const;
using core::UpwardCalls;

using cash::CashRule;
using cash::CashRuleItem;
using cash::OpenDialogNamed;
using cash::RegisterCashDialogTypes;
using cash::WDAutoSortLayer;
using cash::WeChatUtil;
using cash::WithDrawAccountDialog;
using cash::WithDrawDialog;

using BaseFramework::DialogManager;
using Value = engine::json::Value;

namespace {

// Shared helpers for driving the real dialog by taps while the test plays the server. A typical
// test calls Open, sets up the binding and the coupons, picks a rule with Choose, taps withdraw,
// then finds the request with Last and answers it by index. Nothing is answered unless the test
// does it, so "still on its way" is a state a test can hold for as long as it needs.
class WithDrawTest : public rewardtest::RewardFixture {
  protected:
    // Borrowed from the DialogManager and set again by each Open. Once a test has closed the
    // dialog and run a few frames, the manager no longer returns it, so this pointer must not be
    // used until the next Open.
    WithDrawDialog* dialog = nullptr;

    // The amount of yuan is text, not a number, because the dialog shows it as sent: "0.3" becomes
    // "0.3元". Type 2 marks the new-user rule.
    static Value Rule(int id, int type, int in, int outType, const std::string& yuan) {
        return {{"id", id},        {"name", "r"},         {"type", type},
                {"in_amount", in}, {"out_type", outType}, {"out_amount", yuan},
                {"current", ""}};
    }
    /// A new-user WeChat rule, a WeChat rule of 100 coupons, and two Alipay ones: out_type 2 and
    /// the out_type 3 that is neither channel's own number.
    static Value Rules() {
        return {{"items", Value::array({Rule(1, 2, 3000, 1, "0.3"), Rule(2, 1, 100, 1, "1"),
                                        Rule(4, 1, 100000, 2, "10"), Rule(7, 1, 100, 3, "1")})}};
    }

    /// Index of the latest request to `path`; -1 when none.
    int Last(const std::string& path) const {
        // The test comes before the decrement, so the unsigned index never wraps inside the body:
        // with two requests it sees 1, then 0, and with none the loop ends at once.
        for (size_t i = requests.size(); i-- > 0;)
            if (requests[i].path == path) return static_cast<int>(i);
        return -1;
    }
    // Counts from the start of the test and is never reset, so later checks compare with running
    // totals.
    size_t Sent(const std::string& path) const {
        size_t n = 0;
        for (const auto& r : requests) n += r.path == path ? 1 : 0;
        return n;
    }

    // The result goes into `dialog` rather than being returned, since gtest's ASSERT macros can
    // only be used in a function that returns void. The step after opening lets the rule list
    // request go out, and the frames after the answer let the dialog settle before it is tapped.
    void Open(const Value& rules = Rules()) {
        dialog = DialogManager::Open<WithDrawDialog>();
        ASSERT_TRUE(dialog);
        app.Step();
        const int i = Last("/v1/cash/rulelist");
        ASSERT_GE(i, 0);
        Answer(static_cast<size_t>(i), 0, rules);
        app.Frames(2);
    }
    // Writes the bound user straight into the account record, skipping the authorisation. The
    // openid set here is what later appears as "wx_open_id" in an application.
    static void BindWeChat() {
        WXUnionID& u = PlayerData::accountInfo().wxUnionID;
        u.openid = "open-1";
        u.nickname = "玩家";
        u.unionid = "union-1";
    }
    static void Coupons(int64_t n) { PlayerData::userInfo().SetRedEnvelope(n, "test"); }

    // Looks through both channels, which works because the ids in Rules() are unique across them.
    // Empty handles are skipped, and the result still belongs to the dialog.
    CashRuleItem* Item(int ruleId) {
        for (auto* list : {&dialog->wechatRuleItems, &dialog->alipayRuleItems})
            for (auto& h : *list)
                if (h && h->cashRule.id == ruleId) return h.Get();
        return nullptr;
    }
    // Goes through the toggle rather than setting ruleSelected, so the dialog's own selection code
    // runs. Tests that want an Alipay rule switch the channel first, since its items are inactive
    // while WeChat is shown.
    void Choose(int ruleId) {
        CashRuleItem* item = Item(ruleId);
        ASSERT_TRUE(item);
        Tap(item->toggle);
    }
    void TapWithdraw() { Tap(dialog->withDrawBtn); }
    std::string CouponText() { return dialog->currentRedEnvolopeText->text(); }
};

TEST_F(WithDrawTest, RulesAreListedUnderTheirChannelInServerOrder) {
    Open();
    // Of the four rules, ids 1 and 2 have out_type 1 and go to WeChat, while 4 and 7 have 2 and 3
    // and go to Alipay.
    ASSERT_EQ(dialog->wechatRuleItems.size(), 2u);
    ASSERT_EQ(dialog->alipayRuleItems.size(), 2u);
    EXPECT_EQ(dialog->wechatRuleItems[0]->cashRule.id, 1);
    EXPECT_EQ(dialog->wechatRuleItems[1]->cashRule.id, 2);
    EXPECT_EQ(dialog->alipayRuleItems[0]->cashRule.id, 4);
    EXPECT_EQ(dialog->alipayRuleItems[1]->cashRule.id, 7);  // out_type 3 pays through Alipay
    CashRuleItem* newUser = Item(1);
    EXPECT_EQ(newUser->rmbText->text(), "0.3元");
    EXPECT_EQ(newUser->needText->text(), "兑换3000红包券");
    // The limit image follows the rule's type, not its channel: rules 1 and 2 are both WeChat
    // rules, but only rule 1 has type 2.
    EXPECT_TRUE(newUser->newUserLimitImg->gameObject()->activeSelf());
    EXPECT_FALSE(Item(2)->newUserLimitImg->gameObject()->activeSelf());
    EXPECT_EQ(Item(7)->toggle->group(), dialog->cashRuleGroupAliPay.Get());
    // WeChat is the channel at start: only its rules show.
    EXPECT_TRUE(Item(2)->gameObject()->activeInHierarchy());
    // activeInHierarchy also takes the parents into account, so an item counts as hidden when the
    // group above it is switched off, even if the item itself is still active.
    EXPECT_FALSE(Item(7)->gameObject()->activeInHierarchy());
}

// Each step cures just the refusal before it, so the toasts prove the order: a chosen amount, then
// enough coupons, then a bound WeChat user.
TEST_F(WithDrawTest, LocalChecksComeInOrderAndEqualCouponsAreEnough) {
    Open();
    TapWithdraw();
    EXPECT_EQ(Toast(), WithDrawDialog::CHOOSE_AMOUNT);
    // Rule 2 costs 100 coupons, so 99 is one short and the 100 set further down is exactly enough.
    // A strict comparison would refuse that second try as well.
    Coupons(99);
    Choose(2);
    ASSERT_TRUE(dialog->ruleSelected);
    EXPECT_EQ(dialog->ruleSelected->id, 2);
    TapWithdraw();
    EXPECT_EQ(Toast(), WithDrawDialog::NOT_ENOUGH_COUPONS);
    Coupons(100);
    TapWithdraw();
    EXPECT_EQ(Toast(), WithDrawDialog::BIND_WECHAT_FIRST);
    // The three refusals were all made locally; the server has not been asked yet.
    EXPECT_EQ(Sent("/v1/cash/apply"), 0u);
    BindWeChat();
    TapWithdraw();
    EXPECT_EQ(Sent("/v1/cash/apply"), 1u);
}

TEST_F(WithDrawTest, SwitchingToAlipayClearsTheWeChatChoice) {
    Open();
    Choose(2);
    ASSERT_TRUE(dialog->ruleSelected);
    Tap(dialog->toggleAliPay);
    EXPECT_FALSE(dialog->ruleSelected);
    // Both the stored choice and the visible toggle must be cleared. Otherwise the item would
    // still look chosen when the player comes back to WeChat.
    EXPECT_FALSE(Item(2)->toggle->isOn());
    EXPECT_FALSE(dialog->cashRuleGroupWeChat->gameObject()->activeSelf());
    EXPECT_TRUE(Item(7)->gameObject()->activeInHierarchy());
    // With ample coupons and a bound user, the missing choice is the one thing left to refuse.
    Coupons(1000);
    BindWeChat();
    TapWithdraw();
    EXPECT_EQ(Toast(), WithDrawDialog::CHOOSE_AMOUNT);
    // Back on WeChat the old choice stays cleared too.
    Tap(dialog->toggleWeChat);
    EXPECT_FALSE(dialog->ruleSelected);
}

TEST_F(WithDrawTest, AWeChatApplicationGoesOnceAndTheDayIsCounted) {
    Open();
    BindWeChat();
    Coupons(600);
    Choose(2);
    TapWithdraw();
    // The second tap must be swallowed, because two requests would mean two applications for one
    // withdrawal.
    TapWithdraw();  // while the first is on its way
    ASSERT_EQ(Sent("/v1/cash/apply"), 1u);
    const auto& body = requests[static_cast<size_t>(Last("/v1/cash/apply"))].body;
    EXPECT_EQ(body["cash_config_id"], 2);
    EXPECT_EQ(body["wx_open_id"], "open-1");
    // A WeChat rule applies straight from this dialog, without the account form, so there is no
    // name or phone to send.
    EXPECT_FALSE(body.contains("phone"));
    EXPECT_FALSE(body.contains("name"));
    // The new balances come from the answer, not from local arithmetic: BalanceData(40, 500) sets
    // 40 diamonds and 500 coupons, and the dialog's coupon text follows.
    Answer(static_cast<size_t>(Last("/v1/cash/apply")), 0, BalanceData(40, 500));
    EXPECT_EQ(Toast(), "已提交提现申请,请等待审核");
    EXPECT_EQ(PlayerData::userInfo().redEnvelope, 500);
    EXPECT_EQ(PlayerData::userInfo().diamond, 40);
    EXPECT_EQ(CouponText(), "500");
    EXPECT_EQ(PlayerData::counterInfo().withDrawCountToday, 1);
    // The remaining 500 coupons would still cover rule 2's 100, so it is the day's count of 1 that
    // refuses here.
    TapWithdraw();
    EXPECT_EQ(Toast(), WithDrawDialog::ONCE_A_DAY);
    EXPECT_EQ(Sent("/v1/cash/apply"), 1u);
}

TEST_F(WithDrawTest, RefusalsSayWhyAndLeaveBothBalances) {
    struct Case {
        int32_t code;
        std::string toast;
    };
    // The first four codes have texts of their own, 50105 falls back to the message in the answer,
    // and the last two are reported as network errors with the code appended.
    const std::vector<Case> cases = {
        {50101, "提现规则错误,无法提现"},
        {50102, "红包券数量不足,无法提现"},
        {50103, "提现账号信息不足,无法提现"},
        {50104, "新人专享资格已经使用过,无法提现"},
        {50105, "refused"},  // the server's own message
        {-1, "网络错误 -1"},
        {40101, "网络错误 40101"},
    };
    Open();
    BindWeChat();
    Coupons(600);
    // Gives the diamonds a value other than zero, so a refusal that overwrote the balance would
    // show.
    PlayerData::userInfo().SetDiamond(7, "test");
    Choose(2);
    for (const Case& c : cases) {
        // The choice made before the loop has to survive every refusal. The loop also needs the
        // in-flight flag cleared and the day's count left at 0, or this tap would send nothing and
        // Last would find the request already answered.
        TapWithdraw();
        const int i = Last("/v1/cash/apply");
        ASSERT_GE(i, 0);
        Answer(static_cast<size_t>(i), c.code);
        EXPECT_EQ(Toast(), c.toast) << c.code;
        EXPECT_EQ(PlayerData::userInfo().redEnvelope, 600) << c.code;
        EXPECT_EQ(PlayerData::userInfo().diamond, 7) << c.code;
        EXPECT_EQ(PlayerData::counterInfo().withDrawCountToday, 0) << c.code;
        EXPECT_FALSE(dialog->isWithDrawing) << c.code;
    }
    // An answer that is no envelope at all reads as a failed request.
    TapWithdraw();
    // Calls the request's callback directly, because the Answer helper builds a proper envelope.
    // Here the callback is given true, yet the body is not JSON, and the dialog must treat it like
    // code -1.
    requests[static_cast<size_t>(Last("/v1/cash/apply"))].answer(true, "<html>busy</html>");
    app.Step();
    EXPECT_EQ(Toast(), "网络错误 -1");
    EXPECT_EQ(PlayerData::userInfo().redEnvelope, 600);
    // Seven cases and the unreadable answer make eight, which shows that every tap did send a new
    // request.
    EXPECT_EQ(Sent("/v1/cash/apply"), cases.size() + 1);
}

TEST_F(WithDrawTest, AnAlipayRuleGoesThroughTheCheckedAccountForm) {
    Open();
    BindWeChat();
    Coupons(100);
    Tap(dialog->toggleAliPay);
    Choose(7);
    TapWithdraw();
    // For an Alipay rule the button opens the account form and sends nothing; the application goes
    // out from the form.
    EXPECT_EQ(Sent("/v1/cash/apply"), 0u);
    auto* form = DialogManager::GetDialog<WithDrawAccountDialog>();
    ASSERT_TRUE(form);
    app.Frames(2);
    EXPECT_FALSE(form->isWeChat);
    EXPECT_EQ(form->cashRule.id, 7);
    EXPECT_EQ(form->moneyText->text(), "￥1");
    EXPECT_TRUE(form->aliPayPanel->activeSelf());
    EXPECT_FALSE(form->weChatPanel->activeSelf());

    struct Case {
        std::string name, account, again, toast;
    };
    // Each row breaks one check and passes those before it: a name of blanks counts as empty,
    // 1380013800 has only ten digits, and the last two rows differ in their final character. Both
    // accepted kinds of account, phone and e-mail, go through the comparison.
    const std::vector<Case> cases = {
        {"  ", "13800138000", "13800138000", WithDrawAccountDialog::ENTER_NAME},
        {"张三", "1380013800", "1380013800", WithDrawAccountDialog::BAD_ACCOUNT},
        {"张三", "not-an-account", "not-an-account", WithDrawAccountDialog::BAD_ACCOUNT},
        {"张三", "13800138000", "13800138001", WithDrawAccountDialog::ACCOUNTS_DIFFER},
        {"张三", "a@b.cn", "a@b.co", WithDrawAccountDialog::ACCOUNTS_DIFFER},
    };
    for (const Case& c : cases) {
        form->aliPayNameInptf->SetText(c.name);
        form->aliPayPhoneNumInptf->SetText(c.account);
        form->aliPayPhoneNumInptf2->SetText(c.again);
        Tap(form->commitBtn);
        EXPECT_EQ(Toast(), c.toast) << c.account;
    }
    EXPECT_EQ(Sent("/v1/cash/apply"), 0u);
    // An e-mail address is an Alipay account.
    form->aliPayNameInptf->SetText("张三");
    form->aliPayPhoneNumInptf->SetText("pay@example.com");
    form->aliPayPhoneNumInptf2->SetText("pay@example.com");
    Tap(form->commitBtn);
    // A second tap while the first application is unanswered must not send another one, the same
    // rule as in the withdrawal dialog.
    Tap(form->commitBtn);
    ASSERT_EQ(Sent("/v1/cash/apply"), 1u);
    // Refers into the recorded requests, so it is read before the answer lets anything else
    // happen.
    const auto& body = requests[static_cast<size_t>(Last("/v1/cash/apply"))].body;
    EXPECT_EQ(body["cash_config_id"], 7);
    EXPECT_EQ(body["email"], "pay@example.com");
    EXPECT_EQ(body["name"], "张三");
    EXPECT_EQ(body["wx_open_id"], "open-1");

    Answer(static_cast<size_t>(Last("/v1/cash/apply")), 0, BalanceData(3, 0));
    app.Frames(2);
    // Success closes the form by itself and leaves the withdrawal dialog open underneath, the same
    // instance as before.
    EXPECT_FALSE(DialogManager::GetDialog<WithDrawAccountDialog>());
    ASSERT_EQ(DialogManager::GetDialog<WithDrawDialog>(), dialog);
    EXPECT_EQ(CouponText(), "0");  // through "ON_REDENVRLOPE_CHANGE"
    // Refills the coupons so that the balance cannot be the reason for the refusal: an application
    // made through the form uses up the day as well.
    Coupons(100);
    TapWithdraw();
    EXPECT_EQ(Toast(), WithDrawDialog::ONCE_A_DAY);
}

TEST_F(WithDrawTest, TheWeChatFormChecksNameAndPhoneTwice) {
    Open();
    BindWeChat();
    // Opens the form directly and hands it a rule, because the withdrawal dialog sends a WeChat
    // rule without showing this form.
    auto* form = DialogManager::Open<WithDrawAccountDialog>();
    ASSERT_TRUE(form);
    CashRule rule;
    rule.id = 9;
    rule.out_amount = "0.5";
    form->SetRule(true, rule);
    EXPECT_TRUE(form->weChatPanel->activeSelf());
    EXPECT_FALSE(form->aliPayPanel->activeSelf());
    EXPECT_EQ(form->moneyText->text(), "￥0.5");
    struct Case {
        std::string name, phone, again, toast;
    };
    // The WeChat side is stricter than the Alipay one. 12800138000 has eleven digits but is
    // refused for its prefix, and an e-mail address, good enough for Alipay, is refused too.
    const std::vector<Case> cases = {
        {"", "13800138000", "13800138000", WithDrawAccountDialog::ENTER_NAME},
        {"李四", "12800138000", "12800138000", WithDrawAccountDialog::BAD_PHONE},
        {"李四", "a@b.cn", "a@b.cn", WithDrawAccountDialog::BAD_PHONE},
        {"李四", "13800138000", "13800138009", WithDrawAccountDialog::PHONES_DIFFER},
    };
    for (const Case& c : cases) {
        form->weChatNameInptf->SetText(c.name);
        // Sets the text without the field's change event, and the commit handler is then called
        // directly. This way the checks made at commit are tested on their own, whatever the
        // fields do while the player types.
        form->weChatPhoneNumInptf->SetTextWithoutNotify(c.phone);
        form->weChatPhoneNumInptf2->SetTextWithoutNotify(c.again);
        form->OnCommitClick();
        EXPECT_EQ(Toast(), c.toast) << c.phone;
    }
    // The name field still holds 李四 from the last case, which is why only the phones are set
    // again.
    form->weChatPhoneNumInptf2->SetText("13800138000");
    form->weChatPhoneNumInptf->SetText("13800138000");
    form->OnCommitClick();
    // A total of one also shows that none of the four bad inputs above reached the server.
    ASSERT_EQ(Sent("/v1/cash/apply"), 1u);
    const auto& body = requests[static_cast<size_t>(Last("/v1/cash/apply"))].body;
    EXPECT_EQ(body["phone"], "13800138000");
    EXPECT_EQ(body["name"], "李四");
    Answer(static_cast<size_t>(Last("/v1/cash/apply")), 50104);
    EXPECT_TRUE(DialogManager::GetDialog<WithDrawAccountDialog>());  // stays for another try
    EXPECT_FALSE(form->isWithDrawing);
}

TEST_F(WithDrawTest, AnUnreadableRuleListOffersRetryAndClose) {
    // The replaced hook only stores its two callbacks. That lets the test act as the player and
    // choose retry or close later.
    std::function<void()> retry, cancel;
    UpwardCalls::Current().showNetworkError = [&](std::function<void()> r,
                                                  std::function<void()> c) {
        retry = std::move(r);
        cancel = std::move(c);
    };
    // Does not use Open, because that helper always answers with success.
    dialog = DialogManager::Open<WithDrawDialog>();
    app.Step();
    Answer(static_cast<size_t>(Last("/v1/cash/rulelist")), -1);
    ASSERT_TRUE(retry && cancel);
    EXPECT_TRUE(dialog->wechatRuleItems.empty());
    retry();
    app.Step();
    // One request from opening and one from retry: the dialog loads the list again without being
    // reopened.
    EXPECT_EQ(Sent("/v1/cash/rulelist"), 2u);
    // A list with no rules lists nothing and says nothing.
    retry = nullptr;
    // `retry` was emptied just before, so it tells whether the error hook ran again: an object
    // without "items" is an empty list, not a failure.
    Answer(static_cast<size_t>(Last("/v1/cash/rulelist")), 0, Value::object());
    EXPECT_FALSE(retry);
    EXPECT_TRUE(dialog->alipayRuleItems.empty());
    // The callback kept from the first failure closes the dialog, even though the later request
    // succeeded.
    cancel();
    app.Frames(2);
    EXPECT_FALSE(DialogManager::GetDialog<WithDrawDialog>());
}

TEST_F(WithDrawTest, TheHistoryButtonOpensTheHistoryByName) {
    Open();
    Tap(dialog->historyBtn);
    // The history dialog asks for its list after it has opened, so a frame has to pass before the
    // request can be counted.
    app.Step();
    EXPECT_TRUE(DialogManager::IsDialogShowing(WithDrawDialog::HISTORY_DIALOG, false));
    EXPECT_EQ(Sent("/v1/cash/history"), 1u);
    // A name with no template behind it is a log line, not a crash.
    testkit::LogCapture log;
    // The log capture has to exist before this call, or the message would not be recorded.
    EXPECT_FALSE(OpenDialogNamed("NoSuchDialog"));
    EXPECT_TRUE(log.Has("the dialog NoSuchDialog could not be opened"));
}

// ---- the WeChat binding -------------------------------------------------------------------------

class WithDrawBindingTest : public WithDrawTest {
  protected:
    // Plays WeChat's web API over a loopback connection. Its answers arrive in real time, unlike
    // those of the game server, which the test gives by hand through Answer.
    gametest::CashWireServer wechat;
    int wxLogins = 0;

    // The base fixture is set up first, then the WeChat settings are pointed at the local server.
    // The two canned answers cover the two calls of the authorisation: a code is exchanged for a
    // token, then the token for the user's profile.
    void SetUp() override {
        WithDrawTest::SetUp();
        auto& settings = engine::Settings::Current();
        settings.Set("wechat.apiBase", wechat.Base() + "/");
        settings.Set("wechat.appId", "wx0123456789abcdef");
        settings.Set("wechat.appSecret", "00112233445566778899aabbccddeeff");
        wechat.Set("/sns/oauth2/access_token",
                   R"({"access_token":"AT-1","expires_in":7200,"refresh_token":"RT-1",)"
                   R"("openid":"open-9","scope":"snsapi_userinfo"})");
        wechat.Set("/sns/userinfo", R"({"openid":"open-9","nickname":"小鸡","sex":1,)"
                                    R"("headimgurl":"","privilege":[],"unionid":"union-9"})");
        BaseFramework::EventManager::AddEvent(Const::EventKey::ON_WX_LOGIN, this,
                                              &WithDrawBindingTest::OnWXLogin);
    }
    // The event holds a pointer to this fixture, and gtest destroys the fixture after each test,
    // so the handler has to be removed here.
    void TearDown() override {
        BaseFramework::EventManager::RemoveEvent(Const::EventKey::ON_WX_LOGIN, this,
                                                 &WithDrawBindingTest::OnWXLogin);
    }
    void OnWXLogin() { ++wxLogins; }

    /// Runs frames (real time passing too, for the loopback answers) until `done`.
    void StepUntil(const std::function<bool()>& done) {
        // The limit keeps a lost answer from hanging the test: 3000 rounds with 2 ms of sleep each
        // give it at least six seconds before the assertion below fails.
        for (int i = 0; i < 3000 && !done(); ++i) {
            app.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(done());
    }
    /// The player taps bind and allows the authorisation: the native side answers with a code,
    /// and once WeChat's loopback answers are in, the binding's first attempt goes out.
    void AllowBinding() {
        // Remembers the total so far, so that the wait below is for a new attempt. This matters
        // when a test binds a second time and earlier attempts are already counted.
        const size_t before = Sent("/v1/user/wechat/bind");
        Tap(dialog->wxBindBtn);
        EXPECT_TRUE(WithDrawDialog::isWXBinding());
        WeChatUtil::OnLoginFinish(true, "auth-code");
        StepUntil([&] { return Sent("/v1/user/wechat/bind") > before; });
    }
    // Always answers the latest attempt, so each one must have been sent before this is called.
    void AnswerBind(int32_t code) {
        Answer(static_cast<size_t>(Last("/v1/user/wechat/bind")), code);
    }
};

TEST_F(WithDrawBindingTest, ABindingStoresTheUserAndSurvivesAReload) {
    Open();
    AllowBinding();
    EXPECT_EQ(PlayerData::accountInfo().wxToken.access_token, "AT-1");
    // The token is stored as soon as WeChat gives it, but the user is recorded only when the game
    // server accepts the binding.
    EXPECT_TRUE(PlayerData::accountInfo().wxUnionID.IsDefult());
    const auto& body = requests[static_cast<size_t>(Last("/v1/user/wechat/bind"))].body;
    EXPECT_EQ(body["unionid"], "union-9");
    EXPECT_EQ(body["open_id"], "open-9");
    AnswerBind(0);
    EXPECT_EQ(PlayerData::accountInfo().wxUnionID.unionid, "union-9");
    EXPECT_EQ(wxLogins, 1);
    // The dialog that watched the binding shows a different text from one opened afterwards, which
    // shows WECHAT_BOUND further down.
    EXPECT_EQ(dialog->wxBindBtnText->text(), WithDrawDialog::WECHAT_BOUND_NOW);
    EXPECT_EQ(dialog->wxNameText->text(), "小鸡");
    EXPECT_FALSE(WithDrawDialog::isWXBinding());
    // Bound: a further tap starts nothing.
    Tap(dialog->wxBindBtn);
    EXPECT_FALSE(WithDrawDialog::isWXBinding());
    // The records read back from the store hold the binding and the token.
    auto reloaded = AccountInfo::Load();
    EXPECT_EQ(reloaded->wxUnionID.unionid, "union-9");
    EXPECT_EQ(reloaded->wxUnionID.openid, "open-9");
    EXPECT_EQ(reloaded->wxToken.access_token, "AT-1");
    // A dialog opened later shows the bound user at once.
    dialog->Close();
    // Lets the close finish, so that Open creates a new dialog instead of finding the old one.
    app.Frames(2);
    Open();
    EXPECT_EQ(dialog->wxBindBtnText->text(), WithDrawDialog::WECHAT_BOUND);
    EXPECT_EQ(dialog->wxNameText->text(), "小鸡");
}

TEST_F(WithDrawBindingTest, TakenByAnotherAccountSaysSoAfterTheFourthAttempt) {
    Open();
    AllowBinding();
    AnswerBind(30406);
    const double first = app.clock().time();
    // The player closes the dialog: the attempts go on without it.
    dialog->Close();
    app.Frames(2);
    // Attempt 1 was refused above, so the loop starts at 2. Nothing may be sent 0.9 s after a
    // refusal, but 1.1 s after it the next attempt must be out. No toast may appear until the
    // fourth refusal.
    for (size_t attempt = 2; attempt <= 4; ++attempt) {
        EXPECT_EQ(Toast(), "") << attempt;
        app.Advance(0.9);
        EXPECT_EQ(Sent("/v1/user/wechat/bind"), attempt - 1);
        app.Advance(0.2);
        ASSERT_EQ(Sent("/v1/user/wechat/bind"), attempt);
        AnswerBind(30406);
    }
    EXPECT_EQ(Toast(), WithDrawDialog::WECHAT_TAKEN);
    // Three rounds of 0.9 + 0.2 s make 3.3 s, and the two closing frames add a little, which stays
    // within 3.0 ± 0.4.
    EXPECT_NEAR(app.clock().time() - first, 3.0, 0.4);
    // Twice the retry delay passes without a fifth attempt.
    app.Advance(2);
    EXPECT_EQ(Sent("/v1/user/wechat/bind"), 4u);
    EXPECT_TRUE(PlayerData::accountInfo().wxUnionID.IsDefult());
    EXPECT_EQ(PlayerData::accountInfo().wxToken.access_token, "AT-1");  // the token stays
    // The login event stands for a completed binding, so a refused one must not raise it.
    EXPECT_EQ(wxLogins, 0);
}

TEST_F(WithDrawBindingTest, OtherRefusalsNameTheirCodeAndALaterAttemptMaySucceed) {
    Open();
    AllowBinding();
    AnswerBind(-1);
    // Long enough for the second attempt to go out, so that the next answer goes to it and not to
    // the first.
    app.Advance(1.1);
    AnswerBind(0);
    EXPECT_EQ(PlayerData::accountInfo().wxUnionID.unionid, "union-9");
    EXPECT_EQ(Sent("/v1/user/wechat/bind"), 2u);
    EXPECT_EQ(Toast(), "");

    // Clears the bound user, because a tap on the bind button starts nothing while one is
    // recorded.
    PlayerData::accountInfo().wxUnionID = WXUnionID{};
    app.Advance(1.1);
    AllowBinding();
    for (size_t attempt = 1; attempt <= 4; ++attempt) {
        // Two attempts were sent in the first half, so these four bring the total to 3, 4, 5 and
        // 6. AllowBinding has already sent the first of them, hence the loop from 1.
        ASSERT_EQ(Sent("/v1/user/wechat/bind"), 2 + attempt);
        AnswerBind(30401);
        app.Advance(1.1);
    }
    EXPECT_EQ(Toast(), "服务器校验失败，无法绑定该微信,30401");
}

TEST_F(WithDrawBindingTest, ADeniedOrFailedAuthorisationEndsQuietly) {
    Open();
    Tap(dialog->wxBindBtn);
    // A refusal by the player ends the binding at once, with no web request, so the flag can be
    // checked without waiting.
    WeChatUtil::OnLoginFinish(false, "ERR_USER_CANCEL");
    EXPECT_FALSE(WithDrawDialog::isWXBinding());
    // From here the token call returns an error object. The binding then ends only when that
    // answer has come over the loopback, which is why the test waits for the flag.
    wechat.Set("/sns/oauth2/access_token", R"({"errcode":40029,"errmsg":"invalid code"})");
    Tap(dialog->wxBindBtn);
    WeChatUtil::OnLoginFinish(true, "stale");
    StepUntil([&] { return !WithDrawDialog::isWXBinding(); });
    // Gives a stray bind request or a late toast time to appear before both are ruled out.
    app.Frames(10);
    EXPECT_EQ(Sent("/v1/user/wechat/bind"), 0u);
    EXPECT_TRUE(PlayerData::accountInfo().wxUnionID.IsDefult());
    EXPECT_EQ(Toast(), "");
}

// ---- the two helpers ----------------------------------------------------------------------------

TEST(WDAutoSortLayerTest, ShiftsOnlyItsLayerSoTheLowestGetsTheBase) {
    // This test has no fixture, so it brings up the app and the UI itself. The cash types must be
    // registered before the template is read, since it names WDAutoSortLayer as a component type.
    engine::App app{gametest::HeadlessConfig()};
    engine::ui::InstallUi(app);
    RegisterCashDialogTypes();
    auto build = [](const std::string& layer) {
        const std::string text = R"({"name": "Root", "rect": {"stretch": true}, "components": [
            {"type": "WDAutoSortLayer", "layer": ")" +
                                 layer + R"(", "baseOrder": 100}],
          "children": [
            {"name": "A", "rect": {"stretch": true}, "components": [
                {"type": "Canvas", "sortingLayerName": "Popup", "sortingOrder": 5}],
             "children": [{"name": "B", "rect": {"stretch": true}, "components": [
                {"type": "Canvas", "sortingLayerName": "Popup", "sortingOrder": 9}]}]},
            {"name": "C", "rect": {"stretch": true}, "components": [
                {"type": "Canvas", "sortingOrder": 3}]}]})";
        auto t = engine::resources::Template::Parse("SortTest", text);
        // EXPECT and not ASSERT, because this lambda returns a value; a failed parse gives a null
        // root, which the caller asserts on.
        EXPECT_TRUE(t);
        return t ? t->Instantiate(nullptr) : nullptr;
    };
    auto order = [](engine::GameObject* root, const std::string& path) {
        return root->transform()
            .Find(path)
            ->gameObject()
            ->GetComponent<engine::ui::Canvas>()
            ->sortingOrder();
    };
    engine::GameObject* shifted = build("Popup");
    ASSERT_TRUE(shifted);
    // The lowest Popup order is 5 and the base is 100, so the shift is 95: A becomes 100 and B, at
    // 9, becomes 104. The gap between them is kept. C is not on that layer and stays at 3.
    EXPECT_EQ(order(shifted, "A"), 100);
    EXPECT_EQ(order(shifted, "A/B"), 104);
    EXPECT_EQ(order(shifted, "C"), 3);
    // The list holds all three canvases, C included: the layer decides which ones are shifted, not
    // which are collected.
    EXPECT_EQ(shifted->GetComponent<WDAutoSortLayer>()->mRenderList.size(), 3u);
    engine::GameObject* untouched = build("Nothing");
    ASSERT_TRUE(untouched);
    // No canvas is on the layer "Nothing", so there is no lowest order to shift from and both keep
    // their values.
    EXPECT_EQ(order(untouched, "A"), 5);
    EXPECT_EQ(order(untouched, "A/B"), 9);
}

}  // namespace
