/*
 * Fills the prize window, pays out what it shows and offers a reward video for a larger payout,
 * and also holds a second window that sells coins for a video. OnEnable resets the prize window's
 * state, then one setter fills it. A watched video only sets a flag, and Multiplier turns that
 * flag into 1 or 2 once the window goes away. Prizes marked isRealAdd are credited to the wallet
 * in AfterDisable. The other diamond prizes are sent to the cash server by a close handler, and
 * the balances in its answer replace the wallet's.
 */
#include "rewards/PrizeMoneyDialog.h"

#include <cmath>

#include "_Base/dialogs/MessageBoxManager.h"
#include "_Base/extensions/HandleExtension.h"
#include "_Base/extensions/StringExtension.h"
#include "_Base/localization/Localization.h"
#include "_Base/log/TextFormat.h"
#include "ads/AdPlacements.h"
#include "analytics/AnalyticsUtil.h"
#include "cash/Balances.h"
#include "cash/CashServerHelper.h"
#include "core/NumFormatUtil.h"
#include "core/UpwardCalls.h"
#include "core/ValueHelper.h"
#include "engine/core/App.h"
#include "session/records/PlayerData.h"

using session::CounterInfo;
using session::PlayerData;

using core::CoinType;
using core::Const;
using core::NumFormatUtil;
using core::UserInfo;
using core::ValueHelper;

namespace rewards {

using cash::BalanceResult;
using cash::CashServerErrorCode;
using cash::CashServerHelper;
using cash::ResponseData;

using BaseFramework::AnalyticsUtil;

using ADBridge::AdPlacement;
using ADBridge::ReportAdWorth;
using ADBridge::VideoOffer;

using BaseFramework::Localization;

namespace {

// Diamonds and coupons are written out in full through this, while coin amounts go through
// BigNumToString.
std::string Whole(int64_t v) {
    return std::to_string(v);
}

/// A bubble's or flying egg's diamonds were confirmed: the answer's balances are the wallet.
/// A refusal or a failed request changes nothing and says nothing; the day's budget stays spent.
void TakeDiamondAnswer(const ResponseData<BalanceResult>& r) {
    if (r.code == CashServerErrorCode::C_0) cash::TakeBalance(r.data.balance);
}

/// While a video window is shown: its video button follows whether a reward video can be shown,
/// and the feed ad shows (its worth reported once it is on screen; `onFeedClick` on a click).
void StartVideoOffer(VideoOffer& offer, engine::Handle<engine::ui::Button> button,
                     std::function<void()> onFeedClick = {}) {
    offer.Start(button);
    ADBridge::ShowFeedAd(std::move(onFeedClick));
}

// Undoes both halves of StartVideoOffer. Each window calls it from AfterDisable, so the feed ad
// goes down with the window however it was closed.
void StopVideoOffer(VideoOffer& offer) {
    offer.Stop();
    ADBridge::CloseFeedAd();
}

}  // namespace

// ---- PrizeMoneyDialog ---------------------------------------------------------------------------

std::string PrizeMoneyDialog::RedEnvelopeBalanceText(int64_t coupons) {
    return BaseFramework::StringExtension::Format(
        Localization::Text("prize_coupon_balance", "<color=white>{0}</color> = {1}元"),
        Whole(coupons), BaseFramework::FloatToText(static_cast<float>(coupons) / 10000.0f));
}

void PrizeMoneyDialog::Awake() {
    BaseDialog::Awake();
    BaseFramework::OnClick(videoBtn, this, &PrizeMoneyDialog::OnVideoClick);
    // Claiming is the same as closing: no payment happens in the click itself, because
    // AfterDisable or the close handler settles the prize.
    BaseFramework::OnClick(claimBtn, this, &BaseFramework::Dialog::Close);
    // The close control's button is found on its object: the control itself wakes after the
    // dialog.
    if (auto* c = closeButton.Get())
        BaseFramework::OnClick(c->GetComponent<engine::ui::Button>(), this,
                               &BaseFramework::Dialog::Close);
}

// Clears what the previous opening left, so a setter has to run after this: one that ran earlier
// would lose its source and its isRealAdd mark, and its prize would not be credited. A video flag
// left standing would double the next prize.
void PrizeMoneyDialog::OnEnable() {
    BaseDialog::OnEnable();
    _isVideoFinsh = false;
    _isRealAdd = false;
    _from = From::None;
    // Balances are read once per opening, so the window keeps showing the wallet as it was before
    // this prize.
    ShowBalances();
    StartVideoOffer(_videoOffer, videoBtn,
                    BaseFramework::WhileAlive(this, &PrizeMoneyDialog::OnFeedAdClick));
}

// The feed ad starts in OnEnable, before a setter has named the source, so the source is looked up
// at the click rather than captured at the start. A click while it is still None logs nothing.
void PrizeMoneyDialog::OnFeedAdClick() {
    switch (_from) {
        case From::Task:
            AnalyticsUtil::Log("daily_ad", "taskid", std::to_string(_taskID));
            break;
        case From::Fly:
            AnalyticsUtil::Log("flying_ad");
            break;
        case From::Bubble:
            AnalyticsUtil::Log("bubble_ad");
            break;
        default:
            break;
    }
}

void PrizeMoneyDialog::AfterDisable() {
    _from = From::None;
    StopVideoOffer(_videoOffer);
    // Skipped for prizes the server confirms, which would otherwise be paid twice. The multiplier
    // is still valid here because the video flag is cleared only by the next OnEnable, so this
    // code and the close handlers read the same value.
    if (_isRealAdd) {
        UserInfo& user = PlayerData::userInfo();
        const int m = Multiplier();
        switch (_coinType) {
            case CoinType::Money:
                user.AddCoin(_rewardValue * m, "prize");
                break;
            case CoinType::Diamond:
                // The value is cut to a whole number before it is multiplied: 7.9 with a watched
                // video pays 7 * 2 = 14, not 15. Coins above keep their fraction.
                user.AddDiamond(static_cast<int64_t>(_rewardValue) * m, "prize");
                break;
            case CoinType::RedEnvelope:
                user.AddRedEnvelope(static_cast<int64_t>(_rewardValue) * m, "prize");
                break;
        }
    }
    // Drops the mark once the prize is paid, so hiding again without a new setter call credits
    // nothing.
    _isRealAdd = false;
    CounterInfo& counter = PlayerData::counterInfo();
    // Counts every hide, whether the prize was claimed or the window dismissed; only a click on
    // the video button, which stores -1 first, offsets it.
    counter.SetRefuseRewardTime(counter.refuseRewardTime() + 1);
    BaseDialog::AfterDisable();
}

void PrizeMoneyDialog::ShowBalances() {
    const UserInfo& user = PlayerData::userInfo();
    if (auto* t = moneyText.Get()) t->SetText(NumFormatUtil::BigNumToString(user.coin));
    if (auto* t = diamondText.Get()) t->SetText(Whole(user.diamond));
    if (auto* t = readEnvelopeText.Get()) t->SetText(RedEnvelopeBalanceText(user.redEnvelope));
}

void PrizeMoneyDialog::CheckRewardADChange() {
    if (auto* b = videoBtn.Get()) b->SetInteractable(ADBridge::CanShowRewardVideo());
}

// Common end of the three currency setters. It only records the prize and dresses the window;
// nothing is paid here. Exactly one currency image is meant to match the type, and canDouble
// chooses between the video button and the plain claim button, so the two are not shown together.
// With isCloseDelay true the close control is left as it is.
void PrizeMoneyDialog::SetPrize(double value, CoinType type, const std::string& title,
                                const std::string& videoText, bool canDouble, bool isRealAdd,
                                bool isCloseDelay) {
    _rewardValue = value;
    _coinType = type;
    _isRealAdd = isRealAdd;
    if (auto* t = titleText.Get()) t->SetText(title);
    if (auto* t = videoBtnText.Get()) t->SetText(videoText);
    BaseFramework::SetShown(moneyImg, type == CoinType::Money);
    BaseFramework::SetShown(diamondImg, type == CoinType::Diamond);
    BaseFramework::SetShown(redEnvelopeImg, type == CoinType::RedEnvelope);
    BaseFramework::SetShown(videoBtn, canDouble);
    BaseFramework::SetShown(claimBtn, !canDouble);
    if (!isCloseDelay) {
        if (auto* c = closeButton.Get()) {
            c->SetEnabled(false);  // releases the button at once
            if (auto* b = c->GetComponent<engine::ui::Button>()) b->SetEnabled(true);
        }
    }
}

// The title states the single amount and is not rewritten after a video; the doubling appears only
// in what is paid.
void PrizeMoneyDialog::SetMoney(double money, bool canDouble, bool isRealAdd, bool isCloseDelay) {
    SetPrize(
        money, CoinType::Money,
        BaseFramework::StringExtension::Format(Localization::Text("prize_get_coins", "获得{0}铜钱"),
                                               NumFormatUtil::BigNumToString(money)),
        Localization::Text("prize_double_coins", "铜钱翻倍X2"), canDouble, isRealAdd, isCloseDelay);
}

void PrizeMoneyDialog::SetDiamond(int64_t diamond, bool canDouble, bool isRealAdd,
                                  bool isCloseDelay) {
    // The amount travels as a double, which holds whole numbers exactly up to 2^53, and is cast
    // back to an integer when it is credited.
    SetPrize(static_cast<double>(diamond), CoinType::Diamond,
             BaseFramework::StringExtension::Format(
                 Localization::Text("prize_get_diamonds", "获得{0}金元宝"), Whole(diamond)),
             Localization::Text("prize_double_diamonds", "金元宝翻倍X2"), canDouble, isRealAdd,
             isCloseDelay);
}

void PrizeMoneyDialog::SetRedEnvelope(int64_t redEnvelope, bool canDouble, bool isRealAdd,
                                      bool isCloseDelay) {
    SetPrize(static_cast<double>(redEnvelope), CoinType::RedEnvelope,
             BaseFramework::StringExtension::Format(
                 Localization::Text("prize_get_coupons", "获得{0}红包券"), Whole(redEnvelope)),
             Localization::Text("prize_double_coupons", "红包券翻倍X2"), canDouble, isRealAdd,
             isCloseDelay);
}

// Coins are credited locally on hide, while diamonds go through the server, which is why the two
// branches pass different isRealAdd values.
void PrizeMoneyDialog::SetBubbleProductReward(CoinType coinType) {
    _from = From::Bubble;
    AnalyticsUtil::Log("bubble_open", "type", std::to_string(static_cast<int32_t>(coinType)));
    if (coinType != CoinType::Diamond) {
        SetMoney(ValueHelper::earnMoneyPerSecond() * Const::Value::BUBBLE_PRODUCT_MONEY_TIME, true,
                 true, true);
        return;
    }
    CounterInfo& counter = PlayerData::counterInfo();
    int diamonds = engine::App::Current().random().Range(Const::Value::BUBBLE_PRODUCT_VALUE[0],
                                                         Const::Value::BUBBLE_PRODUCT_VALUE[1] + 1);
    // Cuts the draw to what is left of the day's budget. If the cap were 100 with 95 used, a draw
    // of 8 would become 5. With nothing left the bubble turns into a coin prize; that second call
    // takes the coin branch above and so cannot recurse further.
    if (counter.bubbleProductToday + diamonds > Const::Value::BUBBLE_PRODUCT_MAX_DIAMOND) {
        diamonds = Const::Value::BUBBLE_PRODUCT_MAX_DIAMOND - counter.bubbleProductToday;
        if (diamonds <= 0) return SetBubbleProductReward(CoinType::Money);
    }
    // The budget is charged at opening with the undoubled amount: a prize of 8 uses 8 of it, even
    // if a video makes the request 16.
    counter.bubbleProductToday += diamonds;
    SetDiamond(diamonds, true, false, true);
    engine::Handle<PrizeMoneyDialog> self(this);
    // The multiplier is read when the handler runs, since the video is watched after this
    // registration. The handle guards against the window being gone by then, in which case the
    // single amount is requested.
    OnClose([self, diamonds] {
        const int32_t m = self ? self->Multiplier() : 1;
        CashServerHelper::CheckBubbleDiamond(int64_t{diamonds} * m, m, &TakeDiamondAnswer);
    });
}

void PrizeMoneyDialog::SetFlyProductReward(int64_t diamond) {
    _from = From::Fly;
    AnalyticsUtil::Log("flying_open");
    // The flying egg draws on the same daily count as bubbles but is not cut to the cap, so the
    // count can pass it. With a cap of 100, a count of 90 and an egg of 30 it reaches 120, and the
    // next bubble finds -20 left and pays coins.
    PlayerData::counterInfo().bubbleProductToday += static_cast<int32_t>(diamond);
    SetDiamond(diamond, true, false, true);
    engine::Handle<PrizeMoneyDialog> self(this);
    OnClose([self, diamond] {
        const int32_t m = self ? self->Multiplier() : 1;
        CashServerHelper::CheckFlyDiamond(diamond * m, m, &TakeDiamondAnswer);
    });
}

void PrizeMoneyDialog::SetTaskReward(const core::TaskCell& cell) {
    _from = From::Task;
    // Kept for coin tasks too, because the feed ad and video logs report it.
    _taskID = static_cast<int32_t>(cell.type);
    if (cell.rewardType == CoinType::Money) {
        SetMoney(cell.rewardValue, true, true, true);
        return;
    }
    const auto reward = static_cast<int64_t>(cell.rewardValue);
    SetDiamond(reward, true, false, true);
    engine::Handle<PrizeMoneyDialog> self(this);
    // Copied out of the member so that the handler can still name the task when the window no
    // longer exists.
    const int32_t taskID = _taskID;
    OnClose([self, reward, taskID] {
        const int32_t m = self ? self->Multiplier() : 1;
        // Logs a plain claim only; a doubled one was already logged as daily_double when the
        // video's reward arrived.
        if (m == 1) AnalyticsUtil::Log("daily_claim", "taskid", std::to_string(taskID));
        CashServerHelper::CheckTaskCoin(
            reward * m, taskID, m, [](const ResponseData<BalanceResult>& r) {
                // Unlike bubbles and the flying egg, a refused task claim is reported to the
                // player, with its own message for a reward already taken today and the code for
                // anything else. The wallet changes only on success.
                if (r.code == CashServerErrorCode::C_0) {
                    cash::TakeBalance(r.data.balance);
                } else if (r.code == CashServerErrorCode::C_40203) {
                    BaseFramework::MessageBoxManager::ShowMessage(
                        Localization::Text("prize_task_claimed", TASK_CLAIMED_MESSAGE), 1.5f);
                } else {
                    BaseFramework::MessageBoxManager::ShowMessage(
                        BaseFramework::StringExtension::Format(
                            Localization::Text("prize_failed", TASK_FAILED_MESSAGE), r.code),
                        1.5f);
                }
            });
    });
}

void PrizeMoneyDialog::OnVideoClick() {
    // Stores -1 rather than 0 because AfterDisable adds 1 when the window goes, so accepting the
    // video does not count as a refusal.
    PlayerData::counterInfo().StoreRefuseRewardTime(-1);
    engine::Handle<PrizeMoneyDialog> self(this);
    ADBridge::RewardVideoNotify notify;
    notify.onAdReward = [self] {
        PrizeMoneyDialog* d = self.Get();
        if (!d) return;
        // Only marks the prize as doubled. The payout reads this mark as the window goes away, so
        // the reward has to be reported before the close callback below. If the window is already
        // gone, nothing is doubled or logged.
        d->_isVideoFinsh = true;
        const std::string type = std::to_string(static_cast<int32_t>(d->_coinType));
        switch (d->_from) {
            case From::Task:
                AnalyticsUtil::Log("daily_double", "taskid", std::to_string(d->_taskID));
                ReportAdWorth(AdPlacement::TaskPrize);
                break;
            case From::Fly:
                AnalyticsUtil::Log("flying_double", "type", type);
                ReportAdWorth(AdPlacement::FlyPrize);
                break;
            case From::Bubble:
                AnalyticsUtil::Log("bubble_double", "type", type);
                ReportAdWorth(AdPlacement::BubblePrize);
                break;
            default:
                break;
        }
    };
    // The video's close, watched or skipped, closes the window: the prize, doubled or not, is
    // taken then.
    notify.onAdClose = BaseFramework::WhileAlive(this, &PrizeMoneyDialog::Close);
    ADBridge::ShowRewardVideo(std::move(notify));
}

// ---- VideoMoneyDialog ---------------------------------------------------------------------------

void VideoMoneyDialog::Awake() {
    BaseDialog::Awake();
    BaseFramework::OnClick(videoBtn, this, &VideoMoneyDialog::OnVideoClick);
    BaseFramework::OnClick(closeBtn, this, &BaseFramework::Dialog::Close);
}

void VideoMoneyDialog::OnEnable() {
    BaseDialog::OnEnable();
    // Worked out once per opening, so the sum in the title is the sum paid even if the price it
    // derives from moves meanwhile.
    _money = ValueHelper::BuyMaxLevelEggNeedMoney();
    if (auto* t = titleText.Get())
        t->SetText(BaseFramework::StringExtension::Format(
            Localization::Text("prize_video_coins", "看视频得{0}铜钱"),
            NumFormatUtil::BigNumToString(_money)));
    if (auto* t = moneyText.Get())
        t->SetText(NumFormatUtil::BigNumToString(PlayerData::userInfo().coin));
    StartVideoOffer(_videoOffer, videoBtn);
}

void VideoMoneyDialog::AfterDisable() {
    StopVideoOffer(_videoOffer);
    BaseDialog::AfterDisable();
}

void VideoMoneyDialog::CheckRewardADChange() {
    if (auto* b = videoBtn.Get()) b->SetInteractable(ADBridge::CanShowRewardVideo());
}

void VideoMoneyDialog::OnVideoClick() {
    // Copied by value so that the reward callback needs nothing from the window. Payment happens
    // in that callback, not on hide as in the prize window, so closing without a finished video
    // pays nothing.
    const double money = _money;
    ADBridge::RewardVideoNotify notify;
    // The coins are paid even when the window is gone by the time the video ends.
    notify.onAdReward = [money] {
        PlayerData::userInfo().AddCoin(money, "videomoney");
        ReportAdWorth(AdPlacement::VideoMoney);
    };
    notify.onAdClose = BaseFramework::WhileAlive(this, &VideoMoneyDialog::Close);
    ADBridge::ShowRewardVideo(std::move(notify));
}

}  // namespace rewards
