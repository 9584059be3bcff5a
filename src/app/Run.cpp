#include "app/Run.h"

#include <cstdio>

#include "_Base/dialogs/DialogTypes.h"
#include "_Base/input/TriggerTypes.h"
#include "app/AudioQuitWiring.h"
#include "app/PlayerSession.h"
#include "engine/core/App.h"
#include "engine/platform/Platform.h"
#include "sdk/native/NativePlugins.h"
#include "session/GameStart.h"

namespace app {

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
    // Until the boot scenes land, the game starts straight in its main scene.
    p.scene = options.scene.empty() ? "Main" : options.scene;
    p.assets = options.assetsDir;
    p.automation = options.automation;
    bool sessionFailed = false;
    int code = engine::platform::RunGame(p, [&](engine::App& app) {
        sdk::RegisterNativePlugins();
        BaseFramework::RegisterTriggerTypes();
        BaseFramework::InstallPresentation(app);
        if (!StartPlayerSession(options)) {
            sessionFailed = true;
            app.Quit();
            return;
        }
        WireAudioAndQuit();
        if (!StartGame()) {
            sessionFailed = true;
            app.Quit();
        }
    });
    return sessionFailed ? 2 : code;
}

}  // namespace app
