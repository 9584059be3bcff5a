#pragma once

// The ad facade over the desktop ad network, which answers from its own thread: tests step
// frames until what the network sent has come through Loom, waiting on real time only as long as
// the network needs.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ads/ADManager.h"
#include "ads/BuAdBridge.h"
#include "ads/Loom.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/services/settings/Settings.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Ui.h"
#include "sdk/ads/AdNetwork.h"
#include "session/records/PlayerData.h"

namespace adtest {

constexpr const char* kReward = "945000001";
constexpr const char* kInterstitial = "945000002";
constexpr const char* kFeed = "945000003";

/// A notifier that writes what it hears into a shared journal. Loads are left out unless asked
/// for: a caller's notifier stays the temporary one and hears every later load too.
inline std::shared_ptr<ADBridge::RewardADNotify> Journal(std::vector<std::string>& out,
                                                         const std::string& who,
                                                         bool loads = false) {
    auto n = std::make_shared<ADBridge::RewardADNotify>();
    if (loads) n->onAdLoad = [&out, who] { out.push_back(who + ":load"); };
    n->onAdLoadFailed = [&out, who] { out.push_back(who + ":failed"); };
    n->onAdShow = [&out, who] { out.push_back(who + ":show"); };
    n->onAdClick = [&out, who] { out.push_back(who + ":click"); };
    n->onAdClose = [&out, who] { out.push_back(who + ":close"); };
    n->onAdReward = [&out, who] { out.push_back(who + ":reward"); };
    n->onAdSkip = [&out, who] { out.push_back(who + ":skip"); };
    return n;
}

class AdFixture : public ::testing::Test {
  protected:
    engine::App app{[] {
        engine::AppConfig c;
        c.echoConsole = false;
        return c;
    }()};

    void SetUp() override {
        engine::ui::InstallUi(app);
        app.scenes().Register("Empty", [](engine::Scene&) {});
        app.scenes().LoadScene("Empty");
        auto& s = engine::Settings::Current();
        s.Set("ads.reward", kReward);
        s.Set("ads.interstitial", kInterstitial);
        s.Set("ads.feed", kFeed);
        session::PlayerData::LoadAll();
        Network(0);
    }

    /// Loads answer at once; `failShare` of them fail; videos last two seconds.
    void Network(double failShare) {
        sdk::AdNetworkSettings n;
        n.failShare = failShare;
        n.minDelay = n.maxDelay = 0;
        n.rewardSeconds = 2;
        n.interstitialSeconds = 1;
        n.seed = 7;
        sdk::RegisterAdNetwork(n);
    }

    /// Frames until `done` holds; false after ten seconds of real time.
    bool Until(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            app.Step();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    /// Frames for a while of real time, so what the network might still send has come.
    void Settle(int ms = 60) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            app.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    static bool RewardReady() {
        return ADBridge::ADManager::IsCanShowAD(ADBridge::GameAdID::Reward());
    }
    /// Until a reward video is held and its load report has come through.
    bool WaitForVideo() {
        if (!Until(RewardReady)) return false;
        Settle();
        return true;
    }
    static int Loads() { return sdk::AdNetworkCounters().loads.load(); }

    static engine::GameObject* Find(const std::string& name) {
        return engine::GameObject::Find(name);
    }
    /// Presses the overlay's close (or skip) button.
    static bool PressClose(const char* overlay = sdk::kVideoOverlay) {
        auto* root = Find(overlay);
        auto* close = root ? root->transform().Find("Close") : nullptr;
        if (!close) return false;
        close->gameObject()->GetComponent<engine::ui::Button>()->Press();
        return true;
    }
};

}  // namespace adtest
