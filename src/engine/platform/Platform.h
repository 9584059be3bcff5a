#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace engine {
class App;
}

namespace engine::platform {

/// What the command line asks of the platform. The app fills it and calls RunGame.
struct PlatformOptions {
    /// No window: rendering happens off-screen, and only when a screenshot is asked.
    bool headless = false;
    /// Stop after this many frames (0: run until quit).
    int frames = 0;
    /// Stop after this much game time, seconds (0: no limit).
    double runSeconds = 0;
    /// Frame length of a virtual clock; 0 = real clock in a window, 1/60 s when headless.
    double fixedDt = 0;
    /// The window's title (UTF-8).
    std::string windowTitle = "eggidle";
    /// Window size in pixels (default 450 x 800).
    int windowWidth = 450;
    int windowHeight = 800;
    /// Simulated notch: safe-area insets in design units.
    float safeLeft = 0, safeTop = 0, safeRight = 0, safeBottom = 0;
    /// Write a 720 x 1280 PNG of the last frame before exit.
    std::string screenshot;
    /// The scene to load first (empty: none).
    std::string scene;
    /// Assets folder (empty: the default).
    std::string assets;
    /// "stdio", a TCP port on 127.0.0.1, or empty (off).
    std::string automation;
    /// Told the TCP port's token once the game is set up (in-process tests; the game prints it
    /// and writes it to the data directory as well).
    std::function<void(const std::string& token)> onAutomationToken;
    /// Frame-rate cap when vsync does not hold it (0: none).
    int fpsCap = 60;
    /// A window without automation sleeps while nothing moves (App::IdleFor) instead of
    /// drawing 60 unchanged frames a second.
    bool sleepWhenIdle = true;
    /// "accelerated" (SDL's GPU renderer), "software" (the engine's rasteriser into the
    /// window's framebuffer) or "auto": software where the machine has no GPU device node, so
    /// OpenGL could only be a software one anyway.
    std::string renderer = "auto";
    /// Runs once the resource root is set, before the audio device and the window open: work
    /// started here (decoding pictures on worker threads) overlaps theirs.
    std::function<void()> beforeWindow;
};

/// Whether "auto" picks the software renderer on this machine.
bool PreferSoftwareRenderer();

/// Parses "WxH" (both 1..16384). Absent on malformed text.
std::optional<std::pair<int, int>> ParseWindowSize(const std::string& text);
/// Parses safe-area insets in design units, each 0..640: "L,T,R,B", or a single "T" for a notch
/// at the top. Returns {left, top, right, bottom}; absent when malformed.
std::optional<std::array<float, 4>> ParseSafeArea(const std::string& text);

/// Creates the application, opens the window (or not), loads the first scene and runs the frame
/// loop until quit or the frame/time limit. `setup` runs once the application and the platform
/// services exist, before the first scene loads (register scenes, types, services there).
/// Returns the process exit code.
int RunGame(const PlatformOptions& options, const std::function<void(App&)>& setup = {});

}  // namespace engine::platform
