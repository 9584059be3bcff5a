#pragma once

// Records what the framework log writes while it lives: every level, to the system log (not the
// console). Puts the log's level and console switch back as they were.

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "_Base/log/Log.h"

namespace testsupport {

class LogCapture {
  public:
    struct Line {
        char level;
        std::string tag;
        std::string message;
    };

    LogCapture()
        : level_(BaseFramework::Log::logLevel()), stack_(BaseFramework::Log::logVexorStack()) {
        BaseFramework::Log::SetLogLevel(BaseFramework::Log::LogLevel::Verbose);
        BaseFramework::Log::SetLogVexorStack(false);
        id_ = BaseFramework::Log2Android::AddListener(
            [this](char level, const std::string& tag, const std::string& message) {
                std::lock_guard lock(mutex_);
                lines_.push_back({level, tag, message});
            });
    }
    ~LogCapture() {
        BaseFramework::Log2Android::RemoveListener(id_);
        BaseFramework::Log::SetLogLevel(level_);
        BaseFramework::Log::SetLogVexorStack(stack_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    /// Lines whose message contains `text`.
    size_t Count(const std::string& text) const {
        std::lock_guard lock(mutex_);
        return static_cast<size_t>(std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) {
            return l.message.find(text) != std::string::npos;
        }));
    }
    bool Has(const std::string& text) const { return Count(text) > 0; }
    void Clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    int id_ = 0;
    BaseFramework::Log::LogLevel level_;
    bool stack_;
};

}  // namespace testsupport
