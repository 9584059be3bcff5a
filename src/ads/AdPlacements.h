#pragma once

#include <functional>

#include "ads/ADBridge.h"

namespace ADBridge {

/// Every place the game shows an ad, numbered with the worth type its reports carry to the
/// maker's analytics server (which reads them: the numbers never change). A new placement is one
/// enumerator here and one row of kPlacements below.
enum class AdPlacement : int {
    BubblePrize = 1,     // the bubble prize's video doubled it
    FlyPrize = 2,        // the flying-egg prize's video doubled it
    TaskPrize = 3,       // a task prize's video doubled it
    SpeedUp = 4,         // the speed-up dialog's video
    OfflineReward = 5,   // the offline reward's video tripled it
    FreeUpgrade = 6,     // the free-upgrade offer's video
    VideoMoney = 7,      // the quick-buy button's and the video-money dialog's video
    Smash = 9,           // a smash paid by video
    Feed = 100,          // a feed ad shown in a dialog (prize, new level, video money, account)
    Interstitial = 200,  // the interstitial after declined offers
};

/// Each placement's unit and the source of its worth report, in the enum's order.
struct PlacementRow {
    AdPlacement placement;
    ADBridge::AdType unit;
    const char* source;
};

inline constexpr PlacementRow kPlacements[] = {
    {AdPlacement::BubblePrize, ADBridge::AdType::Reward, "bytedance_reward"},
    {AdPlacement::FlyPrize, ADBridge::AdType::Reward, "bytedance_reward"},
    {AdPlacement::TaskPrize, ADBridge::AdType::Reward, "bytedance_reward"},
    {AdPlacement::SpeedUp, ADBridge::AdType::Reward, "bytedance_reward"},
    {AdPlacement::OfflineReward, ADBridge::AdType::Reward, "bytedance_reward"},
    {AdPlacement::FreeUpgrade, ADBridge::AdType::Reward, "bytedance_reward"},
    {AdPlacement::VideoMoney, ADBridge::AdType::Reward, "bytedance_reward"},
    {AdPlacement::Smash, ADBridge::AdType::Reward, "bytedance_reward"},
    {AdPlacement::Feed, ADBridge::AdType::Feed, "bytedance_feed"},
    {AdPlacement::Interstitial, ADBridge::AdType::Interstitial, "bytedance_interstitial"},
};

/// The ad unit a placement shows (the reward unit as the login may have replaced it).
const ADBridge::AdUnit& UnitOf(AdPlacement placement);
/// The source name of a placement's worth report: "bytedance_reward", "bytedance_feed" or
/// "bytedance_interstitial".
const char* SourceOf(AdPlacement placement);
/// Reports a placement's worth: the device, its unit's id, its source and its type number.
void ReportAdWorth(AdPlacement placement);

/// What a reward video reports back: granted, skipped, closed. Any may be empty.
struct RewardVideoNotify {
    std::function<void()> onAdReward;
    std::function<void()> onAdSkip;
    std::function<void()> onAdClose;
};

/// Whether a reward video can be shown now.
bool CanShowRewardVideo();
/// Shows a reward video; false, showing nothing and calling nothing, when none can be shown.
/// One video has one outcome for its caller: a close the network reports a second time (its
/// late one after the resume check) reaches none of `notify`'s callbacks.
bool ShowRewardVideo(RewardVideoNotify notify);

/// Shows the feed ad of a dialog; its worth is reported once it is on screen, and `onClick` runs
/// when the player clicks it.
void ShowFeedAd(std::function<void()> onClick = {});
/// Hides the feed ad (and loads the next one).
void CloseFeedAd();
/// Shows the interstitial, without a listener of its own.
void ShowInterstitial();

/// Starts the ad facade with `ads.appId` unless it runs already (the login starts it; a game
/// without a login starts it here).
void StartAds();

}  // namespace ADBridge
