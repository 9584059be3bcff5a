#pragma once

#include <string>

#include "_Base/dialogs/BaseDialog.h"
#include "ads/VideoOffer.h"
#include "engine/core/Handle.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace core {

/// The free-upgrade offer after some merges: a reward video raises the merged egg one level more.
/// Every close that is not a watch counts as a refused offer.
class FreeVideoUpgradeDialog : public BaseFramework::BaseDialog {
  public:
    engine::Handle<engine::ui::Text> titleText;
    engine::Handle<engine::ui::Button> videoBtn;
    engine::Handle<engine::ui::Image> eggImg1, eggImg2;
    engine::Handle<engine::ui::Text> eggName1, eggLV1, eggName2, eggLV2;
    engine::Handle<engine::ui::Button> closeBtn;

    /// Fills the offer for station `index`, whose egg is now `currentLv`.
    void SetUpgradeItem(int index, int currentLv);
    void OnVideoClick();
    int index() const { return _index; }

    std::string TypeName() const override { return "FreeVideoUpgradeDialog"; }

  protected:
    void OnEnable() override;
    void Start() override;
    void AfterDisable() override;

  private:
    void CheckRewardADChange();

    int _index = 0;
    /// The video button follows whether a reward video can be shown while the offer is up.
    ADBridge::VideoOffer _videoOffer;
};

/// Greets a new highest egg level with one free smash-egg try and leads to the smash-egg dialog.
class NewLevelItemDialog : public BaseFramework::BaseDialog {
  public:
    engine::Handle<engine::ui::Button> claimBtn;
    engine::Handle<engine::ui::Text> lvText;
    engine::Handle<engine::ui::Image> eggImg;
    engine::Handle<engine::ui::Button> closeBtn;

    void OnClaimClick();

    std::string TypeName() const override { return "NewLevelItemDialog"; }

  protected:
    void Awake() override;
    void OnEnable() override;
    void AfterDisable() override;
};

}  // namespace core
