#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>
#include <string>

#include "engine/services/json/Json.h"
#include "server/core/Context.h"
#include "server/core/Faults.h"
#include "server/core/HttpServer.h"

namespace server {

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

/// Where endpoints join the server. Paths are exact (no patterns): every endpoint names the one
/// path it serves, so a later endpoint cannot shadow an earlier one by accident. Every answer,
/// whatever endpoint made it, carries a "Date" header from the server's clock, and the fault plan
/// applies to every path before its endpoint runs.
class Router {
  public:
    Router(HttpServer& http, FaultPlan& faults, ServerContext& context)
        : http_(http), faults_(faults), context_(context) {}

    void Get(const std::string& path, Handler handler);
    void Post(const std::string& path, Handler handler);

  private:
    Handler Wrap(Handler handler);
    HttpServer& http_;
    FaultPlan& faults_;
    ServerContext& context_;
};

/// Serves the fault decided for this request, if any: true when the request is answered (or
/// dropped) and its endpoint must not run.
bool ServeFault(const Fault& fault, const httplib::Request& req, httplib::Response& res,
                ServerContext& context);

/// When the request this thread is serving arrived (the steady clock): its first byte, before
/// anything of it ran, an injected delay included.
std::chrono::steady_clock::time_point RequestArrival();
/// The same instant on the machine's wall clock, Unix milliseconds.
std::int64_t ArrivalWallMs(std::chrono::steady_clock::time_point arrival);

/// Writes a JSON answer.
void WriteJson(httplib::Response& res, const engine::json::Value& doc, int status = 200);

}  // namespace server
