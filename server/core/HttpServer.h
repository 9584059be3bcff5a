#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/services/common/Result.h"

namespace server {

/// RFC 1123 form of an instant ("Thu, 17 Dec 2026 08:30:00 GMT"), independent of the locale:
/// the "Date" header of every answer of every listener.
std::string HttpDate(std::int64_t unixMs);

/// What one client may take of the server. Slow and silent clients cost a descriptor and a few
/// bytes here, never a request thread: a request reaches a thread only once it is read whole.
struct HttpLimits {
    /// From a request's first byte to the end of its head.
    int headDeadlineMs = 10000;
    /// From the end of the head to the end of the body.
    int bodyDeadlineMs = 10000;
    /// A connection with no request under way is closed after this (a fresh one too).
    int idleMs = 5000;
    /// Writing an answer the client does not read.
    int writeDeadlineMs = 10000;
    /// Connections open at once from one client address, and in all.
    int perAddress = 128;
    int maxConnections = 512;
    std::size_t maxHeadBytes = 16 * 1024;
    /// Request bodies larger than this are answered 413 without being read. Compressed bodies
    /// are refused (415): their inflated size is not known until they are inflated.
    std::size_t maxBodyBytes = 1 << 20;
};

/// The server's HTTP/1.1 listener: one thread reads and writes every connection (non-blocking,
/// each with a deadline), a pool of threads runs complete requests. Routes are exact paths; a HEAD
/// is answered as its GET is, without the body.
/// Endpoints see cpp-httplib's Request and Response (path, params of the query and of a
/// URL-encoded form, headers, body, addresses; status, headers, body).
class HttpServer {
  public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    HttpServer(int threads, HttpLimits limits);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    void Get(const std::string& path, Handler handler);
    void Post(const std::string& path, Handler handler);
    /// Fills the body of an answer the server makes itself (404, 413, ...) or of an endpoint that
    /// threw; `res.status` is set. The request is what was read of it: a refused head leaves its
    /// path empty.
    void SetErrorBody(std::function<void(const httplib::Request&, httplib::Response&)> fill);
    /// Called on every answer before it is written (the Date header).
    void SetDecorator(std::function<void(httplib::Response&)> decorate);

    /// Binds and listens; the port (the one chosen when `port` is 0).
    engine::Result<int> Bind(const std::string& host, int port);
    /// Starts the threads; requests are served until Stop.
    void Start();
    /// Stops accepting, waits for the requests in flight, closes every connection. Idempotent.
    void Stop();

    /// For an endpoint, on its request's thread: the connection is closed without an answer.
    static void CloseWithoutAnswer();
    /// On a request's thread: when its first byte arrived (steady clock).
    static std::chrono::steady_clock::time_point CurrentArrival();

  private:
    struct Conn;
    using Clock = std::chrono::steady_clock;

    void Reactor();
    void Worker();
    void Accept(Clock::time_point now);
    void OnReadable(Conn& c, Clock::time_point now);
    void Advance(Conn& c, Clock::time_point now);
    bool ParseHead(Conn& c, std::size_t headEnd, int& refusal);
    void Refuse(Conn& c, int status);
    void Serve(Conn& c);
    std::string Serialize(httplib::Response& res, bool keepAlive, bool withBody);
    void StartWriting(Conn& c, Clock::time_point now);
    void OnWritable(Conn& c, Clock::time_point now);
    void Watch(Conn& c, unsigned events);
    void Close(int fd);
    void Wake();

    const int threads_;
    const HttpLimits limits_;
    std::map<std::string, Handler, std::less<>> get_, post_;
    std::function<void(const httplib::Request&, httplib::Response&)> errorBody_;
    std::function<void(httplib::Response&)> decorate_;

    int listenFd_ = -1;
    int epollFd_ = -1;
    int wakeFd_ = -1;
    // Owned by the reactor thread; a connection being served is lent to one worker, and the
    // reactor neither reads, writes nor frees it until the worker hands it back.
    std::unordered_map<int, std::unique_ptr<Conn>> conns_;
    std::unordered_map<std::string, int> perAddress_;

    std::mutex mutex_;
    std::condition_variable work_;
    std::deque<Conn*> ready_;    // complete requests for the workers
    std::vector<Conn*> served_;  // answered, back to the reactor
    bool stopping_ = false;
    bool started_ = false;
    std::thread reactor_;
    std::vector<std::thread> workers_;
};

}  // namespace server
