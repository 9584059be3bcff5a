// The reporting and ad paths' cost on the main thread: an analytics event (the stand-ins write
// their files on a thread of their own), Loom draining a frame's worth of network reports, and an
// idle main-scene frame with the desktop ad network loaded beside the same frame without it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "ads/ADManager.h"
#include "ads/Loom.h"
#include "analytics/AnalyticsUtil.h"
#include "analytics/RangersLogUtil.h"
#include "engine/services/settings/Settings.h"
#include "sdk/ads/AdNetwork.h"
#include "sdk/reports/ReportPlugins.h"
#include "support/MainScene.h"
#include "support/TestKit.h"

using session::PlayerData;

using BaseFramework::AnalyticsUtil;
using BaseFramework::RangersLogUtil;

using ADBridge::ADManager;
using ADBridge::GameAdID;

using namespace engine;

namespace {

void BM_AnalyticsEventWithTwoAttributes(benchmark::State& state) {
    App app{gametest::HeadlessConfig()};
    testkit::TempDir dir{"eggidle-bench-reports"};
    sdk::RegisterReportPlugins(dir.path());
    RangersLogUtil::Init("214365", "plumtoria", false);
    const AnalyticsUtil::Attributes attributes{{"egglevel", 12}, {"type", 2}};
    for (auto _ : state) AnalyticsUtil::Log("mergelevel", attributes);
    sdk::FlushReports();
}
BENCHMARK(BM_AnalyticsEventWithTwoAttributes)->Unit(benchmark::kMicrosecond);

void BM_LoomDrainingAThousandActions(benchmark::State& state) {
    App app{gametest::HeadlessConfig()};
    auto queue = ADBridge::Loom::SharedQueue();
    int ran = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 1000; ++i) queue->Queue([&ran] { ++ran; }, 0);
        state.ResumeTiming();
        queue->Drain(app.clock().time());
    }
    benchmark::DoNotOptimize(ran);
}
BENCHMARK(BM_LoomDrainingAThousandActions)->Unit(benchmark::kMicrosecond);

void FillBoard() {
    auto& stations = PlayerData::userInfo().stationLv;
    for (size_t i = 0; i < stations.size(); ++i) stations[i] = static_cast<int32_t>(1 + i % 6);
}

// arg 0: no ad network (the bridge finds no network and stays down); 1: the network with a
// reward video and an interstitial loaded, waiting.
void BM_IdleMainSceneFrameAdNetwork(benchmark::State& state) {
    App app{gametest::HeadlessConfig()};
    if (state.range(0) == 1) {
        auto& s = engine::Settings::Current();
        s.Set("ads.reward", "945000001");
        s.Set("ads.interstitial", "945000002");
        s.Set("ads.feed", "945000003");
        sdk::AdNetworkSettings n;
        n.failShare = 0;
        n.minDelay = n.maxDelay = 0;
        sdk::RegisterAdNetwork(n);
    }
    if (!gametest::StartMainScene(app, FillBoard)) return state.SkipWithError("no main scene");
    if (state.range(0) == 1) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ADManager::IsCanShowAD(GameAdID::Interstitial()) ||
               !ADManager::IsCanShowAD(GameAdID::Reward())) {
            if (std::chrono::steady_clock::now() > end) return state.SkipWithError("no ads loaded");
            app.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        app.Frames(5);
    }
    for (auto _ : state) app.Step();
}
BENCHMARK(BM_IdleMainSceneFrameAdNetwork)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
