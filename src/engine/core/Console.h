#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

enum class LogType { Log, Warning, Error, Assert, Exception };

const char* LogTypeName(LogType t);

/// The engine console: plain, warning and error lines, echoed to standard error, and a
/// log-message notification (message, stack text, type) that crash reporting hooks into.
/// Thread-safe; listeners run on the thread that logged. Once RemoveListener returns, the
/// listener is not running on any other thread and never runs again, so whatever it points at
/// may be destroyed then (a listener removing itself while it runs is fine; holding a lock
/// that the listener takes while removing it is not).
class Console {
  public:
    using Listener =
        std::function<void(const std::string& message, const std::string& stack, LogType type)>;

    void Log(const std::string& message) { Write(LogType::Log, message); }
    void Warning(const std::string& message) { Write(LogType::Warning, message); }
    void Error(const std::string& message) { Write(LogType::Error, message); }
    void Exception(const std::string& message) { Write(LogType::Exception, message); }
    void Write(LogType type, const std::string& message);

    int AddListener(Listener fn);
    /// Waits for the listener's calls in flight on other threads to end.
    void RemoveListener(int id);

    /// Whether lines also go to standard error (on by default).
    void SetEcho(bool echo) { echo_ = echo; }
    /// Lines below this type are not echoed (listeners still hear them).
    void SetEchoLevel(LogType min) { echoMin_ = min; }

  private:
    struct Entry {
        int id;
        Listener fn;
        int calls = 0;         // in flight, under mutex_
        bool removed = false;  // under mutex_
    };

    std::mutex mutex_;
    std::condition_variable callEnded_;
    std::vector<std::shared_ptr<Entry>> listeners_;
    int nextId_ = 1;
    bool echo_ = true;
    LogType echoMin_ = LogType::Log;
};

/// A readable text of the calling thread's stack (best effort).
std::string CaptureStackText(int skipFrames = 1);

/// One frame of a stack as the platform can tell it. A C++ build without debug information
/// knows the function (demangled: "ns::Type::Method(int, std::string)") but not the file, which
/// is then "unknown" with line 0.
struct StackFrame {
    /// Qualified name without the parameter list ("ns::Type::Method"), or the raw symbol text.
    std::string function;
    /// The parameter types, in order (a demangled signature carries no parameter names).
    std::vector<std::string> parameterTypes;
    std::string file = "unknown";
    int line = 0;

    /// The part of `function` before its last "::" (empty for a free function).
    std::string DeclaringType() const;
    /// The part after it.
    std::string MethodName() const;
};

/// The calling thread's stack as frames, innermost first (best effort).
std::vector<StackFrame> CaptureStackFrames(int skipFrames = 1);
/// Splits one demangled signature ("a::B::C(int, std::vector<int, x>) const") into a frame.
StackFrame ParseStackFrame(const std::string& demangled);

}  // namespace engine
