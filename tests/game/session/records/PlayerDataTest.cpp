/*
 * Checks how the player records are read from the preference store, repaired and written back.
 * Tests plant raw text under a record's key before they first ask PlayerData for it, because that
 * first access loads the record and later ones use the copy in memory. Reopen starts a new app
 * over the same directory, so the next access reads the store again. Text that cannot be used as
 * it stands is copied under a ".corrupt" key, and a usable record takes its place. The account
 * record differs in being sealed when written, and its secrets are masked for display.
 */
#include "session/records/PlayerData.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "_Base/events/EventManager.h"
#include "core/UpwardCalls.h"
#include "engine/core/App.h"
#include "engine/services/Services.h"
#include "engine/services/keystore/KeyStore.h"
#include "engine/services/prefs/PrefsStore.h"
#include "support/TestKit.h"

using session::AccountInfo;
using session::CounterInfo;
using session::PlayerData;
using session::SettingInfo;
using session::TaskInfo;

using core::TaskType;
using core::UpwardCalls;
using core::UserInfo;

namespace {

// No scene is loaded, so a record stays unread until the test asks for it. That leaves room to
// plant stored text first.
class PlayerDataTest : public testkit::ServicesTest {
  protected:
    PlayerDataTest() : ServicesTest("eggidle-records") {}

    void SetUp() override { Reopen(); }
    // A new application over the same data directory: a restart of the game.
    void Reopen() { StartApp(); }
    // Looked up on each call, so after a restart the tests reach the store of the new app.
    engine::PrefsStore& store() { return engine::Services::Prefs(); }
    // The marker tells a key that does not exist from one that holds an empty text.
    std::string Stored(const std::string& key) { return store().GetString(key, "<missing>"); }
};

// Reading a record for the first time writes its default without a Save. Records nobody asked for,
// here TaskInfo and DeviceInfo, leave no key behind.
TEST_F(PlayerDataTest, FirstStartWritesADefaultRecordPerRecordTouched) {
    EXPECT_EQ(PlayerData::userInfo().coin, 200);
    EXPECT_EQ(PlayerData::counterInfo().loginTime, 0);
    EXPECT_TRUE(PlayerData::settingInfo().isMusicOn());
    EXPECT_TRUE(store().HasKey("UserInfo"));
    EXPECT_TRUE(store().HasKey("CounterInfo"));
    EXPECT_TRUE(store().HasKey("SettingInfo"));
    EXPECT_FALSE(store().HasKey("TaskInfo"));
    EXPECT_FALSE(store().HasKey("DeviceInfo"));
    // The exact text fixes the member order and the number format: coin is a double and is written
    // as 200.0, while the integer balances have no decimal point.
    EXPECT_EQ(
        Stored("UserInfo"),
        "{\"level\":1,\"experience\":0,\"coin\":200.0,\"diamond\":0,\"redEnvelope\":0,"
        "\"stationLv\":[1,0,0,0,0,0,0,0,0,0,0,0],\"eggBuyCount\":[" +
            [] {
                std::string zeros;
                // Adds a comma before each zero except the first, giving 100 entries.
                for (int i = 0; i < 100; ++i) zeros += i ? ",0" : "0";
                return zeros;
            }() +
            "],\"maxEggLv\":1}");
}

// The text leaves out level, experience, redEnvelope and eggBuyCount; an older or partial record
// must load without losing what it does hold.
TEST_F(PlayerDataTest, MembersMissingFromTheStoredTextKeepTheirDefaults) {
    store().SetString("UserInfo",
                      "{\"coin\":1234.5,\"diamond\":9,\"stationLv\":[3,3,0,0,0,0,0,0,0,0,0,2],"
                      "\"maxEggLv\":4}");
    const UserInfo& u = PlayerData::userInfo();
    EXPECT_EQ(u.coin, 1234.5);
    EXPECT_EQ(u.diamond, 9);
    EXPECT_EQ(u.stationLv[11], 2);
    EXPECT_EQ(u.maxEggLv, 4);
    EXPECT_EQ(u.eggBuyCount, std::vector<int32_t>(100, 0));
    EXPECT_EQ(u.level, 1);
}

// The two stored entries of each array are kept or set to 0 on their own, and the arrays are
// filled up to 12 and 100, the lengths that code indexing them relies on.
TEST_F(PlayerDataTest, ShortOrNegativeStoredArraysAreRepaired) {
    store().SetString("UserInfo", "{\"stationLv\":[5,-1],\"eggBuyCount\":[2,-3]}");
    const UserInfo& u = PlayerData::userInfo();
    ASSERT_EQ(u.stationLv.size(), 12u);
    EXPECT_EQ(u.stationLv[0], 5);
    EXPECT_EQ(u.stationLv[1], 0);  // a bubble is never stored; a negative level is emptied
    ASSERT_EQ(u.eggBuyCount.size(), 100u);
    EXPECT_EQ(u.eggBuyCount[0], 2);
    EXPECT_EQ(u.eggBuyCount[1], 0);
}

TEST_F(PlayerDataTest, ATextThatIsNotARecordIsKeptAsideAndTheGameStartsFresh) {
    struct Case {
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {"UserInfo", "{\"coin\":"},                    // cut short
        {"UserInfo", "[1,2]"},                         // not an object
        {"UserInfo", "{\"coin\":\"lots\"}"},           // a member of the wrong type
        {"TaskInfo", "{\"_dailyTasks\":{\"x\":{}}}"},  // a map key that is not a task kind
        {"AccountInfo", "{\"user_id\":1.5}"},
        {"AccountInfo", "egk1:garbage"},  // sealed form that does not open
    };
    for (const auto& c : cases) {
        // The restart drops the records that the previous case left in memory. DeleteAll then
        // clears the store, including an earlier ".corrupt" copy, so the text takes the plain
        // suffix.
        Reopen();
        store().DeleteAll();
        store().SetString(c.key, c.text);
        // All three records are read in each case: the damaged one falls back to its default, and
        // the other two must be unaffected by it.
        EXPECT_EQ(PlayerData::userInfo().coin, 200) << c.text;
        EXPECT_EQ(PlayerData::accountInfo().user_id, 0) << c.text;
        EXPECT_TRUE(PlayerData::taskInfo().dailyTasks().empty()) << c.text;
        EXPECT_EQ(Stored(std::string(c.key) + ".corrupt"), c.text);
        EXPECT_NE(Stored(c.key), c.text);  // the default record was written in its place
    }
}

// Unlike a text that cannot be read as a record, this one parses, so each bad value is handled
// alone: numbers out of range are clamped, and values of the wrong type fall back to a default.
TEST_F(PlayerDataTest, ADamagedFieldIsRepairedAloneAndTheRestOfTheRecordKept) {
    // 1e400 is beyond the largest double, about 1.8e308. The diamond value is beyond the 64-bit
    // maximum, about 9.2e18, and 1099511627776 is 2 to the power of 40, too large for a 32-bit
    // level.
    const std::string user = R"({"coin":1e400,"diamond":99999999999999999999,"redEnvelope":-5,)"
                             R"("stationLv":[3,1099511627776,"x",2,0,0,0,0,0,0,0,0],"maxEggLv":4})";
    // The daily map mixes a key that is no task number with a good one. The achievement has a text
    // where a count belongs, next to a valid flag.
    const std::string tasks =
        R"({"_dailyTasks":{"x":{"type":2},"2":{"type":2,"currentTime":7}},)"
        R"("_achieveTasks":{"6":{"type":6,"currentTime":"many","isReceived":true}}})";
    store().SetString("UserInfo", user);
    store().SetString("TaskInfo", tasks);
    const UserInfo& u = PlayerData::userInfo();
    EXPECT_EQ(u.coin, std::numeric_limits<double>::max());           // clamped, not 200
    EXPECT_EQ(u.diamond, std::numeric_limits<int64_t>::max());       // clamped to 64 bits
    EXPECT_EQ(u.redEnvelope, 0);                                     // no negative balance
    EXPECT_EQ(u.stationLv[0], 3);                                    // the board is kept
    EXPECT_EQ(u.stationLv[1], std::numeric_limits<int32_t>::max());  // until the table clamps
    EXPECT_EQ(u.stationLv[2], 0);
    EXPECT_EQ(u.stationLv[3], 2);
    EXPECT_EQ(u.maxEggLv, 4);
    const TaskInfo& t = PlayerData::taskInfo();
    ASSERT_EQ(t.dailyTasks().size(), 1u);  // the entry under "x" is dropped, the other kept
    EXPECT_EQ(t.dailyTasks().at(2).currentTime, 7);
    // Only the count falls back to 0; the flag of the same entry keeps its stored value.
    EXPECT_EQ(t.achieveTasks().at(6).currentTime, 0);
    EXPECT_TRUE(t.achieveTasks().at(6).isReceived);
    // A copy is kept even though most of the record was saved, because the repair changes what is
    // stored under the main key.
    EXPECT_EQ(Stored("UserInfo.corrupt"), user);  // the text as it was, kept aside
    EXPECT_EQ(Stored("TaskInfo.corrupt"), tasks);
}

TEST_F(PlayerDataTest, ASecondBadTextDoesNotOverwriteTheFirstKeptOne) {
    store().SetString("CounterInfo", "first");
    // With this key taken, the next bad text gets the suffix ".corrupt.2", so the older copy stays
    // as it was.
    store().SetString("CounterInfo.corrupt", "older");
    // Called for its effect: the load is what moves the bad text aside.
    PlayerData::counterInfo();
    EXPECT_EQ(Stored("CounterInfo.corrupt"), "older");
    EXPECT_EQ(Stored("CounterInfo.corrupt.2"), "first");
}

TEST_F(PlayerDataTest, AnEmptyStoredTextGivesADefaultRecord) {
    store().SetString("TaskInfo", "");
    EXPECT_TRUE(PlayerData::taskInfo().dailyTasks().empty());
    // The default is back in the store without a Save, with both task maps written as empty
    // objects.
    EXPECT_EQ(Stored("TaskInfo"), "{\"_dailyTasks\":{},\"_achieveTasks\":{}}");
}

// Raising the count from 4 to 5 shows the ad and puts the count back to 0, so 5 itself is not
// kept. Setting 4 directly only stores it.
TEST_F(PlayerDataTest, RefuseRewardTimeShowsAnAdOnTheFifthAndIsStoredBelowFive) {
    int ads = 0;
    // Stands in for the real ad call and counts how often the setter asks for one.
    UpwardCalls::Current().showInterstitial = [&] { ++ads; };
    CounterInfo& c = PlayerData::counterInfo();
    c.SetRefuseRewardTime(4);
    EXPECT_EQ(c.refuseRewardTime(), 4);
    EXPECT_EQ(ads, 0);
    c.Save();
    EXPECT_NE(Stored("CounterInfo").find("\"refuseRewardTime\":4"), std::string::npos);
    c.SetRefuseRewardTime(c.refuseRewardTime() + 1);
    EXPECT_EQ(c.refuseRewardTime(), 0);
    EXPECT_EQ(ads, 1);

    store().SetString("CounterInfo", "{\"refuseRewardTime\":4,\"isUserGuideFinish\":true}");
    Reopen();
    // Set again for the new app, so that an ad asked for during the load would be counted.
    UpwardCalls::Current().showInterstitial = [&] { ++ads; };
    // Planted once more after the restart, so the load below reads this text whatever the restart
    // left under the key.
    store().SetString("CounterInfo", "{\"refuseRewardTime\":4,\"isUserGuideFinish\":true}");
    EXPECT_EQ(PlayerData::counterInfo().refuseRewardTime(), 4);
    // The value is worked out from userGuideStep, which this text lacks, so the stored true has no
    // effect.
    EXPECT_FALSE(PlayerData::counterInfo().isUserGuideFinish());  // written, never read
    // Still 1 from the first half: loading a stored 4 does not go through the step that shows an
    // ad.
    EXPECT_EQ(ads, 1);
}

// Each field gets a value other than its default, so a field cleared by mistake shows up as well
// as one left uncleared.
TEST_F(PlayerDataTest, OnDayRefreshClearsOnlyTheDailyCounters) {
    CounterInfo& c = PlayerData::counterInfo();
    c.freeSmashCount = 2;
    c.userGuideStep = 6;
    c.loginTime = 9;
    c.bubbleProductToday = 480;
    c.buyCmashToday = 3;
    c.withDrawCountToday = 1;
    c.isVideoSmash = true;
    c.OnDayRefresh();
    EXPECT_EQ(c.bubbleProductToday, 0);
    EXPECT_EQ(c.buyCmashToday, 0);
    EXPECT_EQ(c.withDrawCountToday, 0);
    EXPECT_EQ(c.freeSmashCount, 2);
    EXPECT_EQ(c.userGuideStep, 6);
    EXPECT_EQ(c.loginTime, 9);
    EXPECT_TRUE(c.isVideoSmash);
    EXPECT_TRUE(c.isUserGuideFinish());
}

// The setters mute the players themselves (SettingPanelTest hears that); with no players yet, as
// here before any scene, they only change the record.
TEST_F(PlayerDataTest, SettingsAreStoredTwiceAndTheirSettersNeedNoPlayers) {
    SettingInfo& s = PlayerData::settingInfo();
    s.SetMusicOn(false);
    s.SetSoundOn(true);
    s.SetVibratorOn(false);
    s.Save();
    // Each switch is written under two names, with and without the underscore, and both must carry
    // the same value.
    EXPECT_EQ(Stored("SettingInfo"),
              "{\"_isMusicOn\":false,\"_isSoundOn\":true,\"_isVibratorOn\":false,"
              "\"isMusicOn\":false,\"isSoundOn\":true,\"isVibratorOn\":false}");
}

TEST_F(PlayerDataTest, TaskRecordsAreMadeOnLookupAndResetOnANewDay) {
    // Counts the red point events of the whole test; the final 1 means that the refresh raises a
    // single event, however many tasks it resets.
    int redPoints = 0;
    BaseFramework::EventManager::AddEvent(
        "CHECKOUT_TASK_REDPOINT",
        BaseFramework::EventHandler<>::Bind(this, 1, [&] { ++redPoints; }));
    TaskInfo& t = PlayerData::taskInfo();
    // These two lines look alike but the order matters: the first lookup creates the login task at
    // 0, and the next one finds it and counts the login as 1.
    EXPECT_EQ(t.GetDailyTask(TaskType::DailyLogin).currentTime, 0);  // made at 0
    EXPECT_EQ(t.GetDailyTask(TaskType::DailyLogin).currentTime, 1);  // then 1
    t.GetDailyTask(TaskType::MergeItem).currentTime = 5;
    t.GetDailyTask(TaskType::MergeItem).isReceived = true;
    // The achievement for the same task kind is a separate record, so the daily values 5 and true
    // must not reach it.
    t.GetAchieveask(TaskType::MergeItem).currentTime = 7;
    EXPECT_EQ(t.GetDailyTask(TaskType::MergeItem).ToString(), "[MergeItem,5,True]");
    t.Save();
    // The map keys are the task numbers as text: 1 for DailyLogin and 2 for MergeItem.
    EXPECT_EQ(Stored("TaskInfo"),
              "{\"_dailyTasks\":{\"1\":{\"type\":1,\"currentTime\":1,\"isReceived\":false},"
              "\"2\":{\"type\":2,\"currentTime\":5,\"isReceived\":true}},"
              "\"_achieveTasks\":{\"2\":{\"type\":2,\"currentTime\":7,\"isReceived\":false}}}");
    t.RefreshDailyTask();
    EXPECT_EQ(t.GetDailyTask(TaskType::MergeItem).currentTime, 0);
    EXPECT_FALSE(t.GetDailyTask(TaskType::MergeItem).isReceived);
    // Read straight from the map, because a lookup through GetDailyTask can itself change the
    // login count.
    EXPECT_EQ(t.dailyTasks().at(1).currentTime, 1);
    EXPECT_EQ(t.GetAchieveask(TaskType::MergeItem).currentTime, 7);
    EXPECT_EQ(redPoints, 1);
}

TEST_F(PlayerDataTest, SavedAndFlushedRecordsSurviveARestart) {
    PlayerData::userInfo().AddCoin(1000, "");
    PlayerData::userInfo().stationLv[5] = 7;
    PlayerData::counterInfo().userGuideStep = 3;
    PlayerData::deviceInfo().udid = "abc";
    // The device record is saved by its own call, and the flush that follows carries it to disk
    // with the rest.
    PlayerData::deviceInfo().Save();
    PlayerData::SaveAllAndFlush();
    Reopen();
    // The default 200 plus the 1000 added.
    EXPECT_EQ(PlayerData::userInfo().coin, 1200);
    EXPECT_EQ(PlayerData::userInfo().stationLv[5], 7);
    EXPECT_EQ(PlayerData::counterInfo().userGuideStep, 3);
    EXPECT_EQ(PlayerData::deviceInfo().udid, "abc");
}

TEST_F(PlayerDataTest, TheAccountRecordIsSealedAtRestAndPlainTextIsStillRead) {
    // Planted as plain JSON, which the load must accept as well as the sealed form. The null phone
    // becomes an empty value.
    store().SetString("AccountInfo",
                      "{\"user_id\":42,\"authorization\":\"secret-token\",\"phone\":null}");
    AccountInfo& a = PlayerData::accountInfo();
    EXPECT_EQ(a.user_id, 42);
    EXPECT_EQ(a.authorization, "secret-token");
    EXPECT_FALSE(a.phone);
    EXPECT_TRUE(a.wxUnionID.IsDefult());
    // The load writes the record back at once, sealed.
    std::string stored = Stored("AccountInfo");
    EXPECT_TRUE(engine::KeyStore::IsSealed(stored));
    // The seal mark alone would not show that the content is hidden, so the token is searched for
    // too.
    EXPECT_EQ(stored.find("secret-token"), std::string::npos);
    // Set after the load, so these values reach the new app only if the sealed text is written and
    // opened again correctly.
    a.wxToken.access_token = "wx-access";
    a.wxUnionID.nickname = "蛋蛋";
    PlayerData::SaveAllAndFlush();
    Reopen();
    EXPECT_EQ(PlayerData::accountInfo().authorization, "secret-token");
    EXPECT_EQ(PlayerData::accountInfo().wxToken.access_token, "wx-access");
    EXPECT_FALSE(PlayerData::accountInfo().wxUnionID.IsDefult());
    // Masking replaces the secrets but keeps harmless members such as the nickname readable.
    auto masked = PlayerData::accountInfo().MaskedJson();
    EXPECT_EQ(masked["authorization"], "***");
    EXPECT_EQ(masked["wxToken"]["access_token"], "***");
    EXPECT_EQ(masked["wxUnionID"]["nickname"], "蛋蛋");
}

TEST(AccountMasking, StoredShapesOfAnyKindKeepOnlyTheirHarmlessParts) {
    using engine::json::Value;
    struct Case {
        const char* stored;
        const char* shown;
    };
    const Case cases[] = {
        {R"({"authorization":"t","wxToken":{"access_token":"a","refresh_token":"r","openid":"o"}})",
         R"({"authorization":"***","wxToken":{"access_token":"***","refresh_token":"***","openid":"o"}})"},
        // Empty texts stay empty (nothing to hide, and it shows that there is no session).
        {R"({"authorization":"","wxToken":{"access_token":""}})",
         R"({"authorization":"","wxToken":{"access_token":""}})"},
        // Shapes the record never has are shown as they are, never a crash.
        {R"({"authorization":7,"wxToken":"plain"})", R"({"authorization":7,"wxToken":"plain"})"},
        {R"({"user_id":1})", R"({"user_id":1})"},
        {R"([1,2])", R"([1,2])"},
        {R"("text")", R"("text")"},
    };
    for (const Case& c : cases) {
        auto v = engine::json::Parse(c.stored);
        ASSERT_TRUE(v) << c.stored;
        // Works in place on the parsed value, which may be an array or a bare text instead of an
        // object.
        AccountInfo::MaskSecrets(*v);
        // Compared as parsed values, so spacing in the two texts does not matter.
        EXPECT_EQ(*v, *engine::json::Parse(c.shown)) << c.stored;
    }
}

TEST_F(PlayerDataTest, AnAccountSealedWithAnotherKeyIsKeptAside) {
    // Any id other than the default 0 will do: it shows below that the old record was not opened.
    PlayerData::accountInfo().user_id = 5;
    PlayerData::SaveAllAndFlush();
    // Copied now, because the load under the new key replaces what is stored here.
    std::string sealed = Stored("AccountInfo");
    // The app is closed before its key is removed, so the next start has to make a new one instead
    // of using a key still in memory.
    app.reset();
    std::filesystem::remove(dir.path() / "keystore");  // a new install key
    StartApp();
    EXPECT_EQ(PlayerData::accountInfo().user_id, 0);
    // The sealed text is kept unchanged, so it could still be opened with the former key.
    EXPECT_EQ(Stored("AccountInfo.corrupt"), sealed);
}

}  // namespace
