// The reward windows as a player opens them: from the click to the first frame, with the
// template instantiated and the lists built; and a main-scene frame under the guide's overlay.

#include <benchmark/benchmark.h>

#include "_Base/dialogs/DialogManager.h"
#include "rewards/GuideDialog.h"
#include "rewards/PrizeMoneyDialog.h"
#include "rewards/Tasks.h"
#include "support/MainScene.h"

using session::PlayerData;

using core::CoinType;

using rewards::GuideDialog;
using rewards::PrizeMoneyDialog;
using rewards::TaskDialog;

using namespace engine;
using BaseFramework::DialogManager;

namespace {

void GuideDone() {
    PlayerData::counterInfo().userGuideStep = GuideDialog::FINISHED;
}

/// Opens a dialog and runs the frame that shows it; the close is not timed.
template <class T, class F>
void OpenToFirstFrame(benchmark::State& state, F&& fill) {
    App app{gametest::HeadlessConfig()};
    if (!gametest::StartMainScene(app, GuideDone)) return state.SkipWithError("no main scene");
    for (auto _ : state) {
        T* d = DialogManager::Open<T>(fill);
        app.Step();
        state.PauseTiming();
        if (d) d->Close();
        app.Step();
        state.ResumeTiming();
    }
}

void BM_PrizeWindowOpen(benchmark::State& state) {
    OpenToFirstFrame<PrizeMoneyDialog>(
        state, [](PrizeMoneyDialog* d) { d->SetBubbleProductReward(CoinType::Money); });
}
BENCHMARK(BM_PrizeWindowOpen)->Unit(benchmark::kMicrosecond);

void BM_TaskDialogOpen(benchmark::State& state) {
    OpenToFirstFrame<TaskDialog>(state, [](TaskDialog*) {});
}
BENCHMARK(BM_TaskDialogOpen)->Unit(benchmark::kMicrosecond);

/// A main-scene frame (no rendering) with the guide's overlay at step 2 (the two stations
/// lifted), and the same frame after the guide for comparison.
void BM_MainSceneFrameUnderGuide(benchmark::State& state) {
    const bool guide = state.range(0) != 0;
    App app{gametest::HeadlessConfig()};
    auto before = [guide] {
        PlayerData::counterInfo().userGuideStep = guide ? 2 : GuideDialog::FINISHED;
        PlayerData::userInfo().stationLv[1] = 1;
    };
    if (!gametest::StartMainScene(app, before)) return state.SkipWithError("no main scene");
    if (guide != (DialogManager::GetDialog<GuideDialog>() != nullptr))
        return state.SkipWithError("the guide is not as asked");
    for (auto _ : state) app.Step();
}
BENCHMARK(BM_MainSceneFrameUnderGuide)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
