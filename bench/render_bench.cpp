// Rendering costs: a frame of the widget gallery drawn by the software renderer off-screen
// (720 x 1280), and the drawing alone of a prepared draw list.
#include <benchmark/benchmark.h>

#include "engine/core/App.h"
#include "engine/render/Renderer.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Ui.h"

using namespace engine;

namespace {

struct GalleryFixture {
    App app{AppConfig{.echoConsole = false}};
    std::unique_ptr<render::Renderer> renderer = render::Renderer::Offscreen(720, 1280);
    ui::DrawList list;

    // Assets come from "assets" under the working directory (make bench runs from the
    // repository) or $EGGIDLE_ASSETS.
    GalleryFixture() {
        ui::InstallUi(app);
        app.scenes().LoadScene("Gallery");
        // Warm caches: glyphs rasterised, textures uploaded.
        for (int i = 0; i < 3; ++i) Frame();
    }
    void Frame() {
        app.Step();
        ui::BuildDrawList(list);
        renderer->Draw(list, {0, 0, 1}, {0.08f, 0.08f, 0.1f, 1});
    }
};

void BM_GalleryFrameSoftwareRendered(benchmark::State& state) {
    GalleryFixture f;
    for (auto _ : state) f.Frame();
    state.counters["quads"] = static_cast<double>(f.list.size());
    state.counters["batches"] = f.renderer->lastBatchCount();
}
BENCHMARK(BM_GalleryFrameSoftwareRendered)->Unit(benchmark::kMillisecond);

void BM_GalleryDrawOnly(benchmark::State& state) {
    GalleryFixture f;
    for (auto _ : state) f.renderer->Draw(f.list, {0, 0, 1}, {0.08f, 0.08f, 0.1f, 1});
    state.counters["quads"] = static_cast<double>(f.list.size());
}
BENCHMARK(BM_GalleryDrawOnly)->Unit(benchmark::kMillisecond);

}  // namespace
