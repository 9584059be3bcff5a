/*
 * Checks the order of steps, the guards and the waiting rules of switching scenes through
 * SceneHelper. The fixture registers two small scenes, starts in A and hooks both change events,
 * which write into a shared event list. Tests start a switch and then step frames, since
 * activation happens in a later frame than the call. The event list, the current scene name and
 * the log together show what ran and when.
 */
#include "_Base/resources/SceneHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../dialogs/DialogTestKit.h"
#include "engine/core/App.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"

using BaseFramework::SceneHelper;

namespace {

class SceneHelperTest : public ::testing::Test {
  protected:
    engine::App app;
    std::vector<std::string> events;

    void SetUp() override {
        // The lambda copies the pointer, not the text. The pointer stays valid because it refers
        // to a string literal.
        for (const char* name : {"A", "B"})
            app.scenes().Register(name, [name](engine::Scene&) {
                engine::GameObject::Create(std::string("root") + name);
            });
        // Loaded straight through the App and before the hooks are added, so this first load
        // leaves no trace in events.
        app.scenes().LoadScene("A");
        auto& helper = SceneHelper::instance();
        helper.AddBeforeSceneChange([this](const std::string& from, const std::string& to) {
            events.push_back("before " + from + ">" + to);
        });
        helper.AddAfterSceneChange([this](const std::string& from, const std::string& to) {
            // Also records the scene that is current when the hook runs, which shows whether the
            // new scene is active by then.
            events.push_back("after " + from + ">" + to + " in " + SceneHelper::currentSceneName());
        });
    }
    // Returns the number of steps taken until the scene is current, or -1 if the limit is reached
    // first. Callers therefore only check for a result above 0.
    int StepUntilIn(const std::string& scene, int limit = 20) {
        for (int i = 1; i <= limit; ++i) {
            app.Step();
            if (SceneHelper::currentSceneName() == scene) return i;
        }
        return -1;
    }
};

TEST_F(SceneHelperTest, SwitchRunsItsStepsInOrderAndLogsStartAndEnd) {
    testkit::LogCapture log;
    SceneHelper::LoadScene(
        "B", 0.0f, [this] { events.push_back("start"); }, [this] { events.push_back("end"); });
    // The before-change hook and the start action both run inside the LoadScene call, ahead of any
    // frame.
    EXPECT_EQ(events, (std::vector<std::string>{"before A>B", "start"}));
    EXPECT_GT(StepUntilIn("B"), 0);
    // The after-change hook still sees A as the current scene: it runs before the new scene is
    // activated.
    EXPECT_EQ(events, (std::vector<std::string>{"before A>B", "start", "after A>B in A", "end"}));
    EXPECT_EQ(SceneHelper::instance().lastSceneName, "A");
    EXPECT_FALSE(SceneHelper::instance().isLoading());
    EXPECT_EQ(log.Count("switch to B start time:0"), 1);
    EXPECT_EQ(log.Count("switch to B end time:"), 1);
    EXPECT_NE(engine::GameObject::Find("rootB"), nullptr);
}

TEST_F(SceneHelperTest, SecondSwitchWhileOneIsUnderWayIsIgnoredSilently) {
    SceneHelper::LoadScene("B");
    // Captures only from here, because the first switch logs its own start and the test wants to
    // see silence from the ignored ones.
    testkit::LogCapture log;
    SceneHelper::LoadScene("A");  // same frame as the first
    app.Step();
    EXPECT_TRUE(SceneHelper::instance().isLoading());
    SceneHelper::LoadScene("A");  // past the first frame
    EXPECT_TRUE(log.lines().empty());
    EXPECT_GT(StepUntilIn("B"), 0);
    // Extra frames show that the ignored requests were dropped and not queued for later.
    app.Frames(5);
    EXPECT_EQ(SceneHelper::currentSceneName(), "B");
    EXPECT_EQ(events, (std::vector<std::string>{"before A>B", "after A>B in A"}));
    // Once done, a new switch goes ahead.
    SceneHelper::LoadScene("A");
    EXPECT_GT(StepUntilIn("A"), 0);
}

TEST_F(SceneHelperTest, ActivationWaitsForTheMinimumTimeAndTheWait) {
    bool waited = false;
    // The flag is passed as a parameter because parameters are copied into the coroutine frame. A
    // capture would live in the lambda object, which the routine could outlast.
    auto wait = [](bool* flag) -> engine::Routine {
        co_await engine::WaitSeconds{0.5f};
        *flag = true;
    };
    SceneHelper::LoadScene("B", 1.0f, nullptr, nullptr, wait(&waited));
    // The wait is over at 0.5 s, but the minimum time of 1 s still holds the switch. The next 0.2
    // s bring the total to 1.1 s and let it through.
    app.Advance(0.9);
    EXPECT_TRUE(waited);
    EXPECT_EQ(SceneHelper::currentSceneName(), "A");
    app.Advance(0.2);
    EXPECT_EQ(SceneHelper::currentSceneName(), "B");
}

TEST_F(SceneHelperTest, ContinuationWaitHoldsTheSwitchUntilItCallsBack) {
    SceneHelper::Action resume;
    // The helper hands out a continuation, which the test keeps and calls itself. Until then not
    // even the before-change hook has run.
    SceneHelper::LoadScene(
        "B", 0.0f, nullptr, nullptr,
        SceneHelper::ContinuationWait([&](SceneHelper::Action next) { resume = std::move(next); }));
    EXPECT_TRUE(events.empty());  // before-change waits for the continuation
    app.Frames(3);
    EXPECT_EQ(SceneHelper::currentSceneName(), "A");
    ASSERT_TRUE(resume);
    resume();
    resume();  // a second call does not start a second switch
    EXPECT_EQ(events, std::vector<std::string>{"before A>B"});
    EXPECT_GT(StepUntilIn("B"), 0);
}

TEST(SceneHelperFilesTest, TheStartScenesLoadFromTheirFiles) {
    engine::App app;
    engine::resources::Resources::Current().SetRoot(EGGIDLE_SOURCE_DIR "/assets");
    // Scenes are not registered by hand in this test; the loader has to find them in the assets
    // folder by name.
    engine::resources::InstallSceneFileLoader();
    SceneHelper::LoadScene("Splash");
    app.Frames(3);
    EXPECT_EQ(SceneHelper::currentSceneName(), "Splash");
    SceneHelper::LoadScene("Loading");
    app.Frames(3);
    EXPECT_EQ(SceneHelper::currentSceneName(), "Loading");
    EXPECT_EQ(SceneHelper::instance().lastSceneName, "Splash");
}

}  // namespace
