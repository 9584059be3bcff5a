/*
 * Builds form reports and posts them to the server named in the settings. Each report method puts
 * its own fields behind the common ones, then Report joins the domain and the path, and Post runs
 * the request as a coroutine task. The outcome goes to the log and, if given, to a completion
 * callback; LoginReports uses that callback to chain the login report behind the device report.
 * The domain is read anew for each report, so a changed setting applies from the next one on.
 */
#include "analytics/OrvaneAnalytics.h"

#include <charconv>

#include "_Base/tasks/CoroutineTask.h"
#include "core/GameLog.h"
#include "engine/core/App.h"
#include "engine/services/device/Device.h"
#include "engine/services/http/HttpRequest.h"
#include "engine/services/settings/Settings.h"

namespace BaseFramework {

namespace {

constexpr const char* kTag = "OrvaneAnalytics";

// Trailing slashes are cut because each report path begins with one: "host//" and "/api/login"
// join as "host/api/login".
std::string Domain() {
    std::string d = engine::Settings::Current().GetString("analytics.domain");
    while (!d.empty() && d.back() == '/') d.pop_back();
    return d;
}

// Takes its arguments by value: the coroutine suspends at co_await and needs its own copies after
// the caller has returned.
engine::Routine PostRoutine(std::string url, OrvaneAnalytics::Form form,
                            OrvaneAnalytics::Completion onCompletion) {
    auto request = engine::HttpRequest::PostForm(url, form);
    request->Send();
    co_await request;
    // Success needs both no error and a non-empty body; an answer without text counts as failed,
    // with "empty answer" as its error.
    if (request->error().empty() && !request->text().empty()) {
        core::gamelog::Info(kTag, "Response: " + url + ", " + request->text());
        if (onCompletion) onCompletion(true, request->text());
    } else {
        std::string error = request->error().empty() ? "empty answer" : request->error();
        core::gamelog::Error(kTag, "Response Error: " + url + ", " + error);
        if (onCompletion) onCompletion(false, error);
    }
}

void Report(const std::string& path, OrvaneAnalytics::Form form,
            OrvaneAnalytics::Completion onCompletion = {}) {
    std::string domain = Domain();
    if (domain.empty()) {
        core::gamelog::Error(kTag,
                             "analytics.domain is not set: the report to " + path + " is dropped");
        // The callback runs here too, before Report returns, so a chained step such as the login
        // report after DeviceInfo is still reached.
        if (onCompletion) onCompletion(false, "analytics.domain is not set");
        return;
    }
    OrvaneAnalytics::Post(domain + path, form, std::move(onCompletion));
}

}  // namespace

OrvaneAnalytics::Form OrvaneAnalytics::CommonForm(const std::string& af_id, Form fields) {
    // Whole seconds, the fraction cut off: 1999 ms gives 1.
    const int64_t seconds = engine::App::Current().clock().wallClockMs() / 1000;
    Form form{{"af_id", af_id},
              {"bundle_id", engine::Settings::Current().GetString("app.bundleId")},
              {"timestamp", std::to_string(seconds)}};
    // Appended without a check for repeats: a field named like a common one would stand in the
    // form twice.
    for (auto& f : fields) form.push_back(std::move(f));
    return form;
}

// An absent idfa is sent as an empty field, so the form has the same fields either way.
void OrvaneAnalytics::UserLogin(const std::string& af_id, const std::optional<std::string>& idfa,
                                int64_t user_id) {
    Report("/api/login",
           CommonForm(af_id, {{"idfa", idfa.value_or("")}, {"user_id", std::to_string(user_id)}}));
}

void OrvaneAnalytics::DeviceInfo(const std::string& af_id, const std::optional<std::string>& idfa,
                                 int64_t user_id, const std::string& udid,
                                 Completion onCompletion) {
    Report("/api/device",
           CommonForm(af_id, {{"idfa", idfa.value_or("")},
                              {"user_id", std::to_string(user_id)},
                              {"udid", udid},
                              {"mac", GetMacAddress()}}),
           std::move(onCompletion));
}

void OrvaneAnalytics::LoginReports(const std::string& af_id, const std::optional<std::string>& idfa,
                                   int64_t user_id, const std::string& udid, bool withDevice) {
    if (!withDevice) return UserLogin(af_id, idfa, user_id);
    // Two posts sent at once may arrive in either order; the login report waits for the device
    // report's answer (or its failure), so the server always meets the device first.
    DeviceInfo(af_id, idfa, user_id, udid, [af_id, idfa, user_id](bool, const std::string&) {
        // Works on captured copies, since the answer may come after LoginReports has returned.
        UserLogin(af_id, idfa, user_id);
    });
}

void OrvaneAnalytics::ADWorth(const std::string& af_id, const std::string& network_id,
                              const std::string& ad_source, int32_t type) {
    Report("/api/ad_worth", CommonForm(af_id, {{"network_id", network_id},
                                               {"ad_source", ad_source},
                                               {"type", std::to_string(type)}}));
}

void OrvaneAnalytics::PurchaseWorth(const std::string& af_id, const std::string& purchase_id,
                                    const std::string& purchase_name, const std::string& type,
                                    double revenue) {
    // The double's shortest round-trip text ("1.5", "3"), as its default text form is.
    char buf[32];
    // The shortest text of a double needs at most 24 characters, so 32 are enough. to_chars writes
    // no terminating zero; the string is therefore built from the range up to end.
    auto end = std::to_chars(buf, buf + sizeof buf, revenue).ptr;
    std::string text(buf, end);
    Report("/api/purchase_worth", CommonForm(af_id, {{"purchase_id", purchase_id},
                                                     {"purchase_name", purchase_name},
                                                     {"type", type},
                                                     {"revenue", text}}));
}

void OrvaneAnalytics::ABTestTag(const std::string& af_id, const std::string& test_no,
                                const std::string& test_name, const std::string& test_group,
                                const std::string& test_group_name) {
    Report("/api/ab_test_tag", CommonForm(af_id, {{"test_no", test_no},
                                                  {"test_name", test_name},
                                                  {"test_group", test_group},
                                                  {"test_group_name", test_group_name}}));
}

std::string OrvaneAnalytics::GetMacAddress() {
    std::string mac;
    for (const auto& nic : engine::Device::NetworkInterfaces()) {
        // Assigned before the test, so an "en0" with an empty address ends the search with an
        // empty result. Example: "lo" without an address, then "wlan0" with "aa", gives "aa";
        // "en0" without an address, then "wlan0", gives "".
        mac = nic.hardwareAddress;
        if (nic.description == "en0" || !mac.empty()) break;
    }
    core::gamelog::Info(kTag, "mac address: " + mac);
    return mac;
}

void OrvaneAnalytics::Post(const std::string& url, const Form& form, Completion onCompletion) {
    BaseFramework::TaskHelper::Create<BaseFramework::CoroutineTask>()
        ->Delay(PostRoutine(url, form, std::move(onCompletion)))
        .Execute();
}

}  // namespace BaseFramework
