/*
 * Checks the WeChat login from the native call to the message its listener receives. Login opens a
 * window, its Allow button asks a local HTTP server for a code, and its Deny button fails the
 * login as a user cancel. The outcome reaches the Recorder as a success or failure message while
 * the app is stepped. The server runs on its own thread, so tests wait with StepUntil before
 * reading results.
 */
#include "sdk/wechat/WeChatAuth.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/services/native/JavaBridge.h"
#include "engine/services/settings/Settings.h"
#include "engine/ui/Selectable.h"
#include "support/TestKit.h"

namespace {

/// Plays the game's "WXListener" object: records what the native side sends it.
class Recorder : public engine::Component {
  public:
    // Set by the fixture once AddComponent has returned. The handlers read it when a message
    // arrives, not when they are registered in Awake.
    std::vector<std::string>* got = nullptr;
    void Awake() override {
        OnMessage("OnLoginSuccess", [this](const std::string& c) { got->push_back("ok:" + c); });
        OnMessage("OnLoginFailed", [this](const std::string& c) { got->push_back("failed:" + c); });
    }
};

class WeChatAuthTest : public ::testing::Test {
  protected:
    engine::App app{[] {
        engine::AppConfig c;
        c.echoConsole = false;
        return c;
    }()};
    httplib::Server http;
    std::thread thread;
    std::vector<std::string> got;
    std::string appIdSeen;

    void SetUp() override {
        http.Post("/sns/desktop/authorize", [this](const httplib::Request& req,
                                                   httplib::Response& res) {
            // One app id gets a code. Any other gets an error body, still with HTTP status 200, so
            // the refusal has to be recognised from the content.
            appIdSeen = req.get_param_value("appid");
            res.set_content(appIdSeen == "wxgood" ? R"({"code":"c-42"})"
                                                  : R"({"errcode":40013,"errmsg":"invalid appid"})",
                            "application/json");
        });
        http.set_keep_alive_timeout(1);
        // Bound before the thread starts, because the port goes into the API address below.
        const int port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
        engine::Settings::Current().Set("wechat.apiBase",
                                        "http://127.0.0.1:" + std::to_string(port) + "/");
        sdk::RegisterWeChat();
        // The results are sent to an object of this name, so it must exist before a login
        // finishes.
        auto* listener = engine::GameObject::Create(sdk::kWeChatListenerObject);
        listener->AddComponent<Recorder>()->got = &got;
    }
    void TearDown() override {
        // Stopping makes the listen call return; the join would wait forever without it.
        http.stop();
        thread.join();
    }

    void Login(const std::string& appId) {
        engine::JavaClass(sdk::kWeChatEntryActivity)
            .CallStatic("Login", engine::JavaObject(), appId);
        // Lets two frames pass before the callers look for the window's buttons.
        app.Frames(2);
    }
    // Gives null when the window is not open or has no such button, so tests can check for both at
    // once.
    engine::ui::Button* ButtonOf(const std::string& name) {
        engine::GameObject* window = engine::GameObject::Find(sdk::kWeChatAuthWindow);
        if (!window) return nullptr;
        engine::Transform* t = window->transform().Find("Card/" + name);
        return t ? t->gameObject()->GetComponent<engine::ui::Button>() : nullptr;
    }
    void StepUntil(const std::function<bool()>& done) {
        ASSERT_TRUE(testkit::StepUntil(app, done));
    }
};

TEST_F(WeChatAuthTest, AllowAsksTheServerForACodeAndAnswersInALaterFrame) {
    Login("wxgood");
    Login("wxgood");  // a second call while the window is open opens no second window
    ASSERT_NE(ButtonOf("Allow"), nullptr);
    ButtonOf("Allow")->onClick.Invoke();
    EXPECT_TRUE(got.empty());
    StepUntil([&] { return !got.empty(); });
    EXPECT_EQ(got, (std::vector<std::string>{"ok:c-42"}));
    EXPECT_EQ(appIdSeen, "wxgood");
    // The answer closes the window. A second window left by the repeated Login would also be found
    // here.
    EXPECT_EQ(engine::GameObject::Find(sdk::kWeChatAuthWindow), nullptr);
}

TEST_F(WeChatAuthTest, DenyAndARefusedAppFail) {
    Login("wxgood");
    ASSERT_NE(ButtonOf("Deny"), nullptr);
    ButtonOf("Deny")->onClick.Invoke();
    StepUntil([&] { return !got.empty(); });
    EXPECT_EQ(got, (std::vector<std::string>{"failed:ERR_USER_CANCEL"}));

    // StepUntil waits for a non-empty list, so the old entry would end the next wait at once.
    got.clear();
    // This needs a new window, so it also shows that Deny closed the first one.
    Login("wxwrong");
    ButtonOf("Allow")->onClick.Invoke();
    StepUntil([&] { return !got.empty(); });
    EXPECT_EQ(got[0].rfind("failed:", 0), 0u) << got[0];
}

}  // namespace
