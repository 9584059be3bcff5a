/*
 * Pins down how EventManager keeps handler chains under string keys and calls them with a typed
 * payload. Handlers write short texts into the shared calls vector, so a test compares one list to
 * learn who ran, in what order and with what value. The table does not outlive its App: the
 * fixture builds an App for each test, and the last test shows that a second App does not inherit
 * keys from the first.
 */
#include "_Base/events/EventManager.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "support/TestKit.h"

using BaseFramework::EventHandler;
using BaseFramework::EventManager;

namespace {

// Emptied in SetUp, so a test that leaves the fixture out must not rely on it starting empty.
std::vector<std::string> calls;

struct Panel {
    std::string id;
    void OnMoney(double v) {
        calls.push_back(id + ":money:" + std::to_string(static_cast<int>(v)));
    }
    void OnPing() { calls.push_back(id + ":ping"); }
    void OnOther() { calls.push_back(id + ":other"); }
    void OnLevel(int32_t lv) { calls.push_back(id + ":level:" + std::to_string(lv)); }
    void Throw() { throw std::runtime_error("broken panel"); }
};

class EventManagerTest : public ::testing::Test {
  protected:
    void SetUp() override { calls.clear(); }
    engine::App app{[] {
        engine::AppConfig c;
        c.echoConsole = false;
        return c;
    }()};
};

TEST_F(EventManagerTest, SameHandlerTwiceIsCalledTwiceAndOneRemoveLeavesOne) {
    Panel a{"a"};
    EventManager::AddEvent("K", &a, &Panel::OnPing);
    EventManager::AddEvent("K", &a, &Panel::OnPing);
    EventManager::InvokeEvent("K");
    EXPECT_EQ(calls.size(), 2u);
    // A freshly built handler equal to the one added removes it.
    EventManager::RemoveEvent<void>("K", EventHandler<void>(&a, &Panel::OnPing));
    calls.clear();
    EventManager::InvokeEvent("K");
    EXPECT_EQ(calls, std::vector<std::string>{"a:ping"});
}

TEST_F(EventManagerTest, RemovalMatchesReceiverAndOperation) {
    Panel a{"a"}, b{"b"};
    EventManager::AddEvent("K", &a, &Panel::OnPing);
    EventManager::AddEvent("K", &b, &Panel::OnPing);
    EventManager::AddEvent("K", &a, &Panel::OnOther);
    // Both b and OnOther are in the chain, but not as a pair; a match on one half alone would drop
    // a wrong entry.
    EventManager::RemoveEvent("K", &b, &Panel::OnOther);  // not registered: no change
    EventManager::RemoveEvent("K", &a, &Panel::OnPing);
    EventManager::InvokeEvent("K");
    EXPECT_EQ(calls, (std::vector<std::string>{"b:ping", "a:other"}));
}

TEST_F(EventManagerTest, RemovesTheLastEqualRegistration) {
    Panel a{"a"}, b{"b"};
    EventManager::AddEvent("K", &a, &Panel::OnPing);
    EventManager::AddEvent("K", &b, &Panel::OnPing);
    EventManager::AddEvent("K", &a, &Panel::OnPing);
    // The chain is a, b, a. Dropping the last a leaves a, b; dropping the first would leave b, a
    // and fail the comparison.
    EventManager::RemoveEvent("K", &a, &Panel::OnPing);
    EventManager::InvokeEvent("K");
    EXPECT_EQ(calls, (std::vector<std::string>{"a:ping", "b:ping"}));
}

TEST_F(EventManagerTest, EmptiedKeyStaysAndWorksLikeAFreshOne) {
    Panel a{"a"};
    EventManager::AddEvent("K", &a, &Panel::OnMoney);
    EventManager::RemoveEvent("K", &a, &Panel::OnMoney);
    EXPECT_EQ(EventManager::HandlerCount("K"), 0);
    EventManager::InvokeEvent<double>("K", 1.0);
    EXPECT_TRUE(calls.empty());
    // An empty chain takes any signature.
    EventManager::AddEvent("K", &a, &Panel::OnLevel);
    EventManager::InvokeEvent<int32_t>("K", 5);
    EXPECT_EQ(calls, std::vector<std::string>{"a:level:5"});
}

TEST_F(EventManagerTest, ReentrantRemoveDuringInvokeTakesEffectNextTime) {
    struct Remover {
        Panel* next;
        void Run() {
            calls.push_back("remover");
            EventManager::RemoveEvent("K", next, &Panel::OnPing);
        }
    };
    Panel b{"b"};
    Remover r{&b};
    EventManager::AddEvent("K", &r, &Remover::Run);
    EventManager::AddEvent("K", &b, &Panel::OnPing);
    EventManager::InvokeEvent("K");
    EXPECT_EQ(calls, (std::vector<std::string>{"remover", "b:ping"}));
    calls.clear();
    EventManager::InvokeEvent("K");
    EXPECT_EQ(calls, std::vector<std::string>{"remover"});
}

TEST_F(EventManagerTest, ReentrantAddAndNestedInvoke) {
    struct Adder {
        Panel* late;
        int depth = 0;
        void Run() {
            calls.push_back("adder");
            // Only the first run adds and raises again; without this guard the nested invoke would
            // recurse without end. The outer run logs adder, the nested one logs adder and
            // late:ping.
            if (depth++ == 0) {
                EventManager::AddEvent("K", late, &Panel::OnPing);
                EventManager::InvokeEvent("K");  // raises the same key synchronously
            }
        }
    };
    Panel late{"late"};
    Adder adder{&late};
    EventManager::AddEvent("K", &adder, &Adder::Run);
    EventManager::InvokeEvent("K");
    // The nested invoke sees the new chain; the outer one keeps walking the chain it started.
    EXPECT_EQ(calls, (std::vector<std::string>{"adder", "adder", "late:ping"}));
}

TEST_F(EventManagerTest, ErrorSkipsRestOfChainAndIsLogged) {
    testkit::LogCapture cap;
    BaseFramework::Log::SetLogLevel(BaseFramework::Log::LogLevel::Verbose);
    Panel a{"a"}, bad{"bad"}, c{"c"};
    EventManager::AddEvent("ON_WX_LOGIN", &a, &Panel::OnPing);
    // The thrower sits in the middle: a shows that handlers before it ran, c that those after it
    // do not.
    EventManager::AddEvent("ON_WX_LOGIN", &bad, &Panel::Throw);
    EventManager::AddEvent("ON_WX_LOGIN", &c, &Panel::OnPing);
    EXPECT_NO_THROW(EventManager::InvokeEvent("ON_WX_LOGIN"));
    EXPECT_EQ(calls, std::vector<std::string>{"a:ping"});
    auto lines = cap.lines();
    // ASSERT, because lines[0] below would be out of bounds on an empty list.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 'E');
    EXPECT_EQ(lines[0].tag, "[Vexor-EventManager] ");
    EXPECT_EQ(lines[0].message, "InvokeFailed-key:ON_WX_LOGIN-error:broken panel");
}

TEST_F(EventManagerTest, SignatureMustMatch) {
    testkit::LogCapture cap;
    Panel a{"a"};
    EventManager::AddEvent("ON_MONEY_CHANGE", &a, &Panel::OnMoney);
    // Invoking with another payload type (or none) calls nothing and logs nothing.
    EventManager::InvokeEvent("ON_MONEY_CHANGE");
    // Payload types are compared exactly: neither float nor int64_t is converted to the double the
    // handler takes.
    EventManager::InvokeEvent<float>("ON_MONEY_CHANGE", 1.0f);
    EventManager::InvokeEvent<int64_t>("ON_MONEY_CHANGE", 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(cap.lines().empty());
    // Adding or removing another signature is a caller error; the chain stays as it was.
    EXPECT_THROW(EventManager::AddEvent("ON_MONEY_CHANGE", &a, &Panel::OnLevel),
                 std::invalid_argument);
    EXPECT_THROW(EventManager::RemoveEvent("ON_MONEY_CHANGE", &a, &Panel::OnPing),
                 std::invalid_argument);
    // The literal 7 is an int, but the explicit double makes the call convert it first, so the
    // signature matches.
    EventManager::InvokeEvent<double>("ON_MONEY_CHANGE", 7);
    EXPECT_EQ(calls, std::vector<std::string>{"a:money:7"});
}

TEST_F(EventManagerTest, EmptyKeysAndKeyRemoval) {
    Panel a{"a"};
    EventManager::AddEvent("", &a, &Panel::OnPing);
    EXPECT_FALSE(EventManager::HasKey(""));
    EventManager::InvokeEvent("");
    EventManager::AddEvent("K", &a, &Panel::OnPing);
    EventManager::AddEvent("k", &a, &Panel::OnOther);  // keys are case-sensitive
    // Given a key alone, the whole entry goes, not one handler; the lower-case k is untouched and
    // still answers below.
    EventManager::RemoveEvent("K");
    EXPECT_FALSE(EventManager::HasKey("K"));
    EventManager::InvokeEvent("K");
    EventManager::InvokeEvent("k");
    EXPECT_EQ(calls, std::vector<std::string>{"a:other"});
    EventManager::RemoveAllEvent();
    EXPECT_FALSE(EventManager::HasKey("k"));
}

TEST_F(EventManagerTest, DestroyedComponentReceiverIsSkipped) {
    struct Listener : engine::Component {
        void OnPing() { calls.push_back("component"); }
    };
    auto* go = engine::GameObject::Create("L");
    auto* l = go->AddComponent<Listener>();
    EventManager::AddEvent("K", l, &Listener::OnPing);
    EventManager::InvokeEvent("K");
    // No RemoveEvent is called for l. The Step after Destroy lets the removal take place, and the
    // next invoke must then leave the receiver alone.
    engine::GameObject::Destroy(go);
    app.Step();
    EventManager::InvokeEvent("K");  // the receiver is gone: nothing is called
    EXPECT_EQ(calls, std::vector<std::string>{"component"});
}

TEST_F(EventManagerTest, InheritedOperationsOnADerivedReceiver) {
    struct Shop : Panel {};
    Shop shop;
    shop.id = "shop";
    // &Panel::OnMoney is a member pointer of Panel, not Shop, so receiver type and method class
    // differ here, both for adding and for removing.
    EventManager::AddEvent("K", &shop, &Panel::OnMoney);
    EventManager::InvokeEvent<double>("K", 2);
    EventManager::RemoveEvent("K", &shop, &Panel::OnMoney);
    EventManager::InvokeEvent<double>("K", 3);
    EXPECT_EQ(calls, std::vector<std::string>{"shop:money:2"});
}

TEST_F(EventManagerTest, BoundCallablesAndFreeFunctions) {
    static int freeCalls = 0;
    // A static keeps its value if the test is repeated in one process, hence the reset. Being
    // static also lets the lambda below use it without a capture, which the unary plus needs to
    // make a function pointer.
    freeCalls = 0;
    int token = 0;
    auto lambda = [](int64_t v) { calls.push_back("bound:" + std::to_string(v)); };
    EventManager::AddEvent<int64_t>("D", EventHandler<int64_t>::Bind(&token, 1, lambda));
    EventManager::AddEvent<int64_t>("D", EventHandler<int64_t>(+[](int64_t) { ++freeCalls; }));
    EventManager::InvokeEvent<int64_t>("D", 3);
    // Lambdas have no equality of their own; a handler built anew from the same pointer, number
    // and callable counts as equal to the one added. The free function stays, so both invokes
    // reach it.
    EventManager::RemoveEvent<int64_t>("D", EventHandler<int64_t>::Bind(&token, 1, lambda));
    EventManager::InvokeEvent<int64_t>("D", 4);
    EXPECT_EQ(calls, std::vector<std::string>{"bound:3"});
    EXPECT_EQ(freeCalls, 2);
}

TEST(EventManagerApp, EachApplicationStartsWithAnEmptyTable) {
    Panel a{"a"};
    {
        engine::App app;
        EventManager::AddEvent("K", &a, &Panel::OnPing);
    }
    // The first App is gone by now while a is still alive, so the missing key is due to the new
    // App and not to a dead receiver.
    engine::App app;
    EXPECT_FALSE(EventManager::HasKey("K"));
}

}  // namespace
