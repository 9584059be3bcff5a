#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ads/ADBridge.h"
#include "ads/BuAdSdk.h"

namespace ADBridge::BuAd {

/// What every listener shares: its two notifier slots, the unit of its last request, and the way
/// network reports reach the main thread. Network callbacks arrive on the network's threads; they
/// touch only the listener's locked or atomic state and queue everything else through Loom.
class BuAdListenerBase : public IAdListener, public std::enable_shared_from_this<BuAdListenerBase> {
  public:
    BuAdListenerBase(Sdk::AdNative adNative, engine::JavaObject activity, std::string name);

    void SetNotify(AdNotifyPtr notify) override { _adTempNotify = Accept(std::move(notify)); }
    void SetAlwayNotify(AdNotifyPtr notify) override { _adAlwayNotify = Accept(std::move(notify)); }
    /// The unit a request without one uses (the feed's first load comes from a close).
    void RememberUnit(const AdUnit& unit) {
        if (!_hasUnit) _adUnit = unit, _hasUnit = true;
    }
    const AdUnit& adUnit() const { return _adUnit; }

    /// Main thread: the temporary notifier first, then the always one, each when set.
    void Deliver(const std::function<void(IAdNotify&)>& call);
    /// Any thread: runs `work` on the main thread after `delay` seconds of game clock.
    void Queue(std::function<void(BuAdListenerBase&)> work, float delay = 0);
    /// A network callback object that hands every call to `handler` (on the caller's thread).
    engine::JavaObject Proxy(
        const std::string& interfaceName,
        std::function<void(const std::string&, const engine::JavaArgs&)> handler);
    /// Load error: OnAdLoadFailed now, a new request FAILED_RETRY_DELAY seconds later.
    void OnLoadError(const engine::JavaArgs& args, const std::string& format);
    /// Runs a network call; a refusal is logged under `what` and changes nothing else.
    bool Try(const std::string& what, const std::function<void()>& call);
    void Log(const std::string& info) const;
    void SetUnit(const AdUnit& unit) { _adUnit = unit, _hasUnit = true; }

  protected:
    /// Which notifiers this listener keeps (the reward listener only reward notifiers).
    virtual AdNotifyPtr Accept(AdNotifyPtr notify) { return notify; }

    Sdk::AdNative _adNative;
    engine::JavaObject _activity;
    std::string _name;
    AdNotifyPtr _adTempNotify, _adAlwayNotify;

  private:
    AdUnit _adUnit;
    bool _hasUnit = false;
};

/// Reward videos and full-screen videos: load, show once, close once, load the next.
class BuAdVideoListener : public BuAdListenerBase {
  public:
    using BuAdListenerBase::BuAdListenerBase;
    void Request(const AdUnit& adUnit) override;
    bool IsAdReady() override;
    void ShowAd() override;
    void CloseAd() override {}  // a video cannot be closed by the game
    /// A video was handed to the network for showing and its close has not been handled.
    bool isShowing() const { return _showing.load() != 0; }

  protected:
    virtual bool rewarded() const = 0;
    virtual void Load(const Sdk::AdSlot& slot, const engine::JavaObject& listener) = 0;
    virtual void Show(const engine::JavaObject& ad, const engine::JavaObject& listener) = 0;
    /// Handles a close of the ad `serial`, each time it is reported: the network's late report
    /// after the resume check is a second close for the notifiers and a second request.
    void HandleClose(uint64_t serial);
    uint64_t showingSerial() const { return _showing.load(); }

  private:
    void OnLoadEvent(const std::string& method, const engine::JavaArgs& args);
    void OnInteraction(uint64_t serial, const std::string& method, const engine::JavaArgs& args);

    struct Held {
        engine::JavaObject ad;
        uint64_t serial = 0;
    };
    std::mutex _adLock;
    std::optional<Held> _videoAd;
    std::atomic<uint64_t> _showing{0};
    std::atomic<uint64_t> _nextSerial{1};
    engine::JavaObject _loadListener;
};

class BuAdListenerReward : public BuAdVideoListener {
  public:
    BuAdListenerReward(Sdk::AdNative adNative, engine::JavaObject activity);
    /// Subscribes the resume check to AdBridge::onApplicationPause (after construction, as it
    /// needs a shared owner). The subscription holds the listener weakly and goes with the chain.
    void FollowPause();
    void OnApplicationPause(bool paused);

  protected:
    AdNotifyPtr Accept(AdNotifyPtr notify) override;
    bool rewarded() const override { return true; }
    void Load(const Sdk::AdSlot& slot, const engine::JavaObject& listener) override;
    void Show(const engine::JavaObject& ad, const engine::JavaObject& listener) override;
};

class BuAdListenerFullScreenVideo : public BuAdVideoListener {
  public:
    BuAdListenerFullScreenVideo(Sdk::AdNative adNative, engine::JavaObject activity)
        : BuAdVideoListener(std::move(adNative), std::move(activity), "Interstitial") {}

  protected:
    bool rewarded() const override { return false; }
    void Load(const Sdk::AdSlot& slot, const engine::JavaObject& listener) override;
    void Show(const engine::JavaObject& ad, const engine::JavaObject& listener) override;
};

/// Feed ads: a card in the dialog that shows it. CloseAd destroys the card and always requests
/// the next one, which is how the first feed ad of a run gets loaded.
class BuAdListenerExpressFeed : public BuAdListenerBase {
  public:
    BuAdListenerExpressFeed(Sdk::AdNative adNative, engine::JavaObject activity, int width);
    void Request(const AdUnit& adUnit) override;
    bool IsAdReady() override;
    void ShowAd() override;
    void CloseAd() override;
    int width() const { return _width; }

  private:
    void OnLoadEvent(const std::string& method, const engine::JavaArgs& args);
    void OnInteraction(const std::string& method, const engine::JavaArgs& args);

    int _width;
    std::mutex _adLock;
    std::optional<Sdk::ExpressAd> _expressAd;
    engine::JavaObject _loadListener, _interaction;
};

/// Banners (the game never shows one): a small state machine of its own.
class BuAdListenerExpressBanner : public BuAdListenerBase {
  public:
    enum class State { Closed = 0, Loading = 1, Loaded = 2, Showing = 3 };
    BuAdListenerExpressBanner(Sdk::AdNative adNative, engine::JavaObject activity);
    void Request(const AdUnit& adUnit) override;
    bool IsAdReady() override;
    void ShowAd() override;
    void CloseAd() override;
    State state() const { return _state; }

  private:
    void OnLoadEvent(const std::string& method, const engine::JavaArgs& args);
    void ShowLoaded();

    // Main thread only: loads are handed over through Loom.
    State _state = State::Closed;
    std::optional<Sdk::ExpressAd> _bannerAd;
    bool _showOnLoad = false;
    engine::JavaObject _loadListener, _interaction;
};

/// The one ad network bridge.
class BuAdBridge : public IAdBridge {
  public:
    enum class InitState : int32_t { UnInit = 0, Initing = 1, Inited = 2 };
    static constexpr int FAILED_RETRY_DELAY = 3;

    bool IsInited() const override { return _initState == InitState::Inited; }
    void Init(const std::string& id, const std::vector<AdUnit>& adUnits, bool debug,
              std::function<void()> onInit) override;
    void Request(const std::vector<AdUnit>& adUnits) override;
    void Request(const AdUnit& adUnit) override;
    void ShowAd(const AdUnit& adUnit) override;
    void ShowAd(const AdUnit& adUnit, AdNotifyPtr adNotify) override;
    void CloseAd(const AdUnit& adUnit) override;
    void SetNotify(AdType adType, AdNotifyPtr adNotify) override;
    void SetAlwayNotify(AdType adType, AdNotifyPtr adNotify) override;
    bool IsAdReady(const AdUnit& adUnit) override;
    void Log(const std::string& info) override { LogLine(info); }
    /// "[ADBridge][BuAd] " + info to the engine's console (any thread).
    static void LogLine(const std::string& info);

    InitState initState() const { return _initState; }
    BuAdListenerBase* listener(AdType type) const;

  private:
    Sdk::AdNative _adNative;
    std::shared_ptr<BuAdListenerReward> _reward;
    std::shared_ptr<BuAdListenerFullScreenVideo> _interstitial;
    std::shared_ptr<BuAdListenerExpressBanner> _banner;
    std::shared_ptr<BuAdListenerExpressFeed> _feed;
    InitState _initState = InitState::UnInit;
    engine::JavaObject mainActivity;
};

}  // namespace ADBridge::BuAd
