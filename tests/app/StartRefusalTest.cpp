#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/RunGame.h"
#include "support/TestKit.h"

namespace fs = std::filesystem;

namespace {

// The game does not run on what it cannot use: settings it cannot read and tables it cannot play
// with end the start with exit code 2 and the reason on standard error, whatever the log level.
TEST(StartRefusal, UnreadableSettingsAndUnusableTablesExitTwoSayingWhy) {
    testkit::TempDir tmp{"eggidle-refusal"};
    tmp.Write("broken.json", "{\"cash\": ");
    // The shipped assets with one table broken: every other entry is the shipped one.
    const fs::path assets = tmp / "assets";
    fs::create_directories(assets / "config");
    for (const auto& entry : fs::directory_iterator(EGGIDLE_SOURCE_DIR "/assets"))
        if (entry.path().filename() != "config")
            fs::create_symlink(entry.path(), assets / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(EGGIDLE_SOURCE_DIR "/assets/config"))
        fs::copy_file(entry.path(), assets / "config" / entry.path().filename());
    testkit::WriteFile(assets / "config" / "playerGrade.csv", "h\nh\nh\n");

    struct Case {
        std::string args;
        std::string said;
    };
    const Case cases[] = {
        {"--settings " + (tmp / "missing.json").string(),
         "cannot read the settings file " + (tmp / "missing.json").string()},
        {"--settings " + (tmp / "broken.json").string(),
         "the settings file " + (tmp / "broken.json").string() + " is not usable"},
        // Through the loading screen, and straight into the main scene.
        {"--assets " + assets.string(), "the game tables cannot be used: config/playerGrade"},
        {"--assets " + assets.string() + " --scene Main",
         "the game tables cannot be used: config/playerGrade"},
    };
    for (const Case& c : cases) {
        testkit::TempDir data{"eggidle-refusal-data"};
        testkit::GameRun r = testkit::RunGame(
            "--headless --frames 600 --data-dir " + data.str() + " " + c.args, true);
        EXPECT_EQ(r.exitCode, 2) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << c.args << "\n" << r.out;
    }
}

// libcurl is loaded while the game starts, not linked: a machine where it cannot be loaded
// still shows the start screens, and each request that cannot go out says why in the log (the
// loading screen then offers its retry).
TEST(StartRefusal, WithoutLibcurlTheStartScreensStillRunAndSayWhyNothingIsSent) {
    testkit::TempDir libs{"eggidle-no-curl"};
    libs.Write("libcurl.so.4", "");  // not a library: cannot be loaded
    testkit::TempDir data{"eggidle-no-curl-data"};
    const char* before = std::getenv("LD_LIBRARY_PATH");
    const std::string kept = before ? before : "";
    setenv("LD_LIBRARY_PATH", libs.str().c_str(), 1);
    testkit::GameRun r =
        testkit::RunGame("--headless --frames 120 --data-dir " + data.str(), /*mergeErr=*/true);
    if (before)
        setenv("LD_LIBRARY_PATH", kept.c_str(), 1);
    else
        unsetenv("LD_LIBRARY_PATH");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("[Http] a request was not sent: no HTTP in this process: cannot load "
                         "libcurl.so.4"),
              std::string::npos)
        << r.out;
}

}  // namespace
