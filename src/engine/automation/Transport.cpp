#include "engine/automation/Transport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "engine/core/App.h"

namespace engine::automation {

namespace {

constexpr size_t kMaxLine = 1 << 20;  // a longer line is dropped, not buffered for ever

}  // namespace

std::optional<std::string> Transport::Next(double timeoutSeconds) {
    std::unique_lock lock(shared_->mutex);
    if (shared_->lines.empty() && timeoutSeconds > 0 && !shared_->closed) {
        shared_->ready.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                                [&] { return !shared_->lines.empty() || shared_->closed; });
    }
    if (shared_->lines.empty()) return std::nullopt;
    auto [client, line] = std::move(shared_->lines.front());
    shared_->lines.pop_front();
    lastClient_ = client;
    return line;
}

bool Transport::closed() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->closed && shared_->lines.empty();
}

namespace {

/// Standard input in, standard output out. Nothing else may write to standard output.
class StdioTransport final : public Transport {
  public:
    StdioTransport() {
        // The reader owns a share of the queue, so it may outlive this object: it blocks in a
        // read that cannot be interrupted and is detached at exit.
        std::thread([shared = shared_] {
            std::string line;
            while (std::getline(std::cin, line)) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (line.empty()) continue;
                std::lock_guard lock(shared->mutex);
                shared->lines.emplace_back(0, std::move(line));
                shared->ready.notify_all();
            }
            std::lock_guard lock(shared->mutex);
            shared->closed = true;
            shared->ready.notify_all();
        }).detach();
    }
    void Answer(const std::string& line) override {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
};

class TcpTransport final : public Transport {
  public:
    TcpTransport(int listenFd, int port) : port_(port) {
        listen_ = listenFd;
        thread_ = std::thread([this, shared = shared_] { Serve(shared); });
    }
    ~TcpTransport() override {
        {
            std::lock_guard lock(shared_->mutex);
            shared_->stopping = true;
        }
        if (thread_.joinable()) thread_.join();
        if (client_ >= 0) ::close(client_);
        ::close(listen_);
    }
    void Answer(const std::string& line) override {
        std::lock_guard lock(writeMutex_);
        if (client_ < 0 || lastClient_ != clientId_) return;  // that client has gone
        std::string out = line + "\n";
        size_t sent = 0;
        while (sent < out.size()) {
            ssize_t n = ::send(client_, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                if (n < 0 && errno == EINTR) continue;
                break;
            }
            sent += static_cast<size_t>(n);
        }
    }
    int port() const { return port_; }

  private:
    void Serve(const std::shared_ptr<Shared>& shared) {
        std::string buffer;
        bool overflow = false;
        for (;;) {
            {
                std::lock_guard lock(shared->mutex);
                if (shared->stopping) return;
            }
            pollfd fds[2] = {{listen_, POLLIN, 0}, {-1, POLLIN, 0}};
            int clientFd;
            {
                std::lock_guard lock(writeMutex_);
                clientFd = client_;
            }
            fds[1].fd = clientFd;
            if (::poll(fds, clientFd >= 0 ? 2 : 1, 100) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                int fd = ::accept(listen_, nullptr, nullptr);
                if (fd >= 0) {
                    std::lock_guard lock(writeMutex_);
                    if (client_ >= 0) ::close(client_);  // the newest client wins
                    client_ = fd;
                    ++clientId_;
                    buffer.clear();
                    overflow = false;
                    continue;
                }
            }
            if (clientFd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
                char chunk[4096];
                ssize_t n = ::recv(clientFd, chunk, sizeof chunk, 0);
                if (n <= 0) {
                    std::lock_guard lock(writeMutex_);
                    if (client_ == clientFd) {
                        ::close(client_);
                        client_ = -1;
                    }
                    continue;
                }
                buffer.append(chunk, static_cast<size_t>(n));
                size_t nl;
                while ((nl = buffer.find('\n')) != std::string::npos) {
                    std::string line = buffer.substr(0, nl);
                    buffer.erase(0, nl + 1);
                    if (!line.empty() && line.back() == '\r') line.pop_back();
                    if (overflow) {
                        overflow = false;
                        continue;
                    }
                    if (line.empty()) continue;
                    std::lock_guard lock(shared->mutex);
                    shared->lines.emplace_back(clientId_, std::move(line));
                    shared->ready.notify_all();
                }
                if (buffer.size() > kMaxLine) {
                    buffer.clear();
                    overflow = true;
                }
            }
        }
    }

    int listen_ = -1;
    int port_;
    std::mutex writeMutex_;
    int client_ = -1;
    int clientId_ = 0;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<Transport> Transport::Open(const std::string& spec, std::string& error) {
    if (spec == "stdio") return std::make_unique<StdioTransport>();
    int port = -1;
    auto [p, ec] = std::from_chars(spec.data(), spec.data() + spec.size(), port);
    if (spec.empty() || ec != std::errc() || p != spec.data() + spec.size() || port < 0 ||
        port > 65535) {
        error = "--automation takes stdio or a port number, not '" + spec + "'";
        return nullptr;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("automation socket: ") + std::strerror(errno);
        return nullptr;
    }
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never reachable from another machine
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) {
        error = "automation port " + spec + ": " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    const int bound = ntohs(addr.sin_port);
    if (App* app = App::TryCurrent())
        app->console().Log("Automation listening on 127.0.0.1:" + std::to_string(bound));
    return std::make_unique<TcpTransport>(fd, bound);
}

int ListeningPort(const Transport& transport) {
    if (auto* tcp = dynamic_cast<const TcpTransport*>(&transport)) return tcp->port();
    return -1;
}

}  // namespace engine::automation
