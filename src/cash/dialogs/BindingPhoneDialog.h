#pragma once

#include <string>

#include "_Base/dialogs/BaseDialog.h"
#include "cash/CashRecords.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace cash {

/// Binds a mainland mobile number to the cash account with a code sent by text message, then
/// leads to the withdrawal account form with the rule it was given.
class BindingPhoneDialog : public BaseFramework::BaseDialog {
  public:
    /// Seconds before another code may be asked for.
    static constexpr int CODE_WAIT_SECONDS = 60;

    engine::Handle<engine::ui::Button> closeBtn;
    engine::Handle<engine::ui::InputField> phoneNumInptf;
    engine::Handle<engine::ui::InputField> codeInptf;
    engine::Handle<engine::ui::Text> getCodeBtnText;
    engine::Handle<engine::ui::Button> getCodeBtn;
    /// On: the player accepts the user and privacy agreements.
    engine::Handle<engine::ui::Toggle> agreementToggle;
    /// Left to the template: they open the agreement pages.
    engine::Handle<engine::ui::Button> userAgreementBtn;
    engine::Handle<engine::ui::Button> privacyAgreementBtn;
    engine::Handle<engine::ui::Button> commitButton;
    /// A binding request is on its way.
    bool isBinding = false;
    bool isWeChat = false;
    /// The rule handed to the account form after the binding.
    CashRule cashRule;

    void SetRule(bool isWeChat, const CashRule& cashRule);
    void OnBindingSuccess();
    /// The resend countdown: "59秒" at once, one less every second down to "0秒", then "获取"
    /// and the button can be tapped again. It does not wait for the server.
    engine::Routine WaitNextCode();

    void OnGetCodeClick();
    void OnCommitClick();

    std::string TypeName() const override { return "BindingPhoneDialog"; }

  protected:
    void Awake() override;

  private:
    std::string Number() const;
};

}  // namespace cash
