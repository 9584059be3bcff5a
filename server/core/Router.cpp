#include "server/core/Router.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <regex>

namespace server {

namespace {

int PortOf(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
    if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
    return -1;
}

/// Finds the accepted socket of this request (by its two ports) and shuts it down, so the
/// client sees the connection close without a byte of answer. The request's worker thread owns
/// the socket while the endpoint runs, so it cannot be closed or reused under us.
bool ShutDownSocketOf(const httplib::Request& req) {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return false;
    bool done = false;
    while (dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == dirfd(dir)) continue;
        sockaddr_storage local{}, peer{};
        socklen_t ll = sizeof local, pl = sizeof peer;
        const int s = static_cast<int>(fd);
        if (getsockname(s, reinterpret_cast<sockaddr*>(&local), &ll) != 0) continue;
        if (getpeername(s, reinterpret_cast<sockaddr*>(&peer), &pl) != 0) continue;
        if (PortOf(local) != req.local_port || PortOf(peer) != req.remote_port) continue;
        shutdown(s, SHUT_RDWR);
        done = true;
        break;
    }
    closedir(dir);
    return done;
}

/// Closes the request's connection without a byte of answer.
void CloseUnanswered(const httplib::Request& req, httplib::Response& res) {
    res.set_header("Connection", "close");
    if (!ShutDownSocketOf(req)) {
        // Not found (never seen on Linux): break the answer off after its headers, which the
        // client also sees as a transport failure.
        res.set_chunked_content_provider("application/json",
                                         [](std::size_t, httplib::DataSink&) { return false; });
    }
}

}  // namespace

std::string ExactPattern(const std::string& path) {
    static const std::regex kSpecial(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(path, kSpecial, R"(\$&)");
}

bool ServeFault(const Fault& fault, const httplib::Request& req, httplib::Response& res,
                ServerContext& context) {
    if (fault.delayMs > 0 && !context.SleepUnlessStopping(fault.delayMs)) {
        res.status = 503;
        return true;
    }
    switch (fault.kind) {
        case FaultKind::None:
        case FaultKind::LoseAnswer:  // the endpoint runs; Wrap loses its answer
            return false;
        case FaultKind::Drop:
            CloseUnanswered(req, res);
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
            res.set_content("{\"code\":0,\"data\":{\"bal\xff\xfe<html>", "application/json");
            return true;
        case FaultKind::Code:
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
            if (fault.kind == FaultKind::LoseAnswer) CloseUnanswered(req, res);
        };
}

void Router::Get(const std::string& path, Handler handler) {
    http_.Get(ExactPattern(path), Wrap(std::move(handler)));
}

void Router::Post(const std::string& path, Handler handler) {
    http_.Post(ExactPattern(path), Wrap(std::move(handler)));
}

void WriteJson(httplib::Response& res, const engine::json::Value& doc, int status) {
    res.status = status;
    res.set_content(engine::json::Dump(doc), "application/json; charset=utf-8");
}

}  // namespace server
