#pragma once

// The desktop ad network: stands in for the phone's ad SDK behind the classes its Java side
// offers, registered with the engine's bridge to the platform's Java classes.
//
// - UnionApplication: an object whose Init(activity, appId, debug) starts the network.
// - AdSdk: the static createAdNative() hands out the ad loader.
// - AdNative (the loader): loadRewardVideoAd, loadFullScreenVideoAd, loadNativeExpressAd and
//   loadExpressBannerAd, each (slot, listener). A load answers on the network's own thread after a
//   random delay: a share of loads fail with onError(code, message); the others deliver the ad
//   (reward and full-screen videos: ...AdLoad(ad) then ...Cached(); express ads:
//   onNativeExpressAdLoad(list of one)).
// - AdSlot$Builder: setCodeId, setSupportDeepLink, setImageAcceptedSize, setUserID,
//   setOrientation, setExpressViewAcceptedSize, setAdCount, build() -> AdSlot.
// - RewardVideoAd / FullScreenVideoAd: set...InteractionListener(listener) and
//   showRewardVideoAd() / showFullScreenVideoAd(). A shown video is a full-screen overlay above
//   every canvas (root object "AdVideo", or "AdFullScreen" for the interstitial): looping art, a
//   countdown ("AdVideo/Countdown"), and a close button ("AdVideo/Close", label "跳过" until the
//   end, "关闭" after it). Tapping the picture counts as a click. Every interaction callback
//   (onAdShow, onAdVideoBarClick, onVideoComplete, onRewardVerify, onSkippedVideo, onAdClose)
//   comes from the network's thread.
// - ExpressAd: setExpressInteractionListener, setSlideIntervalTime. NativeAdManager (static):
//   showExpressFeedAd(activity, ad, listener, dislike) puts a card ("AdFeedCard") at the bottom
//   of the front-most canvas, so it shows in the dialog that asked and goes with it;
//   showExpressBannerAd does the same at the top ("AdBanner"); destoryExpressAd(ad) removes it.
//   Express callbacks: onAdShow, onAdClicked, onAdDismiss, onRenderSuccess.
//
// Clicks count and open nothing. Listeners are the caller's proxies (engine::JavaProxy); the
// network calls them from its thread only, never from the main thread.

#include <atomic>
#include <cstdint>
#include <string>

namespace sdk {

inline constexpr const char* kUnionApplication = "com.bytedance.android.UnionApplication";
inline constexpr const char* kAdSdk = "com.bytedance.android.AdSdk";
inline constexpr const char* kAdNative = "com.bytedance.android.AdNative";
inline constexpr const char* kAdSlotBuilder = "com.bytedance.android.AdSlot$Builder";
inline constexpr const char* kAdSlot = "com.bytedance.android.AdSlot";
inline constexpr const char* kRewardVideoAd = "com.bytedance.android.RewardVideoAd";
inline constexpr const char* kFullScreenVideoAd = "com.bytedance.android.FullScreenVideoAd";
inline constexpr const char* kExpressAd = "com.bytedance.android.ExpressAd";
inline constexpr const char* kAdList = "com.bytedance.android.AdList";
inline constexpr const char* kNativeAdManager = "com.bytedance.android.NativeAdManager";

/// Names of what the network shows, for the automation.
inline constexpr const char* kVideoOverlay = "AdVideo";
inline constexpr const char* kFullScreenOverlay = "AdFullScreen";
inline constexpr const char* kFeedCard = "AdFeedCard";
inline constexpr const char* kBannerCard = "AdBanner";
/// The overlay's canvas order: above every dialog and the scene transition.
inline constexpr int kOverlaySortingOrder = 32000;

/// How the network behaves; `ads.simulator.*` settings.
struct AdNetworkSettings {
    /// Share of loads that fail, 0..1 (`failShare`).
    double failShare = 0.1;
    /// A load answers after a uniform random delay in [minDelay, maxDelay] seconds of real time.
    double minDelay = 0.3;
    double maxDelay = 1.5;
    /// Length of a reward video and of an interstitial, seconds (`rewardSeconds`,
    /// `interstitialSeconds`).
    double rewardSeconds = 15;
    double interstitialSeconds = 5;
    /// Seed of the network's own random draws; 0 draws one.
    uint32_t seed = 0;
    /// What a failed load reports.
    int32_t errorCode = 20001;
    std::string errorMessage = "no ad to show";

    /// Reads `ads.simulator.*`; values out of range are logged and keep their default.
    static AdNetworkSettings FromSettings();
};

/// Counters of what the network did, readable from any thread.
struct AdNetworkStats {
    std::atomic<int> loads{0}, failures{0}, shows{0}, clicks{0}, completions{0}, closes{0};
};

/// Registers the network's classes with the current application's Java registry, with the
/// settings read from `ads.simulator.*` (or the given ones). Safe to call again; the settings of
/// the last call hold for loads made after it.
void RegisterAdNetwork();
void RegisterAdNetwork(const AdNetworkSettings& settings);

/// The current application's counters (zero before the network was registered).
const AdNetworkStats& AdNetworkCounters();

}  // namespace sdk
