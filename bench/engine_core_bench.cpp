// Frame-loop costs of the engine core: updates, routines and tweens at 10,000 each.
#include <benchmark/benchmark.h>

#include "engine/core/App.h"

using namespace engine;

namespace {

// The one addition per call keeps the body tiny, so the timing mostly shows what the engine spends
// reaching each component's update.
class Spinner : public Component {
  public:
    float angle = 0;

  protected:
    void Update() override { angle += 1.0f; }
};

void BM_UpdateLoop(benchmark::State& state) {
    App app{AppConfig{.echoConsole = false}};
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) GameObject::Create("o")->AddComponent<Spinner>();
    // One frame runs before the clock starts, keeping first-frame work out of the average.
    app.Step();
    for (auto _ : state) app.Step();
    state.SetItemsProcessed(state.iterations() * n);
    // The rate is updates per second and the inversion makes it seconds per update: 10,000 objects
    // in a 200 us frame give 2e-8, printed as 20n.
    state.counters["ns_per_object"] =
        benchmark::Counter(static_cast<double>(state.iterations() * n),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateLoop)->Arg(10000)->Unit(benchmark::kMicrosecond);

class Host : public Component {};

// Never returns, so the number of waiting routines stays at n for the whole run.
Routine EveryFrame() {
    for (;;) co_await NextFrame{};
}

void BM_RoutinesWaitingOneFrame(benchmark::State& state) {
    App app{AppConfig{.echoConsole = false}};
    const int n = static_cast<int>(state.range(0));
    auto* host = GameObject::Create("host")->AddComponent<Host>();
    // All n routines share one host, so object count does not affect the figure.
    for (int i = 0; i < n; ++i) app.routines().Start(host, EveryFrame());
    app.Step();
    for (auto _ : state) app.Step();
    state.counters["ns_per_routine"] =
        benchmark::Counter(static_cast<double>(state.iterations() * n),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutinesWaitingOneFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_RunningTweens(benchmark::State& state) {
    App app{AppConfig{.echoConsole = false}};
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto* go = GameObject::Create("t");
        // Looping forever keeps all n tweens alive; finished ones would make the per-tween cost
        // look too low.
        DoScale(go, {2, 2, 2}, 1.0f).SetLoops(-1, LoopType::Yoyo);
    }
    app.Step();
    for (auto _ : state) app.Step();
    state.counters["ns_per_tween"] =
        benchmark::Counter(static_cast<double>(state.iterations() * n),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RunningTweens)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
