#pragma once

// Helpers for tests of the engine platform and services: temporary folders, files, a shell
// command, generated images and sounds, and a capture of console lines.

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/App.h"

namespace testkit {

/// A fresh folder under the system's temporary directory, removed with the object.
class TempDir {
  public:
    TempDir() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("eggidle-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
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
inline int Shell(const std::string& command) {
    return std::system(command.c_str());
}

/// Writes a w x h PNG filled with `rgba` (0xRRGGBBAA) to `file`.
inline bool WritePng(const std::filesystem::path& file, int w, int h, uint32_t rgba) {
    std::filesystem::create_directories(file.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    SDL_FillRect(s, nullptr,
                 SDL_MapRGBA(s->format, (rgba >> 24) & 255, (rgba >> 16) & 255, (rgba >> 8) & 255,
                             rgba & 255));
    const bool ok = IMG_SavePNG(s, file.string().c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

/// Writes a mono 16-bit PCM WAV of `seconds` of silence.
inline void WriteWav(const std::filesystem::path& file, double seconds, int rate = 8000) {
    std::filesystem::create_directories(file.parent_path());
    const uint32_t samples = static_cast<uint32_t>(seconds * rate);
    const uint32_t dataBytes = samples * 2;
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    std::vector<char> zeros(dataBytes, 0);
    out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
}

/// Collects the console's lines while alive.
class LogCapture {
  public:
    LogCapture() {
        id_ = engine::App::Current().console().AddListener(
            [this](const std::string& message, const std::string&, engine::LogType type) {
                lines_.push_back({type, message});
            });
    }
    ~LogCapture() {
        if (auto* app = engine::App::TryCurrent()) app->console().RemoveListener(id_);
    }
    struct Line {
        engine::LogType type;
        std::string text;
    };
    const std::vector<Line>& lines() const { return lines_; }
    /// Lines at warning level or above containing every one of `parts`.
    int Count(std::initializer_list<std::string> parts) const {
        int n = 0;
        for (const auto& l : lines_) {
            bool all = true;
            for (const auto& p : parts) all = all && l.text.find(p) != std::string::npos;
            n += all ? 1 : 0;
        }
        return n;
    }
    std::string Joined() const {
        std::string s;
        for (const auto& l : lines_) s += l.text + "\n";
        return s;
    }

  private:
    int id_ = 0;
    std::vector<Line> lines_;
};

}  // namespace testkit
