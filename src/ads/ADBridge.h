#pragma once

// The mediation layer between the game's ad facade and the one ad network bridge: ad kinds and
// units, the notifier and listener interfaces, and the static AdBridge that forwards to the
// installed bridge. Notifiers are only ever called on the main thread (Loom brings every network
// report there).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EventChain.h"

namespace ADBridge {

enum class AdType : int32_t { Banner = 0, Interstitial = 1, Reward = 2, Feed = 3 };
enum class MediationType : int32_t { IronSource = 0, MoPub = 1, BuAd = 2 };

const char* AdTypeName(AdType type);

/// One placement's slot with the ad network. Immutable.
class AdUnit {
  public:
    AdUnit() = default;
    AdUnit(AdType type, std::string id) : adType_(type), id_(std::move(id)) {}
    AdType adType() const { return adType_; }
    const std::string& id() const { return id_; }
    /// "AdUnit-{type}-{id}".
    std::string ToString() const;
    friend bool operator==(const AdUnit& a, const AdUnit& b) {
        return a.adType_ == b.adType_ && a.id_ == b.id_;
    }

  private:
    AdType adType_ = AdType::Banner;
    std::string id_;
};

class IAdNotify {
  public:
    virtual ~IAdNotify() = default;
    virtual void OnAdLoad() = 0;
    virtual void OnAdLoadFailed() = 0;
    virtual void OnAdShow() = 0;
    virtual void OnAdClick() = 0;
    virtual void OnAdClose() = 0;
};

class IRewardADNotify : public virtual IAdNotify {
  public:
    virtual void OnAdReward() = 0;
};

using AdNotifyPtr = std::shared_ptr<IAdNotify>;

/// One ad kind inside a bridge. Main thread.
class IAdListener {
  public:
    virtual ~IAdListener() = default;
    virtual void SetNotify(AdNotifyPtr notify) = 0;
    virtual void SetAlwayNotify(AdNotifyPtr notify) = 0;
    virtual void Request(const AdUnit& unit) = 0;
    virtual bool IsAdReady() = 0;
    virtual void ShowAd() = 0;
    virtual void CloseAd() = 0;
};

class IAdBridge {
  public:
    virtual ~IAdBridge() = default;
    virtual bool IsInited() const = 0;
    virtual void Init(const std::string& id, const std::vector<AdUnit>& adUnits, bool debug,
                      std::function<void()> onInit) = 0;
    virtual void Request(const std::vector<AdUnit>& adUnits) = 0;
    virtual void Request(const AdUnit& adUnit) = 0;
    virtual void ShowAd(const AdUnit& adUnit) = 0;
    virtual void ShowAd(const AdUnit& adUnit, AdNotifyPtr adNotify) = 0;
    virtual void CloseAd(const AdUnit& adUnit) = 0;
    virtual void SetNotify(AdType adType, AdNotifyPtr adNotify) = 0;
    virtual void SetAlwayNotify(AdType adType, AdNotifyPtr adNotify) = 0;
    virtual bool IsAdReady(const AdUnit& adUnit) = 0;
    virtual void Log(const std::string& info) = 0;
};

/// Forwards to the installed bridge; without one every call is ignored (IsAdReady and IsInited
/// read false) except Init, which throws. The first use makes the "AdBridge_Loom" object.
/// Application-scoped; main thread.
class AdBridge {
  public:
    static constexpr const char* INIT_ERROR =
        "Init Bridge Error, you must execute InitMediationType before this method";

    /// Raised with true when the game goes to the background and false when it comes back.
    static engine::EventChain<bool>& onApplicationPause();
    /// Raises onApplicationPause when the ad system has started (the game session calls it on
    /// every pause and resume); before that there is nobody to tell.
    static void RaiseApplicationPause(bool paused);

    /// BuAd installs the network's bridge; any other value installs nothing.
    static void InitMediationType(MediationType type);
    /// Installs a bridge directly (tests).
    static void Install(std::shared_ptr<IAdBridge> bridge);
    static IAdBridge* bridge();

    static bool IsInited();
    /// Throws std::logic_error(INIT_ERROR) without a bridge.
    static void Init(const std::string& id, const std::vector<AdUnit>& adUnits, bool debug,
                     std::function<void()> onInit);
    static void Request(const std::vector<AdUnit>& adUnits);
    static void Request(const AdUnit& adUnit);
    static void ShowAd(const AdUnit& adUnit);
    static void ShowAd(const AdUnit& adUnit, AdNotifyPtr adNotify);
    static void CloseAd(const AdUnit& adUnit);
    static void SetNotify(AdType adType, AdNotifyPtr adNotify);
    static void SetAlwayNotify(AdType adType, AdNotifyPtr adNotify);
    static bool IsAdReady(const AdUnit& adUnit);
    static void Log(const std::string& info);
};

}  // namespace ADBridge
