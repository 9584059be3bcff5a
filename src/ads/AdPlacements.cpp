#include "ads/AdPlacements.h"

#include <memory>

#include "ads/ADManager.h"
#include "analytics/OrvaneAnalytics.h"
#include "core/GameLog.h"
#include "engine/services/settings/Settings.h"
#include "session/records/PlayerData.h"

using session::PlayerData;

using BaseFramework::OrvaneAnalytics;

namespace ADBridge {

namespace {

const PlacementRow& Row(AdPlacement placement) {
    for (const PlacementRow& row : kPlacements)
        if (row.placement == placement) return row;
    // An enumerator without a row is a mistake in the table: said, and reported as a video.
    core::gamelog::Error(
        "AdPlacements",
        "placement " + std::to_string(static_cast<int>(placement)) + " has no row in kPlacements");
    return kPlacements[0];
}

}  // namespace

const ADBridge::AdUnit& UnitOf(AdPlacement placement) {
    switch (Row(placement).unit) {
        case AdType::Feed:
            return GameAdID::Feed();
        case AdType::Interstitial:
            return GameAdID::Interstitial();
        case AdType::Banner:
            return GameAdID::Banner();
        case AdType::Reward:
            break;
    }
    return GameAdID::Reward();
}

const char* SourceOf(AdPlacement placement) {
    return Row(placement).source;
}

void ReportAdWorth(AdPlacement placement) {
    OrvaneAnalytics::ADWorth(PlayerData::deviceInfo().udid, UnitOf(placement).id(),
                             SourceOf(placement), static_cast<int>(placement));
}

bool CanShowRewardVideo() {
    return ADManager::IsCanShowAD(GameAdID::Reward());
}

bool ShowRewardVideo(RewardVideoNotify callbacks) {
    if (!CanShowRewardVideo()) return false;
    // One video, one outcome for the placement: the bridge hands a close reported twice (the
    // network's late one after the resume check) to the notifier a second time, as a skip,
    // and a second skip would take back a try or an offer the first close paid for.
    auto settled = std::make_shared<bool>(false);
    auto once = [settled](std::function<void()> f) -> std::function<void()> {
        if (!f) return {};
        return [settled, f = std::move(f)] {
            if (!*settled) f();
        };
    };
    auto notify = std::make_shared<RewardADNotify>();
    notify->onAdReward = once(std::move(callbacks.onAdReward));
    notify->onAdSkip = once(std::move(callbacks.onAdSkip));
    notify->onAdClose = [settled, close = std::move(callbacks.onAdClose)] {
        if (*settled) return;
        *settled = true;
        if (close) close();
    };
    return ADManager::ShowAD(GameAdID::Reward(), notify);
}

void ShowFeedAd(std::function<void()> onClick) {
    auto notify = std::make_shared<ADNotify>();
    notify->onAdShow = [] { ReportAdWorth(AdPlacement::Feed); };
    notify->onAdClick = std::move(onClick);
    ADManager::ShowAD(GameAdID::Feed(), notify);
}

void CloseFeedAd() {
    ADManager::CloseAD(GameAdID::Feed());
}

void ShowInterstitial() {
    ADManager::ShowAD(GameAdID::Interstitial(), nullptr);
}

void StartAds() {
    if (ADBridge::AdBridge::IsInited()) return;
    ADManager::Init(engine::Settings::Current().GetString("ads.appId"), false);
}

}  // namespace ADBridge
