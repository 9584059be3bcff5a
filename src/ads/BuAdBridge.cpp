/*
 * Drives the ad network's Java SDK behind the IAdBridge interface. Init creates one listener per
 * ad type, and the bridge picks the listener by a unit's type. A listener builds an ad slot, hands
 * the SDK a Java proxy and turns the proxy's named reports into work queued for the main thread,
 * where the temporary and then the standing notifier hear them. Loaded videos and feed ads are
 * stored straight from the report, so a lock guards them; the banner keeps its state on the main
 * thread instead. Closing an ad asks for the next one.
 */
#include "ads/BuAdBridge.h"

#include "ads/Loom.h"
#include "engine/core/App.h"
#include "engine/platform/Screen.h"

namespace ADBridge::BuAd {

namespace {

using engine::JavaArgs;
using engine::JavaObject;

// Lets one C++ handler stand in for a whole Java interface: each call arrives as a method name
// with its arguments. The handler runs on the calling thread, and Java gets back an empty value,
// so this suits interfaces whose results do not matter.
class CallbackProxy : public engine::JavaProxy {
  public:
    using Handler = std::function<void(const std::string&, const JavaArgs&)>;
    CallbackProxy(std::string interfaceName, Handler handler)
        : JavaProxy(std::move(interfaceName)), handler_(std::move(handler)) {}
    engine::JavaValue Invoke(const std::string& method, const JavaArgs& args) override {
        handler_(method, args);
        return {};
    }

  private:
    Handler handler_;
};

// "{0}, {1}" with a load error's code and message.
std::string ErrorText(const std::string& format, const JavaArgs& args) {
    // The code is argument 0 and the message an optional argument 1. With format "Feed: ", code 5
    // and message "none" the text is "Feed: 5, none"; without a message it is "Feed: 5, ". An
    // argument of the wrong type throws, and OnLoadError catches that.
    std::string code = std::to_string(args.Get<int32_t>(0));
    std::string message = args.size() > 1 ? args.Get<std::string>(1) : std::string();
    return format + code + ", " + message;
}

// The desktop has no density of its own: a pixel is a density-independent point.
constexpr float kScreenDpi = 160;

}  // namespace

// --- The listener family ---

BuAdListenerBase::BuAdListenerBase(Sdk::AdNative adNative, JavaObject activity, std::string name)
    : _adNative(std::move(adNative)), _activity(std::move(activity)), _name(std::move(name)) {}

void BuAdListenerBase::Deliver(const std::function<void(IAdNotify&)>& call) {
    // Copies: a notifier may replace the slots while it runs.
    AdNotifyPtr temp = _adTempNotify, always = _adAlwayNotify;
    // The temporary notifier hears a report before the standing one, and an empty slot is passed
    // over. The shared copies also keep both alive if one of them is replaced during the call.
    if (temp) call(*temp);
    if (always) call(*always);
}

void BuAdListenerBase::Queue(std::function<void(BuAdListenerBase&)> work, float delay) {
    // The action keeps the listener alive until it ran (the bridge lives for the process anyway).
    auto self = shared_from_this();
    // shared_from_this needs a listener already owned by a shared_ptr, so nothing may be queued
    // from a constructor.
    Loom::QueueOnMainThread([self, work = std::move(work)] { work(*self); }, delay);
}

JavaObject BuAdListenerBase::Proxy(const std::string& interfaceName,
                                   CallbackProxy::Handler handler) {
    // The listener stores some of these proxies, so a handler must hold the listener weakly. A
    // strong pointer would make the two own each other and neither would be freed.
    return JavaObject::Wrap(std::make_shared<CallbackProxy>(interfaceName, std::move(handler)));
}

void BuAdListenerBase::OnLoadError(const JavaArgs& args, const std::string& format) {
    std::string text;
    // The text is built before queueing, so the queued work does not depend on args. Unreadable
    // arguments only change the text: the failure is still reported and the retry still queued.
    try {
        text = ErrorText(format, args);
    } catch (const engine::JavaException& e) {
        text = format + e.what();
    }
    Queue([text](BuAdListenerBase& self) {
        self.Deliver([](IAdNotify& n) { n.OnAdLoadFailed(); });
        self.Log(text);
    });
    // The unit is read when the retry runs, not when the load failed, so a unit remembered in
    // between is the one requested. A retry that fails through onError comes back here and queues
    // another.
    Queue([](BuAdListenerBase& self) { self.Request(self._adUnit); },
          static_cast<float>(BuAdBridge::FAILED_RETRY_DELAY));
}

// Turns a Java exception into a log line and a false result, so callers can undo state they set
// before the call. Other exception types pass through.
bool BuAdListenerBase::Try(const std::string& what, const std::function<void()>& call) {
    try {
        call();
        return true;
    } catch (const engine::JavaException& e) {
        Log(what + " failed: " + e.what());
        return false;
    }
}

void BuAdListenerBase::Log(const std::string& info) const {
    BuAdBridge::LogLine(info);
}

// --- Videos ---

void BuAdVideoListener::Request(const AdUnit& adUnit) {
    SetUnit(adUnit);
    if (!_loadListener) {
        // The load proxy is made on the first request and reused afterwards. It cannot be made in
        // the constructor, where weak_from_this is still empty.
        std::weak_ptr<BuAdListenerBase> weak = weak_from_this();
        _loadListener = Proxy(rewarded() ? "RewardVideoAdListener" : "FullScreenVideoAdListener",
                              [weak](const std::string& m, const JavaArgs& a) {
                                  if (auto self = weak.lock())
                                      static_cast<BuAdVideoListener&>(*self).OnLoadEvent(m, a);
                              });
    }
    Try(_name + " Request", [&] {
        auto slot = Sdk::AdSlot::Builder()
                        .SetCodeId(adUnit.id())
                        .SetSupportDeepLink(true)
                        .SetImageAcceptedSize(1080, 1920)
                        .SetUserID("user")
                        .SetOrientation(Sdk::Orientation::VERTICAL)
                        .Build();
        Load(slot, _loadListener);
    });
    Log(_name + " Request");
}

bool BuAdVideoListener::IsAdReady() {
    // OnLoadEvent stores the ad without queueing, hence the lock. An ad counts as ready from its
    // load report, so this can turn true before the notifiers hear OnAdLoad from the later cached
    // report.
    std::lock_guard lock(_adLock);
    return _videoAd.has_value();
}

void BuAdVideoListener::ShowAd() {
    Held held;
    {
        std::lock_guard lock(_adLock);
        if (!_videoAd) return;
        // Copied so the lock is released before the SDK is called: a load reported during the show
        // takes the same lock. The ad itself stays in _videoAd until its close is handled.
        held = *_videoAd;
    }
    // Marked before the network hears of it: its close report may come at once.
    _showing.store(held.serial);
    std::weak_ptr<BuAdListenerBase> weak = weak_from_this();
    // Each show gets its own proxy carrying this serial, so a late close report still names the
    // video it belongs to.
    uint64_t serial = held.serial;
    JavaObject interaction =
        Proxy(rewarded() ? "RewardAdInteractionListener" : "FullScreenVideoAdInteractionListener",
              [weak, serial](const std::string& m, const JavaArgs& a) {
                  if (auto self = weak.lock())
                      static_cast<BuAdVideoListener&>(*self).OnInteraction(serial, m, a);
              });
    bool shown = Try(_name + " ShowAd", [&] { Show(held.ad, interaction); });
    // A video that failed to open must not stay marked, or the next resume would report a close
    // for it. The exchange clears the mark only while it still holds this serial.
    if (!shown) {
        uint64_t expected = serial;
        _showing.compare_exchange_strong(expected, 0);
    }
}

// Runs on the thread that delivers the report. The ad is stored at once under the lock, while
// notifier calls and log lines are queued for the main thread.
void BuAdVideoListener::OnLoadEvent(const std::string& method, const JavaArgs& args) {
    if (method == "onError") {
        OnLoadError(args, _name + (rewarded() ? " OnLoaded Failed: " : " OnLoadFailed "));
    } else if (method == "onRewardVideoAdLoad" || method == "onFullScreenVideoAdLoad") {
        // Ready from now on; not queued.
        JavaObject ad = args.Get<JavaObject>(0);
        // An empty report leaves the ad already held in place.
        if (!ad) return;
        std::lock_guard lock(_adLock);
        // A new load replaces the held ad and takes a fresh serial. If video 4 loads while video 3
        // is on screen, the close of 3 can tell that the held ad is not its own.
        _videoAd = Held{ad, _nextSerial++};
    } else if (method == "onRewardVideoCached" || method == "onFullScreenVideoCached") {
        Queue([](BuAdListenerBase& self) {
            self.Deliver([](IAdNotify& n) { n.OnAdLoad(); });
            self.Log(static_cast<BuAdVideoListener&>(self)._name + " OnLoaded");
        });
    } else if (method == "onExpressRewardVideoAdLoad" ||
               method == "onExpressFullScreenVideoAdLoad") {
        // Only logged. Replacing the first letter turns "onExpressRewardVideoAdLoad" into
        // "OnExpressRewardVideoAdLoad" after the listener's name.
        Queue([method](BuAdListenerBase& self) {
            self.Log(static_cast<BuAdVideoListener&>(self)._name + " O" + method.substr(1));
        });
    }
}

void BuAdVideoListener::OnInteraction(uint64_t serial, const std::string& method,
                                      const JavaArgs& args) {
    // Sends a log line through the queue, so the console is written from the main thread. The text
    // is captured by value because the caller's string is gone by then.
    auto say = [this](std::string text) {
        Queue([text](BuAdListenerBase& self) { self.Log(text); });
    };
    if (method == "onAdShow") {
        Queue([](BuAdListenerBase& self) {
            self.Deliver([](IAdNotify& n) { n.OnAdShow(); });
            self.Log(static_cast<BuAdVideoListener&>(self)._name + " OnShow");
        });
    } else if (method == "onAdVideoBarClick") {
        Queue([](BuAdListenerBase& self) {
            self.Deliver([](IAdNotify& n) { n.OnAdClick(); });
            self.Log(static_cast<BuAdVideoListener&>(self)._name + " OnClick");
        });
    } else if (method == "onVideoComplete") {
        if (!rewarded()) return say(_name + " OnVideoComplete");
        // Completion, not the reward verification, is what earns the reward.
        Queue([](BuAdListenerBase& self) {
            self.Deliver([](IAdNotify& n) {
                // IAdNotify is a virtual base, so only dynamic_cast can go down from it. A
                // notifier without the reward interface is passed over. RewardADNotify just marks
                // the video here; its reward callback waits for the close.
                if (auto* r = dynamic_cast<IRewardADNotify*>(&n)) r->OnAdReward();
            });
            self.Log("Reward OnReward");
        });
    } else if (method == "onRewardVerify") {
        std::string text = "Reward OnRewardVerify: ";
        // The verification is logged and grants nothing. Values true, 1 and "coin" give "Reward
        // OnRewardVerify: True, 1, coin". The arguments are all read before anything is appended,
        // so a bad one leaves the prefix followed by the exception's text.
        try {
            text += std::string(args.Get<bool>(0) ? "True" : "False") + ", " +
                    std::to_string(args.Get<int32_t>(1)) + ", " + args.Get<std::string>(2);
        } catch (const engine::JavaException& e) {
            text += e.what();
        }
        say(text);
    } else if (method == "onVideoError") {
        if (!rewarded()) return say(_name + " OnVideoError");
        // The game sees only the close, as a skip; a new video is asked for now.
        Queue([](BuAdListenerBase& self) {
            self.Request(self.adUnit());
            self.Log("Reward OnVideoError");
        });
    } else if (method == "onSkippedVideo") {
        // A reward video needs nothing here: its notifier finds the missing earned mark at the
        // close and reports the skip then.
        if (!rewarded()) say(_name + " OnSkippedVideo");
    } else if (method == "onAdClose") {
        HandleClose(serial);
    }
}

// Reached from the network's close report and from the resume check in OnApplicationPause. Serial
// 0 means no video is showing.
void BuAdVideoListener::HandleClose(uint64_t serial) {
    if (serial == 0) return;
    // Only this video's mark is cleared: a late report must not unmark a newer video.
    uint64_t expected = serial;
    // Example: if video 3 closes late while 4 is showing, expected is 3, the mark is 4, and the
    // mark stays 4. The exchange overwrites expected when it fails, so serial itself is not
    // passed.
    _showing.compare_exchange_strong(expected, 0);
    // A close reported again (the network's late one after the resume check) is handled again:
    // the notifiers hear a second close, a skip, and one more video is asked for.
    Queue([serial](BuAdListenerBase& base) {
        auto& self = static_cast<BuAdVideoListener&>(base);
        self.Deliver([](IAdNotify& n) { n.OnAdClose(); });
        self.Log(self._name + " OnClose");
        {
            // Forgets this video only, never one loaded since its first close.
            std::lock_guard lock(self._adLock);
            // If video 4 was loaded while 3 played, closing 3 leaves 4 held and ready.
            if (self._videoAd && self._videoAd->serial == serial) self._videoAd.reset();
        }
        // Called after the lock's block has ended, since a load reported during the request takes
        // _adLock itself.
        self.Request(self.adUnit());
    });
}

BuAdListenerReward::BuAdListenerReward(Sdk::AdNative adNative, JavaObject activity)
    : BuAdVideoListener(std::move(adNative), std::move(activity), "Reward") {}

// Separate from the constructor because weak_from_this works only once a shared_ptr owns the
// listener; Init calls it right after make_shared. Each call adds another subscription, so call it
// once per listener. The weak pointer lets the subscription outlive the listener harmlessly.
void BuAdListenerReward::FollowPause() {
    std::weak_ptr<BuAdListenerBase> weak = weak_from_this();
    AdBridge::onApplicationPause().AddListener([weak](bool paused) {
        if (auto self = weak.lock())
            static_cast<BuAdListenerReward&>(*self).OnApplicationPause(paused);
    });
}

void BuAdListenerReward::OnApplicationPause(bool paused) {
    // Only the return to the game matters; going to the background changes nothing.
    if (paused) return;
    // A video whose close report never arrives is closed when the player is back.
    Queue(
        [](BuAdListenerBase& base) {
            auto& self = static_cast<BuAdListenerReward&>(base);
            // Read after the delay rather than at the resume, which gives the network's own report
            // time to arrive. If video 5 reports its close within that time, the mark is already 0
            // and nothing more happens.
            uint64_t serial = self.showingSerial();
            if (!serial) return;
            self.Log("Reward OnApplicationPause CloseAd");
            self.HandleClose(serial);
        },
        0.1f);
}

AdNotifyPtr BuAdListenerReward::Accept(AdNotifyPtr notify) {
    // A notifier that lacks the reward interface becomes null, as does null itself. The cast is
    // only a test: the original pointer is what gets returned.
    return std::dynamic_pointer_cast<IRewardADNotify>(notify) ? notify : nullptr;
}

void BuAdListenerReward::Load(const Sdk::AdSlot& slot, const JavaObject& listener) {
    _adNative.LoadRewardVideoAd(slot, listener);
}

void BuAdListenerReward::Show(const JavaObject& ad, const JavaObject& listener) {
    Sdk::RewardVideoAd video{ad};
    // The listener is attached before the show so that the first reports are not missed.
    video.SetRewardAdInteractionListener(listener);
    video.ShowRewardVideoAd();
}

void BuAdListenerFullScreenVideo::Load(const Sdk::AdSlot& slot, const JavaObject& listener) {
    _adNative.LoadFullScreenVideoAd(slot, listener);
}

void BuAdListenerFullScreenVideo::Show(const JavaObject& ad, const JavaObject& listener) {
    Sdk::FullScreenVideoAd video{ad};
    // As with the reward video, the listener goes on before the show.
    video.SetFullScreenVideoAdInteractionListener(listener);
    video.ShowFullScreenVideoAd();
}

// --- Feed ---

BuAdListenerExpressFeed::BuAdListenerExpressFeed(Sdk::AdNative adNative, JavaObject activity,
                                                 int width)
    : BuAdListenerBase(std::move(adNative), std::move(activity), "ExpressFeed"), _width(width) {}

void BuAdListenerExpressFeed::Request(const AdUnit& adUnit) {
    SetUnit(adUnit);
    if (!_loadListener) {
        // Both proxies are made together on the first request, so testing _loadListener covers
        // _interaction too. Feed reports carry no serial, which lets one interaction proxy serve
        // every feed ad.
        std::weak_ptr<BuAdListenerBase> weak = weak_from_this();
        _loadListener =
            Proxy("NativeExpressAdListener", [weak](const std::string& m, const JavaArgs& a) {
                if (auto self = weak.lock())
                    static_cast<BuAdListenerExpressFeed&>(*self).OnLoadEvent(m, a);
            });
        _interaction =
            Proxy("ExpressAdInteractionListener", [weak](const std::string& m, const JavaArgs& a) {
                if (auto self = weak.lock())
                    static_cast<BuAdListenerExpressFeed&>(*self).OnInteraction(m, a);
            });
    }
    Try("ExpressFeed Request", [&] {
        auto slot = Sdk::AdSlot::Builder()
                        .SetCodeId(adUnit.id())
                        .SetExpressViewAcceptedSize(static_cast<float>(_width), 0)
                        .SetSupportDeepLink(true)
                        .SetImageAcceptedSize(1080, 1920)
                        .SetAdCount(1)
                        .SetOrientation(Sdk::Orientation::VERTICAL)
                        .Build();
        _adNative.LoadNativeExpressAd(slot, _loadListener);
    });
    Log("ExpressFeed Request");
}

bool BuAdListenerExpressFeed::IsAdReady() {
    std::lock_guard lock(_adLock);
    return _expressAd.has_value();
}

void BuAdListenerExpressFeed::ShowAd() {
    std::optional<Sdk::ExpressAd> ad;
    {
        std::lock_guard lock(_adLock);
        // Works on a copy, so the SDK is called without the lock. The ad stays held, and IsAdReady
        // stays true, until CloseAd takes it out.
        ad = _expressAd;
    }
    if (!ad) return;
    Try("ExpressFeed ShowAd", [&] {
        ad->SetExpressInteractionListener(_interaction);
        Sdk::NativeAdManager::ShowExpressFeedAd(_activity, *ad, _interaction, _interaction);
    });
}

void BuAdListenerExpressFeed::CloseAd() {
    std::optional<Sdk::ExpressAd> ad;
    {
        std::lock_guard lock(_adLock);
        // The swap takes the ad out under the lock, so IsAdReady is false from here on and the ad
        // is destroyed with the lock released. With no ad held this finds nothing to destroy, and
        // the call just requests one.
        ad.swap(_expressAd);
    }
    if (ad) Try("ExpressFeed CloseAd", [&] { Sdk::NativeAdManager::DestoryExpressAd(*ad); });
    Request(adUnit());
}

void BuAdListenerExpressFeed::OnLoadEvent(const std::string& method, const JavaArgs& args) {
    if (method == "onError") return OnLoadError(args, "ExpressFeed OnLoadFailed ");
    if (method != "onNativeExpressAdLoad") return;
    JavaObject list = args.Get<JavaObject>(0);
    // A missing or empty list is ignored: the held ad stays and no notifier is called. Otherwise
    // the first entry is used, in line with the ad count of 1 in the request.
    if (!list || list.Call<int32_t>("size") < 1) return;
    Sdk::ExpressAd first{list.Call<JavaObject>("get", int32_t{0})};
    {
        std::lock_guard lock(_adLock);
        _expressAd = first;
    }
    Queue([](BuAdListenerBase& self) {
        self.Deliver([](IAdNotify& n) { n.OnAdLoad(); });
        self.Log("ExpressFeed OnAdLoad");
    });
}

void BuAdListenerExpressFeed::OnInteraction(const std::string& method, const JavaArgs&) {
    if (method == "onAdShow") {
        Queue([](BuAdListenerBase& self) {
            self.Deliver([](IAdNotify& n) { n.OnAdShow(); });
            self.Log("ExpressFeed OnAdShow");
        });
    } else if (method == "onAdClicked") {
        Queue([](BuAdListenerBase& self) {
            self.Deliver([](IAdNotify& n) { n.OnAdClick(); });
            self.Log("ExpressFeed OnAdClick");
        });
    } else if (method == "onAdDismiss") {
        // A dismissal reports the close and then asks for the next ad. CloseAd also asks for the
        // next one but reports no close to the notifiers.
        Queue([](BuAdListenerBase& self) {
            self.Deliver([](IAdNotify& n) { n.OnAdClose(); });
            self.Log("ExpressFeed OnAdClose");
            self.Request(self.adUnit());
        });
    }
    // Render results and dislike choices are not the game's business.
}

// --- Banner ---

BuAdListenerExpressBanner::BuAdListenerExpressBanner(Sdk::AdNative adNative, JavaObject activity)
    : BuAdListenerBase(std::move(adNative), std::move(activity), "ExpressBanner") {}

void BuAdListenerExpressBanner::Request(const AdUnit& adUnit) {
    SetUnit(adUnit);
    // A load starts only from Closed, so requests made while a banner is loading, loaded or
    // showing do not start a second one. The state moves Closed, Loading, Loaded, Showing and back
    // to Closed. It needs no lock because load reports change it through the queue.
    if (_state != State::Closed) return;
    if (!_loadListener) {
        std::weak_ptr<BuAdListenerBase> weak = weak_from_this();
        _loadListener =
            Proxy("NativeExpressAdListener", [weak](const std::string& m, const JavaArgs& a) {
                if (auto self = weak.lock())
                    static_cast<BuAdListenerExpressBanner&>(*self).OnLoadEvent(m, a);
            });
        // This proxy ignores its calls, so a banner's show, click and dismissal reach no notifier.
        _interaction =
            Proxy("ExpressAdInteractionListener", [](const std::string&, const JavaArgs&) {});
    }
    _state = State::Loading;
    bool asked = Try("ExpressBanner Request", [&] {
        auto slot = Sdk::AdSlot::Builder()
                        .SetCodeId(adUnit.id())
                        .SetExpressViewAcceptedSize(600, 0)
                        .SetSupportDeepLink(true)
                        .SetImageAcceptedSize(1080, 1920)
                        .SetAdCount(1)
                        .SetOrientation(Sdk::Orientation::HORIZONTAL)
                        .Build();
        _adNative.LoadExpressBannerAd(slot, _loadListener);
    });
    // Without this step a request that threw would leave the state at Loading, and later requests
    // would all return at the check above.
    if (!asked) _state = State::Closed;
}

bool BuAdListenerExpressBanner::IsAdReady() {
    return _bannerAd.has_value();
}

void BuAdListenerExpressBanner::ShowAd() {
    Log("ExpressBanner Call ShowAd");
    if (!_bannerAd) {
        // Remembers the wish, and the load report shows the banner when it arrives. If a load is
        // already running, the Request below does nothing and that load fulfils the wish.
        _showOnLoad = true;
        Request(adUnit());
        return;
    }
    if (_state == State::Showing) return;
    ShowLoaded();
}

// Needs a held banner: ShowAd checks for one first, and the load report stores one just before
// calling.
void BuAdListenerExpressBanner::ShowLoaded() {
    Log("ExpressBanner Call ShowAd2");
    Try("ExpressBanner ShowAd", [&] {
        _bannerAd->SetSlideIntervalTime(30000);
        Sdk::NativeAdManager::ShowExpressBannerAd(_activity, *_bannerAd, _interaction,
                                                  _interaction);
    });
    _state = State::Showing;
}

void BuAdListenerExpressBanner::CloseAd() {
    Log("ExpressBanner Call CloseAd");
    // Withdraws a pending show first. After ShowAd and then CloseAd during a load, the banner
    // arrives, stays Loaded and hidden, and the next ShowAd can show it at once.
    _showOnLoad = false;
    if (_state == State::Loading || _state == State::Loaded) return;
    Log("ExpressBanner Call CloseAd2");
    if (_bannerAd)
        Try("ExpressBanner CloseAd", [&] { Sdk::NativeAdManager::DestoryExpressAd(*_bannerAd); });
    _bannerAd.reset();
    // Has to come before the Request, which returns unless the state is Closed.
    _state = State::Closed;
    Request(adUnit());
}

void BuAdListenerExpressBanner::OnLoadEvent(const std::string& method, const JavaArgs& args) {
    if (method == "onError") {
        // Closed first, so that the retry below finds the banner ready for a new request.
        Queue([](BuAdListenerBase& base) {
            auto& self = static_cast<BuAdListenerExpressBanner&>(base);
            // Only a running load is ended, so a late error does not close a banner that is
            // already loaded or showing.
            if (self._state == State::Loading) self._state = State::Closed;
        });
        return OnLoadError(args, "ExpressBanner OnLoadFailed ");
    }
    if (method != "onNativeExpressAdLoad") return;
    JavaObject list = args.Get<JavaObject>(0);
    if (!list || list.Call<int32_t>("size") < 1) return;
    Sdk::ExpressAd first{list.Call<JavaObject>("get", int32_t{0})};
    // Stored on the main thread, unlike a feed ad, so _bannerAd and _state change together there
    // without a lock.
    Queue([first](BuAdListenerBase& base) {
        auto& self = static_cast<BuAdListenerExpressBanner&>(base);
        self._bannerAd = first;
        self._state = State::Loaded;
        if (self._showOnLoad) {
            // Cleared before showing, so one ShowAd call shows one load; later loads wait for a
            // new call.
            self._showOnLoad = false;
            self.ShowLoaded();
        }
    });
}

// --- The bridge ---

void BuAdBridge::LogLine(const std::string& info) {
    // Without a current App the line is dropped.
    if (auto* app = engine::App::TryCurrent()) app->console().Log("[ADBridge][BuAd] " + info);
}

void BuAdBridge::Init(const std::string& id, const std::vector<AdUnit>&, bool debug,
                      std::function<void()> onInit) {
    // Once started or starting, a further Init is ignored along with its onInit. The unit list is
    // not used; ads are requested separately, as ADManager does from onInit.
    if (_initState != InitState::UnInit) return;
    _initState = InitState::Initing;
    Log("Init Start");
    try {
        JavaObject union_(Sdk::kUnionApplication);
        mainActivity = engine::JavaClass(engine::JavaRegistry::kPlayerClass)
                           .GetStatic<JavaObject>("currentActivity");
        union_.Call("Init", mainActivity, id, debug);
        _adNative = Sdk::CreateAdNative();
    } catch (const engine::JavaException& e) {
        // Without the network there is nothing to show; a later Init may try again.
        Log(std::string("Init Failed: ") + e.what());
        // The Java calls come before the listeners are created, so a failure here leaves no
        // listeners half set up, and onInit does not run.
        _initState = InitState::UnInit;
        return;
    }
    _reward = std::make_shared<BuAdListenerReward>(_adNative, mainActivity);
    _reward->FollowPause();
    _interstitial = std::make_shared<BuAdListenerFullScreenVideo>(_adNative, mainActivity);
    _banner = std::make_shared<BuAdListenerExpressBanner>(_adNative, mainActivity);
    // The feed is nine tenths of the screen width in density-independent points. A 1080 pixel
    // screen gives 1080 * 0.9 * 160 / 160 = 972.
    const float widthPx = static_cast<float>(engine::platform::Screen::Current().width());
    _feed = std::make_shared<BuAdListenerExpressFeed>(
        _adNative, mainActivity, static_cast<int>(widthPx * 0.9f * 160.0f / kScreenDpi));
    _initState = InitState::Inited;
    Log("Init Finish");
    // Last, because ADManager requests ads from this callback and Request does nothing until the
    // bridge is inited.
    if (onInit) onInit();
}

// The pointer is borrowed from the bridge. It is null until Init has created the listeners and for
// a value outside the enum, so callers test it.
BuAdListenerBase* BuAdBridge::listener(AdType type) const {
    switch (type) {
        case AdType::Banner:
            return _banner.get();
        case AdType::Interstitial:
            return _interstitial.get();
        case AdType::Reward:
            return _reward.get();
        case AdType::Feed:
            return _feed.get();
    }
    return nullptr;
}

void BuAdBridge::Request(const std::vector<AdUnit>& adUnits) {
    for (const auto& u : adUnits) Request(u);
}

void BuAdBridge::Request(const AdUnit& adUnit) {
    if (!IsInited()) return;
    if (auto* l = listener(adUnit.adType())) l->Request(adUnit);
}

void BuAdBridge::ShowAd(const AdUnit& adUnit) {
    if (!IsInited()) return;
    if (auto* l = listener(adUnit.adType())) {
        // Remembered first because a banner with nothing loaded requests adUnit() from inside
        // ShowAd.
        l->RememberUnit(adUnit);
        l->ShowAd();
    }
}

void BuAdBridge::ShowAd(const AdUnit& adUnit, AdNotifyPtr adNotify) {
    if (!IsInited()) return;
    if (auto* l = listener(adUnit.adType())) {
        l->RememberUnit(adUnit);
        // Set before the show, so this video's first reports go to its own notifier and not to one
        // left from an earlier show.
        l->SetNotify(std::move(adNotify));
        l->ShowAd();
    }
}

void BuAdBridge::CloseAd(const AdUnit& adUnit) {
    if (!IsInited()) return;
    // Videos are not closed from the game: their close comes from the network's report or the
    // resume check.
    if (adUnit.adType() != AdType::Feed && adUnit.adType() != AdType::Banner) return;
    if (auto* l = listener(adUnit.adType())) {
        l->RememberUnit(adUnit);
        l->CloseAd();
    }
}

void BuAdBridge::SetNotify(AdType adType, AdNotifyPtr adNotify) {
    // Before Init there is no listener and the notifier is dropped, so set notifiers only after
    // Init has succeeded.
    if (auto* l = listener(adType)) l->SetNotify(std::move(adNotify));
}

void BuAdBridge::SetAlwayNotify(AdType adType, AdNotifyPtr adNotify) {
    if (auto* l = listener(adType)) l->SetAlwayNotify(std::move(adNotify));
}

bool BuAdBridge::IsAdReady(const AdUnit& adUnit) {
    if (!IsInited()) return false;
    // A banner can be asked for at any time, since its ShowAd starts a load when none is held and
    // shows the result later.
    if (adUnit.adType() == AdType::Banner) return true;
    auto* l = listener(adUnit.adType());
    return l && l->IsAdReady();
}

}  // namespace ADBridge::BuAd
