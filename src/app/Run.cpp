#include "app/Run.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>

#include "_Base/dialogs/DialogTypes.h"
#include "_Base/input/TriggerTypes.h"
#include "_Base/log/Log.h"
#include "app/AudioQuitWiring.h"
#include "app/PlayerSession.h"
#include "core/Const.h"
#include "engine/core/App.h"
#include "engine/platform/Platform.h"
#include "engine/services/http/HttpClient.h"
#include "engine/text/Translation.h"
#include "sdk/ads/AdNetwork.h"
#include "sdk/native/NativePlugins.h"
#include "sdk/reports/ReportPlugins.h"
#include "sdk/wechat/WeChatAuth.h"
#include "session/GameManager.h"
#include "session/GameStart.h"

using session::GameManager;
using session::PrefetchMainSceneArt;
using session::RegisterGame;
using session::StartGame;

using core::Const;

namespace app {

namespace {

/// --log-level and --log-file: a developer's level outlives the quiet level the game sets.
void ApplyLogOptions(const Options& options) {
    using BaseFramework::Log;
    if (options.logLevel.empty() && options.logFile.empty()) return;
    auto level = options.logLevel.empty() ? std::optional<Log::LogLevel>(Log::logLevel())
                                          : Log::ParseLevel(options.logLevel);
    if (!level) return;  // the options parser has refused it already
    if (!Log::Configure(*level, options.logFile))
        std::fprintf(stderr, "eggidle: cannot write the log file %s\n", options.logFile.c_str());
    if (!options.logLevel.empty()) GameManager::KeepLogLevel(true);
}

/// The longest the start runs its steps back to back: far more than a start takes, little
/// enough for a start held on a dialog to settle to the frame rate soon.
constexpr double kStartStepsSeconds = 3;

int64_t UnixMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

/// Writes the start-up's steps where --trace-startup asks and, at --log-level D, into the log.
void ReportStartupTrace(const engine::StartupTrace& trace, const Options& options) {
    for (const engine::StartupTrace::Step& step : trace.Steps()) {
        char times[64];
        std::snprintf(times, sizeof times, " %.2f %.2f ", step.startMs, step.endMs);
        BaseFramework::Log::D("StartupTrace", step.name + times + step.thread);
    }
    if (options.traceStartup.empty()) return;
    std::ofstream out(options.traceStartup, std::ios::trunc);
    out << trace.Table();
    if (!out.flush())
        std::fprintf(stderr, "eggidle: cannot write the start-up trace %s\n",
                     options.traceStartup.c_str());
}

/// Marks the first presented frame and the main scene's first in the start-up trace, then
/// closes and reports it; with --first-frame-mark also prints "FIRST_FRAME <unix ms>" and
/// "MAIN_FRAME <unix ms>" on standard output. Render systems run in the order they were added:
/// the window's present comes first.
void MarkFirstFrames(engine::App& app, const Options& options) {
    auto first = std::make_shared<bool>(false);
    auto id = std::make_shared<int>(0);
    *id = app.AddSystem(engine::FramePhase::Render, [&app, &options, first, id] {
        if (app.sceneSwitchedThisFrame()) return;  // the window does not present it
        const std::shared_ptr<engine::StartupTrace>& trace = app.startupTrace();
        if (!*first) {
            *first = true;
            trace->Mark("first frame shown");
            if (options.firstFrameMark) {
                std::printf("FIRST_FRAME %lld\n", static_cast<long long>(UnixMs()));
                std::fflush(stdout);
            }
            // The loading screen's first request is a frame away: libcurl loads while the
            // loading scene is built. Not sooner: while a library loads, a thread being started
            // anywhere waits for the loader (glibc sets up thread-local storage under its lock),
            // and the start makes threads, and SDL opens a library, up to the first frame.
            engine::HttpClient::Preload(trace);
        }
        if (app.scenes().activeSceneName() != Const::Scene::Main) return;
        trace->Mark("main scene shown");
        if (options.firstFrameMark) {
            std::printf("MAIN_FRAME %lld\n", static_cast<long long>(UnixMs()));
            std::fflush(stdout);
        }
        app.EndStepsBackToBack();
        trace->Close();
        ReportStartupTrace(*trace, options);
        app.RemoveSystem(*id);
    });
}

}  // namespace

int Run(const Options& options) {
    engine::platform::PlatformOptions p;
    p.headless = options.headless;
    p.frames = options.frames ? static_cast<int>(*options.frames) : 0;
    p.runSeconds = options.runSeconds.value_or(0);
    p.fixedDt = options.fixedDt;
    p.windowWidth = options.windowWidth;
    p.windowHeight = options.windowHeight;
    if (!options.safeArea.empty()) {
        auto insets = engine::platform::ParseSafeArea(options.safeArea);
        if (!insets) {
            std::fprintf(stderr, "eggidle: --safe-area takes L,T,R,B in design units\n");
            return 2;
        }
        p.safeLeft = (*insets)[0], p.safeTop = (*insets)[1];
        p.safeRight = (*insets)[2], p.safeBottom = (*insets)[3];
    }
    p.screenshot = options.screenshot;
    p.scene = options.scene.empty() ? Const::Scene::Splash : options.scene;
    p.assets = options.assetsDir;
    p.automation = options.automation;
    p.renderer = options.renderer;
    int sessionCode = 0;
    auto end = std::make_shared<SessionEnd>();
    const bool boot = p.scene == Const::Scene::Splash || p.scene == Const::Scene::Loading;
    int beginCode = 0;
    p.beforeWindow = [&] {
        // Work that needs no window starts first, on threads of its own, so that it is done
        // or under way when the window is up: the start screens' pictures, files and glyphs,
        // and the embedded server.
        if (boot || p.scene == Const::Scene::Main) PrefetchMainSceneArt();
        // Before anything reads the time (the embedded server takes its clock from this one).
        if (options.clockMs) engine::App::Current().clock().SetWallClockMs(*options.clockMs);
        beginCode = BeginPlayerSession(options);
        // The game's one name, as on the start screen and the ad cards, in the player's
        // language: the session has picked it, and the window is not open yet.
        p.windowTitle = engine::text::Translate("app_name", "蛋蛋合成");
    };
    std::shared_ptr<engine::StartupTrace> trace;
    int code = engine::platform::RunGame(p, [&](engine::App& app) {
        engine::TraceSpan pluginsSpan("plug-ins, triggers, presentation");
        sdk::RegisterNativePlugins();
        BaseFramework::RegisterTriggerTypes();
        BaseFramework::InstallPresentation(app);
        pluginsSpan.End();
        if ((sessionCode = beginCode) != 0 ||
            (sessionCode = StartPlayerSession(options, end)) != 0) {
            app.Quit();
            return;
        }
        // The stand-ins read their settings and the data directory the session fixed.
        engine::TraceSpan standInsSpan("stand-ins, audio wiring");
        sdk::RegisterAdNetwork();
        sdk::RegisterReportPlugins();
        sdk::RegisterWeChat();
        WireAudioAndQuit();
        standInsSpan.End();
        ApplyLogOptions(options);
        // The loading screen loads the tables; a start in a later scene loads them now.
        engine::TraceSpan registerSpan("register the game");
        if (boot) {
            RegisterGame();
        } else if (!StartGame()) {
            sessionCode = 2;
            app.Quit();
            return;
        }
        registerSpan.End();
        // The boot's steps each wait a frame (the scene switches, the table loader): on the
        // way to the main scene they follow each other at once, not at 60 a second.
        app.RunStepsBackToBack(kStartStepsSeconds);
        MarkFirstFrames(app, options);
        trace = app.startupTrace();
    });
    // A start that never reached the main scene (a network error, a quit on the loading screen)
    // reports what it did.
    if (trace && !trace->closed()) {
        trace->Close();
        ReportStartupTrace(*trace, options);
    }
    if (sessionCode != 0) return sessionCode;
    if (end->saveError) {
        // The player must not take a lost save for a kept one.
        std::fprintf(stderr, "eggidle: the last save did not reach the disk: %s\n",
                     end->saveError->c_str());
        return code != 0 ? code : 1;
    }
    return code;
}

}  // namespace app
