// The main scene as a player sees it: a frame of the board with a few eggs earning, without
// rendering and with the off-screen software rasteriser.

#include <benchmark/benchmark.h>

#include "core/board/MergeContent.h"
#include "engine/render/Renderer.h"
#include "engine/ui/DrawList.h"
#include "support/MainScene.h"

using session::PlayerData;

using namespace engine;

namespace {

// Levels repeat from 1 to 6 along the board: station 0 gets 1, station 5 gets 6, station 6 starts
// again at 1. No station is left at 0, and the loop follows the record's own size.
void FillBoard() {
    auto& stations = PlayerData::userInfo().stationLv;
    for (size_t i = 0; i < stations.size(); ++i) stations[i] = static_cast<int32_t>(1 + i % 6);
}

void BM_MainSceneFrame(benchmark::State& state) {
    App app{gametest::HeadlessConfig()};
    if (!gametest::StartMainScene(app, FillBoard)) return state.SkipWithError("no main scene");
    for (auto _ : state) app.Step();
}
BENCHMARK(BM_MainSceneFrame)->Unit(benchmark::kMicrosecond);

// The step comes first so that the draw list describes the frame just advanced. The renderer is
// made before the timed loop and checked for null there, because the loop dereferences it
// unchecked.
void BM_MainSceneFrameSoftwareRendered(benchmark::State& state) {
    App app{gametest::HeadlessConfig()};
    if (!gametest::StartMainScene(app, FillBoard)) return state.SkipWithError("no main scene");
    auto renderer = render::Renderer::Offscreen(720, 1280);
    if (!renderer) return state.SkipWithError("no off-screen renderer");
    ui::DrawList list;
    for (auto _ : state) {
        app.Step();
        list.Clear();
        ui::BuildDrawList(list);
        renderer->Draw(list, {0, 0, 1}, Color{0.1f, 0.1f, 0.12f, 1});
    }
    // The size of the last frame's list, not a sum over the iterations.
    state.counters["quads"] = static_cast<double>(list.size());
}
BENCHMARK(BM_MainSceneFrameSoftwareRendered)->Unit(benchmark::kMicrosecond);

}  // namespace
