#pragma once

// A raw TCP client of the server's listeners, for what no well-behaved HTTP client sends: a head
// trickled a byte at a time, a body that never comes, a connection that never says a word.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace servertest {

/// A raw connection, for what no well-behaved client library sends.
class RawClient {
  public:
    RawClient(int port, const char* from = "127.0.0.1") {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, from, &a.sin_addr);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        timeval tv{5, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~RawClient() { close(fd_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }
    bool Send(std::string_view bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    /// Everything until the server closes or 5 s pass.
    std::string ReadAll() {
        std::string got;
        char buf[4096];
        ssize_t n;
        while ((n = recv(fd_, buf, sizeof buf, 0)) > 0)
            got.append(buf, static_cast<std::size_t>(n));
        return got;
    }
    /// The status of the first answer; 0 when the server closed without one.
    int Status() {
        const std::string got = ReadAll();
        return got.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(got.c_str() + 9) : 0;
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

/// Slow clients on one listener for as long as they live: a third never say a word, a third
/// trickle a head after its first line (`line`), a third trickle a body after a whole head
/// (`bodyHead`), one byte each every 100 ms.
class SlowClients {
  public:
    SlowClients(int port, const std::string& line, const std::string& bodyHead, int n = 64) {
        for (int i = 0; i < n; ++i) {
            clients_.push_back(std::make_unique<RawClient>(port));
            connected_ = connected_ && clients_.back()->connected();
            if (i % 3 == 1) clients_.back()->Send(line);
            if (i % 3 == 2) clients_.back()->Send(bodyHead);
        }
        trickle_ = std::thread([this] {
            while (!done_) {
                for (std::size_t i = 0; i < clients_.size(); ++i)
                    if (i % 3 != 0) clients_[i]->Send("x");
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    ~SlowClients() {
        done_ = true;
        trickle_.join();
    }
    SlowClients(const SlowClients&) = delete;
    SlowClients& operator=(const SlowClients&) = delete;

    bool connected() const { return connected_; }

  private:
    std::vector<std::unique_ptr<RawClient>> clients_;
    bool connected_ = true;
    std::atomic<bool> done_{false};
    std::thread trickle_;
};

/// The longest of `runs` calls of `request`, in milliseconds.
template <class Request>
double SlowestMs(int runs, Request request) {
    std::chrono::steady_clock::duration worst{};
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        request();
        worst = std::max(worst, std::chrono::steady_clock::now() - t0);
    }
    return static_cast<double>(
               std::chrono::duration_cast<std::chrono::microseconds>(worst).count()) /
           1000.0;
}

}  // namespace servertest
