#pragma once

// The main scene as the game starts it, headless, on the virtual clock, with the shipped tables,
// templates and pictures, and a player store that lives in memory only.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "_Base/dialogs/DialogTypes.h"
#include "_Base/input/TriggerTypes.h"
#include "core/board/BoardHooks.h"
#include "core/board/MergeContent.h"
#include "engine/audio/Audio.h"
#include "engine/core/App.h"
#include "engine/input/EventSystem.h"
#include "engine/platform/PlatformTypes.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/ui/Ui.h"
#include "session/GameStart.h"
#include "session/PlayerData.h"

namespace gametest {

inline const std::filesystem::path kAssets = std::filesystem::path(EGGIDLE_SOURCE_DIR) / "assets";

inline engine::AppConfig HeadlessConfig() {
    engine::AppConfig c;
    c.echoConsole = false;
    c.virtualClock = true;
    c.fixedDelta = 1.0 / 60.0;
    return c;
}

class MainSceneFixture : public ::testing::Test {
  protected:
    engine::App app{HeadlessConfig()};

    void SetUp() override {
        engine::resources::Resources::Current().SetRoot(kAssets);
        engine::audio::AudioSystem::Current().Open(/*silent=*/true);
        engine::platform::RegisterPlatformTypes(engine::resources::TypeRegistry::Current());
        engine::resources::InstallSceneFileLoader();
        engine::ui::InstallUi(app);
        BaseFramework::RegisterTriggerTypes();
        BaseFramework::InstallPresentation(app);
        PlayerData::LoadAll();
        ASSERT_TRUE(StartGame());
        BeforeSceneLoad();
        app.scenes().LoadScene("Main");
        app.Frames(2);
        board = BaseFramework::DataHub::Get<MergeContent>();
        ASSERT_TRUE(board);
        ASSERT_EQ(board->stationCount(), 12);
    }

    /// Runs before the scene is built: set up the stored records a test starts from.
    virtual void BeforeSceneLoad() {}

    MergeItemStation* Station(int i) { return board->Station(i); }
    engine::Vec2 CenterOf(engine::Component* c) {
        return engine::ui::RectTransform::Of(c->gameObject())->WorldRect().center();
    }
    /// A finger drag from one point to another, one frame per step, as a player does it.
    void Drag(engine::Vec2 from, engine::Vec2 to, int steps = 6) {
        auto& es = engine::input::EventSystem::Current();
        es.InjectPointerMove(from);
        es.InjectPointerDown(from);
        app.Step();
        for (int i = 1; i <= steps; ++i) {
            es.InjectPointerMove(engine::Lerp(from, to, static_cast<float>(i) / steps));
            app.Step();
        }
        es.InjectPointerUp(to);
        app.Step();
    }
    void DragStation(int from, int to) { Drag(CenterOf(Station(from)), CenterOf(Station(to))); }
    void Tap(engine::Vec2 p) {
        auto& es = engine::input::EventSystem::Current();
        es.InjectPointerMove(p);
        es.InjectPointerDown(p);
        app.Step();
        es.InjectPointerUp(p);
        app.Step();
    }
    /// Puts eggs on the board as if stored: station i gets levels[i].
    void SetBoard(std::initializer_list<int> levels) {
        auto& stored = PlayerData::userInfo().stationLv;
        std::fill(stored.begin(), stored.end(), 0);
        int i = 0;
        for (int lv : levels) {
            stored[static_cast<size_t>(i)] = lv;
            Station(i)->SetLv(lv);
            ++i;
        }
        for (; i < board->stationCount(); ++i) Station(i)->SetLv(0);
    }

    MergeContent* board = nullptr;
};

}  // namespace gametest
