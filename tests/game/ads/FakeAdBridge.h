#pragma once

// A bridge for tests of the game's placements: it answers at once and as the test says, with no
// network behind it. What a placement shows is kept, so a test plays the video's outcome itself.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/ADManager.h"
#include "ads/AdPlacements.h"

namespace adtest {

class FakeAdBridge : public ADBridge::IAdBridge {
  public:
    /// Whether each kind can be shown now.
    bool rewardReady = false, feedReady = true, interstitialReady = true;
    /// Shows of each kind, and feed closes.
    int rewardShows = 0, feedShows = 0, feedCloses = 0, interstitialShows = 0;
    /// The callbacks of the last reward video asked for, as the facade wrapped them.
    ADBridge::RewardVideoNotify video;
    ADBridge::AdNotifyPtr lastFeed;
    /// Told of every reward video asked for, with those callbacks.
    std::function<void(ADBridge::RewardVideoNotify)> onVideo;

    /// Installs a fresh one as the application's bridge (the facade's always notifiers are not
    /// installed: no daily count, as before the ads start).
    static std::shared_ptr<FakeAdBridge> Install() {
        auto fake = std::make_shared<FakeAdBridge>();
        ADBridge::AdBridge::Install(fake);
        return fake;
    }
    /// Reward videos can be shown from now on (or not), and the offers hear of it.
    void SetRewardReady(bool ready) {
        rewardReady = ready;
        ADBridge::ADManager::onRewardADChange().Invoke();
    }
    /// The player clicks the feed ad on screen.
    void ClickFeed() {
        if (lastFeed) lastFeed->OnAdClick();
    }

    bool IsInited() const override { return true; }
    void Init(const std::string&, const std::vector<ADBridge::AdUnit>&, bool,
              std::function<void()> onInit) override {
        if (onInit) onInit();
    }
    void Request(const std::vector<ADBridge::AdUnit>&) override {}
    void Request(const ADBridge::AdUnit&) override {}
    void ShowAd(const ADBridge::AdUnit& unit) override { ShowAd(unit, nullptr); }
    void ShowAd(const ADBridge::AdUnit& unit, ADBridge::AdNotifyPtr notify) override {
        switch (unit.adType()) {
            case ADBridge::AdType::Reward:
                ++rewardShows;
                if (auto n = std::dynamic_pointer_cast<ADBridge::RewardADNotify>(notify))
                    video = {n->onAdReward, n->onAdSkip, n->onAdClose};
                if (onVideo) onVideo(video);
                break;
            case ADBridge::AdType::Feed:
                ++feedShows;
                lastFeed = notify;
                if (notify) notify->OnAdShow();
                break;
            case ADBridge::AdType::Interstitial:
                ++interstitialShows;
                break;
            case ADBridge::AdType::Banner:
                break;
        }
    }
    void CloseAd(const ADBridge::AdUnit& unit) override {
        if (unit.adType() == ADBridge::AdType::Feed) ++feedCloses;
    }
    void SetNotify(ADBridge::AdType, ADBridge::AdNotifyPtr) override {}
    void SetAlwayNotify(ADBridge::AdType, ADBridge::AdNotifyPtr) override {}
    bool IsAdReady(const ADBridge::AdUnit& unit) override {
        switch (unit.adType()) {
            case ADBridge::AdType::Reward:
                return rewardReady;
            case ADBridge::AdType::Feed:
                return feedReady;
            case ADBridge::AdType::Interstitial:
                return interstitialReady;
            case ADBridge::AdType::Banner:
                return true;
        }
        return false;
    }
    void Log(const std::string&) override {}
};

}  // namespace adtest
