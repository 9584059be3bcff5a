#include "core/shop/QuickBuyButton.h"

#include "_Base/dialogs/DataHub.h"
#include "_Base/dialogs/MessageBoxManager.h"
#include "_Base/events/EventManager.h"
#include "_Base/input/CustomEventTrigger.h"
#include "_Base/localization/Localization.h"
#include "ads/AdPlacements.h"
#include "analytics/AnalyticsUtil.h"
#include "core/Const.h"
#include "core/NumFormatUtil.h"
#include "core/UpwardCalls.h"
#include "core/ValueHelper.h"
#include "core/board/MergeContent.h"
#include "engine/core/App.h"
#include "session/records/PlayerData.h"

using session::PlayerData;

namespace core {

using BaseFramework::AnalyticsUtil;

using BaseFramework::DataHub;
using BaseFramework::EventManager;

void QuickBuyButton::Awake() {
    DataHub::Register(this);
}

void QuickBuyButton::Start() {
    auto* trigger = GetComponent<BaseFramework::CustomEventTrigger>();
    if (!trigger) trigger = gameObject()->AddComponent<BaseFramework::CustomEventTrigger>();
    engine::Handle<QuickBuyButton> self(this);
    trigger->onPointerDown.AddListener([self](const BaseFramework::PointerEventData&) {
        if (self) self->_pressed = true;
    });
    trigger->onPointerUp.AddListener([self](const BaseFramework::PointerEventData&) {
        if (!self) return;
        self->_pressed = false;
        self->_releasedAt = engine::App::Current().clock().time();
    });
    trigger->onPointerClick.AddListener([self](const BaseFramework::PointerEventData&) {
        if (self) self->OnClick();
    });
    // The video face only shows whether a video is there; the whole button takes the click.
    if (auto* v = videoPanel.Get())
        for (auto* g : v->gameObject()->GetComponentsInChildren<engine::ui::Graphic>(true))
            g->raycastTarget = false;
    Refresh();
    CheckRewardADChange();
    EventManager::AddEvent(Const::EventKey::ON_EGG_NEW_LEVEL, this, &QuickBuyButton::OnNewLevel);
    EventManager::AddEvent(Const::EventKey::ON_MONEY_CHANGE, this, &QuickBuyButton::OnMoneyChange);
    _videoOffer.Start(videoPanel);
}

void QuickBuyButton::OnDestroy() {
    EventManager::RemoveEvent(Const::EventKey::ON_EGG_NEW_LEVEL, this, &QuickBuyButton::OnNewLevel);
    EventManager::RemoveEvent(Const::EventKey::ON_MONEY_CHANGE, this,
                              &QuickBuyButton::OnMoneyChange);
    _videoOffer.Stop();
    if (DataHub::Get<QuickBuyButton>() == this) DataHub::Remove<QuickBuyButton>();
}

void QuickBuyButton::Refresh() {
    _aimLv = ValueHelper::MaxCanUseMoneyBuyLevel();
    _needMoney = ValueHelper::BuyEggNeedMoney(_aimLv);
    if (PlayerData::userInfo().coin >= _needMoney) {
        ShowBuyFace();
    } else {
        ShowVideoFace();
    }
}

void QuickBuyButton::ShowBuyFace() {
    _state = State::Buy;
    _videoFaceHeld = false;
    if (auto* p = buyPanel.Get()) p->SetActive(true);
    if (auto* v = videoPanel.Get()) v->gameObject()->SetActive(false);
    ShowOffer();
}

void QuickBuyButton::ShowOffer() {
    if (auto* t = buyItemText.Get())
        t->SetText(NumFormatUtil::BigNumToString(_needMoney) + " LV." + std::to_string(_aimLv));
    if (auto* egg = eggImg.Get()) egg->SetSprite(MergeContent::GetMergeSprite(_aimLv));
}

// The state follows the coins at once; only the face waits. While a finger is on the button, or
// within VIDEO_FACE_HOLD_SECONDS of its release, the buy face stays and a tap only says that the
// coins are short, so the tap after the one that spent the last coins cannot start a video.
void QuickBuyButton::ShowVideoFace() {
    _state = State::Video;
    if (RecentlyPressed()) {
        ShowOffer();  // the held buy face shows the price the coins fall short of
        if (_videoFaceHeld) return;
        _videoFaceHeld = true;
        engine::App::Current().routines().Start(this, ReleaseVideoFace());
        return;
    }
    ShowVideoPanel();
}

void QuickBuyButton::ShowVideoPanel() {
    _videoFaceHeld = false;
    if (auto* p = buyPanel.Get()) p->SetActive(false);
    if (auto* v = videoPanel.Get()) v->gameObject()->SetActive(true);
}

bool QuickBuyButton::RecentlyPressed() const {
    return _pressed ||
           engine::App::Current().clock().time() - _releasedAt < VIDEO_FACE_HOLD_SECONDS;
}

engine::Routine QuickBuyButton::ReleaseVideoFace() {
    while (RecentlyPressed()) {
        const double left =
            _releasedAt + VIDEO_FACE_HOLD_SECONDS - engine::App::Current().clock().time();
        if (_pressed || left <= 0) {
            co_await engine::NextFrame{};
        } else {
            co_await engine::WaitSeconds{static_cast<float>(left)};
        }
    }
    // The coins may have come back meanwhile (the buy face then already shows).
    if (_state == State::Video && _videoFaceHeld) ShowVideoPanel();
    _videoFaceHeld = false;
}

void QuickBuyButton::OnNewLevel(int32_t) {
    Refresh();
}

// Only the face follows the coins; the offer itself is recomputed by Refresh.
void QuickBuyButton::OnMoneyChange(double coin) {
    if (_state == State::Video && coin >= _needMoney) {
        ShowBuyFace();
    } else if (_state == State::Buy && coin < _needMoney) {
        ShowVideoFace();
    }
}

void QuickBuyButton::CheckRewardADChange() {
    if (auto* v = videoPanel.Get()) v->SetInteractable(ADBridge::CanShowRewardVideo());
}

void QuickBuyButton::OnClick() {
    UpwardCalls& board = UpwardCalls::Current();
    if (_state == State::Buy) {
        MergeContent* content = DataHub::Get<MergeContent>();
        if (!content || !content->HasEmptyStation()) {
            BaseFramework::MessageBoxManager::ShowMessage(
                BaseFramework::Localization::Text("board_full", NO_FREE_PLACE), 1.5f);
            return;
        }
        UserInfo& user = PlayerData::userInfo();
        if (!user.ConsumeCoin(_needMoney, "onekeybuy")) return;
        const int level = _aimLv;
        if (level >= 1 && static_cast<size_t>(level - 1) < user.eggBuyCount.size())
            user.eggBuyCount[static_cast<size_t>(level - 1)] += 1;
        Refresh();
        content->OnMergeItemBuy(level);
        AnalyticsUtil::Log("recommend_click");
        if (PlayerData::counterInfo().userGuideStep == 1 && board.showGuideStep)
            board.showGuideStep(2);
    } else if (_state == State::Video && _videoFaceHeld) {
        BaseFramework::MessageBoxManager::ShowMessage(
            BaseFramework::Localization::Text("quickbuy_not_enough_coins", NOT_ENOUGH_COINS), 1.5f);
    } else if (_state == State::Video) {
        // The reward is paid even when the button is gone by the time the video ends.
        ADBridge::RewardVideoNotify notify;
        notify.onAdReward = &QuickBuyButton::OnVideoReward;
        if (ADBridge::ShowRewardVideo(std::move(notify))) AnalyticsUtil::Log("recommend_ad");
    }
}

// The video pays the coins of one egg of the offered level, not an egg.
void QuickBuyButton::OnVideoReward() {
    PlayerData::userInfo().AddCoin(ValueHelper::BuyMaxLevelEggNeedMoney(), "showvideo");
    ADBridge::ReportAdWorth(ADBridge::AdPlacement::VideoMoney);
}

}  // namespace core
