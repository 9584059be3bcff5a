#pragma once

#include <memory>
#include <string>

#include "ads/ADBridge.h"
#include "ads/ADNotify.h"
#include "engine/core/EventChain.h"

namespace ADBridge {

/// The game's four ad units. Their ids are the settings `ads.reward`, `ads.interstitial` and
/// `ads.feed` (nine-digit slot ids; the banner's is empty). Only the reward unit can be replaced:
/// the login does so when its answer names one. Application-scoped.
class GameAdID {
  public:
    static const ADBridge::AdUnit& Reward();
    static const ADBridge::AdUnit& Interstitial();
    static const ADBridge::AdUnit& Banner();
    static const ADBridge::AdUnit& Feed();
    /// Replaces the reward unit's id (an empty id changes nothing).
    static void SetReward(const std::string& id);
};

/// The game's ad facade. Game code shows ads only through it; results come back through the
/// notifiers, always on the main thread. Main thread; application-scoped.
class ADManager {
  public:
    /// Raised whenever reward-video availability may have changed: subscribers re-ask
    /// IsCanShowAD(GameAdID::Reward()).
    static engine::EventChain<>& onRewardADChange();
    /// Suppresses every ad but reward videos. Nothing sets it in the game.
    static bool& isHideAD();

    /// Starts the ad system: installs the network's bridge, initialises it (which requests the
    /// reward video and, unless hidden, the interstitial) and installs the four always notifiers.
    static void Init(const std::string& appId, bool debug);
    static bool IsCanShowAD(const ADBridge::AdUnit& adUnit);
    /// False, showing nothing and calling nothing of `notify`, when the unit cannot be shown now;
    /// otherwise shows it with `notify` (none allowed) as the temporary notifier of its type.
    static bool ShowAD(const ADBridge::AdUnit& adUnit, ADBridge::AdNotifyPtr notify);
    static void SetNotify(const ADBridge::AdUnit& adUnit, ADBridge::AdNotifyPtr notify);
    static void RemoveNotify(const ADBridge::AdUnit& adUnit);
    static void CloseAD(const ADBridge::AdUnit& adUnit);

    static std::shared_ptr<RewardADNotify> GetAlwayRewardAdNotify();
    static std::shared_ptr<ADNotify> GetAlwayInterstitialAdNotify();
    static std::shared_ptr<ADNotify> GetAlwayBannerAdNotify();
    static std::shared_ptr<ADNotify> GetAlwayFeedAdNotify();
};

}  // namespace ADBridge
