/*
 * Forwards ad calls to one replaceable bridge object held in the running application's state, so
 * callers don't depend on a particular ad backend. A bridge has to be put in place first, through
 * InitMediationType or Install. Until then Init throws, while requests, shows and notifier changes
 * do nothing and the yes/no queries answer false. Pause events take a separate path, to a listener
 * chain kept beside the bridge.
 */
#include "ads/ADBridge.h"

#include <stdexcept>

#include "ads/BuAdBridge.h"
#include "ads/Loom.h"
#include "engine/core/App.h"

namespace ADBridge {

namespace {

struct BridgeState {
    engine::EventChain<bool> onApplicationPause;
    std::shared_ptr<IAdBridge> _bridge;
};

BridgeState& State() {
    Loom::Ensure();
    return engine::App::Current().State<BridgeState>();
}

// Non-owning: the pointer can dangle once the bridge is replaced, so fetch it again for each call.
IAdBridge* Installed() {
    return State()._bridge.get();
}

}  // namespace

const char* AdTypeName(AdType type) {
    switch (type) {
        case AdType::Banner:
            return "Banner";
        case AdType::Interstitial:
            return "Interstitial";
        case AdType::Reward:
            return "Reward";
        case AdType::Feed:
            return "Feed";
    }
    return "Unknown";
}

// A Reward unit with id "42" gives "AdUnit-Reward-42".
std::string AdUnit::ToString() const {
    return std::string("AdUnit-") + AdTypeName(adType_) + "-" + id_;
}

engine::EventChain<bool>& AdBridge::onApplicationPause() {
    return State().onApplicationPause;
}

// Bypasses State(), so a pause that arrives with no application or before the state exists is
// dropped and creates nothing.
void AdBridge::RaiseApplicationPause(bool paused) {
    auto* app = engine::App::TryCurrent();
    auto* s = app ? app->FindState<BridgeState>() : nullptr;
    if (s) s->onApplicationPause.Invoke(paused);
}

// Any type but BuAd leaves the current bridge as it is; BuAd always installs a new object, which
// needs its own Init.
void AdBridge::InitMediationType(MediationType type) {
    if (type == MediationType::BuAd) State()._bridge = std::make_shared<BuAd::BuAdBridge>();
}

// Passing null removes the current bridge.
void AdBridge::Install(std::shared_ptr<IAdBridge> bridge) {
    State()._bridge = std::move(bridge);
}

IAdBridge* AdBridge::bridge() {
    return Installed();
}

bool AdBridge::IsInited() {
    IAdBridge* b = Installed();
    return b && b->IsInited();
}

void AdBridge::Init(const std::string& id, const std::vector<AdUnit>& adUnits, bool debug,
                    std::function<void()> onInit) {
    IAdBridge* b = Installed();
    if (!b) throw std::logic_error(INIT_ERROR);
    b->Init(id, adUnits, debug, std::move(onInit));
}

void AdBridge::Request(const std::vector<AdUnit>& adUnits) {
    if (IAdBridge* b = Installed()) b->Request(adUnits);
}
void AdBridge::Request(const AdUnit& adUnit) {
    if (IAdBridge* b = Installed()) b->Request(adUnit);
}
void AdBridge::ShowAd(const AdUnit& adUnit) {
    if (IAdBridge* b = Installed()) b->ShowAd(adUnit);
}
void AdBridge::ShowAd(const AdUnit& adUnit, AdNotifyPtr adNotify) {
    if (IAdBridge* b = Installed()) b->ShowAd(adUnit, std::move(adNotify));
}
void AdBridge::CloseAd(const AdUnit& adUnit) {
    if (IAdBridge* b = Installed()) b->CloseAd(adUnit);
}
void AdBridge::SetNotify(AdType adType, AdNotifyPtr adNotify) {
    if (IAdBridge* b = Installed()) b->SetNotify(adType, std::move(adNotify));
}
void AdBridge::SetAlwayNotify(AdType adType, AdNotifyPtr adNotify) {
    if (IAdBridge* b = Installed()) b->SetAlwayNotify(adType, std::move(adNotify));
}
bool AdBridge::IsAdReady(const AdUnit& adUnit) {
    IAdBridge* b = Installed();
    return b && b->IsAdReady(adUnit);
}
void AdBridge::Log(const std::string& info) {
    if (IAdBridge* b = Installed()) b->Log(info);
}

}  // namespace ADBridge
