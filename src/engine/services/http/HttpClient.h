#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/services/http/HttpRequest.h"

namespace engine {

class MainThreadQueue;
class StartupTrace;
struct CurlApi;

/// The application's transfer thread: one libcurl multi handle driving every request in
/// flight. Results go back to the main thread through the main-thread queue. Made on the first
/// request; destroying it (with the application) stops the thread and drops what is in flight.
class HttpClient {
  public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    static HttpClient& Current();
    /// Starts loading what requests need (libcurl) on a thread of its own, so the first
    /// request does not wait for it. Any thread; once per process. `trace` may be null.
    static void Preload(std::shared_ptr<StartupTrace> trace);

    /// Queues a request (main thread).
    void Start(std::shared_ptr<HttpRequest> request);
    std::size_t inFlight() const;
    /// Makes the transfer thread look at its requests now (after an abort).
    void Wake();

  private:
    struct Job;
    void Loop();

    MainThreadQueue* queue_;
    const CurlApi* curl_;    // null: libcurl could not be loaded, every request fails at once
    void* multi_ = nullptr;  // CURLM*
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Job>> incoming_;
    std::vector<std::shared_ptr<HttpRequest>> dropped_;  // in flight at shutdown
    std::size_t active_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace engine
