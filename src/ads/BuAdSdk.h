/*
 * Wraps the Java ad objects so the listeners can work in C++ types. A request goes one way through
 * these handles: AdSlot::Builder collects the settings, Build yields an AdSlot, and AdNative
 * passes that slot to a loader together with a listener object. The loads return nothing, so the
 * loaded ad comes back through that listener and is then wrapped in RewardVideoAd,
 * FullScreenVideoAd or ExpressAd. Videos show themselves, while express ads are shown and
 * destroyed through NativeAdManager. No state is kept here beyond the Java handles.
 */
#pragma once

// The ad network SDK's own package as the bridge calls it: the loader, the slot builder, the ad
// objects and the native ad manager, each a thin handle on the network's Java side. Every call
// throws engine::JavaException when the network is missing or refuses it; the listeners catch.

#include <cstdint>
#include <string>

#include "engine/services/native/JavaBridge.h"

namespace ADBridge::BuAd::Sdk {

/// The network's Java classes.
inline constexpr const char* kUnionApplication = "com.bytedance.android.UnionApplication";
inline constexpr const char* kAdSdk = "com.bytedance.android.AdSdk";
// The dollar sign is the JVM's way of naming a nested class, here Builder inside AdSlot; a dot in
// its place would name a different class.
inline constexpr const char* kAdSlotBuilder = "com.bytedance.android.AdSlot$Builder";
inline constexpr const char* kNativeAdManager = "com.bytedance.android.NativeAdManager";

// The numbers cross to Java as plain integers in SetOrientation, so they are part of the contract
// with the network and must not be renumbered.
enum class Orientation : int32_t { VERTICAL = 1, HORIZONTAL = 2 };

struct AdSlot {
    engine::JavaObject object;

    class Builder {
      public:
        Builder() : b_(kAdSlotBuilder) {}
        Builder& SetCodeId(const std::string& id) { return Set("setCodeId", id); }
        Builder& SetSupportDeepLink(bool on) { return Set("setSupportDeepLink", on); }
        Builder& SetImageAcceptedSize(int32_t w, int32_t h) {
            return Set("setImageAcceptedSize", w, h);
        }
        Builder& SetUserID(const std::string& id) { return Set("setUserID", id); }
        Builder& SetOrientation(Orientation o) {
            return Set("setOrientation", static_cast<int32_t>(o));
        }
        // Takes floats where SetImageAcceptedSize takes int32_t. Set deduces and forwards exactly
        // these types, so changing a parameter type also changes what is passed to the Java call.
        Builder& SetExpressViewAcceptedSize(float w, float h) {
            return Set("setExpressViewAcceptedSize", w, h);
        }
        Builder& SetAdCount(int32_t n) { return Set("setAdCount", n); }
        AdSlot Build() const { return {b_.Call<engine::JavaObject>("build")}; }

      private:
        // Calls the named Java setter and ignores whatever it returns: the chain goes on with the
        // same b_, which relies on the Java builder changing itself.
        // SetCodeId(id).SetAdCount(1).Build() thus makes three calls on one object: setCodeId,
        // setAdCount, build.
        template <class... A>
        Builder& Set(const char* method, A... args) {
            b_.Call(method, args...);
            return *this;
        }
        engine::JavaObject b_;
    };
};

/// The ad loader.
struct AdNative {
    engine::JavaObject object;
    void LoadRewardVideoAd(const AdSlot& slot, const engine::JavaObject& listener) const {
        object.Call("loadRewardVideoAd", slot.object, listener);
    }
    void LoadFullScreenVideoAd(const AdSlot& slot, const engine::JavaObject& listener) const {
        object.Call("loadFullScreenVideoAd", slot.object, listener);
    }
    void LoadNativeExpressAd(const AdSlot& slot, const engine::JavaObject& listener) const {
        object.Call("loadNativeExpressAd", slot.object, listener);
    }
    void LoadExpressBannerAd(const AdSlot& slot, const engine::JavaObject& listener) const {
        object.Call("loadExpressBannerAd", slot.object, listener);
    }
};

// Asks the SDK class for a loader through its static factory. The listeners each take an AdNative
// in their constructor, so this has to succeed before any of them can be made.
inline AdNative CreateAdNative() {
    return {engine::JavaClass(kAdSdk).CallStatic<engine::JavaObject>("createAdNative")};
}

// Set the interaction listener before showing: the show call returns no result, so a listener
// attached afterwards could miss the first reports.
struct RewardVideoAd {
    engine::JavaObject object;
    void SetRewardAdInteractionListener(const engine::JavaObject& l) const {
        object.Call("setRewardAdInteractionListener", l);
    }
    void ShowRewardVideoAd() const { object.Call("showRewardVideoAd"); }
};

struct FullScreenVideoAd {
    engine::JavaObject object;
    void SetFullScreenVideoAdInteractionListener(const engine::JavaObject& l) const {
        object.Call("setFullScreenVideoAdInteractionListener", l);
    }
    void ShowFullScreenVideoAd() const { object.Call("showFullScreenVideoAd"); }
};

/// A template-rendered ad (feed or banner).
struct ExpressAd {
    engine::JavaObject object;
    void SetExpressInteractionListener(const engine::JavaObject& l) const {
        object.Call("setExpressInteractionListener", l);
    }
    void SetSlideIntervalTime(int32_t ms) const { object.Call("setSlideIntervalTime", ms); }
};

// Holds no instance; each call looks the Java class up again and unwraps the ExpressAd to its Java
// object.
struct NativeAdManager {
    static void ShowExpressFeedAd(const engine::JavaObject& activity, const ExpressAd& ad,
                                  const engine::JavaObject& listener,
                                  const engine::JavaObject& dislike) {
        engine::JavaClass(kNativeAdManager)
            .CallStatic("showExpressFeedAd", activity, ad.object, listener, dislike);
    }
    static void ShowExpressBannerAd(const engine::JavaObject& activity, const ExpressAd& ad,
                                    const engine::JavaObject& listener,
                                    const engine::JavaObject& dislike) {
        engine::JavaClass(kNativeAdManager)
            .CallStatic("showExpressBannerAd", activity, ad.object, listener, dislike);
    }
    // Takes the ad by const reference and leaves the C++ handle set, so the caller must drop its
    // own copy afterwards. The string has to match the Java method name letter for letter,
    // whatever the wrapper is called.
    static void DestoryExpressAd(const ExpressAd& ad) {
        engine::JavaClass(kNativeAdManager).CallStatic("destoryExpressAd", ad.object);
    }
};

}  // namespace ADBridge::BuAd::Sdk
