#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/Console.h"

namespace BaseFramework {

/// Turns the engine's logged errors and the exceptions that escape a frame into a message and a
/// cleaned-up stack text for onPostException. Reporting never throws into the game.
class VexorCrashlytics {
  public:
    using PostFn = std::function<void(const std::string& message, const std::string& stack)>;

    /// The report chain, called in registration order.
    static std::vector<PostFn>& onPostException();
    /// Appends to the chain (under its lock: reports may run on other threads).
    static void AddPostException(PostFn fn);
    static bool initFinished();
    /// Once per application: hooks the engine's log-message event and the unhandled-exception
    /// event of the frame loop.
    static void Init();

    /// Errors and exceptions only; the stack text rebuilt (see RebuildStack).
    static void OnLogMessageReceived(const std::string& condition, const std::string& stackTrace,
                                     engine::LogType type);
    static void OnUncaughtExceptionHandler(const engine::UnhandledException& e);
    /// The stack text of the frames and the message "AppDomain-exception {type}\n{message}".
    static void HandleException(const engine::UnhandledException& e);

    /// "Empty" for an empty text; else each line trimmed, noise lines dropped, and the method part
    /// of an "(at ... /assets/...)" line with ':' turned to '.'.
    static std::string RebuildStack(const std::string& stackTrace);
    /// One line per frame: "Type.Method (T1 , T2 ) (at file:line)".
    static std::string FormatFrames(const std::vector<engine::StackFrame>& frames);
};

}  // namespace BaseFramework
