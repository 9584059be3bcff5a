#pragma once

#include <string>

#include "_Base/dialogs/BaseDialog.h"
#include "ads/VideoOffer.h"
#include "engine/core/Handle.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace rewards {

/// The offline reward: shows the coins the board earned while the player was away and offers a
/// reward video that triples them. The coins are credited when the dialog goes away, whatever
/// closed it — exactly once per opening, also when the dialog goes down with its scene. The caller
/// computes the amount (SetReward, before the player can act).
class OutlineRewardDialog : public BaseFramework::BaseDialog {
  public:
    static constexpr int kVideoMultiplier = 3;

    engine::Handle<engine::ui::Text> titleText;
    engine::Handle<engine::ui::Button> videoBtn, closeBtn;
    double coins = 0;

    /// Adds `amount` to what this opening holds unpaid (nothing, for a fresh opening) and shows
    /// the total as "+<amount>铜钱".
    void SetReward(double amount);
    void OnVideoClick();
    /// The video button is clickable exactly when a reward video can be shown now.
    void CheckRewardADChange();
    bool isDouble() const { return _isDouble; }

    void Close() override;

    std::string TypeName() const override { return "OutlineRewardDialog"; }

  protected:
    void Start() override;
    void OnEnable() override;
    void AfterDisable() override;

  private:
    bool _isDouble = false;
    /// Closed by the player (or the video's end), not taken down with its scene: only then does
    /// the close count as a refusal and lead on to the task dialog.
    bool _closing = false;
    /// The video button follows whether a reward video can be shown while the offer is up.
    ADBridge::VideoOffer _videoOffer;
};

void RegisterOutlineRewardTypes();

}  // namespace rewards
