#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace testsupport {

/// A fresh directory under /tmp, removed with everything in it when the object goes.
class TempDir {
  public:
    explicit TempDir(const char* prefix = "eggidle-test") {
        std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
        if (char* made = mkdtemp(pattern.data())) path_ = made;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

}  // namespace testsupport
