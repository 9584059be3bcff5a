/*
 * Gathers logged errors and escaped exceptions and hands each one, as a message and a stack text,
 * to a chain of callbacks. Init hooks the console and the application's exception handler once.
 * Console stacks pass through RebuildStack and exception frames through FormatFrames, and both
 * routes end in Post, which runs the chain on the calling thread.
 */
#include "analytics/VexorCrashlytics.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace BaseFramework {

namespace {

// Console listeners run on the thread that logged, so the chain is locked and reached through
// this state, never through the application's state table.
struct CrashState {
    // Held while Post copies the chain and while AddPostException appends to it.
    std::mutex lock;
    std::vector<VexorCrashlytics::PostFn> chain;
    bool initFinished = false;
    // Zero means not registered, here and for exceptionHandler; the destructor removes only what
    // Init added.
    int consoleListener = 0;
    int exceptionHandler = 0;
    // The console listener holds a raw pointer to this state, so it has to be unhooked before the
    // state goes.
    ~CrashState() {
        if (auto* app = engine::App::TryCurrent()) {
            if (consoleListener) app->console().RemoveListener(consoleListener);
            if (exceptionHandler) app->RemoveExceptionHandler(exceptionHandler);
        }
    }
};

CrashState& State() {
    return engine::App::Current().State<CrashState>();
}

// A report that logs an error must not report itself again.
thread_local bool reporting = false;

// The flag is per thread: a callback that logs an error comes back here and returns at once, while
// reports from other threads still go through.
void Post(CrashState& s, const std::string& message, const std::string& stack) {
    if (reporting) return;
    reporting = true;
    // The callbacks run on a copy with the lock released, so one of them may call AddPostException
    // without deadlock. What it adds is first called for the next report.
    std::vector<VexorCrashlytics::PostFn> chain;
    {
        std::lock_guard lock(s.lock);
        chain = s.chain;
    }
    for (auto& fn : chain) {
        // One try per callback: a throwing one neither stops those after it nor skips the reset of
        // the flag.
        try {
            if (fn) fn(message, stack);
        } catch (...) {
            // Reporting never throws into the game.
        }
    }
    reporting = false;
}

// For a text of spaces only, b is the end and e.base() the beginning, so the comparison fails and
// the result is empty.
std::string Trim(const std::string& s) {
    auto b = std::find_if_not(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
    auto e =
        std::find_if_not(s.rbegin(), s.rend(), [](unsigned char c) { return std::isspace(c); });
    return b < e.base() ? std::string(b, e.base()) : std::string();
}

std::string Dots(std::string s) {
    std::replace(s.begin(), s.end(), ':', '.');
    return s;
}

bool StartsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

}  // namespace

std::vector<VexorCrashlytics::PostFn>& VexorCrashlytics::onPostException() {
    return State().chain;
}

void VexorCrashlytics::AddPostException(PostFn fn) {
    CrashState& s = State();
    std::lock_guard lock(s.lock);
    s.chain.push_back(std::move(fn));
}

bool VexorCrashlytics::initFinished() {
    return State().initFinished;
}

void VexorCrashlytics::Init() {
    CrashState& s = State();
    if (s.initFinished) return;
    s.initFinished = true;
    // Stays valid as long as the listener is registered, because the state's destructor removes
    // the listener.
    CrashState* state = &s;
    engine::App& app = engine::App::Current();
    s.consoleListener = app.console().AddListener(
        [state](const std::string& message, const std::string& stack, engine::LogType type) {
            if (type != engine::LogType::Error && type != engine::LogType::Exception) return;
            // Post tests this too; testing here saves rebuilding a stack that would be thrown
            // away.
            if (reporting) return;
            Post(*state, message, RebuildStack(stack));
        });
    s.exceptionHandler = app.AddExceptionHandler(
        [](const engine::UnhandledException& e) { OnUncaughtExceptionHandler(e); });
}

void VexorCrashlytics::OnLogMessageReceived(const std::string& condition,
                                            const std::string& stackTrace, engine::LogType type) {
    if (type != engine::LogType::Error && type != engine::LogType::Exception) return;
    Post(State(), condition, RebuildStack(stackTrace));
}

// A record without an error object is ignored. The catch also covers building the texts, which
// happens before Post's own protection starts.
void VexorCrashlytics::OnUncaughtExceptionHandler(const engine::UnhandledException& e) {
    try {
        if (e.error) HandleException(e);
    } catch (...) {
    }
}

void VexorCrashlytics::HandleException(const engine::UnhandledException& e) {
    Post(State(), "AppDomain-exception " + e.typeName + "\n" + e.message, FormatFrames(e.frames));
}

std::string VexorCrashlytics::RebuildStack(const std::string& stackTrace) {
    // Only an empty input gives this word; a text whose lines are all dropped gives an empty
    // string.
    if (stackTrace.empty()) return "Empty";
    try {
        std::string out;
        size_t start = 0;
        // The bound is inclusive so that the text after the last newline is handled as well. For
        // "a\nb" start goes 0, 2, 4 and the loop ends, as 4 exceeds the size 3.
        while (start <= stackTrace.size()) {
            size_t end = stackTrace.find('\n', start);
            if (end == std::string::npos) end = stackTrace.size();
            std::string line = Trim(stackTrace.substr(start, end - start));
            start = end + 1;
            if (line.empty()) continue;
            if (StartsWith(line, "System.Collections.Generic.") ||
                StartsWith(line, "ShimEnumerator") || StartsWith(line, "Bugly") ||
                line.find("..ctor") != std::string::npos)
                continue;
            // Used for searching only. Lowering byte by byte keeps the length, so positions found
            // here also fit the original line, whose case is kept.
            std::string lower = line;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            // "Foo:Bar () (at /x/Assets/A.cs:12)" becomes "Foo.Bar () (at /Assets/A.cs:12)": the
            // folders before the assets folder go, and the colon before the line number stays. A
            // line without both marks has all its colons replaced.
            size_t at = lower.find("(at"), assets = lower.find("/assets/");
            if (at != std::string::npos && assets != std::string::npos && at > 0 && assets > 0)
                out += Dots(line.substr(0, at)) + "(at " + line.substr(assets) + "\n";
            else
                out += Dots(line) + "\n";
        }
        return out;
    } catch (...) {
        return stackTrace;
    }
}

std::string VexorCrashlytics::FormatFrames(const std::vector<engine::StackFrame>& frames) {
    std::string out;
    for (const auto& f : frames) {
        std::string type = f.DeclaringType();
        out += type.empty() ? f.MethodName() : type + "." + f.MethodName();
        if (f.parameterTypes.empty()) {
            out += " () ";
        } else {
            // A C++ frame knows its parameters' types, not their names.
            out += " (";
            for (size_t i = 0; i < f.parameterTypes.size(); ++i)
                out += (i ? ", " : "") + f.parameterTypes[i];
            out += ") ";
        }
        std::string lowerFile = f.file;
        std::transform(lowerFile.begin(), lowerFile.end(), lowerFile.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Without a known file the whole "(at ...)" part is left out, line number included.
        if (!f.file.empty() && lowerFile != "unknown") {
            std::string file = f.file;
            std::replace(file.begin(), file.end(), '\\', '/');
            // The folder is found in any case ("Assets/" on disk).
            std::string lower = lowerFile;
            std::replace(lower.begin(), lower.end(), '\\', '/');
            size_t cut = lower.find("/assets/");
            // Reached for paths with no slash before the folder. "Assets/A.cpp" matches at 0 and
            // stays whole, since only a cut above 0 shortens the path.
            if (cut == std::string::npos) cut = lower.find("assets/");
            if (cut != std::string::npos && cut > 0) file = file.substr(cut);
            out += "(at " + file + ":" + std::to_string(f.line) + ")";
        }
        out += "\n";
    }
    return out;
}

}  // namespace BaseFramework
