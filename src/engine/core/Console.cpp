#include "engine/core/Console.h"

#include <execinfo.h>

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
    return "Log";
}

void Console::Write(LogType type, const std::string& message) {
    std::vector<std::pair<int, Listener>> listeners;
    std::string stack;
    {
        std::lock_guard lock(mutex_);
        if (echo_ && static_cast<int>(type) >= static_cast<int>(echoMin_)) {
            const char* prefix = type == LogType::Log       ? ""
                                 : type == LogType::Warning ? "warning: "
                                                            : "error: ";
            std::fprintf(stderr, "%s%s\n", prefix, message.c_str());
        }
        listeners = listeners_;
    }
    if (listeners.empty()) return;
    if (type == LogType::Error || type == LogType::Exception || type == LogType::Assert)
        stack = CaptureStackText(2);
    for (auto& [id, fn] : listeners) fn(message, stack, type);
}

int Console::AddListener(Listener fn) {
    std::lock_guard lock(mutex_);
    listeners_.emplace_back(nextId_, std::move(fn));
    return nextId_++;
}

void Console::RemoveListener(int id) {
    std::lock_guard lock(mutex_);
    std::erase_if(listeners_, [&](auto& p) { return p.first == id; });
}

std::string CaptureStackText(int skipFrames) {
    void* frames[48];
    int n = backtrace(frames, 48);
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, n), std::free);
    std::string out;
    if (!symbols) return out;
    for (int i = skipFrames; i < n; ++i) {
        out += symbols.get()[i];
        out += '\n';
    }
    return out;
}

}  // namespace engine
