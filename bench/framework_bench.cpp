// Framework hot paths: the event bus, the stepwise-task cycle and a disabled log call; and the
// localization table's load, which every start pays once before the first scene.

#include <benchmark/benchmark.h>

#include "_Base/events/EventManager.h"
#include "_Base/localization/Localization.h"
#include "_Base/log/Log.h"
#include "_Base/tasks/CoroutineTask.h"
#include "engine/core/App.h"
#include "engine/resources/Resources.h"

namespace {

using namespace BaseFramework;

engine::AppConfig Quiet() {
    engine::AppConfig c;
    c.echoConsole = false;
    return c;
}

struct MoneyListener {
    double last = 0;
    void OnMoneyChange(double v) { last += v; }
};

// Per handler: items are handler calls.
void BM_EventManagerInvokeDouble10Handlers(benchmark::State& state) {
    engine::App app(Quiet());
    MoneyListener listeners[10];
    for (auto& l : listeners)
        EventManager::AddEvent("ON_MONEY_CHANGE", &l, &MoneyListener::OnMoneyChange);
    double v = 1;
    for (auto _ : state) {
        EventManager::InvokeEvent<double>("ON_MONEY_CHANGE", v);
        benchmark::DoNotOptimize(listeners[9].last);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10);
}
BENCHMARK(BM_EventManagerInvokeDouble10Handlers);

class Host : public engine::Component {};

// One task = popped from its pool, one delay step and one action step, executed, run to its end
// on the next frame and back in its pool. Tasks go in batches that fit the pools.
void BM_CoroutineTaskCreateExecuteRecycle(benchmark::State& state) {
    engine::App app(Quiet());
    Log::SetLogLevel(Log::LogLevel::Assert);
    Host* host = engine::GameObject::Create("Bench")->AddComponent<Host>();
    constexpr int kBatch = 25;
    int64_t ran = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            CoroutineTaskExtension::Delay(host, 0)->Do([&ran] { ++ran; }).Execute();
        app.Step();
    }
    benchmark::DoNotOptimize(ran);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatch);
    Log::SetLogLevel(Log::LogLevel::Verbose);
}
BENCHMARK(BM_CoroutineTaskCreateExecuteRecycle);

void BM_LogDebugBelowLevel(benchmark::State& state) {
    Log::SetLogLevel(Log::LogLevel::Assert);
    int n = 0;
    for (auto _ : state) {
        Log::D("Bench", "value {0}", n);
        benchmark::ClobberMemory();
        ++n;
    }
    Log::SetLogLevel(Log::LogLevel::Verbose);
}
BENCHMARK(BM_LogDebugBelowLevel);

// The shipped table read from disk, parsed, indexed by its Chinese texts and handed to the engine,
// in English: what a start adds before its first scene. Items are table rows.
void BM_LocalizationStartShippedTable(benchmark::State& state) {
    engine::App app(Quiet());
    engine::resources::Resources::Current().SetRoot(EGGIDLE_SOURCE_DIR "/assets");
    for (auto _ : state) {
        bool ok = Localization::Start("en");
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(Localization::keyCount()));
}
BENCHMARK(BM_LocalizationStartShippedTable);

}  // namespace
