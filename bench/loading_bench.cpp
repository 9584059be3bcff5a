// The loading path's parts, each alone: the four tables, each of the main screen's atlases read
// and cut into frames, the main scene's file read and parsed into templates, its objects built,
// its texts rasterised into glyphs from cold, and the remote configuration plus the login as one
// round trip to the embedded server on loopback. bench/trace_startup.sh shows how they overlap
// in a real start.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/EmbeddedServer.h"
#include "cash/CashServerHelper.h"
#include "core/ConfigManager.h"
#include "engine/core/App.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/services/Services.h"
#include "engine/text/Font.h"
#include "engine/ui/Text.h"
#include "sdk/native/NativePlugins.h"
#include "session/records/PlayerData.h"
#include "support/MainScene.h"
#include "support/TestKit.h"

using session::PlayerData;

using core::ConfigManager;

using cash::CashServerHelper;
using cash::LoginResult;
using cash::ResponseData;

namespace {

using engine::resources::Resources;

void BM_LoadingTables(benchmark::State& state) {
    engine::App app(gametest::HeadlessConfig());
    Resources::Current().SetRoot(gametest::kAssets);
    ConfigManager::SetTextSource(
        [](std::string_view name) { return Resources::Current().LoadText(name); });
    for (auto _ : state) {
        if (!ConfigManager::LoadConfigNow()) state.SkipWithError("the shipped tables do not load");
    }
}
BENCHMARK(BM_LoadingTables)->Unit(benchmark::kMicrosecond);

// One atlas from its files: the PNG decoded row by row, every frame cut out and deflated (on the
// decoding thread and the packer's second thread: read the Time column, CPU counts the first).
void BM_LoadingAtlas(benchmark::State& state, const char* name) {
    engine::App app(gametest::HeadlessConfig());
    Resources& res = Resources::Current();
    res.SetRoot(gametest::kAssets);
    for (auto _ : state) {
        res.UnloadAll();
        auto atlas = res.LoadAtlas(std::string("SpriteAtlas/") + name);
        if (!atlas) state.SkipWithError("the atlas does not load");
        benchmark::DoNotOptimize(atlas);
    }
}
BENCHMARK_CAPTURE(BM_LoadingAtlas, Loading, "Loading")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadingAtlas, UI, "UI")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadingAtlas, MergeItem, "MergeItem")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadingAtlas, Background, "Background")->Unit(benchmark::kMillisecond);

// The main scene's file, read and parsed, each root node checked into a template.
void BM_LoadingMainSceneTemplates(benchmark::State& state) {
    engine::App app(gametest::HeadlessConfig());
    Resources& res = Resources::Current();
    res.SetRoot(gametest::kAssets);
    for (auto _ : state) {
        auto text = res.LoadText("scenes/Main");
        if (!text) state.SkipWithError("no main scene file");
        auto doc = engine::resources::Json::parse(*text, nullptr, false);
        size_t made = 0;
        for (const auto& node : doc["objects"])
            if (engine::resources::Template::FromJson("Main", node)) ++made;
        benchmark::DoNotOptimize(made);
    }
}
BENCHMARK(BM_LoadingMainSceneTemplates)->Unit(benchmark::kMillisecond);

// The main scene's objects made from its file, the pictures and glyphs already at hand (what
// the switch to it costs the main thread once everything it reads is ready).
void BM_LoadingMainSceneBuild(benchmark::State& state) {
    engine::App app(gametest::HeadlessConfig());
    if (!gametest::StartMainScene(app)) state.SkipWithError("the main scene does not start");
    for (auto _ : state) {
        app.scenes().LoadScene("Loading");
        app.scenes().LoadScene("Main");
    }
}
BENCHMARK(BM_LoadingMainSceneBuild)->Unit(benchmark::kMillisecond);

// Every text of the main scene's file rasterised from an empty glyph cache.
void BM_LoadingMainSceneGlyphs(benchmark::State& state) {
    engine::App app(gametest::HeadlessConfig());
    Resources& res = Resources::Current();
    res.SetRoot(gametest::kAssets);
    auto doc =
        engine::resources::Json::parse(res.LoadText("scenes/Main").value_or("{}"), nullptr, false);
    struct Line {
        std::u32string text;
        int size;
        bool bold;
    };
    std::vector<Line> lines;
    std::function<void(const engine::resources::Json&)> walk = [&](const auto& node) {
        if (!node.is_object()) return;
        for (const auto& c : node.value("components", engine::resources::Json::array()))
            if (c.value("type", "") == "Text")
                lines.push_back({engine::ui::DecodeUtf8(c.value("text", "")),
                                 c.value("fontSize", 28), c.value("bold", false)});
        for (const auto& child : node.value("children", engine::resources::Json::array()))
            walk(child);
    };
    for (const auto& node : doc.value("objects", engine::resources::Json::array())) walk(node);
    auto& fonts = engine::text::FontLibrary::Current();
    if (!fonts.available()) state.SkipWithError("no font for Chinese text");
    size_t glyphs = 0;
    for (auto _ : state) {
        fonts.ClearGlyphCache();
        for (const Line& l : lines)
            for (char32_t c : l.text) fonts.GetGlyph(c, l.size, l.bold);
        glyphs = fonts.cachedGlyphCount();
    }
    state.counters["glyphs"] = static_cast<double>(glyphs);
}
BENCHMARK(BM_LoadingMainSceneGlyphs)->Unit(benchmark::kMillisecond);

// The remote configuration and the login, one after the other, against the embedded server on
// loopback: the requests built, sent, answered by the server's threads and handed back to the
// main thread. Frames are stepped without a pause, so the figure is the round trip's own.
void BM_LoadingLoginRoundTrip(benchmark::State& state) {
    testkit::TempDir dir("eggidle-bench-login");
    engine::AppConfig config = gametest::HeadlessConfig();
    config.wallClockStartMs = 1797508800000;
    config.echoConsole = std::getenv("BENCH_LOG") != nullptr;
    engine::App app(config);
    engine::ServicesOptions options;
    options.dataDir = dir.str();
    options.settingsFile = (gametest::kAssets / "settings.json").string();
    if (!engine::Services::Start(options).ok()) state.SkipWithError("no data directory");
    app::StartEmbeddedServer();
    sdk::RegisterNativePlugins();
    PlayerData::LoadAll();
    PlayerData::deviceInfo().udid = "bench-device";
    auto step = [&](const std::function<bool()>& done) {
        return testkit::StepUntil(app, done, 20, std::chrono::milliseconds(0));
    };
    for (auto _ : state) {
        bool fetched = false, loggedIn = false, answered = false;
        CashServerHelper::TryGetS3([&](bool ok) {
            fetched = ok;
            if (!ok) {
                answered = true;
                return;
            }
            CashServerHelper::Login([&](const ResponseData<LoginResult>& r) {
                loggedIn = r.code == 0;
                answered = true;
            });
        });
        if (!step([&] { return answered; }) || !fetched || !loggedIn)
            state.SkipWithError("no login");
    }
    PlayerData::SaveAllAndFlush();
    engine::Services::Shutdown();
}
BENCHMARK(BM_LoadingLoginRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
