/*
 * Exercises Settings as the services use it: parsing JSON text, reading typed values by dotted
 * path, and being filled by Services::Start. Both tests create an App and then work on the object
 * Settings::Current() returns.
 */
#include "engine/services/settings/Settings.h"

#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/services/Services.h"
#include "support/TestKit.h"

using namespace engine;

namespace {

TEST(Settings, DottedPathsWithFallbacksForMissingAndMistypedValues) {
    App app{AppConfig{.echoConsole = false}};
    auto& s = Settings::Current();
    ASSERT_TRUE(s.LoadText(R"({"cash":{"url":"http://127.0.0.1:1/api","port":8080,"on":true}})"));
    EXPECT_EQ(s.GetString("cash.url"), "http://127.0.0.1:1/api");
    EXPECT_EQ(s.GetInt("cash.port"), 8080);
    EXPECT_TRUE(s.GetBool("cash.on"));
    // The port is stored as a number, so reading it as a string gives the fallback. The next path
    // tries to descend into a string value and falls back too.
    EXPECT_EQ(s.GetString("cash.port", "fb"), "fb");
    EXPECT_EQ(s.GetString("cash.url.deeper", "fb"), "fb");
    EXPECT_EQ(s.GetInt("nothing.here", 7), 7);
    s.Set("a.b.c", "x");
    EXPECT_EQ(s.GetString("a.b.c"), "x");
    EXPECT_FALSE(s.LoadText("[1]"));
    EXPECT_FALSE(s.LoadText("{broken"));
    EXPECT_EQ(s.GetString("cash.url"), "http://127.0.0.1:1/api");  // kept after a failed load
}

TEST(Settings, ShippedFileIsValidJsonAndServicesLoadIt) {
    // Declared before the App, so the App is destroyed first and the folder object outlives it.
    testkit::TempDir dir;
    App app{AppConfig{.echoConsole = false}};
    ASSERT_TRUE(Services::Start(
        {.dataDir = (dir / "data").string(), .assetsDir = EGGIDLE_SOURCE_DIR "/assets"}));
    EXPECT_TRUE(Settings::Current().document().is_object());
    EXPECT_FALSE(Settings::Current().document().empty());
    EXPECT_EQ(Services::DataDir(), dir / "data");
}

}  // namespace
