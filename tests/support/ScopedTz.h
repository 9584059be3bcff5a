#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

namespace testsupport {

/// Sets TZ for the life of the object (the engine's dates read it at every conversion).
class ScopedTz {
  public:
    explicit ScopedTz(const char* tz) {
        if (const char* old = ::getenv("TZ")) old_ = old;
        ::setenv("TZ", tz, 1);
    }
    ~ScopedTz() {
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
    }
    ScopedTz(const ScopedTz&) = delete;
    ScopedTz& operator=(const ScopedTz&) = delete;

  private:
    std::optional<std::string> old_;
};

}  // namespace testsupport
