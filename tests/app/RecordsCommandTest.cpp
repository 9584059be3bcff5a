/*
 * Runs the game's records command over temporary data directories and parses the JSON it prints.
 * The first test lets a short headless run create the records; the second stores them from inside
 * the test process, through the same services the game uses, and then runs the command. In both,
 * the writer finishes before the command reads, and both sides share one data directory and the
 * shipped settings.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <nlohmann/json.hpp>
#include "support/RunGame.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/App.h"
#include "engine/services/Services.h"
#include "engine/services/prefs/PrefsStore.h"
#include "session/records/PlayerData.h"
#include "support/TestKit.h"

using session::AccountInfo;
using session::PlayerData;

namespace {

using testkit::RunGame;

// Starts with a blank because it is appended straight after the directory path.
const std::string kSettings = " --settings " EGGIDLE_SOURCE_DIR "/assets/settings.json";

TEST(RecordsCommandTest, AHeadlessRunLeavesTheSevenDefaultRecords) {
    testkit::TempDir dir("eggidle-records-cmd");
    ASSERT_EQ(RunGame("--headless --frames 3 --data-dir " + dir.str() + kSettings).exitCode, 0);
    testkit::GameRun r = RunGame("records --data-dir " + dir.str() + kSettings);
    ASSERT_EQ(r.exitCode, 0);
    // The ordered variant keeps the keys as printed; plain nlohmann::json would sort them, putting
    // AccountInfo first, and the comparison below could not check the order.
    auto json = nlohmann::ordered_json::parse(r.out);
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"UserInfo", "TaskInfo", "SettingInfo", "AccountInfo",
                                              "TimeInfo", "CounterInfo", "DeviceInfo"}));
    EXPECT_EQ(json["UserInfo"]["coin"], 200.0);
    EXPECT_EQ(json["UserInfo"]["stationLv"][0], 1);
    EXPECT_EQ(json["AccountInfo"]["user_id"], 0);
    EXPECT_EQ(json["TimeInfo"]["lastQuitNetTime"], "0001-01-01T00:00:00");
    EXPECT_EQ(json["CounterInfo"]["isUserGuideFinish"], false);
    EXPECT_EQ(json["SettingInfo"]["isMusicOn"], true);
    EXPECT_EQ(json["DeviceInfo"]["availiableState"], false);
}

TEST(RecordsCommandTest, ShowsTheAccountDecipheredWithItsTokensMasked) {
    testkit::TempDir dir("eggidle-records-cmd");
    {
        engine::App app;
        engine::ServicesOptions options;
        options.dataDir = dir.str();
        options.settingsFile = EGGIDLE_SOURCE_DIR "/assets/settings.json";
        ASSERT_TRUE(engine::Services::Start(options).ok());
        AccountInfo& a = PlayerData::accountInfo();
        a.user_id = 77;
        // All three tokens contain "secret", so the single search of the raw output below covers
        // them wherever they might appear; the phone and openid lack the word and are expected in
        // clear.
        a.authorization = "session-secret";
        a.phone = "13812345678";
        a.wxToken.access_token = "wx-access-secret";
        a.wxToken.refresh_token = "wx-refresh-secret";
        a.wxToken.openid = "open-1";
        a.Save();
        // Stored past the record classes, as text that does not parse: the command must still
        // succeed and print it as a JSON string.
        engine::Services::Prefs().SetString("UserInfo", "not json");
        // Ends this process's use of the data directory before the command opens it, and while the
        // App is still alive.
        engine::Services::Shutdown();
    }
    testkit::GameRun r = RunGame("records --data-dir " + dir.str() + kSettings);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.find("secret"), std::string::npos) << r.out;
    auto json = nlohmann::ordered_json::parse(r.out);
    EXPECT_EQ(json["AccountInfo"]["user_id"], 77);
    EXPECT_EQ(json["AccountInfo"]["authorization"], "***");
    EXPECT_EQ(json["AccountInfo"]["phone"], "13812345678");
    EXPECT_EQ(json["AccountInfo"]["wxToken"]["access_token"], "***");
    EXPECT_EQ(json["AccountInfo"]["wxToken"]["refresh_token"], "***");
    EXPECT_EQ(json["AccountInfo"]["wxToken"]["openid"], "open-1");
    EXPECT_EQ(json["UserInfo"], "not json");  // shown as stored
    EXPECT_TRUE(json["TaskInfo"].is_null());  // never written, and the view writes nothing
    // A second run tells whether the first one stored a default: had it done so, TaskInfo would no
    // longer be null here.
    testkit::GameRun again = RunGame("records --data-dir " + dir.str() + kSettings);
    EXPECT_TRUE(nlohmann::ordered_json::parse(again.out)["TaskInfo"].is_null());
}

}  // namespace
