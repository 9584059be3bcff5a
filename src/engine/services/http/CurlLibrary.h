#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

namespace engine {

class StartupTrace;

/// libcurl, opened with dlopen rather than linked. Linked, it and the libraries it needs (TLS,
/// HTTP/2, IDN, LDAP, Kerberos: about twenty-five) were mapped and relocated by the loader
/// before main, on the way to the first frame, which never makes a request. Only the calls the
/// engine makes are here, each typed by libcurl's own declaration.
///
/// Thread contract: any thread. The library is opened once per process and never closed.
struct CurlApi {
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_wakeup) multi_wakeup;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_url) url;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_url_get) url_get;
    decltype(&::curl_url_cleanup) url_cleanup;
    decltype(&::curl_free) free;
};

/// Starts opening libcurl (and its global start) on a thread of its own, once per process; a
/// later Curl() waits for it. `trace` (may be null) gets the step.
void PreloadCurl(std::shared_ptr<StartupTrace> trace);

/// The opened library, after curl_global_init; opened here and now when nothing preloaded it.
/// Null when it cannot be opened or started: CurlError() says why (also logged once by the
/// HTTP client).
const CurlApi* Curl();
const std::string& CurlError();

}  // namespace engine
