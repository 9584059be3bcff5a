/*
 * Registers endpoints with the HTTP server behind a wrapper that can inject faults, and holds
 * helpers for JSON answers and arrival times. For each request the wrapper asks the fault plan
 * once, lets ServeFault delay or replace the answer, and runs the endpoint only if that returned
 * false.
 */
#include "server/core/Router.h"

namespace server {

bool ServeFault(const Fault& fault, const httplib::Request&, httplib::Response& res,
                ServerContext& context) {
    // The delay comes before the kind is looked at, so it combines with any of them: None with a
    // delay is just a slow endpoint. If the server stops during the wait, the request gets 503 and
    // its endpoint does not run.
    if (fault.delayMs > 0 && !context.SleepUnlessStopping(fault.delayMs)) {
        res.status = 503;
        return true;
    }
    switch (fault.kind) {
        case FaultKind::None:
        case FaultKind::LoseAnswer:  // the endpoint runs; Wrap loses its answer
            return false;
        case FaultKind::Drop:
            HttpServer::CloseWithoutAnswer();
            return true;
        case FaultKind::Http500:
            res.status = 500;
            res.set_content("injected server error", "text/plain");
            return true;
        case FaultKind::Empty:
            res.status = 200;
            res.set_content("", "application/json");
            return true;
        case FaultKind::Garbled:
            res.status = 200;
            // The JSON breaks off inside a key, and the bytes 0xff 0xfe are not valid UTF-8, yet
            // status and content type claim success.
            res.set_content("{\"code\":0,\"data\":{\"bal\xff\xfe<html>", "application/json");
            return true;
        case FaultKind::Code:
            // An application-level error: the HTTP status stays 200 by WriteJson's default, and
            // only the body's code tells of the failure.
            WriteJson(res,
                      engine::json::Value{
                          {"code", fault.code}, {"message", "injected fault"}, {"data", nullptr}});
            return true;
    }
    return false;
}

Handler Router::Wrap(Handler handler) {
    return
        [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
            const Fault fault = faults_.Decide(req.path);
            if (ServeFault(fault, req, res, context_)) return;
            handler(req, res);
            // The endpoint has answered, so its transaction is committed: only the answer is lost.
            if (fault.kind == FaultKind::LoseAnswer) HttpServer::CloseWithoutAnswer();
        };
}

void Router::Get(const std::string& path, Handler handler) {
    http_.Get(path, Wrap(std::move(handler)));
}

void Router::Post(const std::string& path, Handler handler) {
    http_.Post(path, Wrap(std::move(handler)));
}

std::chrono::steady_clock::time_point RequestArrival() {
    return HttpServer::CurrentArrival();
}

std::int64_t ArrivalWallMs(std::chrono::steady_clock::time_point arrival) {
    const auto ago = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - arrival);
    // Steady time has no calendar meaning, so the request's age is subtracted from the wall clock:
    // arrived 250 ms ago with the clock at 1000000 gives 999750.
    return SystemClockMs() - ago.count();
}

void WriteJson(httplib::Response& res, const engine::json::Value& doc, int status) {
    res.status = status;
    res.set_content(engine::json::Dump(doc), "application/json; charset=utf-8");
}

}  // namespace server
