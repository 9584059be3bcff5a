#pragma once

#include <cstdint>
#include <vector>

#include "_Base/dialogs/BaseDialog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Tween.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace rewards {

/// The first-run guide: an overlay with one panel per step. While a step waits, the one widget
/// the player must use is lifted above the overlay (a drawing order and touch receiver of its
/// own), and the player's action on it, handled where that widget lives, moves the guide on.
/// The step reached is stored in the player's counters, so a restart resumes it; 6 is finished.
class GuideDialog : public BaseFramework::BaseDialog {
  public:
    /// Where a lifted widget sorts: above the main screen and the overlay, below dialogs.
    static constexpr const char* LIFT_LAYER = "Default";
    static constexpr int LIFT_ORDER = 2;
    static constexpr int32_t FINISHED = 6;

    engine::Handle<engine::GameObject> step1Panel, step2Panel, step3Panel;
    engine::Handle<engine::ui::Button> step3Btn;
    engine::Handle<engine::GameObject> step4Panel, step5Panel;
    engine::Handle<engine::ui::Text> step5RedEnvelopeText1, step5RedEnvelopeText2;
    engine::Handle<engine::ui::Button> step5Btn;
    engine::Handle<engine::GameObject> step6Panel;

    void ShowStep1();
    void ShowStep2();
    void ShowStep3();
    void ShowStep4();
    /// `redEnvelope`: the coupons the guided smash just won.
    void ShowStep5(int64_t redEnvelope);
    void ShowStep6();
    /// Any step by number (5 with no coupons shown); other numbers close the guide.
    void ShowStep(int32_t step);

    /// "{coupons}={yuan}元": 10000 coupons to the yuan, rounded down to the cent.
    static std::string CashValueText(int64_t coupons);

    std::string TypeName() const override { return "GuideDialog"; }

  protected:
    void Awake() override;
    void Start() override;
    void AfterDestroy() override;

  private:
    void ShowPanel(int step);
    void OnStep6Click();

    std::vector<engine::TweenRef> _handTweens;
};

}  // namespace rewards
