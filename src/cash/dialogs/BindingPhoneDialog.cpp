/*
 * Runs the phone-binding form. A tap on the code button asks the server to send a code to the
 * typed number and starts a countdown on that button; a tap on commit checks the form and sends
 * number and code together. SetRule stores the channel and rule that OnBindingSuccess later hands
 * to the account form, so it has to run before a binding succeeds. A successful answer is written
 * to the account record first; the dialog, if it still exists, then closes and gives way to the
 * account form.
 */
#include "cash/dialogs/BindingPhoneDialog.h"

#include "_Base/dialogs/DialogManager.h"
#include "_Base/dialogs/MessageBoxManager.h"
#include "_Base/extensions/HandleExtension.h"
#include "_Base/extensions/StringExtension.h"
#include "_Base/localization/Localization.h"
#include "cash/CashServerHelper.h"
#include "cash/dialogs/WithDrawDialog.h"
#include "core/NumFormatUtil.h"
#include "core/UpwardCalls.h"
#include "engine/core/App.h"
#include "session/records/PlayerData.h"

using session::AccountInfo;
using session::PlayerData;

using core::NumFormatUtil;
using core::UpwardCalls;

namespace cash {

using BaseFramework::Localization;
using BaseFramework::MessageBoxManager;

namespace {

constexpr const char* WRONG_NUMBER = "手机号码格式错误";

/// The withdrawal account form, for the rule the binding was started with.
void OpenAccountForm(bool isWeChat, const CashRule& rule) {
    // The lambda holds its own copy of the rule, so the form can be filled without the binding
    // dialog, which is closed by then.
    BaseFramework::DialogManager::Open<WithDrawAccountDialog>(
        [isWeChat, rule](WithDrawAccountDialog* form) { form->SetRule(isWeChat, rule); });
}

}  // namespace

void BindingPhoneDialog::Awake() {
    BaseDialog::Awake();
    BaseFramework::OnClick(closeBtn, this, &BaseFramework::Dialog::Close);
    BaseFramework::OnClick(getCodeBtn, this, &BindingPhoneDialog::OnGetCodeClick);
    BaseFramework::OnClick(commitButton, this, &BindingPhoneDialog::OnCommitClick);
}

void BindingPhoneDialog::SetRule(bool weChat, const CashRule& rule) {
    isWeChat = weChat;
    cashRule = rule;
}

std::string BindingPhoneDialog::Number() const {
    const auto* f = phoneNumInptf.Get();
    return f ? f->text() : std::string();
}

void BindingPhoneDialog::OnGetCodeClick() {
    const std::string number = Number();
    if (!NumFormatUtil::IsMobilePhone(number)) {
        MessageBoxManager::ShowMessage(Localization::Text("bind_wrong_number", WRONG_NUMBER), 1.5f);
        return;
    }
    // Disabled before the request goes out: WaitNextCode is what enables the button again, so taps
    // cannot start a second countdown beside the first.
    if (auto* b = getCodeBtn.Get()) b->SetInteractable(false);
    engine::App::Current().routines().Start(this, WaitNextCode());
    // The callback captures nothing of the dialog, so an answer that comes after closing can still
    // report its error.
    CashServerHelper::SendVerifyCode(number, [](const ResponseData<std::string>& r) {
        if (r.code != CashServerErrorCode::C_0) UpwardCalls::Current().ShowNetworkError({}, {});
    });
}

engine::Routine BindingPhoneDialog::WaitNextCode() {
    // Each step waits for its second counted from the tap, so frame lengths do not add up to a
    // late end.
    auto& clock = engine::App::Current().clock();
    const double start = clock.time();
    for (int left = CODE_WAIT_SECONDS - 1; left >= 0; --left) {
        if (auto* t = getCodeBtnText.Get())
            t->SetText(BaseFramework::StringExtension::Format(
                Localization::Text("bind_seconds", "{0}秒"), left));
        // With a wait of 60, left = 59 is due at start + 1 and left = 0 at start + 60. A step that
        // wakes 0.05 s late makes the next wait 0.05 s shorter.
        const double due = start + (CODE_WAIT_SECONDS - left);
        co_await engine::WaitSeconds{static_cast<float>(due - clock.time())};
    }
    if (auto* t = getCodeBtnText.Get()) t->SetText(Localization::Text("bind_get_code", "获取"));
    if (auto* b = getCodeBtn.Get()) b->SetInteractable(true);
}

void BindingPhoneDialog::OnCommitClick() {
    const std::string number = Number();
    const auto* code = codeInptf.Get();
    const auto* agreed = agreementToggle.Get();
    // The checks form one chain, so the first that fails supplies the message and the rest are
    // skipped. The code field is tested for null before its text is read.
    std::string refusal;
    if (isBinding)
        refusal = Localization::Text("bind_busy", "绑定中");
    else if (!NumFormatUtil::IsMobilePhone(number))
        refusal = Localization::Text("bind_wrong_number", WRONG_NUMBER);
    else if (!code || code->text().empty())
        refusal = Localization::Text("bind_no_code", "验证码为空");
    else if (!agreed || !agreed->isOn())
        refusal = Localization::Text("bind_need_agree", "需同意用户协议与隐私协议");
    if (!refusal.empty()) {
        MessageBoxManager::ShowMessage(refusal, 1.5f);
        return;
    }
    // Set before the request is sent, so a second tap gets the busy message and not a second
    // request.
    isBinding = true;
    engine::Handle<BindingPhoneDialog> self(this);
    CashServerHelper::BindingPhone(number, code->text(),
                                   [self, number](const ResponseData<std::string>& r) {
                                       if (r.code != CashServerErrorCode::C_0) {
                                           // The form stays "绑定中": a binding whose answer was
                                           // lost may have been applied. Closing the dialog (it
                                           // is destroyed) and opening it again starts afresh.
                                           UpwardCalls::Current().ShowNetworkError({}, {});
                                           return;
                                       }
                                       // The number is stored and saved before the dialog is
                                       // looked up, so a binding that succeeds after the player
                                       // closed the form is still kept.
                                       AccountInfo& account = PlayerData::accountInfo();
                                       account.phone = number;
                                       account.Save();
                                       if (BindingPhoneDialog* d = self.Get())
                                           d->OnBindingSuccess();
                                   });
}

void BindingPhoneDialog::OnBindingSuccess() {
    // Copied before Close, so that nothing is read from the dialog's members once it has been
    // closed.
    const bool weChat = isWeChat;
    const CashRule rule = cashRule;
    Close();
    MessageBoxManager::ShowMessage(Localization::Text("bind_done", "绑定手机号成功"), 1.5f);
    OpenAccountForm(weChat, rule);
}

}  // namespace cash
