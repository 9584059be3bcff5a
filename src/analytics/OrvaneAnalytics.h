#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace BaseFramework {

/// The client of the maker's analytics server (`analytics.domain`): form posts that start with
/// "af_id", "bundle_id" (`app.bundleId`) and "timestamp". Nothing waits for them; failures
/// are logged, never retried. Main thread.
class OrvaneAnalytics {
  public:
    using Form = std::vector<std::pair<std::string, std::string>>;
    using Completion = std::function<void(bool ok, const std::string& text)>;

    static void UserLogin(const std::string& af_id, const std::optional<std::string>& idfa,
                          int64_t user_id);
    /// `onCompletion` runs once the report has its answer or has failed.
    static void DeviceInfo(const std::string& af_id, const std::optional<std::string>& idfa,
                           int64_t user_id, const std::string& udid, Completion onCompletion = {});
    /// The reports after a login: the login report alone, or (`withDevice`, the app's first
    /// start) the device report and, once that has its answer or has failed, the login report.
    static void LoginReports(const std::string& af_id, const std::optional<std::string>& idfa,
                             int64_t user_id, const std::string& udid, bool withDevice);
    static void ADWorth(const std::string& af_id, const std::string& network_id,
                        const std::string& ad_source, int32_t type);
    static void PurchaseWorth(const std::string& af_id, const std::string& purchase_id,
                              const std::string& purchase_name, const std::string& type,
                              double revenue);
    static void ABTestTag(const std::string& af_id, const std::string& test_no,
                          const std::string& test_name, const std::string& test_group,
                          const std::string& test_group_name);

    /// The device's hardware address: the first interface named "en0" (even empty) or the
    /// first non-empty address; empty without interfaces.
    static std::string GetMacAddress();
    /// The form of a report: the three common fields, then `fields`.
    static Form CommonForm(const std::string& af_id, Form fields);
    static void Post(const std::string& url, const Form& form, Completion onCompletion = {});
};

}  // namespace BaseFramework
