#include "app/Run.h"

#include <cmath>
#include <cstdio>

#include "engine/core/App.h"

namespace app {

namespace {

/// Frames a headless run lasts: --frames wins, else --run-seconds on the fixed step.
long HeadlessFrameLimit(const Options& o) {
    if (o.frames) return *o.frames;
    if (o.runSeconds) return static_cast<long>(std::ceil(*o.runSeconds / o.fixedDt - 1e-9));
    return -1;
}

}  // namespace

int Run(const Options& options) {
    engine::AppConfig config;
    config.virtualClock = true;
    config.fixedDelta = options.fixedDt;
    engine::App application(config);

    if (!options.scene.empty()) {
        if (!application.scenes().Has(options.scene)) {
            std::fprintf(stderr, "eggidle: no scene named '%s'\n", options.scene.c_str());
            return 2;
        }
        application.scenes().LoadScene(options.scene);
    }

    long limit = HeadlessFrameLimit(options);
    if (!options.headless && limit < 0) {
        std::fprintf(stderr,
                     "eggidle: the window is not available in this build; use --headless\n");
        return 2;
    }
    for (long i = 0; (limit < 0 || i < limit) && !application.quitRequested(); ++i)
        application.Step();
    application.Quit();
    return 0;
}

}  // namespace app
