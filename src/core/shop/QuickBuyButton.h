#pragma once

#include <cstdint>

#include "ads/VideoOffer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace core {

/// The quick-buy button under the board: always offers the best egg that coins may buy, or, when
/// the coins do not reach its price, a reward video that pays the price of one such egg.
class QuickBuyButton : public engine::Component {
  public:
    enum class State : int32_t { Buy = 0, Recycle = 1, Video = 2 };

    /// The message when the board is full.
    static constexpr const char* NO_FREE_PLACE = "无空余位置";
    /// The message for a tap that the held-back video face swallowed.
    static constexpr const char* NOT_ENOUGH_COINS = "金币不足";
    /// How long after the finger leaves the button the video face may show. A run of quick
    /// purchases that spends the last coins must never turn its next tap into a video.
    static constexpr float VIDEO_FACE_HOLD_SECONDS = 0.5f;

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
    /// The video face is due (the state is `Video`) but still held back after a press.
    bool videoFaceHeld() const { return _videoFaceHeld; }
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
    void ShowOffer();
    void ShowVideoPanel();
    bool RecentlyPressed() const;
    engine::Routine ReleaseVideoFace();
    void OnNewLevel(int32_t level);
    void OnMoneyChange(double coin);
    void CheckRewardADChange();
    static void OnVideoReward();

    State _state = State::Video;
    double _needMoney = 0;
    int32_t _aimLv = 1;
    /// The video button follows whether a reward video can be shown while the offer is up.
    ADBridge::VideoOffer _videoOffer;
    bool _pressed = false;
    /// Game time of the last release of a press on the button.
    double _releasedAt = -1e9;
    bool _videoFaceHeld = false;
};

}  // namespace core
