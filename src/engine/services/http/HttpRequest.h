#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/AsyncOperation.h"

namespace engine {

class Texture;

enum class HttpResult {
    InProgress,
    Success,
    /// No answer: refused connection, unknown host, time-out, an unsupported URL.
    ConnectionError,
    /// The server answered with an HTTP error status (400 and above).
    ProtocolError,
    /// The answer arrived but could not be used.
    DataProcessingError,
};

/// The reason phrase of an HTTP status ("Not Found"); a generic one for statuses it does not
/// name. Shared by the client's error texts and the local server's status lines.
const char* HttpReasonPhrase(long status);

/// One HTTP request on libcurl, an asynchronous operation a routine can `co_await`:
///
///     auto req = HttpRequest::PostForm(url, {{"data", d}, {"signature", s}, {"timestamp", t}});
///     req->SetHeader("Authorization", token).Send();
///     co_await req;
///     if (req->result() == HttpResult::Success) Use(req->text());
///
/// What holds:
/// - Only http and https URLs are accepted (redirects included); anything else completes with a
///   ConnectionError without touching the network.
/// - Completion callbacks (OnCompleted) and the results change only on the main thread, in the
///   frame loop, never inside Send. Many requests may be in flight; each completes exactly once.
/// - Form fields are sent URL-encoded in the order given. A header with an empty value is sent
///   with an empty value (not dropped). Header names or values with line breaks are refused.
/// - Every request ends, in exactly one completion: the whole request must end within its
///   time-out, which is the setting `http.timeoutSeconds` (default 120 s) when none is set.
/// - Answers are bounded: a body (after inflating) over the setting `http.maxAnswerBytes`
///   (default 64 MiB) or headers over 1 MiB stop the transfer, which completes as a
///   ConnectionError naming the bound, with no body. The bytes are counted as they arrive
///   (chunked answers too), and the body's buffer never holds more than the bound. At most 5
///   redirects are followed.
/// - A request is sent once. Kept-alive connections are reused, but when one closes after the
///   request went out and before any answer, the request is not sent again on a fresh
///   connection (libcurl's own habit): it completes as a ConnectionError, since the server may
///   have acted on it. A POST's body is not sent again to follow a 307 or 308 redirect either.
/// - error() is empty on success and names the reason otherwise: libcurl's text for a failed
///   connection, "HTTP/1.1 500 Internal Server Error" for an error status.
/// - Response header lookup ignores case; repeated headers are joined with ", ".
class HttpRequest : public AsyncOperation, public std::enable_shared_from_this<HttpRequest> {
  public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    static std::shared_ptr<HttpRequest> Get(std::string url);
    /// POST of an application/x-www-form-urlencoded form.
    static std::shared_ptr<HttpRequest> PostForm(std::string url, const Fields& fields);
    /// POST of a body as it is.
    static std::shared_ptr<HttpRequest> Post(std::string url, std::string body,
                                             std::string contentType);
    /// GET of an image, decoded into a texture on completion (texture() is null when the body
    /// is not an image; the request still succeeds, as the transfer did).
    static std::shared_ptr<HttpRequest> GetTexture(std::string url);

    HttpRequest& SetHeader(std::string name, std::string value);
    /// Seconds for the whole request; 0 means the default (`http.timeoutSeconds`).
    HttpRequest& SetTimeout(double seconds);
    /// Starts the request (once); returns it, for `co_await HttpRequest::Get(u)->Send()`.
    std::shared_ptr<HttpRequest> Send();
    /// Stops a request in flight; it completes with a ConnectionError "Request aborted".
    void Abort();

    const std::string& url() const { return url_; }
    const std::string& method() const { return method_; }
    /// The body sent (the encoded form for PostForm).
    const std::string& requestBody() const { return body_; }

    HttpResult result() const { return result_; }
    bool isNetworkError() const { return result_ == HttpResult::ConnectionError; }
    bool isHttpError() const { return result_ == HttpResult::ProtocolError; }
    /// The HTTP status, 0 when there was no answer.
    long responseCode() const { return status_; }
    const std::string& error() const { return error_; }
    const std::string& text() const { return responseBody_; }
    std::span<const std::uint8_t> bytes() const {
        return {reinterpret_cast<const std::uint8_t*>(responseBody_.data()), responseBody_.size()};
    }
    std::optional<std::string> GetResponseHeader(std::string_view name) const;
    /// Names as the server spelled them, in arrival order.
    const Fields& responseHeaders() const { return responseHeaders_; }
    const std::shared_ptr<Texture>& texture() const { return texture_; }

    /// URL-encoding of one form value (RFC 3986 unreserved characters kept).
    static std::string Escape(std::string_view text);

  private:
    friend class HttpClient;
    struct Outcome {
        HttpResult result = HttpResult::ConnectionError;
        long status = 0;
        std::string error;
        std::string body;
        Fields headers;
    };
    HttpRequest(std::string method, std::string url)
        : method_(std::move(method)), url_(std::move(url)) {}
    void Finish(Outcome outcome);

    std::string method_;
    std::string url_;
    std::string body_;
    std::string contentType_;
    Fields headers_;
    double timeout_ = 0;
    bool wantTexture_ = false;
    bool sent_ = false;
    std::shared_ptr<std::atomic<bool>> abort_ = std::make_shared<std::atomic<bool>>(false);

    HttpResult result_ = HttpResult::InProgress;
    long status_ = 0;
    std::string error_;
    std::string responseBody_;
    Fields responseHeaders_;
    std::shared_ptr<Texture> texture_;
};

}  // namespace engine
