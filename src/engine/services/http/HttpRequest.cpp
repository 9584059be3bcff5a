#include "engine/services/http/HttpRequest.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>

#include "engine/core/App.h"
#include "engine/render/Texture.h"
#include "engine/services/common/ServiceLog.h"
#include "engine/services/http/CurlLibrary.h"
#include "engine/services/http/HttpClient.h"
#include "engine/services/settings/Settings.h"

namespace engine {

namespace {

// Header names compare without regard to case. The casts matter because tolower on a negative char
// is undefined.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Refuses spaces, control characters and non-ASCII bytes. A colon would end the name early, and a
// semicolon is refused because Prepare uses "Name;" to mean an empty value.
bool ValidHeaderName(std::string_view n) {
    if (n.empty()) return false;
    for (unsigned char c : n)
        if (c <= 0x20 || c >= 0x7f || c == ':' || c == ';') return false;
    return true;
}

// A line break would start another header line, and a zero byte would cut the line short when
// Prepare passes it on as a C string.
bool ValidHeaderValue(std::string_view v) {
    for (unsigned char c : v)
        if (c == '\r' || c == '\n' || c == '\0') return false;
    return true;
}

// Whether the URL's scheme is http or https (libcurl checks the rest when it connects).
bool HttpScheme(const CurlApi& curl, const std::string& url) {
    CURLU* u = curl.url();
    if (!u) return false;
    bool ok = false;
    if (curl.url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        if (curl.url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && scheme) {
            std::string s = scheme;
            for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            ok = s == "http" || s == "https";
        }
        curl.free(scheme);
    }
    curl.url_cleanup(u);
    return ok;
}

// A request that sets no time-out of its own still ends: a stalled server must not hold its
// caller for ever. Generous, so a slow network or a large picture still gets through.
constexpr double kDefaultTimeoutSeconds = 120;
// Answers are held in memory whole; this bounds them (after inflating), and the headers too.
constexpr std::int64_t kDefaultMaxAnswerBytes = 64LL << 20;
constexpr std::size_t kMaxHeaderBytes = 1 << 20;
// Passed to CURLOPT_MAXREDIRS: a sixth redirect ends the transfer with an error.
constexpr long kMaxRedirects = 5;

// Returns the setting when it is a finite number within lo and hi, both included. A missing
// setting falls back silently, an unusable one with a warning.
double SettingOr(const char* path, double fallback, double lo, double hi) {
    const auto* v = Settings::Current().Find(path);
    if (!v) return fallback;
    if (!v->is_number() || !std::isfinite(v->get<double>()) || v->get<double>() < lo ||
        v->get<double>() > hi) {
        ServiceLog(LogType::Warning, std::string("[Http] setting ") + path +
                                         " is not a number in range; using the default");
        return fallback;
    }
    return v->get<double>();
}

}  // namespace

// ---- the request ---------------------------------------------------------------------------

std::shared_ptr<HttpRequest> HttpRequest::Get(std::string url) {
    return std::shared_ptr<HttpRequest>(new HttpRequest("GET", std::move(url)));
}

std::shared_ptr<HttpRequest> HttpRequest::PostForm(std::string url, const Fields& fields) {
    std::shared_ptr<HttpRequest> r(new HttpRequest("POST", std::move(url)));
    for (const auto& [k, v] : fields) {
        // The body cannot be empty after the first field, since '=' is appended even for an empty
        // name and value. Fields a=1 and "b c"=2 give "a=1&b%20c=2".
        if (!r->body_.empty()) r->body_ += '&';
        r->body_ += Escape(k);
        r->body_ += '=';
        r->body_ += Escape(v);
    }
    r->contentType_ = "application/x-www-form-urlencoded";
    return r;
}

std::shared_ptr<HttpRequest> HttpRequest::Post(std::string url, std::string body,
                                               std::string contentType) {
    std::shared_ptr<HttpRequest> r(new HttpRequest("POST", std::move(url)));
    r->body_ = std::move(body);
    r->contentType_ = std::move(contentType);
    return r;
}

std::shared_ptr<HttpRequest> HttpRequest::GetTexture(std::string url) {
    auto r = Get(std::move(url));
    r->wantTexture_ = true;
    return r;
}

// Setting a name again, in any letter case, replaces the value but keeps the first spelling and
// position, so a request holds one line per name.
HttpRequest& HttpRequest::SetHeader(std::string name, std::string value) {
    for (auto& [n, v] : headers_)
        if (SameName(n, name)) {
            v = std::move(value);
            return *this;
        }
    headers_.emplace_back(std::move(name), std::move(value));
    return *this;
}

HttpRequest& HttpRequest::SetTimeout(double seconds) {
    // Zero, negative and NaN all become 0, which HttpClient::Start reads as "use the configured
    // time-out".
    timeout_ = seconds > 0 ? seconds : 0;
    return *this;
}

std::shared_ptr<HttpRequest> HttpRequest::Send() {
    auto self = shared_from_this();
    if (sent_) return self;
    sent_ = true;
    std::string refusal;
    const CurlApi* curl = Curl();
    if (!curl) {
        refusal = "no HTTP in this process: " + CurlError();
        ServiceLog(LogType::Error, "[Http] a request was not sent: " + refusal);
    } else if (!HttpScheme(*curl, url_)) {
        refusal = "unsupported URL (only http and https are accepted)";
    }
    for (const auto& [n, v] : headers_)
        if (refusal.empty() && (!ValidHeaderName(n) || !ValidHeaderValue(v)))
            refusal =
                "invalid request header '" + (ValidHeaderName(n) ? n : std::string("?")) + "'";
    if (!refusal.empty()) {
        // Still asynchronous: callers may rely on the callback never running inside Send.
        App::Current().mainThread().Post([self, refusal] {
            self->Finish(Outcome{HttpResult::ConnectionError, 0, refusal, {}, {}});
        });
        return self;
    }
    HttpClient::Current().Start(self);
    return self;
}

void HttpRequest::Abort() {
    // The flag is shared with the Job, so this reaches a running transfer. Set before Send, it
    // ends the request once the transfer thread picks it up.
    abort_->store(true);
    // Wake the transfer thread so the abort does not wait for the transfer's next activity.
    if (sent_ && !isDone())
        if (auto* client = App::Current().FindState<HttpClient>()) client->Wake();
}

// Repeated headers are joined in order of arrival: two Vary lines with "Accept" and "Origin" give
// "Accept, Origin". No match gives nullopt, which differs from a header that is present but empty.
std::optional<std::string> HttpRequest::GetResponseHeader(std::string_view name) const {
    std::optional<std::string> out;
    for (const auto& [n, v] : responseHeaders_)
        if (SameName(n, name)) {
            if (out)
                *out += ", " + v;
            else
                out = v;
        }
    return out;
}

namespace {
// RFC 3986 unreserved characters, by byte (a table: this runs over every byte of every form).
constexpr std::array<bool, 256> kUnreserved = [] {
    std::array<bool, 256> t{};
    for (int c = '0'; c <= '9'; ++c) t[static_cast<size_t>(c)] = true;
    for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<size_t>(c)] = true;
    for (int c = 'a'; c <= 'z'; ++c) t[static_cast<size_t>(c)] = true;
    for (char c : {'-', '.', '_', '~'}) t[static_cast<unsigned char>(c)] = true;
    return t;
}();
}  // namespace

std::string HttpRequest::Escape(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    // Sized for the worst case of three characters per byte, then cut to what was written, so the
    // loop never reallocates.
    std::string out(text.size() * 3, '\0');
    size_t n = 0;
    for (unsigned char c : text) {
        if (kUnreserved[c]) {
            out[n++] = static_cast<char>(c);
        } else {
            // The high four bits come first: a space, 0x20, becomes "%20" and a slash, 0x2F,
            // becomes "%2F".
            out[n++] = '%';
            out[n++] = hex[c >> 4];
            out[n++] = hex[c & 15];
        }
    }
    out.resize(n);
    return out;
}

// Runs on the main thread from the queue, for refused requests as well as transferred ones. A
// request that is already done ignores a further outcome.
void HttpRequest::Finish(Outcome o) {
    if (isDone()) return;
    result_ = o.result;
    status_ = o.status;
    error_ = std::move(o.error);
    responseBody_ = std::move(o.body);
    responseHeaders_ = std::move(o.headers);
    // An answer that is not an image leaves the texture null, but the result stays Success because
    // the transfer itself worked.
    if (wantTexture_ && result_ == HttpResult::Success) {
        texture_ = Texture::LoadMemory(responseBody_.data(), responseBody_.size(), url_);
        if (!texture_)
            ServiceLog(LogType::Warning, "[Http] the answer of " + url_ + " is not an image");
    }
    // Comes last so that the result, body, headers and texture are all in place when completion
    // takes effect.
    Complete();
}

// ---- the transfer thread ---------------------------------------------------------------------

struct HttpClient::Job {
    std::shared_ptr<HttpRequest> request;  // handed back to the main thread, never read here
    std::shared_ptr<std::atomic<bool>> abort;
    std::string url, method, body, userAgent;
    HttpRequest::Fields headers;
    double timeout = 0;
    std::size_t maxBody = 0;
    std::size_t headerBytes = 0;
    std::size_t bodySent = 0;
    int requestsSent = 0, answersSeen = 0;
    bool resendRefused = false;      // libcurl wanted to send the request a second time
    const char* tooLarge = nullptr;  // "answer" or "headers": what went over its bound

    const CurlApi* curl = nullptr;  // the client's, loaded before any job is made
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    // libcurl writes details of a failure here during the transfer, so the buffer has to live as
    // long as the easy handle.
    char errbuf[CURL_ERROR_SIZE] = {};
    HttpRequest::Outcome out;
    std::string reason;

    ~Job() {
        if (easy) curl->easy_cleanup(easy);
        curl->slist_free_all(headerList);
    }

    static size_t OnBody(char* p, size_t size, size_t n, void* self) {
        auto* job = static_cast<Job*>(self);
        // Counted as it arrives (chunked and inflated answers included): a small compressed
        // or endless chunked body cannot grow past it.
        std::string& body = job->out.body;
        if (size * n > job->maxBody - body.size()) {
            job->tooLarge = "answer";
            std::string().swap(body);  // what arrived is of no use; give it back now
            return 0;                  // libcurl stops the transfer
        }
        // The buffer grows by doubling, and past half the bound straight to the bound: it never
        // holds more than the bound, and while it moves at most one and a half times it (the
        // string's own growth, reserve() included, would double to close to twice the bound,
        // three times it while moving). A fresh string's reserve is exact.
        if (body.size() + size * n > body.capacity()) {
            std::size_t want = std::max(body.capacity() * 2, body.size() + size * n);
            if (want > job->maxBody / 2) want = job->maxBody;
            std::string bigger;
            bigger.reserve(want);
            bigger.append(body);
            body.swap(bigger);
        }
        body.append(p, size * n);
        return size * n;
    }
    static size_t OnHeader(char* p, size_t size, size_t n, void* self) {
        auto* job = static_cast<Job*>(self);
        job->headerBytes += size * n;
        if (job->headerBytes > kMaxHeaderBytes) {
            job->tooLarge = "headers";
            return 0;
        }
        std::string_view line(p, size * n);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        if (line.starts_with("HTTP/")) {
            // A new response (after a redirect or a 100 Continue): its headers replace the last.
            ++job->answersSeen;
            job->out.headers.clear();
            auto sp1 = line.find(' ');
            auto sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
            job->reason = sp2 == std::string_view::npos ? "" : std::string(line.substr(sp2 + 1));
        } else if (auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
                value.remove_prefix(1);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
                value.remove_suffix(1);
            job->out.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
        }
        return size * n;
    }
    // The body goes out through this callback and never again: libcurl cannot rewind it.
    static size_t OnRead(char* to, size_t size, size_t n, void* self) {
        auto* job = static_cast<Job*>(self);
        const size_t take = std::min(size * n, job->body.size() - job->bodySent);
        std::memcpy(to, job->body.data() + job->bodySent, take);
        job->bodySent += take;
        return take;
    }
    static int OnSeek(void* self, curl_off_t, int) {
        static_cast<Job*>(self)->resendRefused = true;
        return CURL_SEEKFUNC_FAIL;
    }
    // Called before each request goes out on a connection. A request is sent again only to
    // follow an answer (a redirect); a second send with no answer in between is libcurl's own
    // resend after a reused connection closed unanswered, and is refused.
    static int OnPrerequest(void* self, char*, char*, int, int) {
        auto* job = static_cast<Job*>(self);
        if (job->requestsSent > job->answersSeen) {
            job->resendRefused = true;
            return CURL_PREREQFUNC_ABORT;
        }
        ++job->requestsSent;
        return CURL_PREREQFUNC_OK;
    }
    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<Job*>(self)->abort->load() ? 1 : 0;
    }

    bool Prepare() {
        easy = curl->easy_init();
        if (!easy) return false;
        curl->easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl->easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl->easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl->easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        // An announced length over the bound is refused before any of it is read.
        curl->easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBody));
        curl->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl->easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl->easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
        curl->easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Job::OnBody);
        curl->easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl->easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Job::OnHeader);
        curl->easy_setopt(easy, CURLOPT_HEADERDATA, this);
        curl->easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Job::OnPrerequest);
        curl->easy_setopt(easy, CURLOPT_PREREQDATA, this);
        curl->easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Job::OnProgress);
        curl->easy_setopt(easy, CURLOPT_XFERINFODATA, this);
        curl->easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl->easy_setopt(easy, CURLOPT_PRIVATE, this);
        if (!userAgent.empty()) curl->easy_setopt(easy, CURLOPT_USERAGENT, userAgent.c_str());
        curl->easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout * 1000.0 + 0.5));
        if (method == "POST") {
            curl->easy_setopt(easy, CURLOPT_POST, 1L);
            curl->easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                              static_cast<curl_off_t>(body.size()));
            curl->easy_setopt(easy, CURLOPT_READFUNCTION, &Job::OnRead);
            curl->easy_setopt(easy, CURLOPT_READDATA, this);
            curl->easy_setopt(easy, CURLOPT_SEEKFUNCTION, &Job::OnSeek);
            curl->easy_setopt(easy, CURLOPT_SEEKDATA, this);
        }
        // "Name;" is libcurl's way to send a header with an empty value; "Name:" would drop it.
        // Expect: 100-continue only slows small posts down.
        headerList = curl->slist_append(headerList, "Expect:");
        for (const auto& [n, v] : headers) {
            std::string line = v.empty() ? n + ";" : n + ": " + v;
            headerList = curl->slist_append(headerList, line.c_str());
        }
        curl->easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
        return true;
    }

    void Conclude(CURLcode code) {
        long status = 0;
        curl->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        out.status = status;
        if (tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            // A transport failure: nothing of such an answer is handed on.
            out.result = HttpResult::ConnectionError;
            const bool headers = tooLarge && std::string_view(tooLarge) == "headers";
            out.error = std::string("the server's ") + (headers ? "headers" : "answer") +
                        " went over " + std::to_string(headers ? kMaxHeaderBytes : maxBody) +
                        " bytes";
            out.body.clear();
        } else if (code != CURLE_OK && resendRefused) {
            out.result = HttpResult::ConnectionError;
            out.error = "the connection closed before an answer; the request was not sent again";
        } else if (code != CURLE_OK) {
            out.result = HttpResult::ConnectionError;
            if (code == CURLE_ABORTED_BY_CALLBACK) {
                out.error = "Request aborted";
            } else {
                out.error = curl->easy_strerror(code);
                if (errbuf[0]) out.error += std::string(": ") + errbuf;
            }
            if (code == CURLE_WRITE_ERROR || code == CURLE_BAD_CONTENT_ENCODING)
                out.result = HttpResult::DataProcessingError;
        } else if (status >= 400) {
            out.result = HttpResult::ProtocolError;
            std::string r = reason.empty() ? HttpReasonPhrase(status) : reason;
            out.error = "HTTP/1.1 " + std::to_string(status) + " " + r;
        } else {
            out.result = HttpResult::Success;
        }
    }
};

HttpClient::HttpClient() : queue_(&App::Current().mainThread()), curl_(Curl()) {
    if (!curl_) {
        ServiceLog(LogType::Error, "[Http] no requests can be sent: " + CurlError());
        return;
    }
    multi_ = curl_->multi_init();
    thread_ = std::thread([this] { Loop(); });
}

HttpClient::~HttpClient() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    curl_->multi_wakeup(static_cast<CURLM*>(multi_));
    thread_.join();
    dropped_.clear();
    curl_->multi_cleanup(static_cast<CURLM*>(multi_));
}

HttpClient& HttpClient::Current() {
    return App::Current().State<HttpClient>();
}

void HttpClient::Preload(std::shared_ptr<StartupTrace> trace) {
    PreloadCurl(std::move(trace));
}

void HttpClient::Start(std::shared_ptr<HttpRequest> request) {
    if (!thread_.joinable()) {  // Send refuses first; a direct caller hears the same
        queue_->Post([request = std::move(request)] {
            request->Finish({HttpResult::ConnectionError,
                             0,
                             "no HTTP in this process: " + CurlError(),
                             {},
                             {}});
        });
        return;
    }
    auto job = std::make_unique<Job>();
    job->curl = curl_;
    job->url = request->url_;
    job->method = request->method_;
    job->body = request->body_;
    job->timeout = request->timeout_ > 0
                       ? request->timeout_
                       : SettingOr("http.timeoutSeconds", kDefaultTimeoutSeconds, 0.001, 86400);
    job->maxBody = static_cast<std::size_t>(SettingOr(
        "http.maxAnswerBytes", static_cast<double>(kDefaultMaxAnswerBytes), 1, 1LL << 40));
    job->abort = request->abort_;
    job->headers = request->headers_;
    if (!request->contentType_.empty()) {
        bool given = false;
        for (auto& [n, v] : job->headers) given |= SameName(n, "Content-Type");
        if (!given) job->headers.emplace_back("Content-Type", request->contentType_);
    }
    if (auto* v = Settings::Current().Find("http.userAgent"); v && v->is_string())
        job->userAgent = v->get<std::string>();
    job->request = std::move(request);
    {
        std::lock_guard lock(mutex_);
        incoming_.push_back(std::move(job));
        ++active_;
    }
    curl_->multi_wakeup(static_cast<CURLM*>(multi_));
}

std::size_t HttpClient::inFlight() const {
    std::lock_guard lock(mutex_);
    return active_;
}

void HttpClient::Loop() {
    auto* multi = static_cast<CURLM*>(multi_);
    std::vector<std::unique_ptr<Job>> running;
    auto deliver = [this](std::unique_ptr<Job> job) {
        auto request = std::move(job->request);
        auto outcome = std::move(job->out);
        job.reset();
        {
            std::lock_guard lock(mutex_);
            --active_;
        }
        queue_->Post([request = std::move(request), outcome = std::move(outcome)]() mutable {
            request->Finish(std::move(outcome));
        });
    };
    for (;;) {
        std::vector<std::unique_ptr<Job>> fresh;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            fresh.swap(incoming_);
        }
        for (auto& job : fresh) {
            if (!job->Prepare() || curl_->multi_add_handle(multi, job->easy) != CURLM_OK) {
                job->out = {HttpResult::ConnectionError, 0, "cannot start the request", {}, {}};
                deliver(std::move(job));
                continue;
            }
            running.push_back(std::move(job));
        }
        int still = 0;
        curl_->multi_perform(multi, &still);
        int left = 0;
        while (CURLMsg* msg = curl_->multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Job* done = nullptr;
            curl_->easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &done);
            CURLcode code = msg->data.result;
            curl_->multi_remove_handle(multi, msg->easy_handle);
            auto it = std::find_if(running.begin(), running.end(),
                                   [&](const auto& j) { return j.get() == done; });
            if (it == running.end()) continue;
            auto job = std::move(*it);
            running.erase(it);
            job->Conclude(code);
            deliver(std::move(job));
        }
        // Aborted requests end now, not when their transfer next moves (a silent server may
        // not send anything for a long time).
        for (auto it = running.begin(); it != running.end();) {
            if (!(*it)->abort->load()) {
                ++it;
                continue;
            }
            auto job = std::move(*it);
            it = running.erase(it);
            curl_->multi_remove_handle(multi, job->easy);
            job->out = {HttpResult::ConnectionError, 0, "Request aborted", {}, {}};
            deliver(std::move(job));
        }
        curl_->multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Shutting down with the application: what is in flight is dropped, nobody is left to hear.
    // The requests themselves go back to the destructor, so their callbacks and whatever those
    // hold are released on the main thread, never here.
    std::lock_guard lock(mutex_);
    for (auto& job : running) {
        curl_->multi_remove_handle(multi, job->easy);
        dropped_.push_back(std::move(job->request));
    }
}

void HttpClient::Wake() {
    if (thread_.joinable()) curl_->multi_wakeup(static_cast<CURLM*>(multi_));
}

const char* HttpReasonPhrase(long status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 410:
            return "Gone";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 415:
            return "Unsupported Media Type";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return status < 400 ? "OK" : status < 500 ? "Client Error" : "Server Error";
    }
}

}  // namespace engine
