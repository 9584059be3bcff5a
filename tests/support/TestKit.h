#pragma once

// The helpers every test tree shares: a temporary folder, files, a shell command, generated
// images and sounds, a capture of log lines, a time zone for the life of an object, and an
// application with the engine services started over a folder of its own.

#include <SDL.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of bytes in use (GCC ships no header declaring it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/App.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/services/Services.h"

// The framework's system log is captured where the framework is part of the test's build: its
// headers are on the include path only there (the engine's tests see the engine alone).
#if __has_include("_Base/log/Log.h")
#include "_Base/log/Log.h"
#define EGGIDLE_TESTKIT_SYSTEM_LOG 1
#endif

namespace testkit {

/// A fresh folder under /tmp, made with a unique name, removed with everything in it when the
/// object goes.
class TempDir {
  public:
    explicit TempDir(const char* prefix = "eggidle-test") {
        std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
        if (char* made = ::mkdtemp(pattern.data())) path_ = made;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

    /// Writes `text` to `rel`, creating folders.
    std::filesystem::path Write(const std::string& rel, const std::string& text) const {
        auto p = path_ / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

  private:
    std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/// Runs a shell command line (fixed by the test, never from input); returns its exit status.
/// Bytes the process holds on the heap now (in use, not merely mapped), for tests that show a
/// bound on memory: under AddressSanitizer its allocator's count, else glibc's.
inline std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

inline int Shell(const std::string& command) {
    return std::system(command.c_str());
}

/// Writes a w x h PNG filled with `rgba` (0xRRGGBBAA) to `file`.
inline bool WritePng(const std::filesystem::path& file, int w, int h, uint32_t rgba) {
    std::filesystem::create_directories(file.parent_path());
    const uint8_t px[4] = {static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16),
                           static_cast<uint8_t>(rgba >> 8), static_cast<uint8_t>(rgba)};
    engine::Texture picture(w, h);
    for (int i = 0; i < w * h; ++i) std::copy(px, px + 4, picture.pixels() + 4 * i);
    return engine::render::SavePng(picture, file.string());
}

/// Writes a 16-bit PCM WAV of `samples` (interleaved when `channels` > 1).
inline void WriteWavSamples(const std::filesystem::path& file, const std::vector<int16_t>& samples,
                            int rate, int channels = 1) {
    std::filesystem::create_directories(file.parent_path());
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * channels * 2));
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    out.write(reinterpret_cast<const char*>(samples.data()),
              static_cast<std::streamsize>(dataBytes));
}

/// Writes a mono 16-bit PCM WAV of `seconds` of silence.
inline void WriteWav(const std::filesystem::path& file, double seconds, int rate = 8000) {
    WriteWavSamples(file, std::vector<int16_t>(static_cast<size_t>(seconds * rate), 0), rate);
}

/// Records the log lines written while it lives: the console of the application current at
/// its start, and, in the framework's and the game's tests, the framework's system log at every
/// level (the framework log is pointed at the system log for the while, so its lines arrive
/// with their level and tag). Puts the framework log's level and console switch back as they
/// were.
class LogCapture {
  public:
    struct Line {
        /// 'V', 'D', 'I', 'W', 'E', 'A'; console lines: 'I' (log), 'W', 'E' (error and above).
        char level;
        /// The framework's tag; empty for console lines.
        std::string tag;
        std::string message;
    };

    LogCapture() {
        if ((app_ = engine::App::TryCurrent())) {
            consoleId_ = app_->console().AddListener(
                [this](const std::string& message, const std::string&, engine::LogType type) {
                    const char level = type == engine::LogType::Log       ? 'I'
                                       : type == engine::LogType::Warning ? 'W'
                                                                          : 'E';
                    Add({level, {}, message});
                });
        }
#ifdef EGGIDLE_TESTKIT_SYSTEM_LOG
        level_ = BaseFramework::Log::logLevel();
        stack_ = BaseFramework::Log::logVexorStack();
        BaseFramework::Log::SetLogLevel(BaseFramework::Log::LogLevel::Verbose);
        BaseFramework::Log::SetLogVexorStack(false);
        systemId_ = BaseFramework::Log2Android::AddListener(
            [this](char level, const std::string& tag, const std::string& message) {
                Add({level, tag, message});
            });
#endif
    }
    ~LogCapture() {
        if (app_ && engine::App::TryCurrent() == app_) app_->console().RemoveListener(consoleId_);
#ifdef EGGIDLE_TESTKIT_SYSTEM_LOG
        BaseFramework::Log2Android::RemoveListener(systemId_);
        BaseFramework::Log::SetLogLevel(level_);
        BaseFramework::Log::SetLogVexorStack(stack_);
#endif
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    /// Lines whose tag and message together contain `text`.
    int Count(const std::string& text) const {
        return Count({text});
    }
    /// Lines whose tag and message together contain every one of `parts`.
    int Count(std::initializer_list<std::string> parts) const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) {
            const std::string whole = l.tag + l.message;
            return std::all_of(parts.begin(), parts.end(), [&](const std::string& p) {
                return whole.find(p) != std::string::npos;
            });
        }));
    }
    bool Has(const std::string& text) const {
        return Count(text) > 0;
    }
    /// Every line, one a row, for a failure message.
    std::string Joined() const {
        std::lock_guard lock(mutex_);
        std::string s;
        for (const auto& l : lines_) s += l.tag + l.message + "\n";
        return s;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

  private:
    void Add(Line line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }

    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    engine::App* app_ = nullptr;
    int consoleId_ = 0;
#ifdef EGGIDLE_TESTKIT_SYSTEM_LOG
    int systemId_ = 0;
    BaseFramework::Log::LogLevel level_;
    bool stack_ = false;
#endif
};

/// Sets (or, with a null value, unsets) an environment variable for the life of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = ::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

/// Sets TZ for the life of the object (the engine's dates read it at every conversion).
class ScopedTz : public ScopedEnv {
  public:
    explicit ScopedTz(const char* tz) : ScopedEnv("TZ", tz) {}
};

/// Steps `app`'s frames, with a short real `pause` between them so that answers from a loopback
/// server or a worker thread arrive, until `done` holds; false when `seconds` of real time pass
/// first (a hung peer fails the test instead of hanging it). On a virtual clock each frame is a
/// fixed step of game time: the pause sets how much real time a frame of game time takes.
inline bool StepUntil(engine::App& app, const std::function<bool()>& done, double seconds = 20,
                      std::chrono::milliseconds pause = std::chrono::milliseconds(2)) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        app.Step();
        std::this_thread::sleep_for(pause);
    }
    return done();
}

/// A quiet application on the virtual clock, the engine services started over a temporary
/// folder with the shipped settings: what tests of the network clients start from. Frames are
/// stepped with a short real pause between them, so answers from a loopback server arrive.
class ServicesTest : public ::testing::Test {
  protected:
    explicit ServicesTest(const char* prefix = "eggidle-test") : dir(prefix) {}

    /// A new application (the previous one goes first) over the same folder: the game started
    /// again. `wallClockStartMs` fixes the wall clock (0: the machine's).
    void StartApp(int64_t wallClockStartMs = 0) {
        app.reset();
        engine::AppConfig config;
        config.echoConsole = false;
        config.wallClockStartMs = wallClockStartMs;
        app = std::make_unique<engine::App>(config);
        engine::ServicesOptions options;
        options.dataDir = dir.str();
        options.settingsFile = EGGIDLE_SOURCE_DIR "/assets/settings.json";
        ASSERT_TRUE(engine::Services::Start(options).ok());
    }

    /// Steps frames until `done` holds; fails the test when `seconds` of real time pass first.
    void StepUntil(const std::function<bool()>& done, double seconds = 20) {
        ASSERT_TRUE(testkit::StepUntil(*app, done, seconds));
    }

    TempDir dir;
    std::unique_ptr<engine::App> app;
};

}  // namespace testkit
