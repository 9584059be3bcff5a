/*
 * Carries finished log lines to their destination. Log::Write picks the engine console or the
 * system log; the latter is one process-wide sink that prints to standard error, appends to an
 * optional file and then calls the listeners. A single mutex guards the sink's settings and
 * output, but listeners run outside it.
 */
#include "_Base/log/Log.h"

#include <cstdio>
#include <mutex>
#include <optional>

#include "engine/core/App.h"

namespace BaseFramework {

namespace {

struct SystemLog {
    std::mutex mutex;
    std::FILE* file = nullptr;
    bool echo = true;
    std::vector<std::pair<int, Log2Android::Listener>> listeners;
    int nextId = 1;

    ~SystemLog() {
        if (file) std::fclose(file);
    }
};

// Built on first use, which C++ makes thread-safe, so logging also works during static
// initialization. The destructor closes the file at exit.
SystemLog& Sink() {
    static SystemLog sink;
    return sink;
}

}  // namespace

void Log2Android::Write(char level, const std::string& tag, const std::string& message) {
    SystemLog& sink = Sink();
    std::vector<std::pair<int, Listener>> listeners;
    {
        std::lock_guard lock(sink.mutex);
        if (sink.echo) std::fprintf(stderr, "%c/%s: %s\n", level, tag.c_str(), message.c_str());
        if (sink.file) {
            std::fprintf(sink.file, "%c/%s: %s\n", level, tag.c_str(), message.c_str());
            // Flushed per line so that the lines written so far reach the file even if the process
            // crashes.
            std::fflush(sink.file);
        }
        if (sink.listeners.empty()) return;
        // Copied so the calls happen after the lock is released: a listener may then log, add or
        // remove listeners without deadlocking on the mutex. In return, a listener removed by
        // another thread meanwhile can still get this line.
        listeners = sink.listeners;
    }
    for (auto& [id, fn] : listeners) fn(level, tag, message);
}

bool Log2Android::SetLogFile(const std::string& path) {
    SystemLog& sink = Sink();
    std::lock_guard lock(sink.mutex);
    if (sink.file) std::fclose(sink.file);
    // Reset before the early return and the open, so the closed file is never written to or closed
    // again.
    sink.file = nullptr;
    if (path.empty()) return true;
    sink.file = std::fopen(path.c_str(), "a");
    if (!sink.file) {
        // Printed directly because Write would lock the mutex already held here.
        std::fprintf(stderr, "W/[Vexor-Log] : cannot open log file %s\n", path.c_str());
        return false;
    }
    return true;
}

void Log2Android::SetEcho(bool echo) {
    SystemLog& sink = Sink();
    std::lock_guard lock(sink.mutex);
    sink.echo = echo;
}

int Log2Android::AddListener(Listener fn) {
    SystemLog& sink = Sink();
    std::lock_guard lock(sink.mutex);
    sink.listeners.emplace_back(sink.nextId, std::move(fn));
    // Ids only count up and are not reused after a removal, so an old id cannot remove a newer
    // listener.
    return sink.nextId++;
}

void Log2Android::RemoveListener(int id) {
    SystemLog& sink = Sink();
    std::lock_guard lock(sink.mutex);
    std::erase_if(sink.listeners, [&](auto& p) { return p.first == id; });
}

std::string LogTag::ApplyFormat(std::string_view format, const std::string& name) {
    // If the pattern cannot be formatted, the pattern itself becomes the tag.
    if (auto formatted = TryFormat(format, {FormatArg(name)})) return *formatted;
    return std::string(format);
}

bool Log::Configure(LogLevel level, const std::string& logFile) {
    // The level takes effect even when opening the file then fails.
    SetLogLevel(level);
    return Log2Android::SetLogFile(logFile);
}

std::optional<Log::LogLevel> Log::ParseLevel(std::string_view text) {
    std::string lower;
    // Lowers ASCII letters only, independent of the C locale. The whole text must then equal a
    // name, so "" or " warn" gives no level.
    for (char c : text) lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
    static constexpr std::pair<std::string_view, LogLevel> kNames[] = {
        {"verbose", LogLevel::Verbose}, {"debug", LogLevel::Debug},  {"info", LogLevel::Info},
        {"warn", LogLevel::Warn},       {"warning", LogLevel::Warn}, {"error", LogLevel::Error},
        {"assert", LogLevel::Assert},   {"2", LogLevel::Verbose},    {"3", LogLevel::Debug},
        {"4", LogLevel::Info},          {"5", LogLevel::Warn},       {"6", LogLevel::Error},
        {"7", LogLevel::Assert},        {"v", LogLevel::Verbose},    {"d", LogLevel::Debug},
        {"i", LogLevel::Info},          {"w", LogLevel::Warn},       {"e", LogLevel::Error},
        {"a", LogLevel::Assert}};
    for (auto& [name, level] : kNames)
        if (lower == name) return level;
    return std::nullopt;
}

// Does not check the current level; V to E do that before a line is built. A direct call is
// written regardless.
void Log::Write(LogLevel level, const std::string& tag, const std::string& message) {
    if (logVexorStack()) {
        if (engine::App* app = engine::App::TryCurrent()) {
            std::string line = tag + " " + message;
            engine::Console& console = app->console();
            if (level == LogLevel::Warn) {
                console.Warning(line);
            } else if (level >= LogLevel::Error) {
                console.Error(line);
            } else {
                console.Log(line);
            }
            // Lines sent to the console skip the system log, and with it the log file and the
            // listeners.
            return;
        }
        // No application, so no console: the line still goes to the system log below.
    }
    switch (level) {
        case LogLevel::Verbose:
            Log2Android::V(tag, message);
            break;
        case LogLevel::Debug:
            Log2Android::D(tag, message);
            break;
        case LogLevel::Info:
            Log2Android::I(tag, message);
            break;
        case LogLevel::Warn:
            Log2Android::W(tag, message);
            break;
        case LogLevel::Error:
            Log2Android::E(tag, message);
            break;
        case LogLevel::Assert:
            // Assert has no one-letter shortcut in Log2Android, so its letter is passed directly.
            Log2Android::Write('A', tag, message);
            break;
    }
}

}  // namespace BaseFramework
