#include "ads/AdPlacements.h"

#include "ads/ADManager.h"
#include "analytics/OrvaneAnalytics.h"
#include "core/board/BoardHooks.h"
#include "core/shop/ShopHooks.h"
#include "engine/services/settings/Settings.h"
#include "session/records/PlayerData.h"
#include "session/records/SessionHooks.h"

void InstallAdPlacements() {
    BoardHooks::Current().canShowRewardVideo = [] {
        return ADManager::IsCanShowAD(GameAdID::Reward());
    };

    ShopHooks& shop = ShopHooks::Current();
    shop.showRewardVideo = [](RewardVideoNotify callbacks) {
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
        ADManager::ShowAD(GameAdID::Reward(), notify);
    };
    ADManager::onRewardADChange().AddListener(
        [] { ShopHooks::Current().onRewardADChange.Invoke(); });
    shop.showFeedAd = [](std::function<void()> onAdShow) {
        auto notify = std::make_shared<ADNotify>();
        notify->onAdShow = std::move(onAdShow);
        notify->onAdClick = [] { ShopHooks::Current().onFeedAdClick.Invoke(); };
        ADManager::ShowAD(GameAdID::Feed(), notify);
    };
    shop.closeFeedAd = [] { ADManager::CloseAD(GameAdID::Feed()); };
    shop.adWorth = [](const std::string& unit, const std::string& source, int type) {
        const ADBridge::AdUnit& adUnit = unit == "feed" ? GameAdID::Feed() : GameAdID::Reward();
        OrvaneAnalytics::ADWorth(PlayerData::deviceInfo().udid, adUnit.id(), source, type);
    };

    SessionHooks::Get().showInterstitial = [] {
        ADManager::ShowAD(GameAdID::Interstitial(), nullptr);
    };
}

void StartAds() {
    if (ADBridge::AdBridge::IsInited()) return;
    ADManager::Init(engine::Settings::Current().GetString("ads.appId"), false);
}
