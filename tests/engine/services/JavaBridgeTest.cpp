#include "engine/services/native/JavaBridge.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"

using namespace engine;

namespace {

class CounterPeer : public JavaPeer {
  public:
    explicit CounterPeer(int start) : value(start) {}
    int value;
};

// Registers into whatever registry is current, so both tests call it after constructing their App.
// The lambdas play the Java side; fails throws an ordinary std::runtime_error so that the tests
// can see the bridge report it as a JavaException.
void DefineStandIns() {
    auto& reg = JavaRegistry::Current();
    reg.Define("com.test.LocaleUtil")
        .Static("getCountry", [](const JavaArgs&) -> JavaValue { return "CN"; })
        .Static("echoLong", [](const JavaArgs& a) -> JavaValue { return a.Get<std::int64_t>(0); })
        .Static("fails", [](const JavaArgs&) -> JavaValue { throw std::runtime_error("boom"); });
    reg.Define("com.test.Counter")
        .Constructor([](const JavaArgs& a) {
            // Asking for a missing argument raises an error, so the size is checked first; without
            // arguments the counter starts at 0.
            return std::make_shared<CounterPeer>(a.size() ? a.Get<std::int32_t>(0) : 0);
        })
        .Method<CounterPeer>("add",
                             [](CounterPeer& self, const JavaArgs& a) {
                                 self.value += a.Get<std::int32_t>(0);
                                 return self.value;
                             })
        .Method<CounterPeer>("reset", [](CounterPeer& self, const JavaArgs&) { self.value = 0; });
}

TEST(JavaBridge, StaticCallsObjectsAndTypedResults) {
    App app{AppConfig{.echoConsole = false}};
    DefineStandIns();
    JavaClass locale("com.test.LocaleUtil");
    EXPECT_EQ(locale.CallStatic<std::string>("getCountry"), "CN");
    // 1 << 40 does not fit in 32 bits, so a conversion through int anywhere on the way would
    // change it.
    EXPECT_EQ(locale.CallStatic<std::int64_t>("echoLong", std::int64_t{1} << 40),
              std::int64_t{1} << 40);
    EXPECT_EQ(locale.CallStatic<std::int64_t>("echoLong", std::int64_t{5}), 5);

    JavaObject counter("com.test.Counter", 10);
    EXPECT_EQ(counter.className(), "com.test.Counter");
    EXPECT_EQ(counter.Call<int>("add", 5), 15);
    EXPECT_EQ(counter.As<CounterPeer>()->value, 15);
    counter.Call("reset");
    EXPECT_EQ(counter.Call<std::int64_t>("add", 2), 2);  // int widens to long

    auto activity = JavaClass(JavaRegistry::kPlayerClass).GetStatic<JavaObject>("currentActivity");
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity.className(), "android.app.Activity");

    JavaObject map("java.util.HashMap");
    // put returns the value it replaced; the map is new, so that is null.
    EXPECT_TRUE(map.Call<JavaValue>("put", "k", "v").isNull());
    EXPECT_EQ(map.Call<std::string>("get", "k"), "v");
    EXPECT_EQ(map.Call<int>("size"), 1);
}

TEST(JavaBridge, MissingClassesMethodsAndWrongTypesRaiseTheBridgesError) {
    App app{AppConfig{.echoConsole = false}};
    DefineStandIns();
    // Runs fn and returns the text of the JavaException it throws. An exception of another type is
    // not caught and fails the test, and "no error" contains none of the texts looked for below.
    auto message = [](auto&& fn) {
        try {
            fn();
        } catch (const JavaException& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([] { JavaClass c("com.missing.Util"); }),
              "java.lang.ClassNotFoundException: com.missing.Util");
    EXPECT_EQ(message([] { JavaObject o("com.missing.Util"); }),
              "java.lang.ClassNotFoundException: com.missing.Util");
    JavaClass locale("com.test.LocaleUtil");
    EXPECT_EQ(message([&] { locale.CallStatic("nope"); }),
              "java.lang.NoSuchMethodError: static com.test.LocaleUtil.nope");
    EXPECT_NE(message([&] { locale.CallStatic<int>("getCountry"); }).find("ClassCastException"),
              std::string::npos);
    EXPECT_NE(message([&] { locale.CallStatic("echoLong"); }).find("argument 0 missing"),
              std::string::npos);
    EXPECT_NE(message([&] { locale.CallStatic("echoLong", "text"); }).find("ClassCastException"),
              std::string::npos);
    EXPECT_NE(message([&] { locale.CallStatic("fails"); }).find("RuntimeException"),
              std::string::npos);
    JavaObject null;
    EXPECT_NE(message([&] { null.Call("add", 1); }).find("NullPointerException"),
              std::string::npos);
    JavaObject counter("com.test.Counter");
    EXPECT_NE(message([&] { counter.Call("missing"); }).find("NoSuchMethodError"),
              std::string::npos);
}

TEST(JavaBridge, SendMessageArrivesOnTheMainThreadInALaterFrame) {
    App app{AppConfig{.echoConsole = false}};
    struct Listener : Component {
        std::vector<std::string> got;
        std::thread::id on;
        void Awake() override {
            OnMessage("OnLoginSuccess", [this](const std::string& code) {
                got.push_back(code);
                on = std::this_thread::get_id();
            });
        }
    };
    auto* go = GameObject::Create("WXListener");
    auto* listener = go->AddComponent<Listener>();
    std::thread sdk([] { NativeMessages::SendMessage("WXListener", "OnLoginSuccess", "code-1"); });
    sdk.join();
    NativeMessages::SendMessage("Nobody", "OnLoginSuccess", "lost");  // logged, not delivered
    // The sender has finished by now, yet nothing has arrived: delivery waits for Step, which runs
    // the handler on this thread and not on the one that sent.
    EXPECT_TRUE(listener->got.empty());
    app.Step();
    EXPECT_EQ(listener->got, (std::vector<std::string>{"code-1"}));
    EXPECT_EQ(listener->on, std::this_thread::get_id());
}

}  // namespace
