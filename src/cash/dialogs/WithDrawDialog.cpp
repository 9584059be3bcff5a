/*
 * Takes a withdrawal from the choice of an amount to the server's answer. WithDrawDialog fetches
 * the rules, builds toggle items for them in the group of their channel and keeps the chosen rule
 * in ruleSelected; the withdraw tap applies at once for a WeChat rule and opens
 * WithDrawAccountDialog for another. Both dialogs settle the answer in TakeApplyAnswer, which
 * needs no dialog. A separate chain of callbacks binds a WeChat account, with an app-wide flag to
 * hold off repeated taps. Callbacks reach the dialogs through handles, since an answer may come
 * after closing.
 */
#include "cash/dialogs/WithDrawDialog.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "_Base/dialogs/DialogManager.h"
#include "_Base/dialogs/MessageBoxManager.h"
#include "_Base/events/EventManager.h"
#include "_Base/extensions/HandleExtension.h"
#include "_Base/extensions/StringExtension.h"
#include "_Base/localization/Localization.h"
#include "_Base/log/Log.h"
#include "cash/Balances.h"
#include "cash/CashServerHelper.h"
#include "cash/WeChatUtil.h"
#include "core/Const.h"
#include "core/NumFormatUtil.h"
#include "core/UpwardCalls.h"
#include "engine/core/App.h"
#include "engine/text/Font.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "session/records/PlayerData.h"
#include "session/store/PlayerPrefsUtil.h"

using session::AccountInfo;
using session::CounterInfo;
using session::PlayerData;
using session::PlayerPrefsUtil;
using session::WXToken;
using session::WXUnionID;

using core::Const;
using core::NumFormatUtil;
using core::UpwardCalls;

namespace cash {

using BaseFramework::Localization;
using BaseFramework::MessageBoxManager;
using BaseFramework::StringExtension;

namespace {

constexpr const char* kTag = "WithDrawDialog";
constexpr const char* SUBMITTED = "已提交提现申请,请等待审核";
constexpr float SUBMITTED_SECONDS = 2.0f;

// Kept in the App's state and not in a dialog, so the static steps of the binding chain can clear
// it when no dialog is left.
struct BindingState {
    bool isWXBinding = false;
};

void Toast(const std::string& text) {
    MessageBoxManager::ShowMessage(text, WithDrawDialog::MESSAGE_SECONDS);
}

/// Applying again with the same form after a lost answer is the same application: the server
/// answers the first one's answer and takes the coupons once. (A changed form is another
/// application; the server's daily limit refuses it if the first went through.)
std::string ApplyOperation(const CashRule& rule, const std::string& phone,
                           const std::string& name) {
    // Rule 3 with phone P and name N gives "apply:3:P:N". A WeChat application passes both texts
    // empty and gives "apply:3::", so repeating it for the same rule gives the same key.
    return "apply:" + std::to_string(rule.id) + ":" + phone + ":" + name;
}

/// The answer to an application, from either dialog. Code 0: the answer's balances become the
/// wallet and the day's withdrawal is counted (saved at once: the limit must hold across a
/// restart). Any other code: its toast, and the wallet stays as it was. True on success.
bool TakeApplyAnswer(const ResponseData<BalanceResult>& r) {
    if (r.code == CashServerErrorCode::C_0) {
        MessageBoxManager::ShowMessage(Localization::Text("withdraw_submitted", SUBMITTED),
                                       SUBMITTED_SECONDS);
        TakeBalance(r.data.balance);
        CounterInfo& counter = PlayerData::counterInfo();
        // This count is what OnWitchDrawClick and OnCommitClick test to refuse a second withdrawal
        // on the same day.
        counter.withDrawCountToday += 1;
        counter.Save();
        PlayerData::userInfo().Save();
        return true;
    }
    BaseFramework::Log::W(kTag, "application refused: " + std::to_string(r.code));
    switch (r.code) {
        case CashServerErrorCode::C_50101:
            Toast(Localization::Text("withdraw_bad_rule", "提现规则错误,无法提现"));
            break;
        case CashServerErrorCode::C_50102:
            Toast(Localization::Text("withdraw_few_coupons_server", "红包券数量不足,无法提现"));
            break;
        case CashServerErrorCode::C_50103:
            Toast(Localization::Text("withdraw_no_account", "提现账号信息不足,无法提现"));
            break;
        case CashServerErrorCode::C_50104:
            Toast(Localization::Text("withdraw_newbie_used", "新人专享资格已经使用过,无法提现"));
            break;
        case CashServerErrorCode::C_50105:
            // For this code the server's own message is shown; the other cases use local texts,
            // and the default one includes the code.
            Toast(r.message);
            break;
        default:
            Toast(StringExtension::Format(
                Localization::Text("common_network_error_code", "网络错误 {0}"), r.code));
            break;
    }
    return false;
}

/// The text without blanks around it: a name of spaces is no name.
std::string Trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    // For "  ab " the first kept index is 2 and the last is 3, so 3 - 2 + 1 = 2 characters remain.
    // Text made of blanks returns before this sum, where the search would give npos.
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool WeChatBound() {
    // There is no separate bound flag: an account counts as bound once its union ID record is no
    // longer the default one.
    return !PlayerData::accountInfo().wxUnionID.IsDefult();
}

/// Puts the head picture at `url` into the dialog's head image when it arrives, if the dialog
/// is still there.
void LoadHead(engine::Handle<WithDrawDialog> dialog, const std::string& url) {
    if (url.empty()) return;
    WeChatUtil::GetImage(url, [dialog](bool ok, std::shared_ptr<engine::Texture> image) {
        WithDrawDialog* d = dialog.Get();
        if (!ok || !image || !d) return;
        if (auto* head = d->wxHeadImage.Get()) {
            // Framed in a circle, as on the account page and the currency panel.
            head->texture = image->CircleCut();
            head->gameObject()->SetActive(true);
        }
    });
}

}  // namespace

// ---- CashRuleItem -------------------------------------------------------------------------------

void CashRuleItem::Awake() {
    // The listener looks up onValueChange when the toggle changes, so it can be added here before
    // SetCashRule supplies the callback. Until then a change does nothing.
    engine::Handle<CashRuleItem> self(this);
    if (auto* t = toggle.Get())
        t->onValueChanged.AddListener([self](bool) {
            CashRuleItem* item = self.Get();
            if (item && item->onValueChange) item->onValueChange();
        });
}

void CashRuleItem::OnDisable() {
    // Hidden with its group while chosen: the choice goes with it.
    auto* t = toggle.Get();
    if (!t || !t->isOn()) return;
    // Switching off without notice keeps the listener from Awake silent; the callback is then
    // called directly, so the dialog hears of the lost choice once and not twice.
    t->SetIsOnWithoutNotify(false);
    if (onValueChange) onValueChange();
}

// The rule is copied into the item, so the item stays usable after the server answer it came from
// is gone. CheckRuleIsOn later reads this copy.
void CashRuleItem::SetCashRule(const CashRule& rule, std::function<void()> onChange) {
    cashRule = rule;
    onValueChange = std::move(onChange);
    if (auto* t = rmbText.Get())
        t->SetText(StringExtension::Format(Localization::Text("withdraw_rule_yuan", "{0}元"),
                                           rule.out_amount));
    if (auto* t = needText.Get())
        t->SetText(StringExtension::Format(
            Localization::Text("withdraw_rule_cost", "兑换{0}红包券"), rule.in_amount));
    BaseFramework::SetShown(newUserLimitImg, rule.type == CashRule::TYPE_NEW_USER);
}

// ---- WithDrawDialog -----------------------------------------------------------------------------

bool WithDrawDialog::isWXBinding() {
    return engine::App::Current().State<BindingState>().isWXBinding;
}

void WithDrawDialog::SetWXBinding(bool binding) {
    engine::App::Current().State<BindingState>().isWXBinding = binding;
}

void WithDrawDialog::Awake() {
    BaseDialog::Awake();
    // The flag outlives the dialog, so a new one clears whatever an earlier one left set.
    SetWXBinding(false);
    BaseFramework::OnClick(closeBtn, this, &BaseFramework::Dialog::Close);
    if (auto* b = historyBtn.Get()) b->onClick.AddListener([] { OpenDialogNamed(HISTORY_DIALOG); });
    CheckCashRuleList();
    BaseFramework::OnClick(withDrawBtn, this, &WithDrawDialog::OnWitchDrawClick);
    engine::Handle<WithDrawDialog> self(this);
    // Ties a channel toggle to the group it shows. The listener holds handles to the dialog and
    // the group, and a channel the template lacks is skipped.
    auto follow = [self](engine::ui::Toggle* channel,
                         engine::Handle<engine::ui::ToggleGroup> group) {
        if (!channel) return;
        channel->onValueChanged.AddListener([self, group](bool on) {
            if (WithDrawDialog* d = self.Get()) d->OnChannelChanged(group, on);
        });
    };
    follow(toggleWeChat.Get(), cashRuleGroupWeChat);
    follow(toggleAliPay.Get(), cashRuleGroupAliPay);
    // An account bound earlier is drawn here; one bound while the dialog is open is drawn by
    // BlindWXSuccess with another button text.
    if (WeChatBound())
        ShowBoundWeChat(PlayerData::accountInfo().wxUnionID,
                        Localization::Text("withdraw_wechat_bound", WECHAT_BOUND));
    BaseFramework::OnClick(wxBindBtn, this, &WithDrawDialog::OnWXBlindClick);
}

void WithDrawDialog::OnEnable() {
    BaseDialog::OnEnable();
    // Draws the present count first, because the event reports changes only.
    OnRedEnvelopeChange(PlayerData::userInfo().redEnvelope);
    BaseFramework::EventManager::AddEvent(Const::EventKey::ON_REDENVELOPE_CHANGE, this,
                                          &WithDrawDialog::OnRedEnvelopeChange);
}

void WithDrawDialog::AfterDisable() {
    BaseFramework::EventManager::RemoveEvent(Const::EventKey::ON_REDENVELOPE_CHANGE, this,
                                             &WithDrawDialog::OnRedEnvelopeChange);
    BaseDialog::AfterDisable();
}

void WithDrawDialog::OnRedEnvelopeChange(int64_t redEnvelope) {
    if (auto* t = currentRedEnvolopeText.Get()) t->SetText(std::to_string(redEnvelope));
}

void WithDrawDialog::OnChannelChanged(engine::Handle<engine::ui::ToggleGroup> group, bool on) {
    // Hiding a group switches its chosen item off (CashRuleItem::OnDisable).
    BaseFramework::SetShown(group, on);
    RebuildLayout();
    CheckRuleIsOn();
}

// Lays the panel out at once and again a frame later, so that changes which settle during the
// frame are taken in too. The second pass runs as a routine of this dialog and is left out while
// the dialog is not active in the hierarchy.
void WithDrawDialog::RebuildLayout() {
    engine::ui::LayoutRebuilder::ForceRebuildLayoutImmediate(panel3_2.Get());
    if (gameObject()->activeInHierarchy())
        engine::App::Current().routines().Start(this, RebuildNextFrame());
}

engine::Routine WithDrawDialog::RebuildNextFrame() {
    co_await engine::NextFrame{};
    engine::ui::LayoutRebuilder::ForceRebuildLayoutImmediate(panel3_2.Get());
}

// Asks for the rules and builds their items when the answer comes. On failure the first callback
// asks again and the second closes the dialog. A failed answer returns before any item is made, so
// asking again does not list a rule twice.
void WithDrawDialog::CheckCashRuleList() {
    engine::Handle<WithDrawDialog> self(this);
    CashServerHelper::CashRuleList([self](const ResponseData<CashRules>& r) {
        WithDrawDialog* d = self.Get();
        if (!d) return;
        if (r.code != CashServerErrorCode::C_0) {
            BaseFramework::Log::W(kTag,
                                  "the rule list could not be had: " + std::to_string(r.code));
            UpwardCalls::Current().ShowNetworkError(
                [self] {
                    if (WithDrawDialog* again = self.Get()) again->CheckCashRuleList();
                },
                [self] {
                    if (WithDrawDialog* gone = self.Get()) gone->Close();
                });
            return;
        }
        // A successful answer with no rules is accepted quietly: nothing is listed and no error is
        // shown.
        if (r.data.items.empty()) return;
        if (!d->cashRuleItemPrefab) {
            BaseFramework::Log::E(kTag, "the template has no rule item; no rule can be listed");
            return;
        }
        for (const CashRule& rule : r.data.items) {
            // Rules are split in two: an out_type of OUT_WECHAT goes to the WeChat group, any
            // other value to the AliPay group.
            const bool weChat = rule.out_type == CashRule::OUT_WECHAT;
            engine::ui::ToggleGroup* group =
                (weChat ? d->cashRuleGroupWeChat : d->cashRuleGroupAliPay).Get();
            // A missing group skips just the rules of its own channel; those of the other are
            // still listed.
            if (!group) continue;
            engine::GameObject* object =
                d->cashRuleItemPrefab->Instantiate(&group->gameObject()->transform());
            CashRuleItem* item = object ? object->GetComponent<CashRuleItem>() : nullptr;
            // An object without the component on its root is destroyed, so that no lifeless entry
            // stays in the group. The remaining rules are still tried.
            if (!item) {
                BaseFramework::Log::E(kTag, "a rule item could not be made");
                if (object) engine::GameObject::Destroy(object);
                continue;
            }
            // The callback is handed over last, by SetCashRule, so a toggle change caused by
            // joining the group or by activation does not reach CheckRuleIsOn.
            if (auto* t = item->toggle.Get()) t->SetGroup(group);
            object->SetActive(true);
            item->SetCashRule(rule, [self] {
                if (WithDrawDialog* owner = self.Get()) owner->CheckRuleIsOn();
            });
            (weChat ? d->wechatRuleItems : d->alipayRuleItems).emplace_back(item);
        }
        // One layout pass after the loop covers all the new items.
        d->RebuildLayout();
    });
}

void WithDrawDialog::CheckRuleIsOn() {
    // Cleared first, so that ruleSelected stays empty when no channel or no item is on; the
    // withdraw tap then asks for an amount. The rule is copied out of the item and so does not
    // depend on the item's life.
    ruleSelected.reset();
    auto firstOn = [this](const std::vector<engine::Handle<CashRuleItem>>& items) {
        for (const auto& h : items) {
            CashRuleItem* item = h.Get();
            if (item && item->toggle && item->toggle->isOn()) {
                ruleSelected = item->cashRule;
                return;
            }
        }
    };
    // The AliPay items are searched only if the WeChat channel is off, so a choice in the other
    // channel never counts.
    if (toggleWeChat && toggleWeChat->isOn())
        firstOn(wechatRuleItems);
    else if (toggleAliPay && toggleAliPay->isOn())
        firstOn(alipayRuleItems);
}

// The checks run in a fixed order and the first that fails shows its message: channel, amount,
// coupons, WeChat binding, daily limit. With 3000 coupons and a rule that costs 5000, an unbound
// player is told about the coupons and not about the binding.
void WithDrawDialog::OnWitchDrawClick() {
    const bool weChatOn = toggleWeChat && toggleWeChat->isOn();
    const bool aliPayOn = toggleAliPay && toggleAliPay->isOn();
    if (!weChatOn && !aliPayOn)
        return Toast(Localization::Text("withdraw_choose_channel", CHOOSE_CHANNEL));
    if (!ruleSelected) return Toast(Localization::Text("withdraw_choose_amount", CHOOSE_AMOUNT));
    // A copy, because ruleSelected is reset whenever a toggle changes, while the rule has to stay
    // the same for the rest of the application.
    const CashRule rule = *ruleSelected;
    if (PlayerData::userInfo().redEnvelope < rule.in_amount)
        return Toast(Localization::Text("withdraw_few_coupons", NOT_ENOUGH_COUPONS));
    if (!WeChatBound()) return Toast(Localization::Text("withdraw_bind_first", BIND_WECHAT_FIRST));
    if (PlayerData::counterInfo().withDrawCountToday > 0)
        return Toast(Localization::Text("withdraw_once_a_day", ONCE_A_DAY));
    // The rule's own type decides here. A WeChat withdrawal uses the openid already stored and
    // needs no form; any other type needs an account typed in first.
    if (rule.out_type == CashRule::OUT_WECHAT) return WXWithDraw(rule);
    BaseFramework::DialogManager::Open<WithDrawAccountDialog>(
        [weChatOn, rule](WithDrawAccountDialog* d) { d->SetRule(weChatOn, rule); });
}

void WithDrawDialog::WXWithDraw(const CashRule& cashRule) {
    // A tap while an application is on its way is dropped without a message; the flag is cleared
    // when the answer comes.
    if (isWithDrawing) return;
    isWithDrawing = true;
    engine::Handle<WithDrawDialog> self(this);
    CashServerHelper::CashApply(
        cashRule.id, "", "", PlayerData::accountInfo().wxUnionID.openid,
        [self](const ResponseData<BalanceResult>& r) {
            // The answer is settled before the dialog is looked up, so wallet and daily count are
            // right even if the dialog has closed. The flag is cleared after a refusal too, which
            // lets the player try again.
            TakeApplyAnswer(r);
            if (WithDrawDialog* d = self.Get()) d->isWithDrawing = false;
        },
        ApplyOperation(cashRule, "", ""));
}

// Shared by Awake and BlindWXSuccess, which differ just in the button text they pass.
void WithDrawDialog::ShowBoundWeChat(const WXUnionID& unionID, const std::string& buttonText) {
    if (auto* t = wxBindBtnText.Get()) t->SetText(buttonText);
    if (auto* t = wxNameText.Get()) t->SetText(unionID.nickname);
    BaseFramework::SetShown(wxBindHint, false);
    LoadHead(engine::Handle<WithDrawDialog>(this), unionID.headimgurl);
}

// Starts the binding chain: login gives a code, the code gives a token, the token gives the user
// record, and BindToServer sends that record. Each step begins in the success branch of the one
// before. A tap does nothing while the window is open or once an account is bound.
void WithDrawDialog::OnWXBlindClick() {
    if (isWXBinding() || WeChatBound()) return;
    // The window in which a second tap is ignored ends after a second even if the native side
    // never answers; it ends with the dialog's routines if the dialog goes first.
    engine::App::Current().routines().Start(this, EndBindingWindow());
    SetWXBinding(true);
    engine::Handle<WithDrawDialog> self(this);
    WeChatUtil::Login([self](bool ok, const std::string& code) {
        if (!ok) {
            SetWXBinding(false);
            return;
        }
        WeChatUtil::GetAccessToken(code, [self](bool sent, const WXToken& token) {
            // A step can fail in two ways: the request itself fails, or an answer arrives with a
            // non-zero errcode. The user lookup below is tested the same way.
            if (!sent || token.errcode != 0) {
                BaseFramework::Log::W(kTag, "no WeChat token: " + std::to_string(token.errcode));
                SetWXBinding(false);
                return;
            }
            AccountInfo& account = PlayerData::accountInfo();
            // The token is saved before the user lookup and so is kept even if a later step fails.
            account.wxToken = token;
            account.Save();
            WeChatUtil::GetUnionID(
                token.access_token, token.openid, "zh_CN", [self](bool got, const WXUnionID& user) {
                    if (!got || user.errcode != 0) {
                        BaseFramework::Log::W(kTag,
                                              "no WeChat user: " + std::to_string(user.errcode));
                        return;
                    }
                    // The user record is just passed on here. It is written to the account when
                    // the server accepts it, so WeChatBound stays false until then.
                    BindToServer(self, user, BIND_RETRIES);
                });
        });
    });
}

engine::Routine WithDrawDialog::EndBindingWindow() {
    // After this second the flag no longer tells whether the chain is still running. Once a
    // binding has succeeded, it is WeChatBound that stops a further one.
    co_await engine::WaitSeconds{1.0f};
    SetWXBinding(false);
}

void WithDrawDialog::BlindWXToServer(const WXUnionID& unionID, int32_t retryCount) {
    // BindToServer is static and works with a handle, so the attempts can go on without this
    // object.
    BindToServer(engine::Handle<WithDrawDialog>(this), unionID, retryCount);
}

// Sends one binding attempt; retryCount is the number of attempts still allowed after it. With 2,
// failures lead to calls with 1 and then 0, so at most three requests go out. Any code other than
// C_0 is tried again while the count lasts, and the player sees a message only after the last
// attempt.
void WithDrawDialog::BindToServer(engine::Handle<WithDrawDialog> dialog, WXUnionID unionID,
                                  int32_t retryCount) {
    CashServerHelper::BindingWechat(
        unionID,
        [dialog, unionID, retryCount](const ResponseData<std::string>& r) {
            if (r.code == CashServerErrorCode::C_0) {
                AccountInfo& account = PlayerData::accountInfo();
                // The account is written before the event is raised, because listeners such as
                // UserAccountDialog::CheckWeChatLogin take no argument and read the new name and
                // picture from PlayerData.
                account.wxUnionID = unionID;
                account.Save();
                PlayerPrefsUtil::Flush();
                BaseFramework::EventManager::InvokeEvent(Const::EventKey::ON_WX_LOGIN);
                // With a dialog, BlindWXSuccess updates the texts and clears the flag; without
                // one, the flag is all that is left to clear.
                if (WithDrawDialog* d = dialog.Get())
                    d->BlindWXSuccess(unionID);
                else
                    SetWXBinding(false);
                return;
            }
            if (retryCount > 0) {
                // No host: the attempts go on after the dialog closed.
                engine::App::Current().routines().Start(
                    nullptr, RetryBinding(dialog, unionID, retryCount - 1));
                return;
            }
            BaseFramework::Log::W(kTag, "WeChat binding refused: " + std::to_string(r.code));
            if (r.code == CashServerErrorCode::C_30406)
                Toast(Localization::Text("withdraw_wechat_taken", WECHAT_TAKEN));
            else
                Toast(StringExtension::Format(
                    Localization::Text("withdraw_wechat_refused", WECHAT_REFUSED), r.code));
        },
        // Each attempt after a lost answer is the same binding.
        "wxbind:" + unionID.unionid);
}

// The parameters are taken by value because they have to live through the wait; a reference could
// outlive the callback's copy it pointed to.
engine::Routine WithDrawDialog::RetryBinding(engine::Handle<WithDrawDialog> dialog,
                                             WXUnionID unionID, int32_t retryCount) {
    co_await engine::WaitSeconds{BIND_RETRY_SECONDS};
    BindToServer(dialog, std::move(unionID), retryCount);
}

void WithDrawDialog::BlindWXSuccess(const WXUnionID& unionID) {
    ShowBoundWeChat(unionID, Localization::Text("withdraw_wechat_bound_now", WECHAT_BOUND_NOW));
    SetWXBinding(false);
}

// ---- WithDrawAccountDialog ----------------------------------------------------------------------

void WithDrawAccountDialog::Awake() {
    BaseDialog::Awake();
    BaseFramework::OnClick(closeBtn, this, &BaseFramework::Dialog::Close);
    BaseFramework::OnClick(commitBtn, this, &WithDrawAccountDialog::OnCommitClick);
}

// Has to run before a commit: isWeChat decides which fields OnCommitClick reads, and the id of
// cashRule is what is applied for. The same flag shows one channel's panel and picture and hides
// the other's, so the two are never shown together.
void WithDrawAccountDialog::SetRule(bool weChat, const CashRule& rule) {
    isWeChat = weChat;
    cashRule = rule;
    BaseFramework::SetShown(weChatPanel, weChat);
    BaseFramework::SetShown(weChatImg, weChat);
    BaseFramework::SetShown(aliPayPanel, !weChat);
    BaseFramework::SetShown(aliPayImg, !weChat);
    if (auto* t = moneyText.Get()) t->SetText("￥" + rule.out_amount);
}

void WithDrawAccountDialog::OnCommitClick() {
    // The daily count is tested again here, since it may have changed after the form was opened.
    if (isWithDrawing || PlayerData::counterInfo().withDrawCountToday > 0) return;
    // A field the template lacks reads as empty text, so a missing name field ends in the message
    // that asks for a name.
    auto read = [](const engine::Handle<engine::ui::InputField>& f) {
        return f ? Trimmed(f->text()) : std::string();
    };
    if (isWeChat) {
        const std::string name = read(weChatNameInptf);
        const std::string phone = read(weChatPhoneNumInptf);
        if (name.empty()) return Toast(Localization::Text("wda_enter_name", ENTER_NAME));
        if (!NumFormatUtil::IsMobilePhone(phone))
            return Toast(Localization::Text("wda_bad_phone", BAD_PHONE));
        // The second entry is trimmed as well, so stray blanks around either one do not make them
        // differ.
        if (phone != read(weChatPhoneNumInptf2))
            return Toast(Localization::Text("wda_phones_differ", PHONES_DIFFER));
        return WithDraw(phone, name);
    }
    const std::string name = read(aliPayNameInptf);
    const std::string account = read(aliPayPhoneNumInptf);
    if (name.empty()) return Toast(Localization::Text("wda_enter_name", ENTER_NAME));
    // An AliPay account may be a mobile number or an e-mail address, while the WeChat branch takes
    // a number only.
    if (!NumFormatUtil::IsMobilePhone(account) && !NumFormatUtil::IsEmail(account))
        return Toast(Localization::Text("wda_bad_account", BAD_ACCOUNT));
    if (account != read(aliPayPhoneNumInptf2))
        return Toast(Localization::Text("wda_accounts_differ", ACCOUNTS_DIFFER));
    WithDraw(account, name);
}

void WithDrawAccountDialog::WithDraw(const std::string& phone, const std::string& name) {
    // Set before the request, so OnCommitClick ignores further taps until the answer clears it.
    isWithDrawing = true;
    engine::Handle<WithDrawAccountDialog> self(this);
    CashServerHelper::CashApply(
        cashRule.id, phone, name, PlayerData::accountInfo().wxUnionID.openid,
        [self](const ResponseData<BalanceResult>& r) {
            // The wallet and the daily count are settled even if the form is gone by now. After a
            // refusal the form stays open with its text, so the player can correct it and send
            // again; success closes it.
            const bool ok = TakeApplyAnswer(r);
            WithDrawAccountDialog* d = self.Get();
            if (!d) return;
            d->isWithDrawing = false;
            if (ok) d->Close();
        },
        ApplyOperation(cashRule, phone, name));
}

// ---- WDAutoSortLayer, WDUtil --------------------------------------------------------------------

void WDAutoSortLayer::Awake() {
    // Renumbers the canvases on one sorting layer under this object, its own included, so that the
    // lowest gets baseOrder and the gaps between them stay. With baseOrder 100, the orders 3, 5
    // and 9 become 100, 102 and 106.
    mRenderList.clear();
    std::vector<engine::ui::Canvas*> found;
    // A std::function, because the lambda has to call itself for each child. It visits a node
    // before its children.
    std::function<void(engine::GameObject*)> collect = [&](engine::GameObject* o) {
        for (auto* c : o->GetComponents<engine::ui::Canvas>())
            if (std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
        for (size_t i = 0; i < o->transform().childCount(); ++i)
            collect(o->transform().GetChild(i)->gameObject());
    };
    collect(gameObject());
    int64_t lowest = std::numeric_limits<int64_t>::max();
    for (auto* c : found) {
        // The list takes the canvases of all layers; the lowest order is sought only among those
        // on the wanted layer.
        mRenderList.emplace_back(c);
        if (c->sortingLayerName() == layer) lowest = std::min<int64_t>(lowest, c->sortingOrder());
    }
    // The starting value is beyond any canvas order, so finding it unchanged means no canvas is on
    // the layer and there is nothing to renumber.
    if (lowest == std::numeric_limits<int64_t>::max()) return;
    for (auto* c : found) {
        if (c->sortingLayerName() != layer) continue;
        // Worked out in 64 bits, because the sum could pass the range of int before it is clamped.
        const int64_t order = int64_t{c->sortingOrder()} + baseOrder - lowest;
        // Orders stay within what a canvas can hold.
        c->SetSortingOrder(static_cast<int>(std::clamp<int64_t>(
            order, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())));
    }
}

void WDUtil::SetActive(engine::GameObject* object, bool status) {
    // Compares the object's own flag and not its visibility in the hierarchy, so an object under a
    // hidden parent can still be switched. A null object is ignored, and so is a state already
    // set.
    if (object && object->activeSelf() != status) object->SetActive(status);
}

// Adds up the advance widths of the glyphs at the text's size and weight. The message is decoded
// first, so a Chinese character of three UTF-8 bytes counts as one glyph. Line breaks get no
// special treatment, and without a text component the result is 0.
float WDUtil::CalculateLengthOfText(const std::string& message, engine::ui::Text* txt) {
    if (!txt) return 0;
    auto& fonts = engine::text::FontLibrary::Current();
    float width = 0;
    for (char32_t c : engine::ui::DecodeUtf8(message))
        width += fonts.GetGlyph(c, txt->fontSize(), txt->bold()).advance;
    return width;
}

// ---- opening by name ----------------------------------------------------------------------------

BaseFramework::Dialog* OpenDialogNamed(const std::string& name) {
    // Picks the dialog by its base class, so any template whose root carries a dialog component
    // can be opened by name alone.
    auto pick = [](engine::GameObject& root) -> BaseFramework::Dialog* {
        return root.GetComponent<BaseFramework::Dialog>();
    };
    BaseFramework::Dialog* d = BaseFramework::DialogManager::Instance().OpenNamed(name, pick, {});
    // The failure is logged here and null is still returned, so a caller that uses the result has
    // to test it.
    if (!d) BaseFramework::Log::E(kTag, "the dialog " + name + " could not be opened");
    return d;
}

}  // namespace cash
