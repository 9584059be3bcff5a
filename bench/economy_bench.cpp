#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "core/ConfigManager.h"
#include "core/NumFormatUtil.h"
#include "engine/core/App.h"
#include "engine/services/Services.h"
#include "session/records/PlayerData.h"
#include "support/TestKit.h"

using session::AccountInfo;
using session::PlayerData;
using session::TaskInfo;

using core::ConfigManager;
using core::NumFormatUtil;
using core::TaskType;
using core::UserInfo;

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

namespace {

// The auto-save's main-thread work: every record but the device record written into the store
// (the account record sealed), without the flush.
void BM_PlayerDataSaveAll(benchmark::State& state) {
    testkit::TempDir dir("eggidle-bench");
    engine::AppConfig config;
    config.echoConsole = false;
    engine::App app(config);
    engine::ServicesOptions options;
    options.dataDir = dir.str();
    options.settingsFile = "/nonexistent";  // no settings needed here
    if (!engine::Services::Start(options).ok()) state.SkipWithError("no data directory");
    PlayerData::LoadAll();
    // A played board and a bound account, so the texts have their usual size.
    UserInfo& user = PlayerData::userInfo();
    user.coin = 1.234e15;
    for (int i = 0; i < 12; ++i) user.stationLv[i] = 20 + i;
    for (int i = 0; i < 30; ++i) user.eggBuyCount[i] = 40 - i;
    TaskInfo& tasks = PlayerData::taskInfo();
    for (int t = 1; t <= 6; ++t) tasks.GetDailyTask(static_cast<TaskType>(t)).currentTime = t;
    AccountInfo& account = PlayerData::accountInfo();
    account.authorization = std::string(64, 'a');
    account.wxToken.access_token = std::string(88, 'b');
    account.wxUnionID.nickname = "玩家";
    account.wxUnionID.headimgurl = "http://127.0.0.1/head/" + std::string(100, 'c');
    for (auto _ : state) PlayerData::SaveAll();
    engine::Services::Shutdown();
}
BENCHMARK(BM_PlayerDataSaveAll)->Unit(benchmark::kMicrosecond);

}  // namespace
