#pragma once

#include <cstdint>
#include <string>

#include "_Base/dialogs/BaseDialog.h"
#include "engine/core/Handle.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace cash {

/// The player's cash page: the bound WeChat name and head picture, the red-envelope coupons and
/// what they are worth, and the way to the withdrawal dialog. While it is shown it follows the
/// coupon count and the WeChat binding through the bus, and shows the feed ad.
class UserAccountDialog : public BaseFramework::BaseDialog {
  public:
    /// Coupons to the yuan: the rate shown to the player is fixed on the client.
    static constexpr int64_t COUPONS_PER_YUAN = 10000;

    engine::Handle<engine::ui::RawImage> headImg;
    engine::Handle<engine::ui::Text> nameText;
    /// Left to the template (the code does not drive it).
    engine::Handle<engine::ui::Text> userCodeText;
    engine::Handle<engine::ui::Text> redEnvelopeText;
    engine::Handle<engine::ui::Text> moneyText;
    engine::Handle<engine::ui::Button> withDrawBtn;
    /// Left to the template (the code does not drive it).
    engine::Handle<engine::ui::Button> smashEggBtn;

    /// Shows the bound WeChat nickname and fetches its head picture; nothing while unbound.
    void CheckWeChatLogin();
    void OnRedEnvelopeChange(int64_t redEnvelope);

    /// `coupons` / 10000 as a 32-bit float in its short text form: 3500 reads "0.35".
    static std::string MoneyText(int64_t coupons);

    std::string TypeName() const override { return "UserAccountDialog"; }

  protected:
    void Awake() override;
    void OnEnable() override;
    void AfterDisable() override;

  private:
    void OnWithDrawClick();
};

}  // namespace cash
