#pragma once

// The framework's leveled log. Every line names a source (an object, a type or a plain text) from
// which a bracketed tag is made, "[Vexor-EventManager]". Lines below the current level are
// dropped before anything is built, so a disabled Log.D costs one relaxed load.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "_Base/log/TextFormat.h"

namespace BaseFramework {

/// The system log of this desktop build: "<level letter>/<tag>: <message>" lines on standard
/// error and, once configured, appended to a log file. Thread-safe.
class Log2Android {
  public:
    static constexpr std::string_view ANDROID_LOG_CLASS = "android.util.Log";

    using Listener =
        std::function<void(char level, const std::string& tag, const std::string& message)>;

    static void V(const std::string& tag, const std::string& message) { Write('V', tag, message); }
    static void D(const std::string& tag, const std::string& message) { Write('D', tag, message); }
    static void I(const std::string& tag, const std::string& message) { Write('I', tag, message); }
    static void W(const std::string& tag, const std::string& message) { Write('W', tag, message); }
    static void E(const std::string& tag, const std::string& message) { Write('E', tag, message); }
    static void Write(char level, const std::string& tag, const std::string& message);

    /// Appends lines to `path` from now on (empty: no file). False when the file cannot be opened;
    /// the log then goes on without it.
    static bool SetLogFile(const std::string& path);
    /// Whether lines go to standard error (on by default).
    static void SetEcho(bool echo);
    /// Observers of every written line (tests, crash reporting); called on the logging thread.
    static int AddListener(Listener fn);
    static void RemoveListener(int id);
};

/// iOS has no log bridge of its own; kept for symmetry with the game's platform switch.
struct Log2iOS {};

class LogTag {
  public:
    /// The tag of a source: a text is used unchanged, a simple value (number, enumeration, flag)
    /// is written as text, a type gives its readable name, any other object its class name, and a
    /// missing source "null". The result replaces {0} in `format`.
    template <class T>
    static std::string GetLogTag(const T& obj, std::string_view format) {
        return ApplyFormat(format, SourceName(obj));
    }

    template <class T>
    static std::string SourceName(const T& obj) {
        using V = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<V, std::nullptr_t>) {
            return "null";
        } else if constexpr (std::is_same_v<V, const char*> || std::is_same_v<V, char*>) {
            return obj ? std::string(obj) : std::string("null");
        } else if constexpr (detail::TextLike<V> || std::is_arithmetic_v<V> || std::is_enum_v<V>) {
            return ToText(obj);
        } else if constexpr (std::is_same_v<V, std::type_info>) {
            return ReadableName(obj);
        } else if constexpr (std::is_pointer_v<V> || detail::IsSharedPtr<V>::value ||
                             detail::IsHandle<V>::value) {
            if (!obj) return "null";
            return ReadableName(typeid(*obj));
        } else if constexpr (detail::IsOptional<V>::value) {
            return obj ? SourceName(*obj) : std::string("null");
        } else {
            return ReadableName(typeid(obj));
        }
    }

  private:
    static std::string ApplyFormat(std::string_view format, const std::string& name);
};

class Log {
  public:
    /// The Android log priorities.
    enum class LogLevel : int32_t {
        Verbose = 2,
        Debug = 3,
        Info = 4,
        Warn = 5,
        Error = 6,
        Assert = 7
    };

    static constexpr std::string_view TAG_FORMAT = "[Vexor-{0}]";

    static LogLevel logLevel() { return static_cast<LogLevel>(level_.load(kOrder)); }
    static void SetLogLevel(LogLevel level) { level_.store(static_cast<int32_t>(level), kOrder); }
    /// When set, lines go to the engine console instead of the system log.
    static bool logVexorStack() { return vexorStack_.load(kOrder); }
    static void SetLogVexorStack(bool on) { vexorStack_.store(on, kOrder); }

    /// Development switches of the command line: the level and, when not empty, a file that
    /// receives every written line. False when the file cannot be opened (logging goes on).
    static bool Configure(LogLevel level, const std::string& logFile = {});
    /// A level by name ("verbose" ... "assert", any case), by letter (V D I W E A) or by priority
    /// number 2 to 7.
    static std::optional<LogLevel> ParseLevel(std::string_view text);

    static bool IsLoggable(LogLevel level) {
        return static_cast<int32_t>(level) >= level_.load(kOrder);
    }

    template <class S, class M, class... A>
    static void V(const S& obj, const M& msg, const A&... args) {
        if (IsLoggable(LogLevel::Verbose)) Emit(LogLevel::Verbose, obj, msg, args...);
    }
    template <class S, class M, class... A>
    static void D(const S& obj, const M& msg, const A&... args) {
        if (IsLoggable(LogLevel::Debug)) Emit(LogLevel::Debug, obj, msg, args...);
    }
    template <class S, class M, class... A>
    static void I(const S& obj, const M& msg, const A&... args) {
        if (IsLoggable(LogLevel::Info)) Emit(LogLevel::Info, obj, msg, args...);
    }
    template <class S, class M, class... A>
    static void W(const S& obj, const M& msg, const A&... args) {
        if (IsLoggable(LogLevel::Warn)) Emit(LogLevel::Warn, obj, msg, args...);
    }
    /// Also the form with an error as the source: the tag is the error's type name.
    template <class S, class M, class... A>
    static void E(const S& obj, const M& msg, const A&... args) {
        if (IsLoggable(LogLevel::Error)) Emit(LogLevel::Error, obj, msg, args...);
    }

    /// The tag ("[Vexor-" + source name + "] ", note the trailing space) and the final message
    /// (`msg` formatted with `args`; unformatted when the pattern does not fit the arguments).
    template <class S, class M, class... A>
    static void GetLogInfo(const S& obj, const M& msg, std::string& tag, std::string& message,
                           const A&... args) {
        tag = LogTag::GetLogTag(obj, TAG_FORMAT);
        tag.push_back(' ');
        message = ToText(msg);
        if constexpr (sizeof...(A) > 0) {
            std::vector<FormatArg> list{FormatArg(args)...};
            if (auto formatted = TryFormat(message, list)) message = std::move(*formatted);
        }
    }

    /// Writes an already built line at `level` to the system log or the console.
    static void Write(LogLevel level, const std::string& tag, const std::string& message);

  private:
    static constexpr std::memory_order kOrder = std::memory_order_relaxed;

    template <class S, class M, class... A>
    static void Emit(LogLevel level, const S& obj, const M& msg, const A&... args) {
        std::string tag, message;
        GetLogInfo(obj, msg, tag, message, args...);
        Write(level, tag, message);
    }

    // Settings of the whole run (not of one application instance): they come from the command
    // line before any application exists, and the disabled path must stay a single load.
    static inline std::atomic<int32_t> level_{static_cast<int32_t>(LogLevel::Verbose)};
    static inline std::atomic<bool> vexorStack_{false};
};

}  // namespace BaseFramework
