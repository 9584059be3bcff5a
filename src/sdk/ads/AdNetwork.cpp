/*
 * Answers the game's ad calls in-process: it registers Java classes whose methods load made-up
 * ads, draw them with the engine's UI and report to the caller's listeners. A load checks the
 * slot, draws a random outcome and delay, and posts its answer to one worker thread; showing an ad
 * builds UI objects on the calling thread and posts its events to the same worker. NetworkState
 * holds the settings, random generator, counters, art and that worker. RegisterAdNetwork must run
 * before the classes can be used, and Init before a load can succeed.
 */
#include "sdk/ads/AdNetwork.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/services/native/JavaBridge.h"
#include "engine/services/settings/Settings.h"
#include "engine/text/Translation.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "sdk/widgets/Widgets.h"

namespace sdk {

namespace {

using engine::JavaArgs;
using engine::JavaObject;
using engine::JavaValue;
using SteadyClock = std::chrono::steady_clock;
using widgets::Label;
using widgets::Node;
using widgets::Picture;
using widgets::Place;

// Runs work on the network's own thread, each item at its due time, in due order. Items still
// waiting when the network goes are dropped: nobody is left to hear them.
class Worker {
  public:
    // Sets the flag under the lock so that Run cannot miss it between testing stop_ and starting
    // to wait. The join then waits for an item already running to finish. Without a single Post
    // there is no thread to join.
    ~Worker() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    // Queues fn and starts the thread on the first call. Items with equal due times stay in
    // posting order, because a multimap inserts after its equals, so two posts from one thread
    // with the same delay run in the order they were made.
    void Post(double delaySeconds, std::function<void()> fn) {
        auto due = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                            std::chrono::duration<double>(delaySeconds));
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
            items_.emplace(due, std::move(fn));
            // Started under the lock, so two first posts at once cannot both create a thread. The
            // new thread waits for the mutex until this block ends.
            if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        }
        // Wakes the thread even if it already sleeps towards an item, since the new one may be due
        // sooner: asleep until 1.2 s from now, it must still run an item posted with delay 0 at
        // once.
        cv_.notify_all();
    }

  private:
    // Each wait goes back to the top of the loop, so after a wake-up, spurious or not, the stop
    // flag and the earliest item are looked at afresh.
    void Run() {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            if (items_.empty()) {
                cv_.wait(lock);
                continue;
            }
            auto first = items_.begin();
            if (first->first > SteadyClock::now()) {
                // The due time is passed by reference into the map node. It stays valid during the
                // unlocked wait because this thread alone erases items, and other inserts leave
                // multimap nodes where they are.
                cv_.wait_until(lock, first->first);
                continue;
            }
            // Taken out of the map before unlocking, then run without the lock, so the work may
            // itself call Post and other threads are not held up. An exception leaving fn would
            // end the process, so an item has to catch its own, as the one made by Notify does.
            auto fn = std::move(first->second);
            items_.erase(first);
            lock.unlock();
            fn();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::multimap<SteadyClock::time_point, std::function<void()>> items_;
    bool stop_ = false;
    std::thread thread_;
};

// Feed and Banner ads share one Java class and one peer type; which card is drawn depends on the
// show method called, not on this kind.
enum class AdKind { Reward, FullScreen, Feed, Banner };

// The network of one application. Its worker is declared last so it stops first.
struct NetworkState {
    // Null until RegisterAdNetwork sets it; Log and the warning in Notify do nothing until then.
    engine::Console* console = nullptr;
    // Guards settings, rng, seeded, appId and inited. The counters are atomics and go without it.
    std::mutex mutex;
    AdNetworkSettings settings;
    std::mt19937 rng;
    bool seeded = false;
    std::string appId;
    bool inited = false;
    AdNetworkStats stats;
    std::shared_ptr<engine::Texture> eggArt, sparkleArt, panelArt;
    Worker worker;

    void Log(engine::LogType type, const std::string& text) {
        if (console) console->Write(type, "[AdNetwork] " + text);
    }

    /// A uniform draw in [0, 1) and a delay, under the lock (loads come from the main thread).
    std::pair<double, double> Draw() {
        std::lock_guard lock(mutex);
        // Seeding waits for the first draw after a registration, so the seed used is the one in
        // the latest settings.
        if (!seeded) {
            rng.seed(settings.seed ? settings.seed : std::random_device{}());
            seeded = true;
        }
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        // The failure draw comes first and both are taken on each call, even for a load that is
        // then refused, so with a fixed seed the n-th load gets the same pair whatever happened to
        // the earlier ones.
        double fail = unit(rng);
        // Maps the second draw onto the delay range: with 0.3 and 1.5 a draw of 0.5 gives 0.3 +
        // 1.2 * 0.5 = 0.9 seconds.
        double delay = settings.minDelay + (settings.maxDelay - settings.minDelay) * unit(rng);
        return {fail, delay};
    }

    /// Calls `method` on a listener from the worker, `delay` seconds from now. A listener that
    /// throws is logged; the network goes on.
    void Notify(double delay, JavaObject listener, std::string method, JavaArgs args = {}) {
        if (!listener) return;
        // The posted item holds this pointer and its own copies of the listener, method name and
        // arguments, so it does not reach back into NetworkState when it runs. The console has to
        // outlive the worker.
        engine::Console* out = console;
        worker.Post(delay, [listener, method = std::move(method), args = std::move(args), out] {
            try {
                engine::JavaProxy::Dispatch(listener, method, args);
            } catch (const std::exception& e) {
                if (out)
                    out->Write(engine::LogType::Warning,
                               "[AdNetwork] listener " + method + " failed: " + e.what());
            }
        });
    }
};

NetworkState& Network() {
    return engine::App::Current().State<NetworkState>();
}

struct SlotPeer : engine::JavaPeer {
    std::string codeId, userId;
    bool deepLink = false;
    int32_t imageWidth = 0, imageHeight = 0, orientation = 0, adCount = 1;
    float expressWidth = 0, expressHeight = 0;
};

// Holds the slot in the making by value. build() copies it into a new AdSlot peer, so setters
// called afterwards do not change a slot already built.
struct SlotBuilderPeer : engine::JavaPeer {
    SlotPeer slot;
};

// An ad the network delivered. The listener is set on the main thread and read on the worker.
struct AdPeer : engine::JavaPeer, std::enable_shared_from_this<AdPeer> {
    AdKind kind = AdKind::Reward;
    std::string codeId;
    // Guards listener and shown.
    std::mutex mutex;
    JavaObject listener;
    bool shown = false;
    int32_t slideInterval = 0;
    // The express card while it is on screen. ShowExpress adds no second card while this tests
    // true, and destoryExpressAd clears it.
    engine::Handle<engine::GameObject> view;

    // Returns a copy taken under the lock, so the caller can go on using it while another listener
    // is being set.
    JavaObject Listener() {
        std::lock_guard lock(mutex);
        return listener;
    }
};

struct AdListPeer : engine::JavaPeer {
    std::vector<JavaObject> ads;
};

// Nine decimal digits: the slot ids the network hands out.
bool ValidCodeId(const std::string& id) {
    if (id.size() != 9) return false;
    for (char c : id)
        if (c < '0' || c > '9') return false;
    return true;
}

// Decides the outcome at once but posts the answer, so a load's result reaches the listener on the
// worker. The checks run in a fixed order, Init first, then the code id, then the random failure,
// and the first that fails gives the one onError.
void Load(AdKind kind, const JavaArgs& a) {
    auto* slot = a.Get<JavaObject>(0).As<SlotPeer>();
    JavaObject listener = a.Get<JavaObject>(1);
    // A wrong slot argument is thrown straight back to the caller and is not counted as a load;
    // the failures further down go through onError instead.
    if (!slot) throw engine::JavaException("java.lang.IllegalArgumentException: not an AdSlot");
    NetworkState& net = Network();
    net.stats.loads++;
    // Draw locks net.mutex itself and std::mutex is not recursive, so it must be called outside
    // the locked block that follows.
    auto [fail, delay] = net.Draw();
    AdNetworkSettings s;
    bool inited;
    {
        std::lock_guard lock(net.mutex);
        // A copy, so the rest of the load works with one consistent set of values even if the
        // network is registered again meanwhile.
        s = net.settings;
        inited = net.inited;
    }
    if (!inited) {
        net.stats.failures++;
        net.Notify(delay, listener, "onError", JavaArgs({int32_t{40000}, "sdk not initialised"}));
        return;
    }
    if (!ValidCodeId(slot->codeId)) {
        net.stats.failures++;
        net.Notify(delay, listener, "onError",
                   JavaArgs({int32_t{40006}, "code id '" + slot->codeId + "' is not valid"}));
        return;
    }
    // The draw lies in [0, 1), so the strict comparison makes a share of 0 fail no load and a
    // share of 1 fail each one. With 0.1, a draw of 0.07 fails and 0.1 passes.
    if (fail < s.failShare) {
        net.stats.failures++;
        net.Notify(delay, listener, "onError", JavaArgs({s.errorCode, s.errorMessage}));
        return;
    }
    const char* cls = kind == AdKind::Reward       ? kRewardVideoAd
                      : kind == AdKind::FullScreen ? kFullScreenVideoAd
                                                   : kExpressAd;
    JavaObject adObject = engine::JavaRegistry::Current().New(cls, {});
    // New() made a peer of the registered constructor; hand that one out.
    auto* made = adObject.As<AdPeer>();
    // Filled in before anything is posted, because the listener may use the ad on the worker as
    // soon as Notify has queued it.
    made->kind = kind;
    made->codeId = slot->codeId;
    switch (kind) {
        case AdKind::Reward:
            // Both callbacks use the same delay, and the worker keeps posting order, so the
            // listener has the ad before it hears that it is cached.
            net.Notify(delay, listener, "onRewardVideoAdLoad", JavaArgs({adObject}));
            net.Notify(delay, listener, "onRewardVideoCached");
            break;
        case AdKind::FullScreen:
            net.Notify(delay, listener, "onFullScreenVideoAdLoad", JavaArgs({adObject}));
            net.Notify(delay, listener, "onFullScreenVideoCached");
            break;
        case AdKind::Feed:
        case AdKind::Banner: {
            JavaObject list = engine::JavaRegistry::Current().New(kAdList, {});
            list.As<AdListPeer>()->ads.push_back(adObject);
            net.Notify(delay, listener, "onNativeExpressAdLoad", JavaArgs({list}));
            break;
        }
    }
}

// --- Art of our own, drawn once per application ---

uint8_t Byte(float v) {
    return static_cast<uint8_t>(std::lround(std::fmin(1.0f, std::fmax(0.0f, v)) * 255));
}

std::shared_ptr<engine::Texture> EggArt() {
    const int w = 160, h = 200;
    auto tex = std::make_shared<engine::Texture>(w, h, "ad_egg");
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // An egg: wider below its middle, a warm gradient, three spots.
            float u = (x + 0.5f - w / 2.0f) / (w * 0.42f);
            // Puts the egg's centre at 55% of the height and makes v = -1 its tip and v = 1 its
            // base; u is scaled likewise, with the sides at -1 and 1.
            float v = (y + 0.5f - h * 0.55f) / (h * 0.45f);
            // Narrows the half above the centre: the factor falls from 1 at v = 0 to 0.75 at the
            // tip. In the topmost rows v reaches about -1.22, which still gives about 0.7, so the
            // division below stays well away from zero.
            float squeeze = v < 0 ? 1.0f + 0.25f * v : 1.0f;
            float d = std::sqrt(u * u / (squeeze * squeeze) + v * v);
            // Alpha rises from 0 at d = 1 to 1 at d = 0.975, a soft rim less than two pixels wide
            // at the sides instead of a jagged one.
            float edge = std::fmin(1.0f, std::fmax(0.0f, (1 - d) * 40));
            // Brightness runs from 1.0 at the tip to 0.75 at the base.
            float shade = 0.75f + 0.25f * (1 - (v + 1) / 2);
            // Rows follow one another with four bytes a pixel: x = 2, y = 1 starts at byte (160 +
            // 2) * 4 = 648.
            uint8_t* p = tex->pixels() + (static_cast<size_t>(y) * w + x) * 4;
            float r = 1.0f * shade, g = 0.82f * shade, b = 0.45f * shade;
            const float spots[3][3] = {
                {-0.3f, -0.2f, 0.16f}, {0.35f, 0.1f, 0.12f}, {0.0f, 0.5f, 0.1f}};
            // Each entry is a centre in u, v and a radius. A spot replaces the shaded colour with
            // a flat one and leaves alpha alone.
            for (const auto& s : spots)
                if (std::hypot(u - s[0], v - s[1]) < s[2]) r = 0.95f, g = 0.45f, b = 0.3f;
            p[0] = Byte(r), p[1] = Byte(g), p[2] = Byte(b), p[3] = Byte(edge);
        }
    tex->MarkDirty();
    return tex;
}

std::shared_ptr<engine::Texture> SparkleArt() {
    const int n = 48;
    auto tex = std::make_shared<engine::Texture>(n, n, "ad_sparkle");
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float u = std::fabs(x + 0.5f - n / 2.0f) / (n / 2.0f);
            float v = std::fabs(y + 0.5f - n / 2.0f) / (n / 2.0f);
            // The square roots pull the outline in between the axes, which makes a four-pointed
            // star: along a diagonal it ends at u = v = 0.25, while along an axis it reaches
            // almost to the edge.
            float a = std::fmax(0.0f, 1 - (std::sqrt(u) + std::sqrt(v)));
            uint8_t* p = tex->pixels() + (static_cast<size_t>(y) * n + x) * 4;
            // Doubling a before the clamp in Byte gives a solid core wherever a is at least 0.5,
            // with the fade left to the outer part.
            p[0] = 255, p[1] = 250, p[2] = 200, p[3] = Byte(a * 2);
        }
    tex->MarkDirty();
    return tex;
}

// Both show paths call this before they hand the textures to a picture; later shows reuse the same
// two.
void EnsureArt(NetworkState& net) {
    if (!net.eggArt) net.eggArt = EggArt();
    if (!net.sparkleArt) net.sparkleArt = SparkleArt();
}

// The full-screen video: looping art, a countdown and a close button. Lives in the persistent
// scene so a scene switch under it cannot lose its close report.
class VideoOverlay : public engine::Component {
  public:
    // Keeps the ad alive while it plays, even if the caller has dropped its own reference.
    std::shared_ptr<AdPeer> ad;
    double duration = 15;
    engine::Handle<engine::ui::Text> countdown, closeLabel;
    engine::Handle<engine::GameObject> egg;
    std::vector<engine::Handle<engine::GameObject>> sparkles;

    std::string TypeName() const override { return "AdVideoOverlay"; }

    // The flag makes a second tap return before it counts or reports again, and stops Update as
    // well.
    void Close() {
        if (closed_) return;
        closed_ = true;
        NetworkState& net = Network();
        JavaObject listener = ad->Listener();
        // Closing a full-screen ad before its end reports the skip first and then the close. A
        // reward video closed early reports just the close, and no reward was sent, as that
        // happens at the end of the video.
        if (ad->kind == AdKind::FullScreen && !completed_)
            net.Notify(0, listener, "onSkippedVideo");
        net.stats.closes++;
        net.Notify(0, listener, "onAdClose");
        engine::GameObject::Destroy(gameObject());
    }

    void Click() {
        NetworkState& net = Network();
        net.stats.clicks++;
        net.Notify(0, ad->Listener(), "onAdVideoBarClick");
    }

  protected:
    void Update() override {
        if (closed_) return;
        // Unscaled time keeps the countdown going while the game's own time is slowed or paused.
        elapsed_ += engine::App::Current().clock().unscaledDeltaTime();
        Animate();
        // Held at 0 once the time is up. The count shown is rounded up, so 4.2 seconds left reads
        // 5 and the 1 stays until the very end.
        double left = std::max(0.0, duration - elapsed_);
        // At the end the count has nothing left to say: only 关闭 shows.
        if (countdown)
            countdown->SetText(left > 0 ? std::to_string(static_cast<int>(std::ceil(left)))
                                        : std::string());
        // Runs in a single frame, the first at or past the duration; a duration of 0 completes on
        // the first update. The overlay then stays up until Close, and the reward is reported
        // here, not on closing.
        if (!completed_ && elapsed_ >= duration) {
            completed_ = true;
            NetworkState& net = Network();
            net.stats.completions++;
            JavaObject listener = ad->Listener();
            net.Notify(0, listener, "onVideoComplete");
            if (ad->kind == AdKind::Reward)
                net.Notify(0, listener, "onRewardVerify", JavaArgs({true, int32_t{1}, "reward"}));
            if (closeLabel) closeLabel->SetText(engine::text::Translate("common_close", "关闭"));
        }
    }

  private:
    void Animate() {
        const float t = static_cast<float>(elapsed_);
        if (egg) {
            auto* rt = engine::ui::RectTransform::Of(egg.Get());
            // Bobs between 20 and 100 around the height of 60, which is also the centre of the
            // sparkles' circle.
            rt->SetAnchoredPosition({0, 60 + 40 * std::sin(t * 3.0f)});
            egg->transform().SetLocalRotation(8 * std::sin(t * 1.7f));
        }
        for (size_t i = 0; i < sparkles.size(); ++i) {
            // A missing sparkle is skipped but still counts in the spacing, so the others keep
            // their places.
            if (!sparkles[i]) continue;
            // Spreads the sparkles evenly over a full turn, 6.2832 radians: with six of them,
            // neighbours are 1.047 apart. The t term turns the whole ring, once in about 5.2
            // seconds.
            float a = t * 1.2f + static_cast<float>(i) * 6.2832f / sparkles.size();
            auto* rt = engine::ui::RectTransform::Of(sparkles[i].Get());
            rt->SetAnchoredPosition({200 * std::cos(a), 60 + 200 * std::sin(a)});
            // Stays between 0.2 and 1, so a sparkle does not vanish or flip; adding i puts them
            // out of step.
            float s = 0.6f + 0.4f * std::sin(t * 4 + static_cast<float>(i));
            sparkles[i]->transform().SetLocalScale({s, s, 1});
        }
    }

    double elapsed_ = 0;
    bool completed_ = false;
    bool closed_ = false;
};

// Builds the overlay from code: a root with its own canvas, a touch-catching picture holding the
// art, and the countdown and close button beside that picture.
void ShowVideo(const std::shared_ptr<AdPeer>& peer) {
    NetworkState& net = Network();
    {
        std::lock_guard lock(peer->mutex);
        // Tested and set under one lock, so two calls cannot both get through. The flag is not
        // cleared, so showing another video takes a new load.
        if (peer->shown) {
            net.Log(engine::LogType::Warning,
                    "a video ad is shown once; this one was shown already");
            return;
        }
        peer->shown = true;
    }
    EnsureArt(net);
    const bool reward = peer->kind == AdKind::Reward;
    double seconds;
    {
        std::lock_guard lock(net.mutex);
        seconds = reward ? net.settings.rewardSeconds : net.settings.interstitialSeconds;
    }

    auto* root = engine::GameObject::Create(reward ? kVideoOverlay : kFullScreenOverlay);
    engine::GameObject::DontDestroyOnLoad(root);
    engine::ui::RectTransform::Ensure(root);
    auto* canvas = root->AddComponent<engine::ui::Canvas>();
    canvas->SetSortingOrder(kOverlaySortingOrder);
    root->AddComponent<engine::ui::GraphicRaycaster>();
    auto* overlay = root->AddComponent<VideoOverlay>();
    // Set straight after the component is added, because Update, Close and Click use ad without a
    // null check.
    overlay->ad = peer;
    overlay->duration = seconds;

    // The picture takes every touch that is not the close button: nothing under the ad is hit.
    auto* screen = Picture(root, "Picture", 0, 0, engine::ui::kDesignWidth,
                           engine::ui::kDesignHeight, {0.10f, 0.12f, 0.22f, 1});
    // Created at the design size, then stretched so that it also covers a canvas of other
    // proportions.
    engine::ui::RectTransform::Of(screen->gameObject())->Stretch();
    auto* click = screen->gameObject()->AddComponent<engine::ui::Button>();
    // The button callbacks hold a handle and test it, so a tap that arrives after the overlay is
    // gone does nothing.
    engine::Handle<VideoOverlay> handle(overlay);
    click->onClick.AddListener([handle] {
        if (handle) handle->Click();
    });
    for (int i = 0; i < 6; ++i) {
        auto* s = Picture(screen->gameObject(), "Sparkle" + std::to_string(i), 0, 0, 48, 48,
                          engine::Color::White(), net.sparkleArt);
        // The art must not take touches itself, or taps on it would miss the picture's button; the
        // egg below is set the same way.
        s->raycastTarget = false;
        overlay->sparkles.emplace_back(s->gameObject());
    }
    auto* eggImage =
        Picture(screen->gameObject(), "Egg", 0, 60, 200, 250, engine::Color::White(), net.eggArt);
    eggImage->raycastTarget = false;
    overlay->egg = engine::Handle<engine::GameObject>(eggImage->gameObject());
    Label(screen->gameObject(), "Title",
          reward ? engine::text::Translate("ad_reward_title", "激励视频广告")
                 : engine::text::Translate("ad_fullscreen_title", "全屏视频广告"),
          40, 0, 420, 600, 60)
        ->SetBold(true);
    Label(screen->gameObject(), "Slogan",
          engine::text::Translate("ad_slogan", "合成更高级的蛋，赚更多金币！"), 30, 0, -260, 640,
          50);
    Label(screen->gameObject(), "Tag", engine::text::Translate("ad_tag", "广告"), 24, -300, 590,
          100, 40);

    // Rounded up as in Update, so the number does not jump on the first frame.
    overlay->countdown = engine::Handle<engine::ui::Text>(
        Label(root, "Countdown", std::to_string(static_cast<int>(std::ceil(seconds))), 32, 180, 580,
              90, 60));
    auto* closeImage = Picture(root, "Close", 290, 580, 110, 60, {0, 0, 0, 0.55f});
    auto* closeButton = closeImage->gameObject()->AddComponent<engine::ui::Button>();
    closeButton->onClick.AddListener([handle] {
        if (handle) handle->Close();
    });
    // Starts with the skip text unless the video has no length; Update swaps it at the end.
    overlay->closeLabel = engine::Handle<engine::ui::Text>(
        Label(closeImage->gameObject(), "Label",
              seconds > 0 ? engine::text::Translate("ad_skip", "跳过")
                          : engine::text::Translate("common_close", "关闭"),
              28, 0, 0, 110, 60));

    // Posted once the overlay is complete. Clicks, completion and closing post later, so onAdShow
    // comes before them on the worker.
    net.stats.shows++;
    net.Notify(0, peer->Listener(), "onAdShow");
}

// Whether anything under the canvas takes touches: a dialog does (its backing at least); a
// layer of toasts or effects over the screen does not, and is no place for an ad.
bool TakesTouches(engine::ui::Canvas* canvas) {
    for (auto* g : canvas->gameObject()->GetComponentsInChildren<engine::ui::Graphic>())
        if (g->raycastTarget && g->isActiveAndEnabled()) return true;
    return false;
}

// The front-most canvas that draws on its own and takes touches, among active objects of every
// loaded scene; the network's own overlays do not count.
engine::ui::Canvas* FrontCanvas() {
    engine::ui::Canvas* best = nullptr;
    std::pair<int, int> bestKey{0, 0};
    for (engine::Scene* scene : engine::App::Current().scenes().loadedScenes())
        for (engine::GameObject* root : scene->GetRootGameObjects()) {
            if (!root->activeInHierarchy()) continue;
            // With its high sorting order and its touchable picture, a video overlay could win
            // here, and the card would then disappear along with the video.
            if (root->name() == kVideoOverlay || root->name() == kFullScreenOverlay) continue;
            for (auto* c : root->GetComponentsInChildren<engine::ui::Canvas>()) {
                if (!c->sortsOnItsOwn() || !TakesTouches(c)) continue;
                std::pair<int, int> key{c->sortingLayerIndex(), c->sortingOrder()};
                // Pairs compare by layer first and order second, so layer 1 with order 0 beats
                // layer 0 with order 10. On a tie the canvas visited later wins.
                if (!best || key >= bestKey) best = c, bestKey = key;
            }
        }
    return best;
}

// Puts the ad's card into the front-most touchable canvas, as a child of it. Argument 1 is the ad
// and argument 2 the listener.
void ShowExpress(const JavaArgs& a, bool banner) {
    JavaObject adObject = a.Get<JavaObject>(1);
    auto peer = std::dynamic_pointer_cast<AdPeer>(adObject.peer());
    if (!peer) throw engine::JavaException("java.lang.IllegalArgumentException: not an ExpressAd");
    JavaObject listener = a.Get<JavaObject>(2);
    {
        std::lock_guard lock(peer->mutex);
        // A listener passed here takes precedence; without one, the listener set earlier on the ad
        // stays. The result is stored because the click handler reads it at the time of the tap.
        // This happens before the on-screen test, so a repeated call can change the listener
        // without adding a card.
        if (!listener) listener = peer->listener;
        peer->listener = listener;
    }
    NetworkState& net = Network();
    if (peer->view) return;  // on screen already
    engine::ui::Canvas* canvas = FrontCanvas();
    // The view stays empty on this path, so the same ad can be shown later, once there is a
    // canvas.
    if (!canvas) {
        net.Log(engine::LogType::Warning, "no canvas to show an express ad in");
        net.Notify(0, listener, "onRenderFail", JavaArgs({"no view", int32_t{-1}}));
        return;
    }
    EnsureArt(net);
    auto* card = Node(canvas->gameObject(), banner ? kBannerCard : kFeedCard);
    auto* rt = engine::ui::RectTransform::Ensure(card);
    // Anchors and pivot sit on the same edge, the top for a banner and the bottom for a feed card,
    // so the offset set below is the gap to that edge: 20 for the banner, 24 for the feed card.
    rt->SetAnchors({0.5f, banner ? 1.0f : 0.0f}, {0.5f, banner ? 1.0f : 0.0f});
    rt->SetPivot({0.5f, banner ? 1.0f : 0.0f});
    rt->SetSizeDelta({648, banner ? 110.0f : 190.0f});
    rt->SetAnchoredPosition({0, banner ? -20.0f : 24.0f});
    auto* bg = card->AddComponent<engine::ui::Image>();
    bg->SetColor({0.97f, 0.96f, 0.92f, 1});
    auto* click = card->AddComponent<engine::ui::Button>();
    // A weak reference, so the card does not keep the ad alive; a tap after the ad is gone is
    // ignored.
    std::weak_ptr<AdPeer> weak = peer;
    click->onClick.AddListener([weak] {
        auto p = weak.lock();
        if (!p) return;
        NetworkState& n = Network();
        n.stats.clicks++;
        n.Notify(0, p->Listener(), "onAdClicked", JavaArgs({JavaObject(), int32_t{1}}));
    });
    // Must match the height given to the card above. It sizes the egg, 70.4 by 88 in a banner and
    // 121.6 by 152 in a feed card, which keeps the 160 by 200 proportions of the art.
    float h = banner ? 110.0f : 190.0f;
    auto* egg =
        Picture(card, "Egg", -250, 0, h * 0.64f, h * 0.8f, engine::Color::White(), net.eggArt);
    egg->raycastTarget = false;
    auto* title = Label(card, "Title", engine::text::Translate("ad_game_title", "蛋蛋合成"),
                        banner ? 30 : 34, 60, banner ? 18.0f : 36.0f, 460, 50);
    title->SetColor({0.2f, 0.2f, 0.25f, 1});
    title->SetBold(true);
    auto* body =
        Label(card, "Body", engine::text::Translate("ad_slogan", "合成更高级的蛋，赚更多金币！"),
              banner ? 22 : 26, 60, banner ? -22.0f : -24.0f, 460, 44);
    body->SetColor({0.35f, 0.35f, 0.4f, 1});
    // Placed from half the card's height, at 37 in a banner and 77 in a feed card, so its distance
    // from the top edge is the same in both.
    auto* tag =
        Label(card, "Tag", engine::text::Translate("ad_tag", "广告"), 20, 290, h / 2 - 18, 60, 30);
    tag->SetColor({0.5f, 0.5f, 0.5f, 1});
    peer->view = engine::Handle<engine::GameObject>(card);
    net.stats.shows++;
    net.Notify(0, listener, "onRenderSuccess", JavaArgs({JavaObject(), 648.0f, h}));
    net.Notify(0, listener, "onAdShow", JavaArgs({JavaObject(), int32_t{banner ? 1 : 5}}));
}

}  // namespace

// Starts from the defaults in the struct and hands each field to its check as both fallback and
// target, so an absent or refused setting leaves the default in place.
AdNetworkSettings AdNetworkSettings::FromSettings() {
    AdNetworkSettings s;
    const engine::Settings& cfg = engine::Settings::Current();
    auto logBad = [](const std::string& name) {
        // Settings may be read with no application running; the warning is then left out.
        if (auto* app = engine::App::TryCurrent())
            app->console().Warning("[AdNetwork] ads.simulator." + name +
                                   " is out of range; the default holds");
    };
    auto fraction = [&](const char* name, double& field) {
        double v = cfg.GetDouble(std::string("ads.simulator.") + name, field);
        // A NaN fails both comparisons, so it is refused as well.
        if (v >= 0 && v <= 1)
            field = v;
        else
            logBad(name);
    };
    auto seconds = [&](const char* name, double& field, double max) {
        double v = cfg.GetDouble(std::string("ads.simulator.") + name, field);
        if (v >= 0 && v <= max)
            field = v;
        else
            logBad(name);
    };
    fraction("failShare", s.failShare);
    seconds("minDelay", s.minDelay, 60);
    seconds("maxDelay", s.maxDelay, 60);
    // Checked after both values are read, since each can be in range alone. A minimum of 2 with
    // the default maximum of 1.5 ends as a fixed delay of 2 seconds, and the span used in Draw
    // cannot turn negative.
    if (s.maxDelay < s.minDelay) {
        logBad("maxDelay");
        s.maxDelay = s.minDelay;
    }
    seconds("rewardSeconds", s.rewardSeconds, 600);
    seconds("interstitialSeconds", s.interstitialSeconds, 600);
    // Read as 64 bits so that the range is tested before the cast; -1 or 4294967296 would
    // otherwise wrap into a different seed. A refused value leaves 0, which means a random seed.
    int64_t seed = cfg.GetInt("ads.simulator.seed", 0);
    if (seed >= 0 && seed <= UINT32_MAX)
        s.seed = static_cast<uint32_t>(seed);
    else
        logBad("seed");
    return s;
}

// Hands out the live counters, not a snapshot. Each is atomic by itself, so two read one after the
// other may belong to different moments.
const AdNetworkStats& AdNetworkCounters() {
    return Network().stats;
}

void RegisterAdNetwork() {
    RegisterAdNetwork(AdNetworkSettings::FromSettings());
}

void RegisterAdNetwork(const AdNetworkSettings& settings) {
    NetworkState& net = Network();
    net.console = &engine::App::Current().console();
    {
        std::lock_guard lock(net.mutex);
        net.settings = settings;
        // Makes the next draw seed again, so a fixed seed restarts its sequence with each
        // registration. The counters and inited are left as they are, so a network already started
        // needs no second Init.
        net.seeded = false;
    }
    auto& reg = engine::JavaRegistry::Current();

    reg.Define(kUnionApplication)
        .Constructor([](const JavaArgs&) { return std::make_shared<engine::JavaPeer>(); })
        .Method("Init", [](engine::JavaPeer&, const JavaArgs& a) {
            std::string appId = a.Get<std::string>(1);
            bool debug = a.Get<bool>(2);
            // Looked up when the method is called, not captured at registration, so the handler
            // works on the application current at that time.
            NetworkState& n = Network();
            {
                std::lock_guard lock(n.mutex);
                n.appId = appId;
                // Until this is set, a load with a proper slot is answered with onError 40000.
                n.inited = true;
            }
            n.Log(engine::LogType::Log,
                  "started for app " + appId + (debug ? " (debug)" : std::string()));
            return JavaValue();
        });

    reg.Define(kAdSdk).Static("createAdNative", [](const JavaArgs&) -> JavaValue {
        return engine::JavaRegistry::Current().New(kAdNative, {});
    });
    reg.Define(kAdNative)
        .Constructor([](const JavaArgs&) { return std::make_shared<engine::JavaPeer>(); })
        .Method("loadRewardVideoAd",
                [](engine::JavaPeer&, const JavaArgs& a) {
                    Load(AdKind::Reward, a);
                    return JavaValue();
                })
        .Method("loadFullScreenVideoAd",
                [](engine::JavaPeer&, const JavaArgs& a) {
                    Load(AdKind::FullScreen, a);
                    return JavaValue();
                })
        .Method("loadNativeExpressAd",
                [](engine::JavaPeer&, const JavaArgs& a) {
                    Load(AdKind::Feed, a);
                    return JavaValue();
                })
        .Method("loadExpressBannerAd", [](engine::JavaPeer&, const JavaArgs& a) {
            Load(AdKind::Banner, a);
            return JavaValue();
        });

    auto builder = reg.Define(kAdSlotBuilder);
    builder.Constructor([](const JavaArgs&) { return std::make_shared<SlotBuilderPeer>(); })
        .Method<SlotBuilderPeer>(
            "setCodeId",
            [](SlotBuilderPeer& b, const JavaArgs& a) { b.slot.codeId = a.Get<std::string>(0); })
        .Method<SlotBuilderPeer>(
            "setSupportDeepLink",
            [](SlotBuilderPeer& b, const JavaArgs& a) { b.slot.deepLink = a.Get<bool>(0); })
        .Method<SlotBuilderPeer>("setImageAcceptedSize",
                                 [](SlotBuilderPeer& b, const JavaArgs& a) {
                                     b.slot.imageWidth = a.Get<int32_t>(0);
                                     b.slot.imageHeight = a.Get<int32_t>(1);
                                 })
        .Method<SlotBuilderPeer>(
            "setUserID",
            [](SlotBuilderPeer& b, const JavaArgs& a) { b.slot.userId = a.Get<std::string>(0); })
        .Method<SlotBuilderPeer>(
            "setOrientation",
            [](SlotBuilderPeer& b, const JavaArgs& a) { b.slot.orientation = a.Get<int32_t>(0); })
        .Method<SlotBuilderPeer>("setExpressViewAcceptedSize",
                                 [](SlotBuilderPeer& b, const JavaArgs& a) {
                                     b.slot.expressWidth = a.Get<float>(0);
                                     b.slot.expressHeight = a.Get<float>(1);
                                 })
        .Method<SlotBuilderPeer>(
            "setAdCount",
            [](SlotBuilderPeer& b, const JavaArgs& a) { b.slot.adCount = a.Get<int32_t>(0); })
        .Method<SlotBuilderPeer>("build", [](SlotBuilderPeer& b, const JavaArgs&) {
            JavaObject slot = engine::JavaRegistry::Current().New(kAdSlot, {});
            *slot.As<SlotPeer>() = b.slot;
            return slot;
        });
    reg.Define(kAdSlot).Constructor([](const JavaArgs&) { return std::make_shared<SlotPeer>(); });

    // Shared by the three ad classes, as they have the same peer type. Callbacks already posted
    // keep the listener they were posted with; a new one applies to later events.
    auto setListener = [](AdPeer& ad, const JavaArgs& a) {
        std::lock_guard lock(ad.mutex);
        ad.listener = a.Get<JavaObject>(0);
    };
    // Load writes to the peer of a new ad without testing the cast, so the constructors of all
    // three ad classes have to return an AdPeer.
    reg.Define(kRewardVideoAd)
        .Constructor([](const JavaArgs&) { return std::make_shared<AdPeer>(); })
        .Method<AdPeer>("setRewardAdInteractionListener", setListener)
        .Method<AdPeer>("showRewardVideoAd",
                        [](AdPeer& self, const JavaArgs&) { ShowVideo(self.shared_from_this()); });
    reg.Define(kFullScreenVideoAd)
        .Constructor([](const JavaArgs&) { return std::make_shared<AdPeer>(); })
        .Method<AdPeer>("setFullScreenVideoAdInteractionListener", setListener)
        .Method<AdPeer>("showFullScreenVideoAd",
                        [](AdPeer& self, const JavaArgs&) { ShowVideo(self.shared_from_this()); });
    reg.Define(kExpressAd)
        .Constructor([](const JavaArgs&) { return std::make_shared<AdPeer>(); })
        .Method<AdPeer>("setExpressInteractionListener", setListener)
        .Method<AdPeer>("setSlideIntervalTime", [](AdPeer& ad, const JavaArgs& a) {
            ad.slideInterval = a.Get<int32_t>(0);
        });
    reg.Define(kAdList)
        .Constructor([](const JavaArgs&) { return std::make_shared<AdListPeer>(); })
        .Method<AdListPeer>(
            "size",
            [](AdListPeer& l, const JavaArgs&) { return static_cast<int32_t>(l.ads.size()); })
        .Method<AdListPeer>("get", [](AdListPeer& l, const JavaArgs& a) {
            int32_t i = a.Get<int32_t>(0);
            // The sign is tested before the cast to an unsigned type. Lists made by Load hold one
            // ad, so there index 0 passes and 1 throws.
            if (i < 0 || static_cast<size_t>(i) >= l.ads.size())
                throw engine::JavaException("java.lang.IndexOutOfBoundsException: " +
                                            std::to_string(i));
            return l.ads[static_cast<size_t>(i)];
        });

    reg.Define(kNativeAdManager)
        .Static("showExpressFeedAd",
                [](const JavaArgs& a) {
                    ShowExpress(a, false);
                    return JavaValue();
                })
        .Static("showExpressBannerAd",
                [](const JavaArgs& a) {
                    ShowExpress(a, true);
                    return JavaValue();
                })
        .Static("destoryExpressAd", [](const JavaArgs& a) {
            auto* ad = a.Get<JavaObject>(0).As<AdPeer>();
            // Anything that is not an ad, or an ad with no card on screen, is passed over quietly,
            // so calling this twice does no harm.
            if (ad && ad->view) {
                engine::GameObject::Destroy(ad->view.Get());
                // Clearing the handle lets ShowExpress put the same ad up again, unlike a video,
                // which is shown once.
                ad->view = {};
            }
            return JavaValue();
        });
}

}  // namespace sdk
