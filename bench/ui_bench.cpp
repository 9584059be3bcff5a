// UI costs: one frame of the widget gallery without rendering (pointer phase, updates, layout),
// the same plus building its draw list, and laying out a 40-character Chinese line with the
// glyphs cached and uncached.
#include <benchmark/benchmark.h>

#include "engine/core/App.h"
#include "engine/text/Font.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Text.h"
#include "engine/ui/Ui.h"

using namespace engine;

namespace {

void BM_GalleryFrame(benchmark::State& state) {
    App app{AppConfig{.echoConsole = false}};
    ui::InstallUi(app);
    app.scenes().LoadScene("Gallery");
    app.Frames(3);
    for (auto _ : state) app.Step();
}
BENCHMARK(BM_GalleryFrame)->Unit(benchmark::kMicrosecond);

void BM_GalleryFrameWithDrawList(benchmark::State& state) {
    App app{AppConfig{.echoConsole = false}};
    ui::InstallUi(app);
    app.scenes().LoadScene("Gallery");
    app.Frames(3);
    ui::DrawList list;
    for (auto _ : state) {
        app.Step();
        ui::BuildDrawList(list);
        benchmark::DoNotOptimize(list.quads.data());
    }
    state.counters["quads"] = static_cast<double>(list.size());
}
BENCHMARK(BM_GalleryFrameWithDrawList)->Unit(benchmark::kMicrosecond);

// 40 characters of Chinese text.
const char* kLine =
    "合成相同等级的蛋可以得到更高级的蛋每个蛋每十秒产出铜钱速度翻倍时产出更快来试试吧";

ui::TextSettings LineSettings() {
    ui::TextSettings s;
    s.fontSize = 28;
    s.rect = {0, 0, 2000, 60};
    return s;
}

void BM_LayOutChineseLineCached(benchmark::State& state) {
    App app{AppConfig{.echoConsole = false}};
    auto s = LineSettings();
    ui::LayOutText(kLine, s);  // warm the glyph cache
    for (auto _ : state) benchmark::DoNotOptimize(ui::LayOutText(kLine, s).glyphs.size());
    state.counters["chars"] = static_cast<double>(ui::DecodeUtf8(kLine).size());
}
BENCHMARK(BM_LayOutChineseLineCached)->Unit(benchmark::kMicrosecond);

void BM_LayOutChineseLineUncached(benchmark::State& state) {
    App app{AppConfig{.echoConsole = false}};
    auto s = LineSettings();
    auto& fonts = text::FontLibrary::Current();
    ui::LayOutText(kLine, s);  // open the font once; only the glyphs are dropped below
    for (auto _ : state) {
        fonts.ClearGlyphCache();
        benchmark::DoNotOptimize(ui::LayOutText(kLine, s).glyphs.size());
    }
}
BENCHMARK(BM_LayOutChineseLineUncached)->Unit(benchmark::kMicrosecond);

}  // namespace
