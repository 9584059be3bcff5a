// Building one cash-server request: the compact JSON of the body, AES-128-CBC, Base64, the MD5
// signature and the form (the URL-encoding as libcurl is handed it).

#include <benchmark/benchmark.h>

#include <string>

#include "cash/CashServerHelper.h"
#include "engine/core/App.h"
#include "engine/services/http/HttpRequest.h"
#include "engine/services/prefs/PrefsStore.h"
#include "session/records/PlayerData.h"
#include "support/CashTestSettings.h"

using session::PlayerData;

using cash::CashServerHelper;

namespace {

void BM_BuildCashRequestOneKilobyte(benchmark::State& state) {
    engine::AppConfig config;
    config.echoConsole = false;
    engine::App app(config);
    gametest::UseCashTestSettings();
    PlayerData::accountInfo().user_id = 4711;
    PlayerData::accountInfo().authorization = "token";
    // A 1 KB progress snapshot, the largest body the game sends regularly.
    engine::json::Value body = {{"progress", std::string(1000, 'p')}};
    const std::string url = CashServerHelper::URL() + "/v1/user/progress/save";
    size_t bytes = 0;
    for (auto _ : state) {
        auto wire = CashServerHelper::BuildRequest(url, body);
        std::string form;
        for (const auto& [name, value] : wire->form)
            form += name + "=" + engine::HttpRequest::Escape(value) + "&";
        bytes += form.size();
        benchmark::DoNotOptimize(form);
    }
    state.counters["form_bytes"] =
        benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_BuildCashRequestOneKilobyte)->Unit(benchmark::kMicrosecond);

}  // namespace
