#include "engine/services/http/CurlLibrary.h"

#include <dlfcn.h>

#include <future>
#include <mutex>

#include "engine/core/StartupTrace.h"

namespace engine {

namespace {

// The soname of the ABI the headers describe (libcurl 7 and 8 share it).
constexpr const char* kSoname = "libcurl.so.4";

struct Opened {
    CurlApi api{};
    bool ok = false;
    std::string error;
};

template <typename Fn>
bool Resolve(void* lib, const char* name, Fn& to, std::string& error) {
    void* sym = dlsym(lib, name);
    if (!sym) {
        error = std::string(kSoname) + " has no " + name;
        return false;
    }
    to = reinterpret_cast<Fn>(sym);
    return true;
}

Opened Open() {
    Opened o;
    // Bound now, on the thread that opens it, so no later call pays for a symbol lookup; kept
    // local, so nothing else in the process resolves against it.
    void* lib = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = dlerror();
        o.error = "cannot load " + std::string(kSoname) + ": " + (why ? why : "unknown error");
        return o;
    }
    CurlApi& a = o.api;
    std::string& e = o.error;
    decltype(&::curl_global_init) globalInit = nullptr;
    const bool all =
        Resolve(lib, "curl_global_init", globalInit, e) &&
        Resolve(lib, "curl_easy_init", a.easy_init, e) &&
        Resolve(lib, "curl_easy_setopt", a.easy_setopt, e) &&
        Resolve(lib, "curl_easy_getinfo", a.easy_getinfo, e) &&
        Resolve(lib, "curl_easy_cleanup", a.easy_cleanup, e) &&
        Resolve(lib, "curl_easy_strerror", a.easy_strerror, e) &&
        Resolve(lib, "curl_slist_append", a.slist_append, e) &&
        Resolve(lib, "curl_slist_free_all", a.slist_free_all, e) &&
        Resolve(lib, "curl_multi_init", a.multi_init, e) &&
        Resolve(lib, "curl_multi_add_handle", a.multi_add_handle, e) &&
        Resolve(lib, "curl_multi_remove_handle", a.multi_remove_handle, e) &&
        Resolve(lib, "curl_multi_perform", a.multi_perform, e) &&
        Resolve(lib, "curl_multi_info_read", a.multi_info_read, e) &&
        Resolve(lib, "curl_multi_poll", a.multi_poll, e) &&
        Resolve(lib, "curl_multi_wakeup", a.multi_wakeup, e) &&
        Resolve(lib, "curl_multi_cleanup", a.multi_cleanup, e) &&
        Resolve(lib, "curl_url", a.url, e) && Resolve(lib, "curl_url_set", a.url_set, e) &&
        Resolve(lib, "curl_url_get", a.url_get, e) &&
        Resolve(lib, "curl_url_cleanup", a.url_cleanup, e) && Resolve(lib, "curl_free", a.free, e);
    // An older libcurl lacks some of these (curl_multi_wakeup came with 7.68): refused whole,
    // never half used.
    if (!all) return o;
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
