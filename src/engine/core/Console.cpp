/*
 * Sends each logged line to standard error and to registered listeners, and turns raw backtraces
 * into text or structured frames. Write copies the listener list under the mutex, then calls each
 * listener with the mutex released, so a listener may itself log, add or remove listeners.
 * Per-entry call counts and the per-thread list of running entries let RemoveListener wait for
 * calls on other threads without waiting for its own. The stack half is independent of that state:
 * CaptureStackFrames demangles each symbol and passes it to ParseStackFrame, whose result
 * DeclaringType and MethodName later split on demand.
 */
#include "engine/core/Console.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace engine {

const char* LogTypeName(LogType t) {
    switch (t) {
        case LogType::Log:
            return "Log";
        case LogType::Warning:
            return "Warning";
        case LogType::Error:
            return "Error";
        case LogType::Assert:
            return "Assert";
        case LogType::Exception:
            return "Exception";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "Log";
}

namespace {

// The listeners this thread is running now, so that one removing itself (or another it is
// inside of) does not wait for its own call.
thread_local std::vector<const void*> runningHere;

}  // namespace

void Console::Write(LogType type, const std::string& message) {
    std::vector<std::shared_ptr<Entry>> listeners;
    std::string stack;
    {
        std::lock_guard lock(mutex_);
        // Compares by declaration order in LogType, so a minimum of Warning drops only Log lines.
        // Assert and Exception share the "error: " prefix.
        if (echo_ && static_cast<int>(type) >= static_cast<int>(echoMin_)) {
            const char* prefix = type == LogType::Log       ? ""
                                 : type == LogType::Warning ? "warning: "
                                                            : "error: ";
            std::fprintf(stderr, "%s%s\n", prefix, message.c_str());
        }
        // The copied shared_ptrs keep entries alive even if they are erased meanwhile. A listener
        // added from here on first hears the next message.
        listeners = listeners_;
    }
    if (listeners.empty()) return;
    // Skips two frames, CaptureStackText and Write itself. Log and Warning lines reach listeners
    // with an empty stack.
    if (type == LogType::Error || type == LogType::Exception || type == LogType::Assert)
        stack = CaptureStackText(2);
    for (auto& entry : listeners) {
        {
            // Checked and counted in one step with the removal's erase: a listener removed
            // before this point is skipped, one removed after it is waited for.
            std::lock_guard lock(mutex_);
            if (entry->removed) continue;
            ++entry->calls;
        }
        runningHere.push_back(entry.get());
        // A destructor does the bookkeeping so that the count drops even when the listener throws;
        // otherwise RemoveListener could wait forever. Nested calls on one thread end in reverse
        // order, so the last element of runningHere belongs to this call.
        struct CallEnds {
            Console& console;
            Entry& entry;
            ~CallEnds() {
                runningHere.pop_back();
                {
                    std::lock_guard lock(console.mutex_);
                    --entry.calls;
                }
                console.callEnded_.notify_all();
            }
        } ends{*this, *entry};
        entry->fn(message, stack, type);
    }
}

int Console::AddListener(Listener fn) {
    std::lock_guard lock(mutex_);
    listeners_.push_back(std::make_shared<Entry>(Entry{nextId_, std::move(fn)}));
    return nextId_++;
}

void Console::RemoveListener(int id) {
    std::unique_lock lock(mutex_);
    auto it =
        std::find_if(listeners_.begin(), listeners_.end(), [&](auto& e) { return e->id == id; });
    if (it == listeners_.end()) return;
    std::shared_ptr<Entry> entry = *it;
    // Erasing alone would not stop a Write that already copied the list; the flag makes it skip
    // this entry.
    entry->removed = true;
    listeners_.erase(it);
    // A listener that logs from within itself appears here more than once. With two nested calls
    // on this thread and one on another, calls is 3 and mine is 2, so the wait ends when the other
    // thread finishes.
    const int mine = static_cast<int>(
        std::count(runningHere.begin(), runningHere.end(), static_cast<const void*>(entry.get())));
    callEnded_.wait(lock, [&] { return entry->calls <= mine; });
}

std::string CaptureStackText(int skipFrames) {
    void* frames[48];
    int n = backtrace(frames, 48);
    // backtrace_symbols returns one malloc'd block holding both pointers and strings, so a single
    // free releases it all. Stacks deeper than 48 frames lose their outermost ones.
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, n), std::free);
    std::string out;
    if (!symbols) return out;
    for (int i = skipFrames; i < n; ++i) {
        out += symbols.get()[i];
        out += '\n';
    }
    return out;
}

namespace {

// The text between the outermost brackets that `open` starts, or npos.
size_t MatchingClose(const std::string& s, size_t open) {
    // Returns the index of the closing bracket. All three kinds share one depth: for "(a<b>)" from
    // 0 it runs 1, 2, 1, 0 and gives 5.
    int depth = 0;
    for (size_t i = open; i < s.size(); ++i) {
        char c = s[i];
        if (c == '(' || c == '<' || c == '[') ++depth;
        if (c == ')' || c == '>' || c == ']') {
            if (--depth == 0) return i;
        }
    }
    return std::string::npos;
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    // An all-blank string must be caught here, since substr throws when started at npos.
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The position of the last top-level "::" of a qualified name (templates count as one level).
size_t LastScope(const std::string& name) {
    int depth = 0;
    size_t found = std::string::npos;
    for (size_t i = 0; i + 1 < name.size(); ++i) {
        char c = name[i];
        if (c == '<' || c == '(') ++depth;
        if (c == '>' || c == ')') --depth;
        // For "ns::Type<a::b>::Method" the result is 14, the colons after the template; those
        // inside it sit at depth 1. The extra increment steps over the second colon.
        if (depth == 0 && c == ':' && name[i + 1] == ':') found = i++;
    }
    return found;
}

}  // namespace

std::string StackFrame::DeclaringType() const {
    size_t at = LastScope(function);
    return at == std::string::npos ? std::string() : function.substr(0, at);
}

std::string StackFrame::MethodName() const {
    size_t at = LastScope(function);
    return at == std::string::npos ? function : function.substr(at + 2);
}

StackFrame ParseStackFrame(const std::string& demangled) {
    StackFrame f;
    // The parameter list is the last top-level bracket pair that is not part of a template.
    size_t open = std::string::npos;
    int depth = 0;
    for (size_t i = 0; i < demangled.size(); ++i) {
        char c = demangled[i];
        if (c == '<') ++depth;
        if (c == '>') --depth;
        if (c == '(' && depth == 0) {
            open = i;
            size_t close = MatchingClose(demangled, i);
            if (close == std::string::npos) break;
            // Jumping past the pair lets a later one replace it: in "(anonymous
            // namespace)::F(int)" the first bracket belongs to the name and the second becomes the
            // parameter list.
            i = close;
        }
    }
    if (open == std::string::npos) {
        f.function = Trim(demangled);
        return f;
    }
    f.function = Trim(demangled.substr(0, open));
    size_t close = MatchingClose(demangled, open);
    // Anything after the closing bracket, such as " const", is dropped. If the bracket never
    // closes, the wrapped length is still huge and substr takes the rest of the string.
    std::string params = demangled.substr(open + 1, close - open - 1);
    depth = 0;
    std::string current;
    for (char c : params) {
        if (c == '<' || c == '(' || c == '[') ++depth;
        if (c == '>' || c == ')' || c == ']') --depth;
        // Only commas outside nested brackets separate parameters: "int, std::vector<int, x>"
        // gives two entries, not three.
        if (c == ',' && depth == 0) {
            f.parameterTypes.push_back(Trim(current));
            current.clear();
        } else {
            current += c;
        }
    }
    // The last parameter has no comma after it, so it is added here. Both "f()" and "f(void)" end
    // up with no parameters.
    if (!Trim(current).empty() && Trim(current) != "void")
        f.parameterTypes.push_back(Trim(current));
    return f;
}

std::vector<StackFrame> CaptureStackFrames(int skipFrames) {
    void* frames[48];
    int n = backtrace(frames, 48);
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, n), std::free);
    std::vector<StackFrame> out;
    if (!symbols) return out;
    for (int i = skipFrames; i < n; ++i) {
        // "binary(mangled+0x1f) [0x...]": the mangled name sits between '(' and '+'.
        std::string text = symbols.get()[i];
        size_t open = text.find('('), plus = text.find('+', open == std::string::npos ? 0 : open);
        // The last condition rejects an empty name, as in "binary(+0x1f)", which then falls
        // through to the raw text.
        if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
            std::string mangled = text.substr(open + 1, plus - open - 1);
            int status = 0;
            // With a null buffer, __cxa_demangle allocates the result with malloc, hence the free
            // deleter. Names it can't demangle are kept as they are.
            std::unique_ptr<char, void (*)(void*)> name(
                abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), std::free);
            if (status == 0 && name) {
                out.push_back(ParseStackFrame(name.get()));
                continue;
            }
            StackFrame raw;
            raw.function = mangled;
            out.push_back(std::move(raw));
            continue;
        }
        StackFrame raw;
        raw.function = text;
        out.push_back(std::move(raw));
    }
    return out;
}

}  // namespace engine
