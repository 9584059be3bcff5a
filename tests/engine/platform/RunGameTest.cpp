/*
 * Runs the whole game loop headless through RunGame and checks it from outside: by the screenshot
 * it writes, by its exit code and by its answers on a loopback port. Most runs use a small scene
 * whose button and text have known places. In the automation test the game runs on a second thread
 * while the test thread acts as the client, so the token, the connection and the final join must
 * come in that order.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "engine/core/App.h"
#include "engine/platform/Platform.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "support/LoopbackSocket.h"
#include "support/TestKit.h"

using namespace engine;
using namespace engine::platform;

namespace {

// Raised by the button's listener on the thread running the game. The automation test resets it
// before starting that thread and reads it after the join, so a plain int is enough.
int g_clicks = 0;

/// A red square at the bottom-left (a button), a line of Chinese text in the middle.
void RegisterProbeScene(App& app) {
    app.scenes().Register("Probe", [](Scene&) {
        auto* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<ui::Canvas>();
        // Both anchors sit at the canvas's bottom-left corner, so centres are plain design
        // coordinates: the red square at (50, 50), 100 wide, covers 0 to 100 on both axes.
        auto rect = [&](const std::string& name, Vec2 center, Vec2 size) {
            auto* o = GameObject::Create(name, &canvas->transform());
            auto* rt = o->AddComponent<ui::RectTransform>();
            rt->SetAnchors({0, 0}, {0, 0});
            rt->SetSizeDelta(size);
            rt->SetAnchoredPosition(center);
            return o;
        };
        auto* red = rect("Red", {50, 50}, {100, 100});
        red->AddComponent<ui::Image>()->SetColor({1, 0, 0, 1});
        red->AddComponent<ui::Button>()->onClick.AddListener([] { ++g_clicks; });
        auto* text = rect("Hello", {360, 640}, {600, 100})->AddComponent<ui::Text>();
        text->SetText("中文文字");
        text->SetFontSize(64);
        text->SetColor({1, 1, 1, 1});
    });
}

// Averages red, green and blue; alpha, the lowest byte, is left out.
int Brightness(uint32_t rgba) {
    return static_cast<int>(((rgba >> 24) + ((rgba >> 16) & 255) + ((rgba >> 8) & 255)) / 3);
}

TEST(RunGame, HeadlessScreenshotShowsTheSceneAt720x1280) {
    testkit::TempDir dir;
    PlatformOptions o;
    o.headless = true;
    o.frames = 3;
    o.scene = "Probe";
    o.screenshot = (dir / "shot.png").string();
    ASSERT_EQ(RunGame(o, RegisterProbeScene), 0);
    App app;  // for the loader's log lines
    auto shot = Texture::LoadFile(o.screenshot);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), 720);
    EXPECT_EQ(shot->height(), 1280);
    // Image rows count downwards, so design y 50 is row 1280 - 50 = 1230. The shift drops alpha.
    EXPECT_EQ(shot->PixelAt(50, 1230) >> 8, 0xff0000u);  // design (50, 50)
    // The scanned area is the text's own rectangle, 600 x 100 around (360, 640).
    int bright = 0;
    for (int y = 590; y < 690; ++y)
        for (int x = 60; x < 660; ++x) bright += Brightness(shot->PixelAt(x, y)) > 160;
    EXPECT_GT(bright, 500) << "the Chinese line left no ink";
}

TEST(RunGame, UnknownSceneAndBadAutomationPortFail) {
    PlatformOptions o;
    o.headless = true;
    o.frames = 1;
    o.scene = "NoSuchScene";
    EXPECT_EQ(RunGame(o), 2);
    // Clears the first error so that the port, above the limit of 65535, is the only cause of the
    // second failure.
    o.scene.clear();
    o.automation = "70000";
    EXPECT_EQ(RunGame(o), 2);
}

// Binding with sin_port left at zero makes the system choose a port; getsockname then tells which.
// The socket is closed so that RunGame can listen there.
int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

TEST(RunGame, AutomationOverALoopbackPortAnswersLineByLine) {
    const int port = FreePort();
    PlatformOptions o;
    o.headless = true;
    o.scene = "Probe";
    o.automation = std::to_string(port);
    std::promise<std::string> token;
    auto tokenKnown = token.get_future();
    // Called on the game's thread; the promise carries the token over. A promise can be set once
    // only, so a second call would throw.
    o.onAutomationToken = [&](const std::string& t) { token.set_value(t); };
    g_clicks = 0;
    int code = -1;
    std::thread game([&] { code = RunGame(o, RegisterProbeScene); });
    ASSERT_EQ(tokenKnown.wait_for(std::chrono::seconds(30)), std::future_status::ready);

    int fd = -1;
    // Tries for about five seconds (100 times 50 ms), since the token may arrive before the port
    // accepts connections.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        fd = testkit::ConnectLoopback(port);
        if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_GE(fd, 0);
    std::string pending;
    // Sends one line and waits for one line back. Bytes received beyond the first newline stay in
    // `pending` for the next call, so answers keep their order however the stream is cut up.
    auto ask = [&](const std::string& line) {
        std::string out = line + "\n";
        ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
        while (pending.find('\n') == std::string::npos) {
            char buf[4096];
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return std::string("<closed>");
            pending.append(buf, static_cast<size_t>(n));
        }
        std::string answer = pending.substr(0, pending.find('\n'));
        pending.erase(0, answer.size() + 1);
        return answer;
    };
    // The token goes first, before any command. The future's get() can be used only once.
    EXPECT_EQ(ask(R"({"token": ")" + tokenKnown.get() + R"("})"), R"({"ok":true})");
    EXPECT_NE(ask(R"({"cmd": "tap", "target": {"path": "Canvas/Red"}})").find(R"("ok":true)"),
              std::string::npos);
    // A malformed line is refused, but the connection must stay open for the commands after it.
    EXPECT_NE(ask("garbage").find(R"("ok":false)"), std::string::npos);
    EXPECT_NE(ask(R"({"cmd": "find", "target": {"name": "Hello"}})").find("中文文字"),
              std::string::npos);
    EXPECT_NE(ask(R"({"cmd": "quit"})").find(R"("ok":true)"), std::string::npos);
    ::close(fd);
    // No frame limit was set, so the quit command is what ends the run; `code` is read only after
    // the join.
    game.join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(g_clicks, 1);
}

}  // namespace
