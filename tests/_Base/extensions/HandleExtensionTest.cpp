#include "_Base/extensions/HandleExtension.h"

#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/core/Scene.h"

namespace {

class Counter : public engine::Component {
  public:
    int calls = 0;
    int last = 0;
    void Hit() { ++calls; }
    void Take(int v) { last = v; }
    std::string TypeName() const override { return "Counter"; }
};

// A click, a timer or a server answer may come after its owner died: it must then do nothing.
TEST(WhileAlive, ACallbackReachesItsOwnerOnlyWhileItExists) {
    engine::AppConfig config;
    config.echoConsole = false;
    engine::App app(config);
    app.scenes().Register("Empty", [](engine::Scene&) {});
    app.scenes().LoadScene("Empty");
    app.Step();
    auto* counter = engine::GameObject::Create("Owner")->AddComponent<Counter>();
    auto hit = BaseFramework::WhileAlive(counter, &Counter::Hit);
    auto take = BaseFramework::WhileAlive(counter, &Counter::Take);
    hit();
    take(7);
    EXPECT_EQ(counter->calls, 1);
    EXPECT_EQ(counter->last, 7);
    engine::GameObject::Destroy(counter->gameObject());
    app.Step();  // destroyed at the end of the frame
    hit();       // nothing left to call: no crash, no call into freed memory
    take(9);
}

}  // namespace
