#pragma once

// A loopback HTTP/1.1 peer played by hand, for tests of what a client does when a kept-alive
// connection closes after a request went out and before its answer: it answers requests with a
// small keep-alive JSON answer and closes the connection, unanswered, on the requests it is told
// to drop. It records every request that arrives whole, so a test can count what was sent.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/LoopbackSocket.h"

namespace testkit {

class DroppingPeer {
  public:
    /// `drop`: the numbers (from 1, in arrival order over all connections) of the requests that
    /// are read whole and then answered by closing the connection.
    explicit DroppingPeer(std::set<int> drop) : drop_(std::move(drop)) {
        listener_ = BindLoopback(port_);
        ::listen(listener_, 64);
        thread_ = std::thread([this] { Run(); });
    }
    ~DroppingPeer() {
        stopping_ = true;
        thread_.join();
        ::close(listener_);
    }
    DroppingPeer(const DroppingPeer&) = delete;
    DroppingPeer& operator=(const DroppingPeer&) = delete;

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    /// Every request read whole so far (head and body), in arrival order.
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    /// TCP connections accepted so far.
    int connections() const { return connections_.load(); }

  private:
    // One thread serves every connection in turn: the client under test sends one request at
    // a time, so this is all the peer needs.
    void Run() {
        std::vector<int> open;
        while (!stopping_) {
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (int c : open) fds.push_back({c, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                const int c = ::accept(listener_, nullptr, nullptr);
                if (c >= 0) {
                    open.push_back(c);
                    ++connections_;
                }
            }
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const int c = fds[i].fd;
                if (!Serve(c)) {
                    ::close(c);
                    std::erase(open, c);
                }
            }
        }
        for (int c : open) ::close(c);
    }

    // Reads one request from a readable connection and answers or drops it; false when the
    // connection is to be closed.
    bool Serve(int c) {
        std::string& in = pending_[c];
        char buf[4096];
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) {
            pending_.erase(c);
            return false;
        }
        in.append(buf, static_cast<std::size_t>(n));
        const auto headEnd = in.find("\r\n\r\n");
        if (headEnd == std::string::npos) return true;
        std::size_t length = 0;
        if (auto at = Lower(in.substr(0, headEnd)).find("content-length:"); at != std::string::npos)
            length = std::strtoul(in.c_str() + at + 15, nullptr, 10);
        if (in.size() < headEnd + 4 + length) return true;
        const std::string request = in.substr(0, headEnd + 4 + length);
        in.erase(0, request.size());
        int number = 0;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            number = static_cast<int>(requests_.size());
        }
        if (drop_.count(number)) {
            pending_.erase(c);
            return false;
        }
        static const std::string body = R"({"code":0,"message":"","data":{}})";
        const std::string answer =
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
            "Content-Length: " +
            std::to_string(body.size()) + "\r\n\r\n" + body;
        ::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
        return true;
    }

    static std::string Lower(std::string s) {
        for (char& ch : s)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        return s;
    }

    std::set<int> drop_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::map<int, std::string> pending_;  // the peer thread's own
};

}  // namespace testkit
