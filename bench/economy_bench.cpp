#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "core/ConfigManager.h"
#include "core/NumFormatUtil.h"
#include "engine/core/App.h"

namespace {

void BM_BigNumToString(benchmark::State& state) {
    const double values[] = {200, 12.5, 1234, 1.5e12, 3.7e45, 1.79e308};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(NumFormatUtil::BigNumToString(values[i++ % 6]));
    }
}
BENCHMARK(BM_BigNumToString);

// The four shipped tables, read from disk and parsed, as the loading screen does.
void BM_LoadShippedTables(benchmark::State& state) {
    engine::AppConfig config;
    config.echoConsole = false;
    engine::App app(config);
    // `make bench` runs from the repository root; EGGIDLE_SOURCE_DIR points elsewhere.
    const char* root = std::getenv("EGGIDLE_SOURCE_DIR");
    ConfigManager::SetTableDirectory(std::string(root ? root : ".") + "/assets/config");
    for (auto _ : state) {
        bool ok = ConfigManager::LoadConfigNow();
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("the shipped tables do not load");
    }
}
BENCHMARK(BM_LoadShippedTables)->Unit(benchmark::kMicrosecond);

}  // namespace
