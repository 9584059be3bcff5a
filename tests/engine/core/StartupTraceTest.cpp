/*
 * Checks the startup trace from recording to printed table: spans made on two threads, steps added
 * by frames, closing, the step cap and the text form. The first three tests go through the trace
 * an App holds, and a span given no trace lands there too, so the App is built first. The last
 * test builds its own trace and records fixed times.
 */
#include "engine/core/StartupTrace.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>

#include "engine/core/App.h"

using namespace engine;

namespace {

// Returns the first step of that name or null; the pointer leads into the caller's vector, which
// must outlive it.
const StartupTrace::Step* Find(const std::vector<StartupTrace::Step>& steps,
                               const std::string& name) {
    for (const auto& s : steps)
        if (s.name == name) return &s;
    return nullptr;
}

TEST(StartupTrace, StepsFromWorkersCarryTheirThreadAndASpanKeepsTheThreadThatMadeIt) {
    App app;
    auto trace = app.startupTrace();
    auto handed = std::make_unique<TraceSpan>("request");  // made here, ended on the worker
    std::thread worker([trace, &handed] {
        StartupTrace::NameThisThread("decoder");
        { TraceSpan span(trace, "decode"); }
        handed->End();
        handed->End();  // once only
    });
    // Joining first ensures that the worker's steps are recorded and that `handed` is no longer in
    // use there.
    worker.join();
    { TraceSpan span("on main"); }

    const auto steps = trace->Steps();
    // The steps are "decode", "request" and "on main"; the second End() adds none.
    ASSERT_EQ(steps.size(), 3u);
    ASSERT_TRUE(Find(steps, "decode"));
    EXPECT_EQ(Find(steps, "decode")->thread, "decoder");
    ASSERT_TRUE(Find(steps, "request"));
    EXPECT_EQ(Find(steps, "request")->thread, "main");
    EXPECT_EQ(Find(steps, "on main")->thread, "main");
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_LE(steps[i].startMs, steps[i].endMs) << steps[i].name;
        EXPECT_GE(steps[i].startMs, 0) << "steps count from the process's start";
        if (i > 0) {
            EXPECT_LE(steps[i - 1].startMs, steps[i].startMs) << "sorted by start";
        }
    }
    EXPECT_EQ(StartupTrace::ThisThreadName(), "main");
}

TEST(StartupTrace, FramesAreTracedUntilClosedAndNothingIsKeptAfter) {
    App app;
    app.Frames(2);
    app.startupTrace()->Mark("shown");
    app.startupTrace()->Close();
    app.Frames(3);
    { TraceSpan late("late"); }
    const auto steps = app.startupTrace()->Steps();
    EXPECT_TRUE(Find(steps, "frame 1"));
    EXPECT_TRUE(Find(steps, "frame 2 render"));
    ASSERT_TRUE(Find(steps, "shown"));
    // A mark has no length, so it starts and ends at the same time.
    EXPECT_EQ(Find(steps, "shown")->startMs, Find(steps, "shown")->endMs);
    EXPECT_FALSE(Find(steps, "frame 3"));
    EXPECT_FALSE(Find(steps, "late"));
}

TEST(StartupTrace, AStartThatNeverEndsStopsCollectingAtTheCap) {
    App app;
    // Offers about twice the cap, so the size must stop at exactly kMaxSteps and the trace must
    // close without a Close() call.
    app.Frames(static_cast<int>(StartupTrace::kMaxSteps));  // two steps a frame
    EXPECT_EQ(app.startupTrace()->Steps().size(), StartupTrace::kMaxSteps);
    EXPECT_TRUE(app.startupTrace()->closed());
}

TEST(StartupTrace, TableHasTheZeroAHeaderAndOneTabSeparatedLinePerStep) {
    StartupTrace trace;
    const auto t0 = StartupTrace::ProcessStart();
    // The tab and the newline in the name would split the row, so each must come out as a space.
    trace.Record("window\topen\n", t0 + std::chrono::milliseconds(2),
                 t0 + std::chrono::milliseconds(5), "main");
    std::istringstream table(trace.Table());
    std::string line;
    std::getline(table, line);
    // Searching backwards from position 0 can match only there, so this tests for a prefix.
    EXPECT_EQ(line.rfind("# ", 0), 0u);
    EXPECT_NE(line.find(std::to_string(StartupTrace::ProcessStartUnixMicros())), std::string::npos);
    std::getline(table, line);
    EXPECT_EQ(line, "step\tstart_ms\tend_ms\tthread");
    std::getline(table, line);
    EXPECT_EQ(line, "window open \t2.00\t5.00\tmain") << "a name never breaks the table";
    EXPECT_FALSE(std::getline(table, line));
}

}  // namespace
