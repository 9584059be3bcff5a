/*
 * Drives two dialogs shown as eggs level up: one offers a further level for a reward video, the
 * other celebrates a new highest level. The first is filled by SetUpgradeItem, and its tap handler
 * passes the station index to a reward callback that finds the board by itself. Its refusal count
 * is settled in AfterDisable, whichever way the dialog was hidden. The second gives its free smash
 * try on creation, so its claim button only opens the next dialog.
 */
#include "core/shop/Offers.h"

#include "_Base/dialogs/DataHub.h"
#include "_Base/events/EventManager.h"
#include "_Base/extensions/HandleExtension.h"
#include "_Base/localization/Localization.h"
#include "_Base/log/Log.h"
#include "ads/AdPlacements.h"
#include "analytics/AnalyticsUtil.h"
#include "core/ConfigManager.h"
#include "core/Const.h"
#include "core/UpwardCalls.h"
#include "core/ValueHelper.h"
#include "core/board/MergeContent.h"
#include "session/records/PlayerData.h"

using session::PlayerData;

namespace core {

using BaseFramework::AnalyticsUtil;

// ---- FreeVideoUpgradeDialog ---------------------------------------------------------------------

void FreeVideoUpgradeDialog::Start() {
    if (auto* b = videoBtn.Get())
        b->onClick.AddListener(
            BaseFramework::WhileAlive(this, &FreeVideoUpgradeDialog::OnVideoClick));
    if (auto* b = closeBtn.Get())
        b->onClick.AddListener(BaseFramework::WhileAlive(this, &FreeVideoUpgradeDialog::Close));
}

void FreeVideoUpgradeDialog::OnEnable() {
    BaseDialog::OnEnable();
    _videoOffer.Start(videoBtn);
    AnalyticsUtil::Log("leveluppop_open");
}

// Every way of hiding the offer counts as a refusal; watching first set the count to -1, so a
// watch leaves it at 0.
void FreeVideoUpgradeDialog::AfterDisable() {
    _videoOffer.Stop();
    session::CounterInfo& counter = PlayerData::counterInfo();
    counter.SetRefuseRewardTime(counter.refuseRewardTime() + 1);
    BaseDialog::AfterDisable();
}

void FreeVideoUpgradeDialog::CheckRewardADChange() {
    if (auto* b = videoBtn.Get()) b->SetInteractable(ADBridge::CanShowRewardVideo());
}

void FreeVideoUpgradeDialog::SetUpgradeItem(int index, int currentLv) {
    _index = index;
    // Levels count from 1 and table rows from 0, so level 5 reads row 4. A missing row blanks the
    // name, while the level text and the picture are still set.
    auto fill = [](int lv, engine::ui::Image* img, engine::ui::Text* name,
                   engine::ui::Text* lvText) {
        auto row = ConfigManager::GetUpGradeItemCall(lv - 1);
        if (name) name->SetText(row ? row->shownName() : std::string());
        if (lvText) lvText->SetText("LV" + std::to_string(lv));
        if (img) img->SetSprite(MergeContent::GetMergeSprite(lv));
    };
    fill(currentLv, eggImg1.Get(), eggName1.Get(), eggLV1.Get());
    fill(currentLv + 1, eggImg2.Get(), eggName2.Get(), eggLV2.Get());
}

void FreeVideoUpgradeDialog::OnVideoClick() {
    // This has to be written before Close leads to AfterDisable, whose added one turns -1 into 0;
    // a plain close turns 2 into 3.
    PlayerData::counterInfo().SetRefuseRewardTime(-1);
    const int index = _index;
    ADBridge::RewardVideoNotify notify;
    // The dialog is gone by the time the video pays; the reward needs only the station.
    notify.onAdReward = [index] {
        AnalyticsUtil::Log("leveluppop_ad");
        // The board is looked up when the reward arrives, not when the button is tapped, because
        // it may have gone in between.
        if (auto* board = BaseFramework::DataHub::Get<MergeContent>()) {
            board->ShowFreeUpgrade(index);
        } else {
            BaseFramework::Log::W("FreeVideoUpgradeDialog", "no board for the free upgrade");
        }
        ADBridge::ReportAdWorth(ADBridge::AdPlacement::FreeUpgrade);
    };
    ADBridge::ShowRewardVideo(std::move(notify));
    Close();
}

// ---- NewLevelItemDialog -------------------------------------------------------------------------

// Creation, not showing, grants the free try: the template destroys the dialog on close, so
// every new highest level makes a new one.
void NewLevelItemDialog::Awake() {
    BaseDialog::Awake();
    PlayerData::counterInfo().freeSmashCount += 1;
    // The count is raised before the event, so a listener that reads it gets the new number.
    BaseFramework::EventManager::InvokeEvent(Const::EventKey::ON_SMASH_FREE_CHANGE);
    if (auto* b = claimBtn.Get())
        b->onClick.AddListener(BaseFramework::WhileAlive(this, &NewLevelItemDialog::OnClaimClick));
    if (auto* b = closeBtn.Get())
        b->onClick.AddListener(BaseFramework::WhileAlive(this, &NewLevelItemDialog::Close));
    const int max = PlayerData::userInfo().maxEggLv;
    if (auto* t = lvText.Get()) t->SetText("LV" + std::to_string(max));
    if (auto* img = eggImg.Get()) img->SetSprite(MergeContent::GetMergeSprite(max));
}

void NewLevelItemDialog::OnEnable() {
    BaseDialog::OnEnable();
    ADBridge::ShowFeedAd();
}

void NewLevelItemDialog::AfterDisable() {
    // Pairs with ShowFeedAd in OnEnable, so the ad does not outlast the dialog.
    ADBridge::CloseFeedAd();
    BaseDialog::AfterDisable();
}

void NewLevelItemDialog::OnClaimClick() {
    if (auto& open = UpwardCalls::Current().openSmashEgg) {
        open();
    } else {
        BaseFramework::Log::W("NewLevelItemDialog", "the smash-egg dialog is not there yet");
    }
    // The dialog closes even when nothing could be opened; the free try was already counted in
    // Awake and is kept.
    Close();
}

}  // namespace core
