/*
 * Checks what the engine reports about the machine it runs on: time zone name, region and
 * language, network interfaces, location and advertising ID, and also which URLs it agrees to
 * open. Zone and locale come from environment variables, which EnvGuard changes for one case at a
 * time. URL opening is watched through a replaced opener, and location through a value put into
 * the settings. The advertising ID test runs two applications one after the other over the same
 * data directory.
 */
#include "engine/services/device/Device.h"

#include <gtest/gtest.h>

#include <regex>

#include "engine/core/App.h"
#include "engine/services/Services.h"
#include "engine/services/settings/Settings.h"
#include "support/TestKit.h"

using namespace engine;

namespace {

class EnvGuard {
  public:
    // A null value means that the variable must be absent during the test. List a name once per
    // guard: the old values go back in listing order, so a repeated name would end with the first
    // of its new values.
    EnvGuard(std::initializer_list<std::pair<const char*, const char*>> vars) {
        for (auto [k, v] : vars) {
            const char* old = std::getenv(k);
            // Saved as a copy before the change below, since setenv may invalidate the pointer
            // that getenv returned.
            saved_.push_back({k, old ? std::optional<std::string>(old) : std::nullopt});
            if (v)
                ::setenv(k, v, 1);
            else
                ::unsetenv(k);
        }
    }
    ~EnvGuard() {
        for (auto& [k, v] : saved_) {
            if (v)
                ::setenv(k.c_str(), v->c_str(), 1);
            else
                ::unsetenv(k.c_str());
        }
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Device, TimeZoneDisplayNames) {
    App app{AppConfig{.echoConsole = false}};
    struct Case {
        const char* tz;
        const char* name;
    };
    // The name carries the standard offset whatever the season: St. John's is expected at -03:30
    // although its summer time is -02:30. The zones also cover a half-hour and a 45-minute offset,
    // and plain UTC, which prints no number.
    for (auto c : {Case{"Asia/Shanghai", "(UTC+08:00) Asia/Shanghai"}, Case{"UTC", "(UTC) UTC"},
                   Case{"America/St_Johns", "(UTC-03:30) America/St_Johns"},
                   Case{"Asia/Kathmandu", "(UTC+05:45) Asia/Kathmandu"}}) {
        EnvGuard env{{"TZ", c.tz}};
        EXPECT_EQ(Device::TimeZoneDisplayName(), c.name);
    }
}

TEST(Device, RegionAndLanguageFromTheLocaleEnvironment) {
    struct Case {
        const char* lcAll;
        const char* lang;
        const char* region;
        const char* language;
    };
    // A non-empty LC_ALL wins over LANG and an empty one is passed over. Anything behind the dot
    // or the @ is dropped, "C" names neither a region nor a language, and "de" gives a language
    // alone.
    for (auto c :
         {Case{nullptr, "zh_CN.UTF-8", "CN", "zh"}, Case{"en_US", "zh_CN.UTF-8", "US", "en"},
          Case{"", "pt_BR.utf8@x", "BR", "pt"}, Case{nullptr, "C.UTF-8", "", ""},
          Case{nullptr, "de", "", "de"}, Case{nullptr, nullptr, "", ""}}) {
        // LC_MESSAGES is removed so that a value set on the test machine cannot decide the
        // outcome.
        EnvGuard env{{"LC_ALL", c.lcAll}, {"LC_MESSAGES", nullptr}, {"LANG", c.lang}};
        EXPECT_EQ(Device::RegionCode(), c.region) << (c.lang ? c.lang : "-");
        EXPECT_EQ(Device::LanguageCode(), c.language) << (c.lang ? c.lang : "-");
    }
}

TEST(Device, NetworkInterfacesIncludeLoopbackWithoutAnAddress) {
    auto list = Device::NetworkInterfaces();
    ASSERT_FALSE(list.empty());
    bool sawLoopback = false;
    for (auto& i : list) {
        if (i.name == "lo") {
            sawLoopback = true;
            // Loopback has no hardware address, and the field stays empty instead of holding
            // zeros. Other interfaces may be empty too, but a filled one must be uppercase hex
            // without separators.
            EXPECT_EQ(i.hardwareAddress, "");
        } else if (!i.hardwareAddress.empty()) {
            EXPECT_TRUE(std::regex_match(i.hardwareAddress, std::regex("^[0-9A-F]+$")))
                << i.hardwareAddress;
        }
    }
    EXPECT_TRUE(sawLoopback);
}

TEST(Device, OpensOnlyHttpAndHttpsUrls) {
    App app{AppConfig{.echoConsole = false}};
    std::vector<std::string> opened;
    // Records the URL instead of starting a browser. The count at the end then proves that refused
    // URLs did not reach the opener.
    Device::SetUrlOpener([&](const std::string& u) {
        opened.push_back(u);
        return true;
    });
    EXPECT_TRUE(Device::OpenUrl("https://example.invalid/download?x=1"));
    EXPECT_TRUE(Device::OpenUrl("HTTP://127.0.0.1:8080/"));
    // Besides other schemes, the list has a URL without a host, one with a space, one with a line
    // break, and text that a command would take for an option.
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "ftp://host/x", "https://",
                            "https://host/a b", "--help", "https://host/\n-x", ""}) {
        EXPECT_FALSE(Device::OpenUrl(bad)) << bad;
    }
    EXPECT_EQ(opened.size(), 2u);
}

TEST(Device, LocationFixComesFromSettingsOnceTheServiceRan) {
    App app{AppConfig{.echoConsole = false}};
    EXPECT_FALSE(LocationService::LastFix());
    LocationService::Start();
    EXPECT_FALSE(LocationService::LastFix());  // none by default
    Settings::Current().Set("device.location",
                            json::Value::parse(R"({"latitude":31.23,"longitude":121.47})"));
    auto fix = LocationService::LastFix();
    ASSERT_TRUE(fix);
    EXPECT_FLOAT_EQ(fix->latitude, 31.23f);
    EXPECT_FLOAT_EQ(fix->longitude, 121.47f);
    LocationService::Stop();
    EXPECT_FALSE(LocationService::IsRunning());
    EXPECT_TRUE(LocationService::LastFix());  // the last fix stays
    // The service is stopped by now, yet replacing the setting with one that has no usable numbers
    // removes the fix, so LastFix follows the setting and not a copy made earlier.
    Settings::Current().Set("device.location", json::Value::parse(R"({"latitude":"north"})"));
    EXPECT_FALSE(LocationService::LastFix());
}

TEST(Device, AdvertisingIdArrivesLaterAndIsKept) {
    // Declared outside both applications, so the directory with the stored ID is still there when
    // the second one starts.
    testkit::TempDir dir;
    std::string first;
    {
        App app{AppConfig{.echoConsole = false}};
        ASSERT_TRUE(
            Services::Start({.settingsFile = "/nonexistent", .dataDir = dir.path().string()}));
        AdvertisingId::Request([&](const std::string& id, bool, const std::string& error) {
            first = id;
            EXPECT_EQ(error, "");
        });
        // The callback does not run inside Request; it comes with the next frame. The 36
        // characters then expected are the length of a GUID: 32 digits and 4 hyphens.
        EXPECT_EQ(first, "");
        app.Step();
        EXPECT_EQ(first.size(), 36u);
    }
    App app{AppConfig{.echoConsole = false}};
    ASSERT_TRUE(Services::Start({.settingsFile = "/nonexistent", .dataDir = dir.path().string()}));
    std::string second;
    AdvertisingId::Request([&](const std::string& id, bool, const std::string&) { second = id; });
    app.Step();
    // The second application starts from the same dataDir, so an equal ID shows that it was stored
    // and not made anew.
    EXPECT_EQ(second, first);
}

}  // namespace
