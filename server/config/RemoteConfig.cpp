/*
 * Answers the game's plain GET requests: a configuration document that names this server, an
 * IP-information reply, a root page and a download page. InstallServices puts the handlers on the
 * router, and the document gets its address from RequestHost. The IP-information handler keeps a
 * reference to the context, which must outlive the router's use of it.
 */
#include "server/config/RemoteConfig.h"

#include <algorithm>
#include <cctype>

namespace server::config {

namespace {

// The host ends up inside a URL, so a slash, space, quote or "@" makes it fail, as does an empty
// or overlong one. Colons and brackets are let through for ports and IPv6, as in "[::1]:8080".
// Only the characters are checked, not their arrangement.
bool PlainHost(const std::string& host) {
    return !host.empty() && host.size() <= 255 &&
           std::all_of(host.begin(), host.end(), [](unsigned char c) {
               return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
           });
}

/// The document points the game back at this server, at the address the game used to fetch it,
/// so the same document serves the embedded server on any free port.
void RemoteConfig(const httplib::Request& req, httplib::Response& res) {
    const std::string host = RequestHost(req);
    auto pair = engine::json::Value::array();
    // Each name maps to itself because the IP-information reply below uses the same four field
    // names; rename one there and it must change here too.
    for (const char* key : {"ip", "country_code", "region", "city"})
        pair.push_back(engine::json::Value{{"json_key", key}, {"value_key", key}});
    WriteJson(res, engine::json::Value{{"servers", engine::json::Value::array({host})},
                                       {"ipinfos", engine::json::Value::array({engine::json::Value{
                                                       {"url", "http://" + host + kIpInfoPath},
                                                       {"ipkey", ""},
                                                       {"pair", std::move(pair)}}})}});
}

}  // namespace

std::string RequestHost(const httplib::Request& req) {
    const std::string host = req.get_header_value("Host");
    if (PlainHost(host)) return host;
    const bool v6 = req.local_addr.find(':') != std::string::npos;
    return (v6 ? "[" + req.local_addr + "]" : req.local_addr) + ":" +
           std::to_string(req.local_port);
}

engine::Status InstallServices(Router& router, ServerContext& context) {
    router.Get(kRemoteConfigPath, RemoteConfig);
    // The country decides whether the game shows its cash-out entries ("CN" shows them).
    router.Get(kIpInfoPath, [&context](const httplib::Request& req, httplib::Response& res) {
        const std::string country = context.Text("localServer.countryCode", "CN");
        WriteJson(res, engine::json::Value{{"ip", req.remote_addr},
                                           {"country_code", country},
                                           {"region", "Guangdong"},
                                           {"city", "Shenzhen"}});
    });
    router.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("eggidle local server\n", "text/plain; charset=utf-8");
    });
    router.Get("/download", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>下载新版本</title></head>"
            "<body><h1>下载新版本</h1><p>新版本的安装包由本地服务器的管理员提供。</p></body></"
            "html>",
            "text/html; charset=utf-8");
    });
    return {};
}

}  // namespace server::config
