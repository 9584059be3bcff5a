/*
 * Collects named timing steps from several threads and lays them out as one table, measured from a
 * zero taken while the program's statics are made. A TraceSpan notes its thread and start when
 * built and passes them to Record in End; Mark sends a single instant the same way. Record
 * converts clock points to milliseconds and appends under the mutex until Close or the size limit
 * shuts the list. Steps and Table work on a copy, so steps may still arrive meanwhile.
 */
#include "engine/core/StartupTrace.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "engine/core/App.h"

namespace engine {

namespace {

struct ProcessZero {
    StartupTrace::Clock::time_point steady;
    int64_t unixMicros;
    std::thread::id mainThread;
};

// Taken before any other static object of the program is made, so the zero is as close to the
// process's start as the program can see.
__attribute__((init_priority(101)))
const ProcessZero g_zero{StartupTrace::Clock::now(),
                         std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count(),
                         std::this_thread::get_id()};

// Numbers are given out when a name is first needed, so thread-1 is the first unnamed worker to
// ask, whatever order the threads started in.
std::atomic<int> g_nextThread{1};
thread_local std::string t_name;

/// Step names go into one line of a tab-separated table.
std::string OneCell(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n'; }, ' ');
    return text;
}

}  // namespace

std::shared_ptr<StartupTrace> StartupTrace::Current() {
    return App::Current().startupTrace();
}

StartupTrace::Clock::time_point StartupTrace::ProcessStart() {
    return g_zero.steady;
}

int64_t StartupTrace::ProcessStartUnixMicros() {
    return g_zero.unixMicros;
}

double StartupTrace::MsSinceStart(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(t - g_zero.steady).count();
}

void StartupTrace::NameThisThread(const std::string& name) {
    t_name = name;
    // The kernel keeps 15 bytes of a thread's name.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

std::string StartupTrace::ThisThreadName() {
    if (t_name.empty())
        t_name = std::this_thread::get_id() == g_zero.mainThread
                     ? "main"
                     : "thread-" + std::to_string(g_nextThread++);
    return t_name;
}

void StartupTrace::Record(std::string name, Clock::time_point start, Clock::time_point end) {
    Record(std::move(name), start, end, ThisThreadName());
}

void StartupTrace::Record(std::string name, Clock::time_point start, Clock::time_point end,
                          std::string thread) {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    // The call that finds 2000 steps stored drops its own step and closes the trace; the stored
    // steps stay readable.
    if (steps_.size() >= kMaxSteps) {
        closed_ = true;
        return;
    }
    steps_.push_back(
        {OneCell(std::move(name)), MsSinceStart(start), MsSinceStart(end), std::move(thread)});
}

void StartupTrace::Mark(std::string name) {
    const auto now = Clock::now();
    Record(std::move(name), now, now);
}

void StartupTrace::Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
}

bool StartupTrace::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

// Spans are appended when they end, so an outer span lands after those inside it; sorting by start
// puts it first again. The stable sort keeps recording order for equal starts and runs outside the
// lock, so recorders are not held up.
std::vector<StartupTrace::Step> StartupTrace::Steps() const {
    std::vector<Step> steps;
    {
        std::lock_guard lock(mutex_);
        steps = steps_;
    }
    std::stable_sort(steps.begin(), steps.end(),
                     [](const Step& a, const Step& b) { return a.startMs < b.startMs; });
    return steps;
}

std::string StartupTrace::Table() const {
    std::string out = "# start-up steps; ms since the process started at unix " +
                      std::to_string(g_zero.unixMicros) + " us\nstep\tstart_ms\tend_ms\tthread\n";
    char times[64];
    for (const Step& s : Steps()) {
        std::snprintf(times, sizeof times, "\t%.2f\t%.2f\t", s.startMs, s.endMs);
        out += s.name + times + s.thread + "\n";
    }
    return out;
}

TraceSpan::TraceSpan(std::string name) : TraceSpan(StartupTrace::Current(), std::move(name)) {}

// start_ is the last member to be set, so the thread name lookup is not counted in the span.
TraceSpan::TraceSpan(std::shared_ptr<StartupTrace> trace, std::string name)
    : trace_(std::move(trace)),
      name_(std::move(name)),
      thread_(StartupTrace::ThisThreadName()),
      start_(StartupTrace::Clock::now()) {}

// Dropping trace_ makes a second call return at once, which the destructor relies on after an
// explicit End.
void TraceSpan::End() {
    if (!trace_) return;
    trace_->Record(std::move(name_), start_, StartupTrace::Clock::now(), std::move(thread_));
    trace_.reset();
}

}  // namespace engine
