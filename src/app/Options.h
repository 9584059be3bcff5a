#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

/// Everything the command line can say. Flags are described once, in Options.cpp, so that
/// `--help` always lists every flag the parser knows.
struct Options {
    bool help = false;
    bool version = false;

    // Running
    bool headless = false;
    std::optional<long> frames;        // --frames N
    std::optional<double> runSeconds;  // --run-seconds S
    double fixedDt = 1.0 / 60.0;       // --fixed-dt S
    std::string scene;                 // --scene NAME
    bool firstFrameMark = false;       // --first-frame-mark
    std::string traceStartup;          // --trace-startup FILE
    std::optional<int64_t> clockMs;    // --clock ISO-8601: the wall clock at start, Unix ms

    // Window and output
    int windowWidth = 450, windowHeight = 800;  // --window WxH
    std::string safeArea;                       // --safe-area L,T,R,B (design units)
    std::string screenshot;                     // --screenshot FILE
    std::string automation;                     // --automation stdio|PORT

    // Files and language
    std::string language;      // --language en|zh
    std::string assetsDir;     // --assets DIR
    std::string settingsFile;  // --settings FILE
    std::string dataDir;       // --data-dir DIR

    // Logging
    std::string renderer = "auto";  // --renderer auto|software|accelerated
    std::string logLevel;           // --log-level LEVEL
    std::string logFile;            // --log-file FILE

    /// Words that are not flags (a subcommand and its arguments).
    std::vector<std::string> positional;
};

/// Where the assets are when --assets is not given.
std::string DefaultAssetsDir();

/// Whether `word` names one of the game's commands (`tables`, `records`).
bool IsCommand(const std::string& word);
/// Parses argv; on a bad flag, a bad value or an unknown command returns nullopt and fills
/// `error` (the caller exits 2).
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);
std::string HelpText();

}  // namespace app
