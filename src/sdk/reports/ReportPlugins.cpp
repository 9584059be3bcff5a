/*
 * Turns each reporting call into a JSON line in a file, away from the caller's thread. A
 * registered handler stamps the time, copies the arguments and queues a Call; the writer's thread
 * takes the whole queue under the mutex, then formats and writes it with the mutex released, so
 * callers never wait for the disk. Two running counts, queued and written, let a flush wait for
 * exactly the calls made before it. The application's state owns the writer and the handlers hold
 * it weakly, so replacing the writer ends the old one once its queue is drained.
 */
#include "sdk/reports/ReportPlugins.h"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "engine/core/App.h"
#include "engine/services/Services.h"
#include "engine/services/native/JavaBridge.h"

namespace sdk {

namespace {

using engine::JavaArgs;
using engine::JavaValue;

// One queued call. `file` and `cls` are bare pointers read later on the writer's thread, so they
// must point to text that outlives the queue, as the header's constants do.
struct Call {
    const char* file;
    const char* cls;
    std::string method;
    JavaArgs args;
    int64_t timeMs;
};

// Picks the JSON form by the type the value holds. Byte arrays are reduced to their length, so
// three bytes become {"bytes": 3}; maps are converted recursively, entry by entry.
nlohmann::json ToJson(const JavaValue& v) {
    return std::visit(
        [](const auto& x) -> nlohmann::json {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return nullptr;
            } else if constexpr (std::is_same_v<T, engine::JavaBytes>) {
                return nlohmann::json{{"bytes", x.size()}};
            } else if constexpr (std::is_same_v<T, engine::JavaObject>) {
                if (auto* map = x.template As<engine::JavaHashMap>()) {
                    nlohmann::json o = nlohmann::json::object();
                    for (const auto& [k, e] : map->entries) o[k] = ToJson(e);
                    return o;
                }
                return x.className();
            } else {
                return x;
            }
        },
        v.variant());
}

// Writes the calls on a thread of its own, each file opened once and flushed after every batch.
class ReportWriter {
  public:
    explicit ReportWriter(std::filesystem::path dir) : dir_(std::move(dir)) {
        // Without a folder no thread starts, so Add must drop its calls too, or the queue would
        // grow with nobody to empty it.
        if (dir_.empty()) return;
        std::error_code ec;
        std::filesystem::create_directories(dir_, ec);
        // Started last, since Run uses the mutex, the queue and the flags at once and they must
        // already be constructed.
        thread_ = std::thread([this] { Run(); });
    }
    ~ReportWriter() {
        {
            // Set under the lock, so Run cannot miss it between testing its condition and going to
            // sleep.
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        cv_.notify_all();
        // Run leaves only when the queue is empty, so this waits until the calls already queued
        // have been processed.
        if (thread_.joinable()) thread_.join();
    }
    const std::filesystem::path& dir() const { return dir_; }

    void Add(Call call) {
        if (dir_.empty()) return;
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(call));
            ++queued_;
        }
        cv_.notify_all();
    }

    void Flush() {
        if (dir_.empty()) return;
        std::unique_lock lock(mutex_);
        // With 5 queued and 3 written the target is 5; two calls added during the wait do not
        // lengthen it. A batch can carry the count past the target, hence >= below.
        uint64_t target = queued_;
        done_.wait(lock, [&] { return written_ >= target; });
    }

  private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            if (queue_.empty() && stop_) return;
            std::vector<Call> batch;
            // Leaves an empty queue behind, where calls made during the write gather for the next
            // round.
            batch.swap(queue_);
            lock.unlock();
            Write(batch);
            lock.lock();
            // Raised only after Write has flushed its streams, because Flush returns on the
            // strength of this count.
            written_ += batch.size();
            done_.notify_all();
        }
    }

    // Runs without the lock, as `files_` is touched by the writer's thread alone. Invalid UTF-8 is
    // replaced in the dump: the default is to throw, and an exception leaving this thread would
    // end the process.
    void Write(const std::vector<Call>& batch) {
        for (const auto& c : batch) {
            nlohmann::json line{{"time", c.timeMs}, {"class", c.cls}, {"method", c.method}};
            nlohmann::json args = nlohmann::json::array();
            for (size_t i = 0; i < c.args.size(); ++i) args.push_back(ToJson(c.args[i]));
            line["args"] = std::move(args);
            auto& out = files_[c.file];
            // Opened at the first call for that file, in append mode, so the lines of earlier runs
            // are kept.
            if (!out) out = std::make_unique<std::ofstream>(dir_ / c.file, std::ios::app);
            *out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        }
        for (auto& [name, out] : files_) out->flush();
    }

    std::filesystem::path dir_;
    std::mutex mutex_;
    std::condition_variable cv_, done_;
    std::vector<Call> queue_;
    uint64_t queued_ = 0, written_ = 0;
    bool stop_ = false;
    std::map<std::string, std::unique_ptr<std::ofstream>> files_;
    std::thread thread_;
};

struct ReportState {
    std::shared_ptr<ReportWriter> writer;
};

ReportState& State() {
    return engine::App::Current().State<ReportState>();
}

void Define(const std::shared_ptr<ReportWriter>& writer, const char* file, const char* cls,
            std::initializer_list<const char*> methods) {
    auto def = engine::JavaRegistry::Current().Define(cls);
    for (const char* m : methods) {
        // A strong capture would let the registry keep a replaced writer and its thread alive.
        std::weak_ptr<ReportWriter> weak = writer;
        std::string method = m;
        def.Static(method, [weak, file, cls, method](const JavaArgs& args) {
            if (auto w = weak.lock()) {
                // Taken when the call is made, so time spent in the queue does not shift it.
                auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
                w->Add({file, cls, method, args, static_cast<int64_t>(ms)});
            }
            return JavaValue();
        });
    }
}

}  // namespace

void RegisterReportPlugins(const std::filesystem::path& reportsDir) {
    std::filesystem::path dir = reportsDir;
    if (dir.empty() && !engine::Services::DataDir().empty())
        dir = engine::Services::DataDir() / "reports";
    ReportState& s = State();
    // Registering again with the same folder keeps the running writer. Another folder replaces it,
    // and the old one's destructor first works off its queue.
    if (!s.writer || s.writer->dir() != dir) s.writer = std::make_shared<ReportWriter>(dir);
    Define(s.writer, kUmengFile, kUmengAgent, {"init", "onEvent", "onEventObject"});
    Define(s.writer, kRangersFile, kRangersLogUtil,
           {"Init", "LogEvent", "LogEventDic", "LogEventPurchase"});
    // The crash reporter's classes name the same file and so share one stream, which keeps their
    // lines in call order.
    Define(s.writer, kBuglyFile, kCrashlyticsUtil, {"init", "postException", "addExtraData"});
    Define(s.writer, kBuglyFile, kCrashReport, {"setUserSceneTag", "putUserData", "setUserId"});
    Define(s.writer, kBuglyFile, kBuglyLog, {"v", "d", "i", "w", "e"});
}

void FlushReports() {
    // With no application, no state or no writer there is nothing to wait for, and this returns at
    // once.
    if (auto* app = engine::App::TryCurrent())
        if (auto* s = app->FindState<ReportState>())
            if (s->writer) s->writer->Flush();
}

std::filesystem::path ReportsDir() {
    auto* app = engine::App::TryCurrent();
    auto* s = app ? app->FindState<ReportState>() : nullptr;
    return s && s->writer ? s->writer->dir() : std::filesystem::path();
}

}  // namespace sdk
