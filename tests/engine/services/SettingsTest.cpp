/*
 * Checks how settings documents are loaded, laid over one another and read by dotted path. The
 * first tests feed JSON text straight to the current Settings; the others go through
 * Services::Start, which picks the files from its options and the environment. Where a load or an
 * overlay is refused, the tests read an earlier value again to show that the document in use did
 * not change.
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
    // The port is the number 8080, and it is not turned into "8080": a value of another kind
    // counts as absent and gives the fallback.
    EXPECT_EQ(s.GetString("cash.port", "fb"), "fb");
    // The path runs on through a string, which has no members, so the lookup ends in the fallback
    // too.
    EXPECT_EQ(s.GetString("cash.url.deeper", "fb"), "fb");
    EXPECT_EQ(s.GetInt("nothing.here", 7), 7);
    // Neither a nor a.b exists yet; Set has to make the objects on the way down.
    s.Set("a.b.c", "x");
    EXPECT_EQ(s.GetString("a.b.c"), "x");
    // This parses, but its root is an array; the next text does not parse at all. Both must be
    // refused.
    EXPECT_FALSE(s.LoadText("[1]"));
    EXPECT_FALSE(s.LoadText("{broken"));
    EXPECT_EQ(s.GetString("cash.url"), "http://127.0.0.1:1/api");  // kept after a failed load
}

TEST(Settings, ShippedFileIsValidJsonAndServicesLoadIt) {
    testkit::TempDir dir;
    App app{AppConfig{.echoConsole = false}};
    ASSERT_TRUE(Services::Start(
        {.dataDir = (dir / "data").string(), .assetsDir = EGGIDLE_SOURCE_DIR "/assets"}));
    EXPECT_TRUE(Settings::Current().document().is_object());
    EXPECT_FALSE(Settings::Current().document().empty());
    EXPECT_EQ(Services::DataDir(), dir / "data");
}

TEST(Settings, OverlayMergesObjectsAndReplacesEverythingElse) {
    App app{AppConfig{.echoConsole = false}};
    auto& s = Settings::Current();
    ASSERT_TRUE(s.LoadText(R"({"cash":{"url":"u","timeoutSeconds":30},"faults":{"a":1},"n":1})"));
    ASSERT_TRUE(s.OverlayText(R"({"cash":{"url":"v"},"faults":null,"language":"en"})"));
    EXPECT_EQ(s.GetString("cash.url"), "v");
    EXPECT_EQ(s.GetInt("cash.timeoutSeconds"), 30);  // a member the override lacks stays
    // A null in the override is stored as a value and replaces the whole object; it does not
    // remove the member, as a JSON merge patch would.
    EXPECT_TRUE(s.Find("faults")->is_null());
    EXPECT_EQ(s.GetString("language"), "en");
    EXPECT_EQ(s.GetInt("n"), 1);
    for (const char* bad : {"[1]", "{broken", "\"en\""}) {
        EXPECT_FALSE(s.OverlayText(bad)) << bad;
        EXPECT_EQ(s.GetString("cash.url"), "v") << bad;  // a bad override changes nothing
    }
}

// The installed game's settings: the shipped document with the player's override over it, found
// through XDG_CONFIG_HOME (else HOME); a --settings file is a whole document and takes none.
TEST(Settings, PlayersOverrideIsLaidOverTheShippedSettingsUnlessAFileIsGiven) {
    testkit::TempDir dir;
    std::filesystem::create_directories(dir / "config" / "eggidle");
    testkit::WriteFile(dir / "config" / "eggidle" / "settings.json",
                       R"({"language":"en","cash":{"timeoutSeconds":5}})");
    testkit::ScopedEnv xdg("XDG_CONFIG_HOME", (dir / "config").c_str());
    // The path follows from the environment alone, before any Start.
    EXPECT_EQ(Services::UserSettingsFile(), dir / "config" / "eggidle" / "settings.json");
    {
        App app{AppConfig{.echoConsole = false}};
        ASSERT_TRUE(Services::Start(
            {.dataDir = (dir / "data").string(), .assetsDir = EGGIDLE_SOURCE_DIR "/assets"}));
        EXPECT_EQ(Settings::Current().GetString("language"), "en");
        EXPECT_EQ(Settings::Current().GetInt("cash.timeoutSeconds"), 5);
        EXPECT_FALSE(Settings::Current().GetString("cash.url").empty());  // shipped value kept
    }
    {
        App app{AppConfig{.echoConsole = false}};
        // The same shipped document, now named explicitly. XDG_CONFIG_HOME still points at the
        // override, so a missing language shows that the override was passed over.
        ASSERT_TRUE(Services::Start({.settingsFile = EGGIDLE_SOURCE_DIR "/assets/settings.json",
                                     .dataDir = (dir / "data").string()}));
        EXPECT_FALSE(Settings::Current().Has("language"));
    }
    {
        testkit::WriteFile(dir / "config" / "eggidle" / "settings.json", "{not json");
        App app{AppConfig{.echoConsole = false}};
        // The capture has to be in place before Start, which is where the unreadable override gets
        // reported.
        testkit::LogCapture log;
        ASSERT_TRUE(Services::Start(
            {.dataDir = (dir / "data").string(), .assetsDir = EGGIDLE_SOURCE_DIR "/assets"}));
        // The shipped value, not the 5 of the earlier override: a broken override is dropped whole
        // and Start still succeeds.
        EXPECT_EQ(Settings::Current().GetInt("cash.timeoutSeconds"), 30);
        EXPECT_TRUE(log.Has("is not used")) << log.Joined();
    }
    // With this variable out of the way, the path is built from HOME with .config added.
    testkit::ScopedEnv noXdg("XDG_CONFIG_HOME", nullptr);
    testkit::ScopedEnv home("HOME", "/home/player");
    EXPECT_EQ(Services::UserSettingsFile(), "/home/player/.config/eggidle/settings.json");
}

}  // namespace
