/*
 * Turns the argument list into an Options value and builds the help text, both from one table of
 * flags. ParseOptions splits each word into a flag and a value, finds the table entry by name and
 * lets that entry check and store the value. The first refusal ends the parse with a message, so a
 * caller gets a complete Options or none. Words without a leading dash are collected, and the
 * first of them has to be a command. The assets directory is looked for only after the parse, when
 * no flag has set it.
 */
#include "app/Options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "_Base/localization/Localization.h"
#include "_Base/log/Log.h"
#include "engine/automation/Automation.h"
#include "engine/services/Services.h"

namespace app {

namespace {

// One row of the flag table. apply returns false to refuse a value, and it may have written to the
// Options before doing so: ParseOptions then drops the whole object, so a half-applied value never
// reaches the caller.
struct Flag {
    const char* name;
    const char* arg;  // null: takes no value
    const char* help;
    std::function<bool(Options&, const std::string&)> apply;
};

// The end-pointer test makes the whole text count: "12x" stops at the x and is refused. Empty text
// and numbers too large for a long fail through the error code. Read `out` only after a true
// result, since the callers leave it uninitialised.
bool ToLong(const std::string& s, long& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

/// A plain finite decimal number: no "nan", "inf", hexadecimal or trailing text.
bool ToDouble(const std::string& s, double& out) {
    // The general format still reads "inf" and "nan", which is why the isfinite test is needed;
    // "0x10" stops after the 0 and fails the end test. An exponent such as "1e3" is accepted.
    auto r = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::general);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

// Run limits: a positive count or length that fits the loop's own counters; "0" is refused
// rather than read as "no limit".
constexpr long kMaxFrames = 2147483647;
constexpr double kMaxRunSeconds = 1e9;
constexpr double kMinFixedDt = 1e-4, kMaxFixedDt = 10;

// Built on the first call and kept for the life of the program, so ParseOptions may hold a pointer
// to an entry. The order of the rows is the order in the help. In the switches, the assignment
// itself yields the true that reports success.
const std::vector<Flag>& Flags() {
    static const std::vector<Flag> flags = {
        {"--help", nullptr, "show this help and exit",
         [](Options& o, const std::string&) { return o.help = true; }},
        {"--version", nullptr, "print the version and exit",
         [](Options& o, const std::string&) { return o.version = true; }},
        {"--headless", nullptr, "run without a window, on the virtual clock",
         [](Options& o, const std::string&) { return o.headless = true; }},
        {"--frames", "N", "run N frames (1 to 2147483647), then exit",
         [](Options& o, const std::string& v) {
             long n;
             // ToLong has to come first: n has no value until it succeeds.
             if (!ToLong(v, n) || n < 1 || n > kMaxFrames) return false;
             o.frames = n;
             return true;
         }},
        {"--run-seconds", "S", "run S seconds of game time (more than 0), then exit",
         [](Options& o, const std::string& v) {
             double s;
             if (!ToDouble(v, s) || s <= 0 || s > kMaxRunSeconds) return false;
             o.runSeconds = s;
             return true;
         }},
        {"--fixed-dt", "S", "frame length of headless runs, 0.0001 to 10 s (default 1/60)",
         [](Options& o, const std::string& v) {
             double s;
             if (!ToDouble(v, s) || s < kMinFixedDt || s > kMaxFixedDt) return false;
             o.fixedDt = s;
             return true;
         }},
        {"--clock", "ISO-8601",
         "set the wall clock at start (a text without a zone is local time), e.g. "
         "2026-12-17T09:30:00+08:00",
         [](Options& o, const std::string& v) {
             auto ms = engine::automation::ParseClock(v);
             if (!ms) return false;
             o.clockMs = *ms;
             return true;
         }},
        {"--scene", "NAME", "start in scene NAME instead of the game's first scene",
         [](Options& o, const std::string& v) {
             o.scene = v;
             return !v.empty();
         }},
        {"--first-frame-mark", nullptr,
         "print FIRST_FRAME <unix ms> on stdout after the first presented frame and MAIN_FRAME "
         "<unix ms> after the main scene's first",
         [](Options& o, const std::string&) { return o.firstFrameMark = true; }},
        {"--trace-startup", "FILE",
         "write the start-up's steps (step, start and end in ms since the process started, "
         "thread) to FILE once the main scene shows; --log-level D logs them too",
         [](Options& o, const std::string& v) {
             o.traceStartup = v;
             return !v.empty();
         }},
        {"--window", "WxH", "window size in pixels (default 450x800)",
         [](Options& o, const std::string& v) {
             size_t x = v.find('x');
             long w, h;
             // "450x800" splits at index 3 into 450 and 800; "450x800x2" leaves "800x2", which
             // ToLong refuses. The npos test goes first because x is used as an offset after it.
             // The upper bound also keeps the casts to int below lossless.
             if (x == std::string::npos || !ToLong(v.substr(0, x), w) ||
                 !ToLong(v.substr(x + 1), h) || w < 64 || h < 64 || w > 16384 || h > 16384)
                 return false;
             o.windowWidth = static_cast<int>(w);
             o.windowHeight = static_cast<int>(h);
             return true;
         }},
        {"--renderer", "auto|software|accelerated",
         "how the window is drawn (default auto: software where there is no GPU)",
         [](Options& o, const std::string& v) {
             o.renderer = v;
             return v == "auto" || v == "software" || v == "accelerated";
         }},
        {"--safe-area", "L,T,R,B", "simulate a notch: insets of the safe area in design units",
         [](Options& o, const std::string& v) {
             // Only emptiness is refused here; Run parses the four insets and exits with 2 when
             // they are malformed.
             o.safeArea = v;
             return !v.empty();
         }},
        {"--screenshot", "FILE", "write a PNG of the last frame before exit",
         [](Options& o, const std::string& v) {
             o.screenshot = v;
             return !v.empty();
         }},
        {"--automation", "stdio|PORT", "take JSON-line commands on stdin or a loopback port",
         [](Options& o, const std::string& v) {
             o.automation = v;
             return !v.empty();
         }},
        {"--language", "en|zh",
         "show the game in English or Chinese (default: the language setting, else the locale)",
         [](Options& o, const std::string& v) {
             o.language = v;
             return BaseFramework::Localization::LanguageCode(v).has_value();
         }},
        {"--assets", "DIR", "read assets from DIR (default: the installed assets)",
         [](Options& o, const std::string& v) {
             o.assetsDir = v;
             return !v.empty();
         }},
        {"--settings", "FILE",
         "read settings from FILE (default: the shipped settings.json, with "
         "$XDG_CONFIG_HOME/eggidle/settings.json laid over it when present)",
         [](Options& o, const std::string& v) {
             o.settingsFile = v;
             return !v.empty();
         }},
        {"--data-dir", "DIR", "keep player data in DIR (default: $XDG_DATA_HOME/eggidle)",
         [](Options& o, const std::string& v) {
             o.dataDir = v;
             return !v.empty();
         }},
        {"--log-level", "LEVEL", "lowest log level written (V, D, I, W, E, A or a name)",
         [](Options& o, const std::string& v) {
             o.logLevel = v;
             return BaseFramework::Log::ParseLevel(v).has_value();
         }},
        {"--log-file", "FILE", "also write log lines to FILE",
         [](Options& o, const std::string& v) {
             o.logFile = v;
             return !v.empty();
         }},
    };
    return flags;
}

}  // namespace

// Values are applied from left to right, so a repeated flag keeps its last value. --help and
// --version only set a field: the words after them are still parsed and can still fail.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word.rfind("--", 0) != 0) {
            // A single dash flag such as "-h" is refused, while a lone "-" counts as a positional
            // word.
            if (word.size() > 1 && word[0] == '-') {
                error = "unknown flag " + word + " (see --help)";
                return std::nullopt;
            }
            o.positional.push_back(word);
            continue;
        }
        std::string value;
        bool inlineValue = false;
        // Only the first "=" splits, so "--settings=a=b.json" gives the value "a=b.json".
        // inlineValue tells "--scene=" (an empty value, which apply refuses) from "--scene", which
        // takes the next word.
        if (size_t eq = word.find('='); eq != std::string::npos) {
            value = word.substr(eq + 1);
            word = word.substr(0, eq);
            inlineValue = true;
        }
        // Names must match in full; "--frame" does not stand for "--frames".
        const Flag* flag = nullptr;
        for (const Flag& f : Flags())
            if (word == f.name) flag = &f;
        if (!flag) {
            error = "unknown flag " + word + " (see --help)";
            return std::nullopt;
        }
        if (flag->arg && !inlineValue) {
            if (i + 1 >= argc) {
                error = word + " needs a value: " + flag->arg;
                return std::nullopt;
            }
            // The next word is taken whatever it starts with, so a value may begin with a dash.
            // Advancing i keeps the loop from reading it again as a flag.
            value = argv[++i];
        }
        if (!flag->apply(o, value)) {
            error = "bad value for " + word + ": '" + value + "' (expected " +
                    (flag->arg ? std::string(flag->arg) + ": " : std::string()) + flag->help + ")";
            return std::nullopt;
        }
    }
    // Just the first word is checked; the rest are the command's arguments, which the command
    // counts itself. No positional words at all means play.
    if (!o.positional.empty() && !IsCommand(o.positional[0])) {
        error = "unknown command '" + o.positional[0] + "' (see --help)";
        return std::nullopt;
    }
    if (o.assetsDir.empty()) o.assetsDir = DefaultAssetsDir();
    return o;
}

// A new command has to be added here, or ParseOptions refuses it before it can run.
bool IsCommand(const std::string& word) {
    return word == "tables" || word == "records";
}

std::string DefaultAssetsDir() {
    // $EGGIDLE_ASSETS, then the installed assets beside the program (../share/eggidle), then
    // ./assets of a checkout, then the assets of the tree the program was built from, so the
    // game starts from any working directory, installed or not.
    if (const char* env = std::getenv("EGGIDLE_ASSETS"); env && *env) return env;
    if (auto installed = engine::Services::InstalledAssetsDir(); !installed.empty())
        return installed.string();
    // With the error code, a failed lookup reads as "not there" instead of throwing. Testing for
    // the scenes folder keeps an unrelated folder named assets from being picked.
    std::error_code ec;
    if (std::filesystem::is_directory("assets/scenes", ec)) return "assets";
    return EGGIDLE_BUILT_ASSETS;
}

std::string HelpText() {
    // Every description starts in one column, wide enough for the longest left-hand side.
    const std::vector<std::pair<std::string, std::string>> usage = {
        {"eggidle [flags]", "play"},
        {"eggidle tables [DIR]", "print the game tables as JSON (default assets/config)"},
        {"eggidle records [--data-dir DIR]", "print the stored player records as JSON"},
    };
    std::vector<std::pair<std::string, std::string>> flags;
    for (const Flag& f : Flags())
        flags.emplace_back(std::string(f.name) + (f.arg ? std::string(" ") + f.arg : ""), f.help);
    size_t width = 0;
    for (const auto& [left, help] : usage) width = std::max(width, left.size() + 7);
    for (const auto& [left, help] : flags) width = std::max(width, left.size() + 2);
    auto line = [&](std::string left, const std::string& help) {
        // resize pads a short text but would cut one longer than width, so width has to cover
        // every line passed in.
        left.resize(width, ' ');
        return left + "  " + help + "\n";
    };
    std::string out;
    for (size_t i = 0; i < usage.size(); ++i)
        out += line((i == 0 ? "usage: " : "       ") + usage[i].first, usage[i].second);
    out += "\nflags:\n";
    for (const auto& [left, help] : flags) out += line("  " + left, help);
    return out;
}

}  // namespace app
