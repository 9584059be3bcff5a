#pragma once

#include <cstdint>
#include <string>

#include "_Base/dialogs/BaseDialog.h"
#include "_Base/dialogs/CloseButton.h"
#include "ads/VideoOffer.h"
#include "core/Const.h"
#include "core/TableCells.h"
#include "engine/core/Handle.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace rewards {

/// The one prize window: bubbles, the flying egg, tasks and the smash egg fill it through one
/// setter per opening. Coins are credited here when the window goes away; diamonds only by the
/// cash server's answer to the check sent when it closes, which overwrites the wallet.
class PrizeMoneyDialog : public BaseFramework::BaseDialog {
  public:
    enum class From : int32_t { None = 0, Outline = 1, Bubble = 2, Fly = 3, Smash = 4, Task = 5 };

    static constexpr const char* TASK_CLAIMED_MESSAGE =
        "领取奖励失败，此项每日任务今日已领取过奖励";
    /// Other refusals of a task reward: "{0}" is the code.
    static constexpr const char* TASK_FAILED_MESSAGE = "领取奖励失败,{0}";

    engine::Handle<engine::ui::Text> titleText;
    engine::Handle<BaseFramework::CloseButton> closeButton;
    engine::Handle<engine::ui::Image> moneyImg;
    engine::Handle<engine::ui::Text> moneyText;
    engine::Handle<engine::ui::Image> diamondImg;
    engine::Handle<engine::ui::Text> diamondText;
    engine::Handle<engine::ui::Image> redEnvelopeImg;
    engine::Handle<engine::ui::Text> readEnvelopeText;
    engine::Handle<engine::ui::Button> videoBtn;
    engine::Handle<engine::ui::Text> videoBtnText;
    engine::Handle<engine::ui::Button> claimBtn;

    void SetMoney(double money, bool canDouble, bool isRealAdd, bool isCloseDelay);
    void SetDiamond(int64_t diamond, bool canDouble, bool isRealAdd, bool isCloseDelay);
    void SetRedEnvelope(int64_t redEnvelope, bool canDouble, bool isRealAdd, bool isCloseDelay);

    /// A bubble's prize: coins worth a minute of income, or diamonds within the day's budget
    /// (a bubble that finds the budget spent pays coins instead).
    void SetBubbleProductReward(core::CoinType coinType);
    void SetFlyProductReward(int64_t diamond);
    void SetTaskReward(const core::TaskCell& cell);

    void OnVideoClick();
    void CheckRewardADChange();

    double rewardValue() const { return _rewardValue; }
    core::CoinType coinType() const { return _coinType; }
    bool isVideoFinsh() const { return _isVideoFinsh; }
    bool isRealAdd() const { return _isRealAdd; }
    From from() const { return _from; }

    /// "<color=white>{coupons}</color> = {yuan}元", 10000 coupons to the yuan.
    static std::string RedEnvelopeBalanceText(int64_t coupons);

    std::string TypeName() const override { return "PrizeMoneyDialog"; }

  protected:
    void Awake() override;
    void OnEnable() override;
    void AfterDisable() override;

  private:
    void SetPrize(double value, core::CoinType type, const std::string& title,
                  const std::string& videoText, bool canDouble, bool isRealAdd, bool isCloseDelay);
    void ShowBalances();
    void OnFeedAdClick();
    /// 2 after a watched doubling video, else 1.
    int32_t Multiplier() const { return _isVideoFinsh ? 2 : 1; }

    double _rewardValue = 0;
    core::CoinType _coinType = core::CoinType::Money;
    bool _isVideoFinsh = false;
    bool _isRealAdd = false;
    From _from = From::None;
    int32_t _taskID = 0;
    /// The video button follows whether a reward video can be shown while the offer is up.
    ADBridge::VideoOffer _videoOffer;
};

/// A coin-for-a-video window; nothing in the game opens it.
class VideoMoneyDialog : public BaseFramework::BaseDialog {
  public:
    engine::Handle<engine::ui::Text> titleText;
    engine::Handle<engine::ui::Button> videoBtn;
    engine::Handle<engine::ui::Text> moneyText;
    engine::Handle<engine::ui::Button> closeBtn;

    void OnVideoClick();
    void CheckRewardADChange();
    double money() const { return _money; }

    std::string TypeName() const override { return "VideoMoneyDialog"; }

  protected:
    void Awake() override;
    void OnEnable() override;
    void AfterDisable() override;

  private:
    double _money = 0;
    /// The video button follows whether a reward video can be shown while the offer is up.
    ADBridge::VideoOffer _videoOffer;
};

}  // namespace rewards
