#include "rewards/OutlineRewardDialog.h"

#include "_Base/dialogs/DialogManager.h"
#include "_Base/dialogs/DialogTypes.h"
#include "_Base/events/EventManager.h"
#include "_Base/extensions/HandleExtension.h"
#include "_Base/extensions/StringExtension.h"
#include "_Base/localization/Localization.h"
#include "ads/AdPlacements.h"
#include "analytics/AnalyticsUtil.h"
#include "core/Const.h"
#include "core/NumFormatUtil.h"
#include "engine/core/App.h"
#include "engine/resources/Template.h"
#include "rewards/Tasks.h"
#include "session/records/PlayerData.h"

using session::PlayerData;

using core::TaskType;

namespace rewards {

using BaseFramework::AnalyticsUtil;

// Every check measures from the time of leaving and moves it to now, so two absences never
// overlap: a check that finds this opening still unpaid (the player left and came back with the
// offer open) adds its absence to the amount instead of replacing it, and each minute away is
// paid exactly once, when the dialog goes away.
void OutlineRewardDialog::SetReward(double amount) {
    coins += amount;
    if (auto* t = titleText.Get())
        t->SetText(BaseFramework::StringExtension::Format(
            BaseFramework::Localization::Text("offline_amount", "+{0}铜钱"),
            core::NumFormatUtil::BigNumToString(coins)));
}

void OutlineRewardDialog::Start() {
    if (auto* b = videoBtn.Get()) {
        b->onClick.AddListener(BaseFramework::WhileAlive(this, &OutlineRewardDialog::OnVideoClick));
    }
    if (auto* b = closeBtn.Get()) {
        b->onClick.AddListener(BaseFramework::WhileAlive(this, &OutlineRewardDialog::Close));
    }
    CheckRewardADChange();
}

void OutlineRewardDialog::OnEnable() {
    BaseDialog::OnEnable();
    _isDouble = false;
    _closing = false;
    _videoOffer.Start(videoBtn);
    AnalyticsUtil::Log("offline_open");
}

void OutlineRewardDialog::CheckRewardADChange() {
    if (auto* b = videoBtn.Get()) b->SetInteractable(ADBridge::CanShowRewardVideo());
}

void OutlineRewardDialog::OnVideoClick() {
    PlayerData::counterInfo().StoreRefuseRewardTime(-1);
    engine::Handle<OutlineRewardDialog> self(this);
    ADBridge::RewardVideoNotify notify;
    notify.onAdReward = [self] {
        if (OutlineRewardDialog* d = self.Get()) d->_isDouble = true;
        PlayerData::taskInfo().GetDailyTask(TaskType::ShowOutlineVideo).currentTime += 1;
        BaseFramework::EventManager::InvokeEvent(core::Const::EventKey::CHECKOUT_TASK_REDPOINT);
        ADBridge::ReportAdWorth(ADBridge::AdPlacement::OfflineReward);
    };
    notify.onAdClose = BaseFramework::WhileAlive(this, &OutlineRewardDialog::Close);
    ADBridge::ShowRewardVideo(std::move(notify));
}

void OutlineRewardDialog::Close() {
    // A repeated call, made once the dialog is no longer Opened, doesn't set the flag again.
    if (dialogStatus == DialogStatus::Opened) _closing = true;
    BaseDialog::Close();
}

void OutlineRewardDialog::AfterDisable() {
    _videoOffer.Stop();
    if (_isDouble) coins *= kVideoMultiplier;
    PlayerData::userInfo().AddCoin(coins, "outlinereward");
    if (_isDouble) AnalyticsUtil::Log("offline_ad");
    coins = 0;  // paid: a second hide of the same opening pays nothing
    if (_closing) {
        _closing = false;
        if (!PlayerData::taskInfo().GetDailyTask(TaskType::DailyLogin).isReceived)
            BaseFramework::DialogManager::Open<TaskDialog>();
        session::CounterInfo& counter = PlayerData::counterInfo();
        counter.SetRefuseRewardTime(counter.refuseRewardTime() + 1);
    }
    BaseDialog::AfterDisable();
}

void RegisterOutlineRewardTypes() {
    BaseFramework::RegisterDialogType<OutlineRewardDialog>("OutlineRewardDialog")
        .ComponentRef<engine::ui::Text>("titleText", "Text", &OutlineRewardDialog::titleText)
        .ComponentRef<engine::ui::Button>("videoBtn", "Button", &OutlineRewardDialog::videoBtn)
        .ComponentRef<engine::ui::Button>("closeBtn", "Button", &OutlineRewardDialog::closeBtn);
}

}  // namespace rewards
