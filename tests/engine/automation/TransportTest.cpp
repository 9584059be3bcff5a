#include "engine/automation/Transport.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "support/LoopbackSocket.h"

using namespace engine;

namespace {

// The first line the peer sends, or "" when it closes (or nothing comes within `seconds`).
std::string ReadLine(int fd, double seconds) {
    std::string line;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char c;
        if (::recv(fd, &c, 1, 0) <= 0) return line;
        if (c == '\n') return line;
        line += c;
    }
    return line;
}

// Connections that never send a line cannot keep the token holder out: they are closed after a
// short while, and a full set of them makes room for a new connection.
TEST(AutomationPort, SilentConnectionsNeitherLockThePortNorStayOpen) {
    App app{AppConfig{.echoConsole = false}};
    std::string error;
    auto transport = automation::Transport::Open("0", error);
    ASSERT_TRUE(transport) << error;
    const int port = automation::ListeningPort(*transport);

    std::vector<int> silent;
    for (int i = 0; i < 8; ++i) {
        silent.push_back(testkit::ConnectLoopback(port));
        ASSERT_GE(silent.back(), 0);
    }
    const int holder = testkit::ConnectLoopback(port);
    ASSERT_GE(holder, 0);
    const std::string show = "{\"token\": \"" + transport->token() + "\"}\n";
    ASSERT_EQ(::send(holder, show.data(), show.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(show.size()));
    EXPECT_EQ(ReadLine(holder, 20), "{\"ok\":true}");
    const std::string frames = "{\"cmd\":\"frames\"}\n";
    ::send(holder, frames.data(), frames.size(), MSG_NOSIGNAL);
    std::optional<std::string> line;
    for (int i = 0; i < 200 && !line; ++i) line = transport->Next(0.1);
    EXPECT_EQ(line, "{\"cmd\":\"frames\"}");

    // Each silent connection was closed, with the refusal, and never became the client.
    for (int fd : silent) {
        const std::string refusal = ReadLine(fd, 20);
        EXPECT_NE(refusal.find("token"), std::string::npos) << refusal;
        EXPECT_EQ(ReadLine(fd, 20), "");
        ::close(fd);
    }
    ::close(holder);
}

}  // namespace
