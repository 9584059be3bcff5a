#pragma once

// The withdrawal screens: the dialog that lists the cash rules by payout channel, binds WeChat
// and applies for a withdrawal, and the account form an Alipay rule goes through first.
//
// What holds:
// - Only the cash server's answer changes the wallet: code 0 overwrites both balances with the
//   answer's and counts the day's withdrawal; every refusal shows its toast and changes nothing.
//   An answer that arrives after its dialog closed is still taken, so nothing the server did is
//   lost on the client.
// - At most one application per dialog is on its way; a tap meanwhile sends nothing.
// - A WeChat binding runs on by itself once the player allowed it: its retries (four attempts one
//   second of game time apart) go on after the dialog closed, and touch the dialog only through
//   handles.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "_Base/dialogs/BaseDialog.h"
#include "cash/CashRecords.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/resources/Template.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "session/records/AccountInfo.h"

namespace cash {

/// One listed cash rule: a toggle in its channel's group, the amount in yuan, the coupons it
/// takes, and the new-user badge.
class CashRuleItem : public engine::Component {
  public:
    engine::Handle<engine::ui::Toggle> toggle;
    engine::Handle<engine::ui::Image> newUserLimitImg;
    engine::Handle<engine::ui::Text> rmbText;
    engine::Handle<engine::ui::Text> needText;
    /// Called on every change of the toggle, and when the item is hidden while on.
    std::function<void()> onValueChange;
    CashRule cashRule;

    void SetCashRule(const CashRule& rule, std::function<void()> onChange);

    std::string TypeName() const override { return "CashRuleItem"; }

  protected:
    void Awake() override;
    void OnDisable() override;
};

class WithDrawDialog : public BaseFramework::BaseDialog {
  public:
    static constexpr const char* CHOOSE_CHANNEL = "请选择提现方式";
    static constexpr const char* CHOOSE_AMOUNT = "请选择你提现的额度";
    static constexpr const char* NOT_ENOUGH_COUPONS = "红包券不足，您可以通过砸蛋获取红包券";
    static constexpr const char* BIND_WECHAT_FIRST = "请先绑定微信";
    static constexpr const char* ONCE_A_DAY = "今天已进行过提现，请明天再来";
    static constexpr const char* WECHAT_BOUND = "已绑定微信";
    static constexpr const char* WECHAT_BOUND_NOW = "已绑定微信账号";
    static constexpr const char* WECHAT_TAKEN = "该微信已绑定过其它账号无法绑定";
    /// "{0}" is the server's code.
    static constexpr const char* WECHAT_REFUSED = "服务器校验失败，无法绑定该微信,{0}";
    /// The dialog the history button opens, by its template's name.
    static constexpr const char* HISTORY_DIALOG = "WithDrawHistoryDialog";
    /// Attempts of a WeChat binding after the first, one second apart.
    static constexpr int32_t BIND_RETRIES = 3;
    static constexpr float BIND_RETRY_SECONDS = 1.0f;
    static constexpr float MESSAGE_SECONDS = 1.5f;

    engine::Handle<engine::ui::Button> closeBtn;
    engine::Handle<engine::ui::Text> currentRedEnvolopeText;
    engine::Handle<engine::ui::Button> historyBtn;
    engine::Handle<engine::ui::Toggle> toggleWeChat;
    engine::Handle<engine::ui::Toggle> toggleAliPay;
    engine::Handle<engine::ui::RawImage> wxHeadImage;
    engine::Handle<engine::ui::Text> wxNameText;
    engine::Handle<engine::ui::Button> wxBindBtn;
    engine::Handle<engine::ui::Text> wxBindBtnText;
    /// The line that asks for a binding; it goes once WeChat is bound (optional).
    engine::Handle<engine::GameObject> wxBindHint;
    engine::Handle<engine::ui::RectTransform> panel3_2;
    engine::Handle<engine::ui::ToggleGroup> cashRuleGroupWeChat;
    engine::Handle<engine::ui::ToggleGroup> cashRuleGroupAliPay;
    /// The item template (part of the dialog's template, never shown itself).
    std::shared_ptr<const engine::resources::Template> cashRuleItemPrefab;
    engine::Handle<engine::ui::Button> withDrawBtn;
    std::optional<CashRule> ruleSelected;
    std::vector<engine::Handle<CashRuleItem>> wechatRuleItems;
    std::vector<engine::Handle<CashRuleItem>> alipayRuleItems;
    bool isWithDrawing = false;

    /// A WeChat binding is under way (application-wide: one binding at a time).
    static bool isWXBinding();
    static void SetWXBinding(bool binding);

    void CheckCashRuleList();
    void CheckRuleIsOn();
    void OnWitchDrawClick();
    void WXWithDraw(const CashRule& cashRule);
    void OnWXBlindClick();
    /// Asks the cash server to bind `unionID`; on a refusal tries again `retryCount` more times.
    void BlindWXToServer(const session::WXUnionID& unionID, int32_t retryCount);
    void BlindWXSuccess(const session::WXUnionID& unionID);
    void OnRedEnvelopeChange(int64_t redEnvelope);

    std::string TypeName() const override { return "WithDrawDialog"; }

  protected:
    void Awake() override;
    void OnEnable() override;
    void AfterDisable() override;

  private:
    void OnChannelChanged(engine::Handle<engine::ui::ToggleGroup> group, bool on);
    /// Lays `panel3_2` out now and once more in the next frame (items shown this frame may
    /// change their size in the late phase).
    void RebuildLayout();
    engine::Routine RebuildNextFrame();
    void ShowBoundWeChat(const session::WXUnionID& unionID, const std::string& buttonText);
    engine::Routine EndBindingWindow();

    /// The binding steps after the dialog's click; they hold the dialog only by handle.
    static void BindToServer(engine::Handle<WithDrawDialog> dialog, session::WXUnionID unionID,
                             int32_t retryCount);
    static engine::Routine RetryBinding(engine::Handle<WithDrawDialog> dialog,
                                        session::WXUnionID unionID, int32_t retryCount);
};

/// The withdrawal account form: name and phone twice for WeChat, name and account twice for
/// Alipay, then the application.
class WithDrawAccountDialog : public BaseFramework::BaseDialog {
  public:
    static constexpr const char* ENTER_NAME = "请输入姓名";
    static constexpr const char* BAD_PHONE = "手机号格式错误";
    static constexpr const char* PHONES_DIFFER = "两次手机号输入不一致";
    static constexpr const char* BAD_ACCOUNT = "账号格式错误";
    static constexpr const char* ACCOUNTS_DIFFER = "两次账号输入不一致";

    engine::Handle<engine::ui::Button> closeBtn;
    engine::Handle<engine::ui::Text> moneyText;
    engine::Handle<engine::GameObject> weChatPanel;
    engine::Handle<engine::GameObject> weChatImg;
    engine::Handle<engine::ui::InputField> weChatNameInptf;
    engine::Handle<engine::ui::InputField> weChatPhoneNumInptf;
    engine::Handle<engine::ui::InputField> weChatPhoneNumInptf2;
    engine::Handle<engine::GameObject> aliPayPanel;
    engine::Handle<engine::GameObject> aliPayImg;
    engine::Handle<engine::ui::InputField> aliPayNameInptf;
    engine::Handle<engine::ui::InputField> aliPayPhoneNumInptf;
    engine::Handle<engine::ui::InputField> aliPayPhoneNumInptf2;
    engine::Handle<engine::ui::Button> commitBtn;
    bool isWeChat = false;
    CashRule cashRule;
    bool isWithDrawing = false;

    /// Shows the form of the channel and the rule's amount. The phone binding opens the form
    /// with it too.
    void SetRule(bool weChat, const CashRule& rule);
    void OnCommitClick();
    void WithDraw(const std::string& phone, const std::string& name);

    std::string TypeName() const override { return "WithDrawAccountDialog"; }

  protected:
    void Awake() override;
};

/// Shifts the drawing order of the canvases on one sorting layer in its subtree so that the
/// lowest of them gets `baseOrder` and the others keep their distance to it.
class WDAutoSortLayer : public engine::Component {
  public:
    std::string layer = "Default";
    int32_t baseOrder = 0;
    /// The canvases found when it was created, each once.
    std::vector<engine::Handle<engine::ui::Canvas>> mRenderList;

    std::string TypeName() const override { return "WDAutoSortLayer"; }

  protected:
    void Awake() override;
};

struct WDUtil {
    /// Changes the object's own active flag when it exists and the flag differs.
    static void SetActive(engine::GameObject* object, bool status);
    /// The width in pixels of `message` in `txt`'s font, size and style (the characters'
    /// advances); 0 without a text widget.
    static float CalculateLengthOfText(const std::string& message, engine::ui::Text* txt);
};

/// Opens a dialog by its template's name (a dialog of another folder, or one that may not be
/// there yet). Null, with a log line naming it, when it cannot be opened.
BaseFramework::Dialog* OpenDialogNamed(const std::string& name);

}  // namespace cash
