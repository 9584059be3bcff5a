#pragma once

#include <string>

#include "_Base/dialogs/BaseDialog.h"
#include "ads/VideoOffer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace core {

/// The speed-up button of the main screen: opens the speed-up offer while no speed-up runs, and
/// shows the seconds left while one does. Every station earns twice as fast meanwhile.
class SpeedUpButton : public engine::Component {
  public:
    engine::Handle<engine::GameObject> normalPanel, upingPanel;
    engine::Handle<engine::ui::Image> upImage;
    engine::Handle<engine::ui::Text> leftTimeText;
    /// The main screen's coin effect, shown while a speed-up runs.
    engine::Handle<engine::GameObject> coinEffect;

    /// Starts a speed-up that shows `upTime` - 1 at once and ends when the count reaches 0, so it
    /// lasts `upTime` - 1 seconds. A speed-up already running is replaced, never stacked.
    void StartSpeedUp(int upTime);
    void OnClick();
    bool isRunning() const { return _running; }

    std::string TypeName() const override { return "SpeedUpButton"; }

  protected:
    void Awake() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    engine::Routine Countdown(int count);
    void EndSpeedUp();

    engine::RoutineHandle _countdown;
    bool _running = false;
};

/// The speed-up offer: 300 diamonds through the cash server, or a reward video.
class SpeedUpDialog : public BaseFramework::BaseDialog {
  public:
    engine::Handle<engine::ui::Button> closeBtn, buyBtn, videoBtn;

    void OnCloseClick();
    void OnBuyClick();
    void OnVideoClick();

    std::string TypeName() const override { return "SpeedUpDialog"; }

  protected:
    void OnEnable() override;
    void Start() override;
    void AfterDisable() override;

  private:
    void CheckRewardADChange();
    void Refresh();

    /// The video button follows whether a reward video can be shown while the offer is up.
    ADBridge::VideoOffer _videoOffer;
    /// A diamond purchase is on its way to the server: the buy button waits for the answer.
    bool _buying = false;
};

}  // namespace core
