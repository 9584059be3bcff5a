// The framework's native wrappers against the desktop stand-ins of the plug-in classes.

#include "_Base/native/AndroidNative.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <date/date.h>

#include "_Base/localization/LocalUtil.h"
#include "_Base/native/SystemInfoUtil.h"
#include "_Base/native/iOSNative.h"
#include "engine/core/App.h"
#include "engine/services/device/Device.h"
#include "sdk/native/NativePlugins.h"

using BaseFramework::QuitUtil;
using Native = BaseFramework::AndroidNative;

namespace {

/// Sets an environment variable for one test and puts the old value back.
class EnvVar {
  public:
    // Copies the old value before changing it, because the pointer from getenv may stop being
    // valid after setenv. A null value removes the variable for the test.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // A variable that did not exist before is removed again rather than left empty; the optional
    // keeps the two cases apart.
    ~EnvVar() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    // Only the pointer is kept, so the name must outlive this object. The string literals used
    // here do.
    const char* name_;
    std::optional<std::string> old_;
};

engine::AppConfig Quiet() {
    engine::AppConfig c;
    c.echoConsole = false;
    return c;
}

class NativeBridge : public ::testing::Test {
  protected:
    // Built as a member, so the application already exists when SetUp registers the plug-ins. Each
    // test gets a new fixture and with it a new application.
    engine::App app{Quiet()};
    void SetUp() override { sdk::RegisterNativePlugins(); }
};

// Milliseconds since the Unix epoch for a full hour in UTC. It does not read TZ, so expected
// values do not depend on the zone a test sets. Shanghai is eight hours ahead: 13 here means 21:00
// there.
int64_t UtcMs(int y, unsigned m, unsigned d, int h) {
    using namespace std::chrono;
    auto t = date::sys_days(date::year(y) / date::month(m) / date::day(d)) + hours(h);
    return duration_cast<milliseconds>(t.time_since_epoch()).count();
}

}  // namespace

TEST_F(NativeBridge, ThePluginObjectGivesTheBuildsVersionAndAStableId) {
    EXPECT_EQ(AndroidNative::GetVersionCode(), EGGIDLE_VERSION_CODE);
    const std::string id = NativeUtil::GetUUID();
    EXPECT_FALSE(id.empty());
    // Asking a second time, through the other class, must give the same id.
    EXPECT_EQ(AndroidNative::GetUUID(), id);
    EXPECT_TRUE(AndroidNative::currentActivity());
    EXPECT_EQ(AndroidNative::currentActivity(), Native::currentActivity());
}

TEST_F(NativeBridge, LocaleComesFromTheEnvironment) {
    // Both variables take precedence over LANG in POSIX locale lookup. They are removed so that
    // the LANG set below decides, whatever the machine's own settings are.
    EnvVar all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr);
    {
        // Lives until the end of this block, so LANG is back to its old value before the next
        // block sets it. "zh_CN.UTF-8" splits into language zh and country CN, and the encoding is
        // ignored.
        EnvVar lang("LANG", "zh_CN.UTF-8");
        EXPECT_EQ(Native::Local::GetCountry("US"), "CN");
        EXPECT_EQ(Native::Local::GetLanguage("en"), "zh");
        EXPECT_EQ(BaseFramework::LocalUtil::GetLanguage("en"), "zh");
    }
    {
        // A locale naming no country or language: the caller's defaults.
        EnvVar lang("LANG", "C");
        EXPECT_EQ(Native::Local::GetCountry("US"), "US");
        EXPECT_EQ(Native::Local::GetLanguage("en"), "en");
        EXPECT_EQ(BaseFramework::LocalUtil::GetCountry("CN"), "CN");
    }
}

TEST_F(NativeBridge, NotificationsByDayFollowTheLocalCalendar) {
    // Days and hours are counted in local time, so the zone is fixed before the first notification
    // is set.
    EnvVar tz("TZ", "Asia/Shanghai");
    // 31 March, 21:00 in Shanghai.
    app.clock().SetWallClockMs(UtcMs(2025, 3, 31, 13));
    Native::Notification::Init("org.eggidle.MainActivity");
    // One day ahead at hour 20, without repetition.
    Native::Notification::Set("快回来领取金币", 1, 20);
    // The longer form adds a repeat interval in days: starting today, every 2 days, at hour 9.
    Native::Notification::Set("每两天", 0, 2, 9);
    // Title, text, 1 day ahead, repeating every day at hour 8, then the loop key and the loop
    // index.
    Native::Notification::Set("t1|t2", "m1|m2", 1, 1, 8, "daily", 3);

    // A reference to the live schedule, so the check after Clean() sees the emptied list.
    auto& schedule = sdk::NotificationSchedule::Current();
    EXPECT_TRUE(schedule.initialised);
    EXPECT_EQ(schedule.activityClass, "org.eggidle.MainActivity");
    ASSERT_EQ(schedule.entries.size(), 3u);
    const auto& once = schedule.entries[0];
    EXPECT_EQ(once.triggerAtMillis, UtcMs(2025, 4, 1, 12));  // 1 April, 20:00 local
    EXPECT_EQ(once.intervalMillis, 0);
    EXPECT_EQ(once.type, 1);
    // No title was passed, so the product name stands in for it.
    EXPECT_EQ(once.title, Native::Notification::ProductName());
    EXPECT_EQ(once.text, "快回来领取金币");
    const auto& repeating = schedule.entries[1];
    // A time that has already passed is handed on as it is, not moved to the next repetition.
    EXPECT_EQ(repeating.triggerAtMillis, UtcMs(2025, 3, 31, 1));  // today 09:00, already past
    EXPECT_EQ(repeating.intervalMillis, 2 * 86'400'000LL);
    const auto& looped = schedule.entries[2];
    EXPECT_EQ(looped.triggerAtMillis, UtcMs(2025, 4, 1, 0));
    // The lists separated by "|" arrive unsplit.
    EXPECT_EQ(looped.title, "t1|t2");
    EXPECT_EQ(looped.text, "m1|m2");
    EXPECT_EQ(looped.loopKey, "daily");
    EXPECT_EQ(looped.loopIndex, 3);

    Native::Notification::Clean();
    EXPECT_TRUE(schedule.entries.empty());
}

TEST_F(NativeBridge, TablesBecomeJavaMaps) {
    // A null table gives an empty object handle, not an empty Java map.
    EXPECT_FALSE(Native::ConvertDictToHashMap(nullptr));
    std::map<std::string, std::string> dict{{"level", "12"}, {"channel", "wx"}};
    engine::JavaObject map = Native::ConvertDictToHashMap(&dict);
    ASSERT_TRUE(map);
    EXPECT_EQ(map.Call<int32_t>("size"), 2);
    EXPECT_EQ(map.Call<std::string>("get", std::string("channel")), "wx");
}

TEST_F(NativeBridge, QuitSavesFirstAndEndsTheAppAFifthOfASecondLater) {
    std::vector<std::string> steps;
    // The network time never arrives: storing it only starts the request.
    QuitUtil::SetHooks({[&] { steps.push_back("quit time requested"); },
                        [&] {
                            steps.push_back("records saved");
                            throw std::runtime_error("disk full");
                        }});
    QuitUtil::Quit();
    // The second hook throws, yet Quit returns normally and the application still ends below. A
    // failed save must not keep the player from quitting.
    EXPECT_EQ(steps, (std::vector<std::string>{"quit time requested", "records saved"}));
    EXPECT_FALSE(app.quitRequested());
    // 0.15 s is short of the 0.2 s delay, and the next step brings the total to 0.25 s. Staying
    // clear of the exact limit avoids rounding trouble.
    app.Advance(0.15);
    EXPECT_FALSE(app.quitRequested());
    app.Advance(0.1);
    EXPECT_TRUE(app.quitRequested());
}

TEST_F(NativeBridge, KillProcessEndsTheApp) {
    Native::Quit::KillProcess();
    // Unlike QuitUtil::Quit, this takes effect without advancing the clock.
    EXPECT_TRUE(app.quitRequested());
}

TEST_F(NativeBridge, BlurUsesTheRenderersDevice) {
    // Both devices report 512 of memory, so only the name differs. An Adreno 506 passes by its
    // model number; the software renderer has no such number and falls below the memory limit.
    engine::Device::SetGraphicsDevice("Adreno (TM) 506", 512);
    EXPECT_TRUE(BaseFramework::SystemInfoUtil::IsGpuSupportBlur());
    engine::Device::SetGraphicsDevice("llvmpipe (LLVM 15.0.6, 256 bits)", 512);
    EXPECT_FALSE(BaseFramework::SystemInfoUtil::IsGpuSupportBlur());
}

// A plain TEST rather than the fixture, whose SetUp would register the plug-in classes.
TEST(NativeBridgeMissing, AMissingPluginClassIsTheCallersError) {
    engine::App app{Quiet()};
    // Nothing registered: the class is missing, as on a phone without the plug-in.
    EXPECT_THROW(Native::AssetBundleUtil::ReadAllBytes("pkg"), engine::JavaException);
    EXPECT_THROW(AndroidNative::GetVersionCode(), engine::JavaException);
    // An empty name never reaches the native side.
    EXPECT_EQ(Native::AssetBundleUtil::ReadAllBytes(""), std::nullopt);
}

TEST(IOSNative, NotificationsAreOff) {
    BaseFramework::iOSNative::Notification::Register();
    BaseFramework::iOSNative::Notification::Set("x", 1, 20, true, false);
    // Still off after registering and setting a notification; the calls also work without an
    // application.
    EXPECT_FALSE(BaseFramework::iOSNative::Notification::IsEnabled());
}
