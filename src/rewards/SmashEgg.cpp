/*
 * Plays the egg smash: the dialog, the button that opens it and the list of prizes by level. A
 * buy, free or video click leads to PrepareSmash, which shakes the eggs; the picked egg sends
 * RequestSmashServer, OnSmashAnswer sorts the reply, ShowSmashEgg books the try, and HitSequence
 * animates it and gives the prize. _isSmashing spans the whole try and holds off a second one, the
 * close button and the back key, while _isPrepareSmashing marks the time when an egg may be
 * picked. The counters in PlayerData choose the next offer, and ON_SMASH_FREE_CHANGE keeps
 * SmashButton's badge in step.
 */
#include "rewards/SmashEgg.h"

#include <algorithm>

#include "_Base/audio/AudioManager.h"
#include "_Base/dialogs/DataHub.h"
#include "_Base/dialogs/DialogManager.h"
#include "_Base/dialogs/MessageBoxManager.h"
#include "_Base/events/EventManager.h"
#include "_Base/extensions/HandleExtension.h"
#include "_Base/extensions/StringExtension.h"
#include "_Base/localization/Localization.h"
#include "_Base/log/Log.h"
#include "_Base/native/AndroidNative.h"
#include "ads/AdPlacements.h"
#include "analytics/AnalyticsUtil.h"
#include "cash/Balances.h"
#include "cash/CashServerHelper.h"
#include "core/Const.h"
#include "core/UpwardCalls.h"
#include "core/ValueHelper.h"
#include "engine/core/App.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/ui/Layout.h"
#include "rewards/GuideDialog.h"
#include "rewards/PrizeMoneyDialog.h"
#include "rewards/Tasks.h"
#include "session/records/PlayerData.h"

using session::CounterInfo;
using session::PlayerData;

using core::Const;
using core::EggButton;
using core::TaskType;
using core::UpwardCalls;
using core::ValueHelper;

namespace rewards {

using cash::CashServerErrorCode;
using cash::CashServerHelper;
using cash::ResponseData;
using cash::SmashResult;

using BaseFramework::AnalyticsUtil;

using ADBridge::AdPlacement;
using ADBridge::ReportAdWorth;
using ADBridge::RewardVideoNotify;
using ADBridge::ShowRewardVideo;

using BaseFramework::DialogManager;
using BaseFramework::EventManager;
using BaseFramework::Localization;
using BaseFramework::MessageBoxManager;

namespace {

void PlaySound(std::string_view name) {
    if (auto* s = BaseFramework::AudioManager::audioSound()) s->Play(name);
}

void LogTry(const char* name) {
    AnalyticsUtil::Log(name, "egglevel", PlayerData::userInfo().maxEggLv);
}

// True just while the guide waits for its smash. ShowSmashEgg moves the step on as soon as the
// answer arrives, so HitSequence tests isUserGuideFinish instead to learn whether the try was the
// guided one.
bool InGuideStep() {
    return PlayerData::counterInfo().userGuideStep == SmashEggDialog::GUIDE_STEP;
}

}  // namespace

// ---- SmashEggDialog -----------------------------------------------------------------------------

void SmashEggDialog::Awake() {
    BaseDialog::Awake();
    AnalyticsUtil::Log("breakegg_open");
    // The prize list button appears from egg level 6 on.
    BaseFramework::SetShown(settingBtn, PlayerData::userInfo().maxEggLv > 5);
    // The listeners hold a handle instead of a bare pointer, so a click that comes after the
    // dialog is gone finds nothing and does nothing.
    engine::Handle<SmashEggDialog> self(this);
    for (int i = 0; i < static_cast<int>(eggBtns.size()); ++i)
        if (auto* egg = eggBtns[static_cast<size_t>(i)].Get())
            egg->onClick.AddListener([self, i] {
                if (self) self->OnEggClick(i);
            });
    BaseFramework::OnClick(buySmashBtn, this, &SmashEggDialog::OnBuySmashClick);
    BaseFramework::OnClick(freeSmashBtn, this, &SmashEggDialog::OnFreeSmashClick);
    BaseFramework::OnClick(videoSmashBtn, this, &SmashEggDialog::OnVideoSmashClick);
    if (auto* b = closeBtn.Get())
        b->onClick.AddListener([self] {
            if (self && !self->_isSmashing) self->Close();
        });
    if (auto* b = settingBtn.Get())
        b->onClick.AddListener([self] {
            if (self) BaseFramework::SetShown(self->settingContent, true);
        });
    if (auto* b = settingCloseBtn.Get())
        b->onClick.AddListener([self] {
            if (self) BaseFramework::SetShown(self->settingContent, false);
        });
    BaseFramework::SetShown(eggHitEffect, false);
    if (auto* h = hammerImg.Get()) h->gameObject()->SetActive(false);
    // Comes last, as it sets which smash button, close button and guide line show for the stored
    // counters.
    RefreshSmashButton();
}

void SmashEggDialog::AfterDisable() {
    MessageBoxManager::CloseMessage();
    // Without this reset, a prize window that was still up when the dialog was disabled could keep
    // the close button hidden at a later refresh.
    _prizeAbove = false;
    BaseDialog::AfterDisable();
}

// The back key follows the close button: not while a try runs, not during the guide's smash.
void SmashEggDialog::OnBackClick() {
    if (_isSmashing || InGuideStep()) return;
    BaseDialog::OnBackClick();
}

void SmashEggDialog::OpenPrize(std::function<void(PrizeMoneyDialog*)> setUp) {
    // The flag matters because HitSequence calls RefreshSmashButton half a second later, perhaps
    // with the prize window still up: hiding the button alone would be undone there. The window's
    // OnDisable clears the flag and brings the button back, except in the guide's smash step.
    _prizeAbove = true;
    BaseFramework::SetShown(closeBtn, false);
    engine::Handle<SmashEggDialog> self(this);
    DialogManager::Open<PrizeMoneyDialog>([self, setUp = std::move(setUp)](PrizeMoneyDialog* d) {
        setUp(d);
        d->OnDisable([self] {
            SmashEggDialog* smash = self.Get();
            if (!smash) return;
            smash->_prizeAbove = false;
            BaseFramework::SetShown(smash->closeBtn, !InGuideStep());
        });
    });
}

void SmashEggDialog::RefreshSmashButton() {
    CounterInfo& counter = PlayerData::counterInfo();
    const bool guide = InGuideStep();
    // The guide needs a free try to go on, so an empty count is raised to 1. The event lets
    // SmashButton's badge show the new number.
    if (guide && counter.freeSmashCount < 1) {
        counter.freeSmashCount = 1;
        EventManager::InvokeEvent(Const::EventKey::ON_SMASH_FREE_CHANGE);
    }
    // A prize window over the dialog has its own close button: one shows at a time.
    BaseFramework::SetShown(closeBtn, !guide && !_prizeAbove);
    BaseFramework::SetShown(userGuideText, guide);
    BaseFramework::SetShown(smashHintText, false);

    // Exactly one offer holds: the video first, then the free tries, and buying when none are
    // left. With two free tries and isVideoSmash set, the video button shows and the tries wait.
    const bool video = counter.isVideoSmash;
    const bool buy = !video && counter.freeSmashCount < 1;
    BaseFramework::SetShown(videoSmashBtn, video);
    BaseFramework::SetShown(buySmashBtn, buy);
    BaseFramework::SetShown(freeSmashBtn, !video && !buy);
    if (buy) {
        // The buy button stays pressable at the daily limit or without enough diamonds.
        // OnBuySmashClick checks both and tells the player the reason.
        BaseFramework::SetShown(buySmashLimit, false);
        BaseFramework::SetShown(buySmashEnable, true);
        if (auto* b = buySmashBtn.Get()) b->SetInteractable(true);
    } else if (!video) {
        if (auto* t = freeTimeText.Get())
            t->SetText(BaseFramework::StringExtension::Format(
                Localization::Text("smash_free_count", "免费次数:{0}"), counter.freeSmashCount));
    }
    for (auto& egg : eggBtns)
        if (auto* e = egg.Get()) e->RefreshImg();
}

void SmashEggDialog::OnBuySmashClick() {
    // Both refusals come before _isSmashing is set, so they leave nothing to undo. No diamonds are
    // taken off here: the new balance comes with the server's answer.
    if (PlayerData::counterInfo().buyCmashToday >= Const::Value::SMASH_BUY_MAX_COUNT) {
        MessageBoxManager::ShowMessage(Localization::Text("smash_daily_limit", DAILY_LIMIT_MESSAGE),
                                       1.5f);
        return;
    }
    if (PlayerData::userInfo().diamond < Const::Value::SMASH_BUY_EXPEND) {
        MessageBoxManager::ShowMessage(Localization::Text("smash_no_diamonds", NO_DIAMOND_MESSAGE),
                                       3.0f);
        return;
    }
    if (_isSmashing) return;
    _isSmashing = true;
    _crashFrom = FROM_BUY;
    PrepareSmash();
}

void SmashEggDialog::OnFreeSmashClick() {
    if (_isSmashing) return;
    _isSmashing = true;
    _crashFrom = FROM_FREE;
    PrepareSmash();
}

void SmashEggDialog::OnVideoSmashClick() {
    if (_isSmashing) return;
    // Set before the ad starts, so that the dialog cannot be closed or a second try begun while it
    // plays. Each outcome has to lead on from here: a reward to PrepareSmash, a skip or an ad that
    // was not shown to EndTry.
    _isSmashing = true;
    engine::Handle<SmashEggDialog> self(this);
    RewardVideoNotify notify;
    notify.onAdReward = [self] {
        ReportAdWorth(AdPlacement::Smash);
        if (SmashEggDialog* d = self.Get()) {
            d->_crashFrom = FROM_VIDEO;
            d->PrepareSmash();
        }
    };
    notify.onAdSkip = BaseFramework::WhileAlive(this, &SmashEggDialog::EndTry);
    const bool shown = ShowRewardVideo(std::move(notify));
    // The click uses the video offer up, watched or not.
    PlayerData::counterInfo().isVideoSmash = false;
    // Has to follow the clearing of isVideoSmash: EndTry refreshes the buttons, and with the flag
    // still set it would offer the video again.
    if (!shown) EndTry();
}

// The way back for a try that ends without a prize. The refresh also brings back a smash button,
// since PrepareSmash hides all three.
void SmashEggDialog::EndTry() {
    _isSmashing = false;
    RefreshSmashButton();
}

void SmashEggDialog::PrepareSmash() {
    // From here until the first pick, OnEggClick accepts an egg. Clicks on the eggs at other times
    // do nothing.
    _isPrepareSmashing = true;
    if (auto* hint = smashHintText.Get()) {
        hint->gameObject()->SetActive(true);
        // The hint starts at zero size and grows to full size in 0.3 seconds.
        hint->transform().SetLocalScale({0, 0, 1});
        engine::DoScale(hint->gameObject(), {1, 1, 1}, 0.3f);
    }
    BaseFramework::SetShown(buySmashBtn, false);
    BaseFramework::SetShown(freeSmashBtn, false);
    BaseFramework::SetShown(videoSmashBtn, false);
    // The guide's "press the free smash" line is done with once the eggs shake: only the hint to
    // pick one shows (RefreshSmashButton brings the line back if the guide is still on).
    BaseFramework::SetShown(userGuideText, false);
    // Clears the tweens of an earlier try and sets the eggs upright, so that two shakes never run
    // on one image.
    StopShaking();
    for (auto& egg : eggBtns) {
        EggButton* e = egg.Get();
        engine::ui::Image* img = e ? e->eggImg.Get() : nullptr;
        if (!img) continue;
        engine::GameObject* go = img->gameObject();
        auto seq = engine::NewSequence();
        // One round takes 0.15 + 0.3 + 0.15 = 0.6 seconds and ends at angle 0, where it began, so
        // restarting the loop shows no jump. It repeats until StopShaking kills it.
        seq->Append(engine::DoRotate(go, -8.0f, 0.15f))
            .Append(engine::DoRotate(go, 8.0f, 0.3f))
            .Append(engine::DoRotate(go, 0.0f, 0.15f));
        engine::TweenRef ref = engine::RefOf(seq);
        ref.SetLoops(-1, engine::LoopType::Restart);
        eggShakeTweens.push_back(ref);
    }
}

void SmashEggDialog::StopShaking() {
    for (auto& t : eggShakeTweens) t.Kill();
    eggShakeTweens.clear();
    // A killed tween leaves the image at the angle it had reached, so the rotation is put back to
    // 0 by hand.
    for (auto& egg : eggBtns)
        if (EggButton* e = egg.Get())
            if (auto* img = e->eggImg.Get()) img->transform().SetLocalRotation(0);
}

void SmashEggDialog::OnEggClick(int index) {
    if (!_isPrepareSmashing) return;
    // Cleared before the request goes out, so a quick second tap, on this egg or another, cannot
    // send a second one. _isSmashing stays set until the answer has been dealt with.
    _isPrepareSmashing = false;
    RequestSmashServer(_crashFrom, index);
    BaseFramework::SetShown(smashHintText, false);
    StopShaking();
}

void SmashEggDialog::RequestSmashServer(int32_t from, int index) {
    // The source and the egg index travel with the callback, so the answer, also after a retry, is
    // booked for the try that asked and played on the egg that was picked.
    engine::Handle<SmashEggDialog> self(this);
    // The retry after a lost answer is the same draw: the server answers the prize it drew.
    CashServerHelper::GetSmashResult(
        from,
        [self, from, index](const ResponseData<SmashResult>& r) {
            if (SmashEggDialog* d = self.Get()) d->OnSmashAnswer(r, from, index);
        },
        "smash:" + std::to_string(from));
}

// Sorts the answer three ways: success plays the hit, a lack of diamonds on the server gives the
// try back with a message, and other codes offer a retry. Nothing is counted before ShowSmashEgg,
// so a failed draw changes no local counter.
void SmashEggDialog::OnSmashAnswer(const ResponseData<SmashResult>& r, int32_t from, int index) {
    if (r.code == CashServerErrorCode::C_0) return ShowSmashEgg(r.data, from, index);
    if (r.code == CashServerErrorCode::C_40102) {
        MessageBoxManager::ShowMessage(
            Localization::Text("smash_server_no_diamonds", SERVER_NO_DIAMOND_MESSAGE), 1.5f);
        return EndTry();
    }
    BaseFramework::Log::W("SmashEggDialog", "the smash draw failed with code {0}", r.code);
    UpwardCalls& hooks = UpwardCalls::Current();
    if (!hooks.showNetworkError) {
        // Without the retry-or-quit dialog the player is not made to quit: the try is given
        // back (nothing was spent; the server counts a try only when it answers one).
        MessageBoxManager::ShowMessage(
            Localization::Text("common_network_later", UpwardCalls::NETWORK_ERROR_MESSAGE), 1.5f);
        return EndTry();
    }
    engine::Handle<SmashEggDialog> self(this);
    // The try is still running while this dialog is up, so the close button and back key stay
    // without effect. The retry sends the same source and egg again.
    hooks.showNetworkError(
        [self, from, index] {
            if (SmashEggDialog* d = self.Get()) d->RequestSmashServer(from, index);
        },
        BaseFramework::WhileAlive(this, &SmashEggDialog::OnNetworkCancel));
}

// The guide cannot go on without its prize: giving up during it ends the game.
void SmashEggDialog::OnNetworkCancel() {
    if (PlayerData::counterInfo().isUserGuideFinish()) {
        // The try ends here without EndTry, as the dialog closes and its buttons need no refresh.
        _isSmashing = false;
        Close();
    } else {
        BaseFramework::QuitUtil::Quit();
    }
}

void SmashEggDialog::ShowSmashEgg(const SmashResult& result, int32_t from, int index) {
    CounterInfo& counter = PlayerData::counterInfo();
    if (from == FROM_VIDEO) {
        LogTry("breakegg_ad");
    } else if (from == FROM_BUY) {
        counter.buyCmashToday += 1;
        LogTry("breakegg_gem");
    } else {
        // Stops at zero: 2 becomes 1, and 0 stays 0 instead of going negative.
        counter.freeSmashCount = std::max(0, counter.freeSmashCount - 1);
        EventManager::InvokeEvent(Const::EventKey::ON_SMASH_FREE_CHANGE);
        LogTry("breakegg_free");
    }
    // The guide's step and the balance are stored before the hit plays, so a game that ends during
    // the animation already has both. The step is changed after the counting above and before
    // HitSequence, which therefore cannot use InGuideStep.
    if (InGuideStep()) {
        counter.userGuideStep = 5;
        cash::TakeBalance(result.balance);
    }
    CountDailyTask(TaskType::SmashEgg);
    engine::App::Current().routines().Start(this, HitSequence(result, from, index));
}

// The result is taken by value because the routine goes on after the server callback has returned,
// when a reference to its data could be dangling. The egg breaks at 0.25 seconds, the hammer goes
// at 0.45, the prize comes at 0.95, and the dialog is ready again at 1.45. Handles are read anew
// after the waits, as their objects may have gone.
engine::Routine SmashEggDialog::HitSequence(SmashResult result, int32_t from, int index) {
    EggButton* egg = index >= 0 && index < static_cast<int>(eggBtns.size())
                         ? eggBtns[static_cast<size_t>(index)].Get()
                         : nullptr;
    // Kept as a value for use after the first wait. Without an egg the effects play at the origin.
    const engine::Vec3 at = egg ? egg->transform().position() : engine::Vec3{};
    if (auto* h = hammerImg.Get()) {
        h->gameObject()->SetActive(true);
        // The hammer stands to the right of the egg and a little below its position: an egg at
        // (100, 200) puts it at (272, 156). It then swings from -30 to 0 degrees in 0.1 seconds,
        // well before the egg breaks.
        h->transform().SetPosition({at.x + 172, at.y - 44, at.z});
        h->transform().SetLocalRotation(-30);
        engine::DoRotate(h->gameObject(), 0.0f, 0.1f);
    }
    co_await engine::WaitSeconds{0.25f};
    if (auto* fx = eggHitEffect.Get()) {
        fx->transform().SetPosition(at);
        fx->SetActive(true);
    }
    PlaySound(Const::Audio::SOUND_EGG_BREAK);
    if (EggButton* e =
            index >= 0 && index < 3 ? eggBtns[static_cast<size_t>(index)].Get() : nullptr)
        e->ShowBreak();
    co_await engine::WaitSeconds{0.2f};
    if (auto* h = hammerImg.Get()) h->gameObject()->SetActive(false);
    co_await engine::WaitSeconds{0.5f};

    PlaySound(Const::Audio::SOUND_CLIAM_REWARD);
    if (auto* b = closeBtn.Get()) b->SetInteractable(true);
    // The wallet takes the answer's balances before any prize window opens: the window shows
    // the balances once, as it opens, and would show the ones from before the try.
    cash::TakeBalance(result.balance);
    if (result.type != PRIZE_COUPONS) {
        const int seconds = engine::App::Current().random().Range(
            Const::Value::SMASH_MONEY_TIME[0], Const::Value::SMASH_MONEY_TIME[1] + 1);
        // For coins, the amount is worked out here from the player's earning rate, not taken from
        // the answer: 60 seconds drawn at 10 a second make 600.
        const double money = ValueHelper::earnMoneyPerSecond() * seconds;
        if (!PlayerData::counterInfo().isUserGuideFinish()) {
            // The guided try drew coins (the account's first smash was spent before a restart):
            // there are no coupons for step 5 to show. The coins come in the prize window, and
            // when it goes (at once, should it not open) the guide goes on to its last step, as
            // a restart after the answer does.
            _isSmashing = false;
            playCloseSound = false;
            Close();
            auto goOn = [] {
                if (auto* guide = BaseFramework::DataHub::Get<GuideDialog>()) guide->ShowStep6();
            };
            bool opened = false;
            // The callback writes to a local through a reference, so this relies on Open running
            // it before returning. If it did not run, goOn is called directly and the guide does
            // not get stuck. goOn itself captures nothing and can outlive this routine.
            DialogManager::Open<PrizeMoneyDialog>([money, goOn, &opened](PrizeMoneyDialog* d) {
                d->SetMoney(money, false, true, false);
                d->OnClose(goOn);
                opened = true;
            });
            if (!opened) goOn();
            co_return;  // the dialog is gone; the rest of the hit does not play
        }
        OpenPrize([money](PrizeMoneyDialog* d) { d->SetMoney(money, false, true, false); });
    } else if (!PlayerData::counterInfo().isUserGuideFinish()) {
        const int64_t amount = result.amount;
        _isSmashing = false;
        playCloseSound = false;
        Close();
        // The guide shows the coupons itself in step 5, so no prize window opens on this path.
        if (auto* guide = BaseFramework::DataHub::Get<GuideDialog>()) guide->ShowStep5(amount);
        co_return;  // the dialog is gone; the rest of the hit does not play
    } else {
        const int64_t amount = result.amount;
        OpenPrize(
            [amount](PrizeMoneyDialog* d) { d->SetRedEnvelope(amount, false, false, false); });
    }
    // The wait does not depend on the prize window: the egg and the buttons are reset after half a
    // second even if the window is still open above them.
    co_await engine::WaitSeconds{0.5f};

    _isSmashing = false;
    if (EggButton* e =
            index >= 0 && index < 3 ? eggBtns[static_cast<size_t>(index)].Get() : nullptr)
        e->ShowNormal();
    BaseFramework::SetShown(eggHitEffect, false);
    CounterInfo& counter = PlayerData::counterInfo();
    // A free try is followed by a video offer, a bought one by a video offer at random. After a
    // video the flag stays false, as the click cleared it. Starting with two free tries, the
    // offers run free, video, free, video, then buy.
    if (from == FROM_FREE) {
        counter.isVideoSmash = true;
    } else if (from == FROM_BUY) {
        counter.isVideoSmash = engine::App::Current().random().Range(0, 99) <
                               Const::Value::SMASH_BUY_VIDEO_FREE_PROBABILITY;
    }
    RefreshSmashButton();
}

// ---- SmashButton --------------------------------------------------------------------------------

void SmashButton::Start() {
    if (auto* b = GetComponent<engine::ui::Button>())
        b->onClick.AddListener([] { DialogManager::Open<SmashEggDialog>(); });
    // The event reports changes only, so the first number has to be read here.
    CheckFreeTimes();
    EventManager::AddEvent(Const::EventKey::ON_SMASH_FREE_CHANGE, this,
                           &SmashButton::CheckFreeTimes);
}

void SmashButton::OnDestroy() {
    // Pairs with the AddEvent in Start, so that a later change does not call a destroyed button.
    EventManager::RemoveEvent(Const::EventKey::ON_SMASH_FREE_CHANGE, this,
                              &SmashButton::CheckFreeTimes);
}

void SmashButton::CheckFreeTimes() {
    auto* t = freeTimesText.Get();
    if (!t) return;
    const int32_t n = PlayerData::counterInfo().freeSmashCount;
    // The badge is the parent of the text, and it is what gets hidden and scaled. While a pulse
    // runs, a change from 2 to 3 just updates the number and does not start a second pulse.
    if (engine::Transform* badge = t->transform().parent()) {
        badge->gameObject()->SetActive(n > 0);
        // The badge pulses only while it shows: a pulse on the hidden badge would keep an idle
        // window drawing at full rate for nothing.
        if (n > 0 && !_pulse.IsActive()) {
            _pulse = engine::DoScale(badge->gameObject(), {1.3f, 1.3f, 1}, 0.5f);
            _pulse.SetLoops(-1, engine::LoopType::Yoyo).SetMaxRate(engine::kDecorationRate);
        } else if (n <= 0 && _pulse.IsActive()) {
            // The pulse may stop anywhere between 1 and 1.3, so the size is reset, or the next
            // pulse would start from a swollen badge.
            _pulse.Kill();
            badge->SetLocalScale({1, 1, 1});
        }
    }
    t->SetText(std::to_string(n));
}

// ---- the prize list -----------------------------------------------------------------------------

void SmashSettingItem::Init(int lv, int reward, bool isCurrent) {
    // With the built-in text, level 7 reads "LV7(当前等级)" as the current level and "LV7" otherwise.
    if (auto* t = lvText.Get())
        t->SetText(isCurrent ? BaseFramework::StringExtension::Format(
                                   Localization::Text("smash_level_current", "LV{0}(当前等级)"), lv)
                             : "LV" + std::to_string(lv));
    if (auto* t = rewardText.Get()) t->SetText(std::to_string(reward));
}

// Maps the level to the bar: 1 for FIRST_LEVEL, 0 for LAST_LEVEL. If the levels ran from 1 to 11,
// level 6 would give 1 - 5/10 = 0.5. The casts keep the division from being cut to a whole number.
// There is no clamping, so a level outside the range gives a value outside 0 to 1.
float SmashSetting::ScrollValue(int maxEggLv) {
    return 1.0f - static_cast<float>(maxEggLv - FIRST_LEVEL) /
                      static_cast<float>(LAST_LEVEL - FIRST_LEVEL);
}

void SmashSetting::Awake() {
    auto* parent = content.Get();
    auto tpl = engine::resources::Resources::Current().LoadTemplate(itemPrefab);
    if (!parent || !tpl) {
        BaseFramework::Log::E("SmashSetting", "no row template '{0}' or no container", itemPrefab);
        return;
    }
    const int max = PlayerData::userInfo().maxEggLv;
    // Builds one row for each level, both ends included, and marks the one equal to the player's
    // level. A level outside the range marks no row.
    for (int lv = FIRST_LEVEL; lv <= LAST_LEVEL; ++lv) {
        engine::GameObject* go = tpl->Instantiate(&parent->transform());
        auto* item = go ? go->GetComponent<SmashSettingItem>() : nullptr;
        if (!item) continue;
        go->SetName("SmashSettingItem" + std::to_string(lv));
        item->Init(lv, protocol::smash::MaxCoupons(lv), lv == max);
    }
    // The new rows are laid out at once, so that the bar is set against the full list and not an
    // empty one.
    engine::ui::LayoutRebuilder::ForceRebuildLayoutImmediate(parent);
    if (auto* b = bar.Get()) b->SetValue(ScrollValue(max));
}

// The scroll view lays the list out during the next frame and moves the bar then; the value is
// set once more after that.
void SmashSetting::Start() {
    engine::App::Current().routines().Start(this, ScrollAfterLayout());
}

engine::Routine SmashSetting::ScrollAfterLayout() {
    co_await engine::NextFrame{};
    // The level is read again here, after the wait, instead of being carried over from Awake.
    if (auto* b = bar.Get()) b->SetValue(ScrollValue(PlayerData::userInfo().maxEggLv));
}

}  // namespace rewards
