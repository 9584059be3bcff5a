#pragma once

#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

/// The quick-buy button under the board: always offers the best egg that coins may buy, or, when
/// the coins do not reach its price, a reward video that pays the price of one such egg.
class QuickBuyButton : public engine::Component {
  public:
    enum class State : int32_t { Buy = 0, Recycle = 1, Video = 2 };

    /// The message when the board is full.
    static constexpr const char* NO_FREE_PLACE = "无空余位置";

    /// The buy face (holds `buyItemText`) and the video face.
    engine::Handle<engine::GameObject> buyPanel;
    engine::Handle<engine::ui::Text> buyItemText;
    engine::Handle<engine::ui::Button> videoPanel;
    /// The picture of the egg on offer (optional).
    engine::Handle<engine::ui::Image> eggImg;

    /// Recomputes the offered level and its price, then picks the face.
    void Refresh();
    /// The click of the whole button (its touch trigger).
    void OnClick();

    State state() const { return _state; }
    double needMoney() const { return _needMoney; }
    int aimLv() const { return _aimLv; }

    std::string TypeName() const override { return "QuickBuyButton"; }

  protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    void ShowBuyFace();
    void ShowVideoFace();
    void OnNewLevel(int32_t level);
    void OnMoneyChange(double coin);
    void CheckRewardADChange();
    static void OnVideoReward();

    State _state = State::Video;
    double _needMoney = 0;
    int32_t _aimLv = 1;
    int _adListener = 0;
};
