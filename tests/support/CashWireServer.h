#pragma once

// A loopback stand-in of the cash server and its neighbours for the client's tests: it records
// every request as it arrives, takes the form apart and deciphers "data" with OpenSSL directly
// (not through the client's code), and answers what the test put in place per path.

#include <httplib.h>
#include <openssl/evp.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/CashTestSettings.h"

namespace gametest {

class CashWireServer {
  public:
    struct Arrival {
        std::string method;
        std::string path;
        /// The raw form body and its field names in the order they came.
        std::string body;
        std::vector<std::string> fieldOrder;
        std::map<std::string, std::string> fields;
        bool hasAuthorization = false;
        std::string authorization;
        std::string idempotencyKey;
        /// "data" deciphered; empty when it could not be.
        std::string plain;
    };
    struct Answer {
        int status = 200;
        std::string body = R"({"code":0,"message":"","data":{}})";
        /// Holds the answer this long (a stalled server).
        int delayMs = 0;
    };

    CashWireServer() {
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            Arrival a;
            a.method = req.method;
            a.path = req.path;
            a.body = req.body;
            for (const auto& [k, v] : req.params) a.fields[k] = v;
            size_t start = 0;
            while (req.method == "POST" && start <= req.body.size()) {
                size_t amp = req.body.find('&', start);
                std::string part =
                    req.body.substr(start, amp == std::string::npos ? amp : amp - start);
                a.fieldOrder.push_back(part.substr(0, part.find('=')));
                if (amp == std::string::npos) break;
                start = amp + 1;
            }
            a.hasAuthorization = req.has_header("Authorization");
            a.authorization = req.get_header_value("Authorization");
            a.idempotencyKey = req.get_header_value("Idempotency-Key");
            if (a.fields.count("data")) a.plain = Decipher(a.fields["data"]);
            Answer answer;
            {
                std::lock_guard lock(mutex_);
                arrivals_.push_back(a);
                auto it = answers_.find(req.path);
                if (it != answers_.end()) answer = it->second;
            }
            if (answer.delayMs)
                for (int waited = 0; waited < answer.delayMs && !stopping_; waited += 5)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            res.status = answer.status;
            res.set_content(answer.body, "application/json");
        };
        server_.Post(R"(/.*)", handler);
        server_.Get(R"(/.*)", handler);
        server_.set_keep_alive_timeout(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~CashWireServer() {
        stopping_ = true;
        server_.stop();
        thread_.join();
    }

    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }

    void Set(const std::string& path, Answer answer) {
        std::lock_guard lock(mutex_);
        answers_[path] = std::move(answer);
    }
    void Set(const std::string& path, std::string body) {
        Answer a;
        a.body = std::move(body);
        Set(path, std::move(a));
    }
    // Returns a copy, so a test can go through it while new requests are recorded.
    std::vector<Arrival> arrivals() const {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }
    size_t count() const {
        std::lock_guard lock(mutex_);
        return arrivals_.size();
    }

    /// AES-128-CBC, PKCS#7, under the test key and IV, of Base64 text.
    static std::string Decipher(const std::string& base64) {
        std::string raw(base64.size(), '\0');
        int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(raw.data()),
                                reinterpret_cast<const unsigned char*>(base64.data()),
                                static_cast<int>(base64.size()));
        if (n < 0) return {};
        // EVP_DecodeBlock counts the bytes that '=' stands for, so they are cut off here. 24
        // characters ending in "==" decode to 18 bytes, and 18 - 2 = 16 is one AES block.
        size_t pad = 0;
        if (!base64.empty() && base64.back() == '=') ++pad;
        if (base64.size() > 1 && base64[base64.size() - 2] == '=') ++pad;
        raw.resize(static_cast<size_t>(n) - pad);
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        // One spare block, since EVP_DecryptUpdate may need room for more than its input length.
        std::string out(raw.size() + 16, '\0');
        int len = 0, tail = 0;
        bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr,
                                     reinterpret_cast<const unsigned char*>(kCashKey),
                                     reinterpret_cast<const unsigned char*>(kCashIv)) == 1 &&
                  EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                                    reinterpret_cast<const unsigned char*>(raw.data()),
                                    static_cast<int>(raw.size())) == 1 &&
                  EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + len,
                                      &tail) == 1;
        // Freed before the result is looked at, so a failed decryption releases it too.
        EVP_CIPHER_CTX_free(ctx);
        if (!ok) return {};
        out.resize(static_cast<size_t>(len + tail));
        return out;
    }
    /// Lowercase MD5 hex of a text.
    static std::string Md5Lower(const std::string& text) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        EVP_Digest(text.data(), text.size(), digest, &len, EVP_md5(), nullptr);
        static const char* hex = "0123456789abcdef";
        std::string out;
        for (unsigned int i = 0; i < len; ++i) {
            out += hex[digest[i] >> 4];
            out += hex[digest[i] & 15];
        }
        return out;
    }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<Arrival> arrivals_;
    std::map<std::string, Answer> answers_;
};

}  // namespace gametest
