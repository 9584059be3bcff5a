#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "_Base/dialogs/BaseDialog.h"
#include "cash/CashRecords.h"
#include "core/shop/FlyEgg.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/core/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Scroll.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "protocol/Smash.h"

namespace rewards {

class PrizeMoneyDialog;

/// The smash-egg lottery: three eggs of the highest level; a try (free, bought for diamonds or
/// paid with a reward video) makes them shake, the player picks one, a hammer strikes it and the
/// cash server draws the prize. While a try is under way nothing else starts and the dialog
/// cannot be closed.
class SmashEggDialog : public BaseFramework::BaseDialog {
  public:
    /// A try's source, also sent to the server as the draw's type.
    static constexpr int32_t FROM_FREE = protocol::smash::kTryFree;
    static constexpr int32_t FROM_BUY = protocol::smash::kTryBought;
    static constexpr int32_t FROM_VIDEO = protocol::smash::kTryVideo;
    /// The guide's step during which the dialog cannot be closed.
    static constexpr int32_t GUIDE_STEP = 4;
    /// A prize of this type is coupons; any other type is coins.
    static constexpr int32_t PRIZE_COUPONS = protocol::smash::kPrizeCoupons;

    static constexpr const char* DAILY_LIMIT_MESSAGE = "每日只能进行10次金元宝购买砸蛋";
    static constexpr const char* NO_DIAMOND_MESSAGE =
        "您的金元宝不足，完成每日任务可以获得大量金元宝";
    static constexpr const char* SERVER_NO_DIAMOND_MESSAGE = "金元宝不足，无法砸蛋";

    engine::Handle<engine::ui::Button> closeBtn;
    engine::Handle<engine::ui::Text> userGuideText;
    std::array<engine::Handle<core::EggButton>, 3> eggBtns;
    engine::Handle<engine::ui::Text> smashHintText, messageText;
    engine::Handle<engine::GameObject> eggHitEffect;
    engine::Handle<engine::ui::RectTransform> hammerImg;
    engine::Handle<engine::ui::Button> buySmashBtn;
    engine::Handle<engine::GameObject> buySmashLimit, buySmashEnable;
    engine::Handle<engine::ui::Button> freeSmashBtn;
    engine::Handle<engine::ui::Text> freeTimeText;
    engine::Handle<engine::ui::Button> videoSmashBtn;
    engine::Handle<engine::ui::Button> settingBtn;
    engine::Handle<engine::GameObject> settingContent;
    engine::Handle<engine::ui::Button> settingCloseBtn;

    void RefreshSmashButton();
    void OnBuySmashClick();
    void OnFreeSmashClick();
    void OnVideoSmashClick();
    void OnEggClick(int index);
    void OnBackClick() override;

    bool isSmashing() const { return _isSmashing; }
    bool isPrepareSmashing() const { return _isPrepareSmashing; }
    int32_t crashFrom() const { return _crashFrom; }

    std::string TypeName() const override { return "SmashEggDialog"; }

  protected:
    void Awake() override;
    void AfterDisable() override;

  private:
    void PrepareSmash();
    void StopShaking();
    void RequestSmashServer(int32_t from, int index);
    void OnSmashAnswer(const cash::ResponseData<cash::SmashResult>& r, int32_t from, int index);
    void OnNetworkCancel();
    void ShowSmashEgg(const cash::SmashResult& result, int32_t from, int index);
    engine::Routine HitSequence(cash::SmashResult result, int32_t from, int index);
    void EndTry();
    /// Opens the prize window above the dialog, whose close button steps back meanwhile.
    void OpenPrize(std::function<void(PrizeMoneyDialog*)> setUp);

    bool _isSmashing = false;
    /// A prize window opened by this dialog is showing above it.
    bool _prizeAbove = false;
    bool _isPrepareSmashing = false;
    int32_t _crashFrom = FROM_FREE;
    std::vector<engine::TweenRef> eggShakeTweens;
};

/// The main screen's smash-egg entry; its badge shows the free tries in hand.
class SmashButton : public engine::Component {
  public:
    engine::Handle<engine::ui::Text> freeTimesText;

    void CheckFreeTimes();
    bool isPulsing() const { return _pulse.IsActive(); }
    std::string TypeName() const override { return "SmashButton"; }

  protected:
    void Start() override;
    void OnDestroy() override;

  private:
    engine::TweenRef _pulse;
};

/// One row of the prize list: a level and its largest prize.
class SmashSettingItem : public engine::Component {
  public:
    engine::Handle<engine::ui::Text> lvText, rewardText;

    void Init(int lv, int reward, bool isCurrent);
    std::string TypeName() const override { return "SmashSettingItem"; }
};

/// The prize list: the largest prize of each highest egg level from 6 to 50, scrolled to the
/// player's level.
class SmashSetting : public engine::Component {
  public:
    static constexpr int FIRST_LEVEL = 6;
    static constexpr int LAST_LEVEL = protocol::smash::kLastLevel;

    engine::Handle<engine::ui::Scrollbar> bar;
    /// The row template's resource path.
    std::string itemPrefab = "Dialog/SmashSettingItem";
    engine::Handle<engine::ui::RectTransform> content;

    /// The scroll bar's value that shows the player's level.
    static float ScrollValue(int maxEggLv);

    std::string TypeName() const override { return "SmashSetting"; }

  protected:
    void Awake() override;
    void Start() override;

  private:
    engine::Routine ScrollAfterLayout();
};

}  // namespace rewards
