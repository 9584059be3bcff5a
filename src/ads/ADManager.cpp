/*
 * Holds the game's four ad units and puts a small facade over AdBridge. The units are built from
 * settings, and SetReward can swap the reward id later. Init installs and starts the bridge, then
 * gives each ad type a standing notifier; after that ShowAD checks the hide flag and readiness
 * before it forwards a unit. Init has to come first, because until then no bridge takes the calls.
 */
#include "ads/ADManager.h"

#include "_Base/events/EventManager.h"
#include "ads/AdPlacements.h"
#include "core/Const.h"
#include "core/GameLog.h"
#include "engine/core/App.h"
#include "engine/services/settings/Settings.h"
#include "session/records/PlayerData.h"

using session::PlayerData;

using core::Const;
using core::TaskType;

namespace ADBridge {

namespace {

bool NineDigits(const std::string& id) {
    if (id.size() != 9) return false;
    for (char c : id)
        if (c < '0' || c > '9') return false;
    return true;
}

AdUnit UnitFromSetting(AdType type, const char* setting) {
    std::string id = engine::Settings::Current().GetString(setting);
    // A malformed or empty id is logged and still used, so a bad setting does not throw here.
    if (!NineDigits(id))
        core::gamelog::Error("GameAdID", std::string(setting) + " is not a nine-digit slot id ('" +
                                             id + "'); the network will refuse its loads");
    return AdUnit(type, id);
}

struct AdUnits {
    AdUnit reward = UnitFromSetting(AdType::Reward, "ads.reward");
    AdUnit interstitial = UnitFromSetting(AdType::Interstitial, "ads.interstitial");
    // Bypasses UnitFromSetting, whose nine-digit check would log an error for this empty id.
    AdUnit banner{AdType::Banner, ""};
    AdUnit feed = UnitFromSetting(AdType::Feed, "ads.feed");
};

AdUnits& Units() {
    return engine::App::Current().State<AdUnits>();
}

struct ManagerState {
    engine::EventChain<> onRewardADChange;
    bool isHideAD = false;
};

ManagerState& Manager() {
    return engine::App::Current().State<ManagerState>();
}

}  // namespace

const AdUnit& GameAdID::Reward() {
    return Units().reward;
}
const AdUnit& GameAdID::Interstitial() {
    return Units().interstitial;
}
const AdUnit& GameAdID::Banner() {
    return Units().banner;
}
const AdUnit& GameAdID::Feed() {
    return Units().feed;
}

void GameAdID::SetReward(const std::string& id) {
    // An empty id keeps the current unit. Any other is taken as given, without the nine-digit
    // check.
    if (id.empty()) return;
    Units().reward = AdUnit(AdType::Reward, id);
}

engine::EventChain<>& ADManager::onRewardADChange() {
    return Manager().onRewardADChange;
}
bool& ADManager::isHideAD() {
    return Manager().isHideAD;
}

void ADManager::Init(const std::string& appId, bool debug) {
    AdBridge::InitMediationType(ADBridge::MediationType::BuAd);
    AdBridge::Init(appId, {}, debug, [] {
        AdBridge::Request(GameAdID::Reward());
        if (!isHideAD()) AdBridge::Request(GameAdID::Interstitial());
    });
    // Set after Init because the bridge creates its listeners there; set earlier, the notifiers
    // would find no listener and be dropped.
    AdBridge::SetAlwayNotify(AdType::Reward, GetAlwayRewardAdNotify());
    AdBridge::SetAlwayNotify(AdType::Interstitial, GetAlwayInterstitialAdNotify());
    AdBridge::SetAlwayNotify(AdType::Banner, GetAlwayBannerAdNotify());
    AdBridge::SetAlwayNotify(AdType::Feed, GetAlwayFeedAdNotify());
}

bool ADManager::IsCanShowAD(const AdUnit& adUnit) {
    return AdBridge::IsAdReady(adUnit);
}

bool ADManager::ShowAD(const AdUnit& adUnit, ADBridge::AdNotifyPtr notify) {
    // Reward videos are exempt from hiding. Both checks come before the forward, so a false result
    // leaves an earlier notifier in place.
    if (adUnit.adType() != AdType::Reward && isHideAD()) return false;
    if (!IsCanShowAD(adUnit)) return false;
    AdBridge::ShowAd(adUnit, std::move(notify));
    return true;
}

void ADManager::SetNotify(const AdUnit& adUnit, ADBridge::AdNotifyPtr notify) {
    AdBridge::SetNotify(adUnit.adType(), std::move(notify));
}

void ADManager::RemoveNotify(const AdUnit& adUnit) {
    AdBridge::SetNotify(adUnit.adType(), nullptr);
}

void ADManager::CloseAD(const AdUnit& adUnit) {
    AdBridge::CloseAd(adUnit);
}

std::shared_ptr<RewardADNotify> ADManager::GetAlwayRewardAdNotify() {
    auto n = std::make_shared<RewardADNotify>();
    n->onAdLoad = [] { onRewardADChange().Invoke(); };
    n->onAdClose = [] { onRewardADChange().Invoke(); };
    // RewardADNotify runs this at the close of an earned video, before onAdClose, so the daily
    // task counts completed videos rather than opened ones.
    n->onAdReward = [] {
        PlayerData::taskInfo().GetDailyTask(TaskType::ShowRewardVideo).currentTime += 1;
        BaseFramework::EventManager::InvokeEvent(Const::EventKey::CHECKOUT_TASK_REDPOINT);
    };
    return n;
}

std::shared_ptr<ADNotify> ADManager::GetAlwayInterstitialAdNotify() {
    auto n = std::make_shared<ADNotify>();
    // Reported here because ShowInterstitial passes no notifier of its own.
    n->onAdShow = [] { ReportAdWorth(AdPlacement::Interstitial); };
    return n;
}

std::shared_ptr<ADNotify> ADManager::GetAlwayBannerAdNotify() {
    return std::make_shared<ADNotify>();
}

std::shared_ptr<ADNotify> ADManager::GetAlwayFeedAdNotify() {
    // Feed worth is reported by the notifier that ShowFeedAd passes, so this one stays empty.
    return std::make_shared<ADNotify>();
}

}  // namespace ADBridge
