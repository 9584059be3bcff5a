#pragma once

// A test with the main scene loaded (see MainScene.h), and gestures as a player makes them.

#include <gtest/gtest.h>

#include "_Base/dialogs/DataHub.h"
#include "_Base/dialogs/DialogManager.h"
#include "engine/ui/Text.h"
#include "rewards/GuideDialog.h"
#include "support/MainScene.h"

namespace gametest {

class MainSceneFixture : public ::testing::Test {
  protected:
    engine::App app{HeadlessConfig()};

    void SetUp() override {
        int32_t guideStep = 0;
        ASSERT_TRUE(StartMainScene(app, [&] {
            BeforeSceneLoad();
            guideStep = session::PlayerData::counterInfo().userGuideStep;
        }));
        // A player who has not finished the first-run guide meets its overlay at start. Tests
        // of the board and the shop play without it: it is closed and the stored step is put
        // back as the test set it. Tests of the guide keep it.
        if (!keepGuide) {
            BaseFramework::DialogManager::Close<rewards::GuideDialog>();
            session::PlayerData::counterInfo().userGuideStep = guideStep;
            app.Step();
        }
        board = BaseFramework::DataHub::Get<core::MergeContent>();
        ASSERT_TRUE(board);
        ASSERT_EQ(board->stationCount(), 12);
    }

    /// Runs before the scene is built: set up the stored records a test starts from.
    virtual void BeforeSceneLoad() {}

    core::MergeItemStation* Station(int i) { return board->Station(i); }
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
    /// A tap on the centre of a widget's rectangle.
    void Tap(engine::Component* c) {
        ASSERT_TRUE(c);
        Tap(CenterOf(c));
    }
    template <class T>
    void Tap(const engine::Handle<T>& h) {
        Tap(h.Get());
    }
    /// The toast's latest text.
    std::string Toast() {
        auto* box = engine::GameObject::Find("MessageBox");
        auto* t = box ? box->transform().Find("Panel/Text") : nullptr;
        return t ? t->gameObject()->GetComponent<engine::ui::Text>()->text() : "";
    }
    /// Puts eggs on the board as if stored: station i gets levels[i].
    void SetBoard(std::initializer_list<int> levels) {
        auto& stored = session::PlayerData::userInfo().stationLv;
        std::fill(stored.begin(), stored.end(), 0);
        int i = 0;
        for (int lv : levels) {
            stored[static_cast<size_t>(i)] = lv;
            Station(i)->SetLv(lv);
            ++i;
        }
        for (; i < board->stationCount(); ++i) Station(i)->SetLv(0);
    }

    core::MergeContent* board = nullptr;
    /// The guide that a scene start opens stays open.
    bool keepGuide = false;
};

}  // namespace gametest
