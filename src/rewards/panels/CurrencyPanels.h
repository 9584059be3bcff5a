#pragma once

#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace rewards {

/// The coin bar of the main screen: highest level, coins and income per second.
class MoneyPanel : public engine::Component {
  public:
    engine::Handle<engine::ui::Text> maxLvInfo, moneyText, moneyEarnText;
    std::string TypeName() const override { return "MoneyPanel"; }

  protected:
    void Start() override;

  private:
    void OnNewLevel(int32_t level);
    void OnMoneyChange(double coin);
    void OnEarnChange(double earn);
    void OnSpeedUpChange();
};

/// The diamond and coupon bar of the main screen, with the player's head picture and the
/// cash-out badge; in the cash-out region its click opens the account dialog.
class DiamondPanel : public engine::Component {
  public:
    engine::Handle<engine::ui::RawImage> headImg;
    engine::Handle<engine::ui::Text> diamondText, redEnvelopeText;
    engine::Handle<engine::GameObject> goRepay;
    std::string TypeName() const override { return "DiamondPanel"; }

  protected:
    void Start() override;
    void OnDestroy() override;

  private:
    void OnDiamondChange(int64_t diamond);
    void OnRedEnvelopeChange(int64_t coupons);
    void OnGetCount();
    void ApplyRepay();
    void OnClick();
    void LoadHeadImage();
};

}  // namespace rewards
