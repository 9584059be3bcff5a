#include "engine/services/http/CurlLibrary.h"

#include <future>
#include <mutex>

#include "engine/core/StartupTrace.h"
#include "engine/services/common/SharedLibrary.h"

namespace engine {

namespace {

// The soname of the ABI the headers describe (libcurl 7 and 8 share it).
constexpr const char* kSoname = "libcurl.so.4";

struct Opened {
    CurlApi api{};
    bool ok = false;
    std::string error;
};

Opened Open() {
    Opened o;
    auto lib = SharedLibrary::Open(kSoname);
    if (!lib) {
        o.error = lib.error();
        return o;
    }
    CurlApi& a = o.api;
    decltype(&::curl_global_init) globalInit = nullptr;
    const bool all =
        lib.Resolve("curl_global_init", globalInit) && lib.Resolve("curl_easy_init", a.easy_init) &&
        lib.Resolve("curl_easy_setopt", a.easy_setopt) &&
        lib.Resolve("curl_easy_getinfo", a.easy_getinfo) &&
        lib.Resolve("curl_easy_cleanup", a.easy_cleanup) &&
        lib.Resolve("curl_easy_strerror", a.easy_strerror) &&
        lib.Resolve("curl_slist_append", a.slist_append) &&
        lib.Resolve("curl_slist_free_all", a.slist_free_all) &&
        lib.Resolve("curl_multi_init", a.multi_init) &&
        lib.Resolve("curl_multi_add_handle", a.multi_add_handle) &&
        lib.Resolve("curl_multi_remove_handle", a.multi_remove_handle) &&
        lib.Resolve("curl_multi_perform", a.multi_perform) &&
        lib.Resolve("curl_multi_info_read", a.multi_info_read) &&
        lib.Resolve("curl_multi_poll", a.multi_poll) &&
        lib.Resolve("curl_multi_wakeup", a.multi_wakeup) &&
        lib.Resolve("curl_multi_cleanup", a.multi_cleanup) && lib.Resolve("curl_url", a.url) &&
        lib.Resolve("curl_url_set", a.url_set) && lib.Resolve("curl_url_get", a.url_get) &&
        lib.Resolve("curl_url_cleanup", a.url_cleanup) && lib.Resolve("curl_free", a.free);
    // An older libcurl lacks some of these (curl_multi_wakeup came with 7.68): refused whole,
    // never half used.
    if (!all) {
        o.error = lib.error();
        return o;
    }
    if (CURLcode rc = globalInit(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
        o.error = "libcurl did not start (curl_global_init returned " + std::to_string(rc) + ")";
        return o;
    }
    o.ok = true;
    return o;
}

/// The one opening of the process: started by PreloadCurl or by the first Curl(), whichever
/// comes first; every caller then waits on the same result, each through its own copy.
std::shared_future<Opened> Opening(std::shared_ptr<StartupTrace> trace) {
    static std::mutex mutex;
    static std::shared_future<Opened> opening;
    std::lock_guard lock(mutex);
    if (!opening.valid()) {
        opening = std::async(std::launch::async, [trace = std::move(trace)] {
                      StartupTrace::NameThisThread("libraries");
                      TraceSpan span(trace, "libcurl: load, start");
                      return Open();
                  }).share();
    }
    return opening;
}

}  // namespace

void PreloadCurl(std::shared_ptr<StartupTrace> trace) {
    Opening(std::move(trace));
}

const CurlApi* Curl() {
    const Opened& o = Opening(nullptr).get();
    return o.ok ? &o.api : nullptr;
}

const std::string& CurlError() {
    return Opening(nullptr).get().error;
}

}  // namespace engine
