#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

/// Where the start-up's time goes: named steps, each with its start and end in milliseconds
/// since the process started and the thread that ran it. The application keeps one; it
/// collects until it is closed (the game closes it once its main screen is shown) or holds
/// kMaxSteps, so a long run — a test of an hour of frames, a start that never ends — does not
/// grow it.
///
/// Thread contract: Record, Mark and TraceSpan may be used from any thread (one mutex around a
/// list; nothing else is touched); Current() and Close() on the main thread only. A worker is
/// handed the trace's shared pointer on the main thread and never looks the application up.
class StartupTrace {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t kMaxSteps = 2000;

    struct Step {
        std::string name;
        double startMs = 0;
        double endMs = 0;
        std::string thread;
    };

    /// The application's trace, made on first use. Main thread only.
    static std::shared_ptr<StartupTrace> Current();

    /// The process's start as the program itself first sees it: before main, once the loader
    /// has mapped the libraries (what the loader took before that is not seen here).
    static Clock::time_point ProcessStart();
    /// The same instant on the calendar clock, microseconds since the Unix epoch: a tool that
    /// timed the spawn itself places the trace on its own time line with it.
    static int64_t ProcessStartUnixMicros();
    static double MsSinceStart(Clock::time_point t);

    /// Names the calling thread in the trace (and for debuggers). The thread that started the
    /// process is "main"; a thread never named is "thread-<n>".
    static void NameThisThread(const std::string& name);
    static std::string ThisThreadName();

    /// Adds a finished step run by the calling thread (or the thread named). Any thread;
    /// ignored once closed.
    void Record(std::string name, Clock::time_point start, Clock::time_point end);
    void Record(std::string name, Clock::time_point start, Clock::time_point end,
                std::string thread);
    /// A step of no length: an instant worth placing (the first frame on screen).
    void Mark(std::string name);

    /// Ends the collection: later records are dropped.
    void Close();
    bool closed() const;

    /// Every step so far, by start time.
    std::vector<Step> Steps() const;

    /// The steps as a table: a comment line with the zero on the calendar clock, a header
    /// "step start_ms end_ms thread" and one tab-separated line per step.
    std::string Table() const;

  private:
    mutable std::mutex mutex_;
    std::vector<Step> steps_;
    bool closed_ = false;
};

/// A step from construction to End() or destruction, whichever comes first. Made on one thread
/// and ended on another (a request and its answer), it names the thread that made it.
class TraceSpan {
  public:
    /// On the main thread: the application's trace.
    explicit TraceSpan(std::string name);
    /// On any thread, with a trace handed over (null: records nothing).
    TraceSpan(std::shared_ptr<StartupTrace> trace, std::string name);
    ~TraceSpan() { End(); }
    TraceSpan(const TraceSpan&) = delete;
    TraceSpan& operator=(const TraceSpan&) = delete;

    void End();

  private:
    std::shared_ptr<StartupTrace> trace_;
    std::string name_;
    std::string thread_;
    StartupTrace::Clock::time_point start_;
};

}  // namespace engine
