/*
 * Runs the timed speed-up and the dialog that sells it. The button registers itself in `DataHub`,
 * and the dialog finds it there once diamonds are paid or a video is rewarded. Starting sets the
 * global flag, fires `ON_SPEEDUP_CHANGE` and launches a countdown routine; the end of the count,
 * or disabling the button, undoes all of it through `EndSpeedUp`. `_running` tells whether this
 * button has a speed-up to end, while the global flag is what the click handler checks.
 */
#include "core/shop/SpeedUp.h"

#include "_Base/dialogs/DataHub.h"
#include "_Base/dialogs/DialogManager.h"
#include "_Base/events/EventManager.h"
#include "_Base/extensions/HandleExtension.h"
#include "ads/AdPlacements.h"
#include "analytics/AnalyticsUtil.h"
#include "cash/Balances.h"
#include "cash/CashServerHelper.h"
#include "core/Const.h"
#include "core/UpwardCalls.h"
#include "core/ValueHelper.h"
#include "engine/core/App.h"
#include "engine/core/Tween.h"
#include "session/records/PlayerData.h"

using session::PlayerData;

namespace core {

using cash::CashServerHelper;

using BaseFramework::AnalyticsUtil;

using BaseFramework::DataHub;
using BaseFramework::EventManager;

namespace {

// The dialog holds no reference to the button, so the hub entry made in the button's `Awake` is
// the link between them.
void StartSpeedUpOnButton(int upTime) {
    if (auto* button = DataHub::Get<SpeedUpButton>()) {
        button->StartSpeedUp(upTime);
    } else {
        BaseFramework::Log::W("SpeedUpDialog", "no speed-up button to start the speed-up on");
    }
}

}  // namespace

// ---- SpeedUpButton ------------------------------------------------------------------------------

void SpeedUpButton::Awake() {
    DataHub::Register(this);
}

void SpeedUpButton::Start() {
    if (auto* b = GetComponent<engine::ui::Button>())
        b->onClick.AddListener(BaseFramework::WhileAlive(this, &SpeedUpButton::OnClick));
    // The button can be found in the hub from `Awake` on, so a speed-up may already run by now;
    // resetting the panels would hide it.
    if (!isRunning()) {
        if (auto* p = normalPanel.Get()) p->SetActive(true);
        if (auto* p = upingPanel.Get()) p->SetActive(false);
    }
}

void SpeedUpButton::OnClick() {
    if (Global::isSpeedUp()) return;
    BaseFramework::DialogManager::Open<SpeedUpDialog>();
}

void SpeedUpButton::StartSpeedUp(int upTime) {
    // The old count has to stop first, or it would reach 0 on its own and end the new speed-up
    // early.
    _countdown.Stop();
    if (auto* p = normalPanel.Get()) p->SetActive(false);
    if (auto* p = upingPanel.Get()) p->SetActive(true);
    if (auto* img = upImage.Get()) {
        // A pulse cut off midway leaves the image somewhere between 1 and 1.1, so the scale is
        // reset before the new endless tween starts from it.
        engine::KillTweensOf(img->gameObject());
        img->transform().SetLocalScale({1, 1, 1});
        engine::DoScale(img->gameObject(), {1.1f, 1.1f, 1}, 0.5f)
            .SetLoops(-1, engine::LoopType::Yoyo)
            .SetMaxRate(engine::kDecorationRate);
    }
    if (auto* t = leftTimeText.Get()) t->SetText(std::to_string(upTime));
    // The flag changes before the event fires, so listeners that read it see the new state.
    // `EndSpeedUp` keeps the same order.
    Global::SetSpeedUp(true);
    _running = true;
    EventManager::InvokeEvent(Const::EventKey::ON_SPEEDUP_CHANGE);
    if (auto* fx = coinEffect.Get()) fx->SetActive(true);
    _countdown = engine::App::Current().routines().Start(this, Countdown(upTime));
}

// Counts down before it shows and waits: with 3 it shows 2, waits a second, shows 1, waits a
// second, then shows 0 and ends. With 1 or less it ends without waiting.
engine::Routine SpeedUpButton::Countdown(int count) {
    for (;;) {
        --count;
        if (count <= 0) break;
        if (auto* t = leftTimeText.Get()) t->SetText(std::to_string(count));
        co_await engine::WaitSeconds{1.0f};
    }
    if (auto* t = leftTimeText.Get()) t->SetText("0");
    EndSpeedUp();
}

void SpeedUpButton::EndSpeedUp() {
    if (auto* p = normalPanel.Get()) p->SetActive(true);
    if (auto* p = upingPanel.Get()) p->SetActive(false);
    if (auto* img = upImage.Get()) engine::KillTweensOf(img->gameObject());
    Global::SetSpeedUp(false);
    _running = false;
    EventManager::InvokeEvent(Const::EventKey::ON_SPEEDUP_CHANGE);
    if (auto* fx = coinEffect.Get()) fx->SetActive(false);
}

// The countdown stops with the button; the speed-up must not outlive it, or stations would earn
// double for ever.
void SpeedUpButton::OnDisable() {
    // `EndSpeedUp` clears `_running`, so a disable after a finished count does not fire the change
    // event again.
    if (_running) {
        _countdown.Stop();
        EndSpeedUp();
    }
}

void SpeedUpButton::OnDestroy() {
    // The entry is removed only while it is this button's own; another button registered since
    // then keeps its place.
    if (DataHub::Get<SpeedUpButton>() == this) DataHub::Remove<SpeedUpButton>();
}

// ---- SpeedUpDialog ------------------------------------------------------------------------------

void SpeedUpDialog::Start() {
    BaseFramework::OnClick(closeBtn, this, &SpeedUpDialog::OnCloseClick);
    BaseFramework::OnClick(buyBtn, this, &SpeedUpDialog::OnBuyClick);
    BaseFramework::OnClick(videoBtn, this, &SpeedUpDialog::OnVideoClick);
}

void SpeedUpDialog::OnEnable() {
    BaseDialog::OnEnable();
    // Cleared before `Refresh`, which reads it to decide whether the buy button can be pressed.
    _buying = false;
    Refresh();
    _videoOffer.Start(videoBtn);
    AnalyticsUtil::Log("speedup_open");
}

void SpeedUpDialog::AfterDisable() {
    _videoOffer.Stop();
    BaseDialog::AfterDisable();
}

void SpeedUpDialog::Refresh() {
    // A balance exactly equal to the cost is enough.
    if (auto* b = buyBtn.Get())
        b->SetInteractable(!_buying &&
                           PlayerData::userInfo().diamond >= Const::Value::SPEEDUP_COST_DIAMOND);
    CheckRewardADChange();
}

void SpeedUpDialog::CheckRewardADChange() {
    if (auto* b = videoBtn.Get()) b->SetInteractable(ADBridge::CanShowRewardVideo());
}

void SpeedUpDialog::OnCloseClick() {
    Close();
    // Closing with this button counts as one more refusal; a tap on the video button sets the
    // count back to 0.
    session::CounterInfo& counter = PlayerData::counterInfo();
    counter.SetRefuseRewardTime(counter.refuseRewardTime() + 1);
}

void SpeedUpDialog::OnBuyClick() {
    // One request at a time: a second tap before the answer would pay twice.
    if (_buying) return;
    _buying = true;
    Refresh();
    // The answer can come after the dialog is gone, so the callback holds a handle and asks it
    // again before each use.
    engine::Handle<SpeedUpDialog> self(this);
    CashServerHelper::ConsumeDiamond(
        Const::Value::SPEEDUP_COST_DIAMOND, CashServerHelper::CONSUME_SPEEDUP,
        [self](const cash::ResponseData<cash::BalanceResult>& resp) {
            if (SpeedUpDialog* d = self.Get()) {
                d->_buying = false;
                d->Refresh();
            }
            // The speed-up starts even if the dialog has gone meanwhile, since the diamonds are
            // already spent.
            if (resp.code == cash::CashServerErrorCode::C_0) {
                if (SpeedUpDialog* d = self.Get()) d->Close();
                StartSpeedUpOnButton(Const::Value::SPEEDUP_BUY_TIME);
                AnalyticsUtil::Log("speedup_gem");
                cash::TakeBalance(resp.data.balance);
            } else {
                UpwardCalls::Current().ShowNetworkError({}, [self] {
                    if (SpeedUpDialog* d = self.Get()) d->Close();
                });
            }
        },
        // Buying again after a lost answer is the same purchase.
        "speedup");
}

void SpeedUpDialog::OnVideoClick() {
    // The tap itself resets the count, whether or not the video is then watched to its reward.
    PlayerData::counterInfo().SetRefuseRewardTime(0);
    engine::Handle<SpeedUpDialog> self(this);
    ADBridge::RewardVideoNotify notify;
    notify.onAdReward = [self] {
        if (SpeedUpDialog* d = self.Get()) d->Close();
        StartSpeedUpOnButton(Const::Value::SPEEDUP_VIDEO_TIME);
        AnalyticsUtil::Log("speedup_ad");
        ADBridge::ReportAdWorth(ADBridge::AdPlacement::SpeedUp);
    };
    // A skipped video closes the offer without starting a speed-up.
    notify.onAdSkip = BaseFramework::WhileAlive(this, &SpeedUpDialog::Close);
    ADBridge::ShowRewardVideo(std::move(notify));
}

}  // namespace core
