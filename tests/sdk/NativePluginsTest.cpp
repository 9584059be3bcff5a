/*
 * Checks native plugins by calling them through the Java bridge by class and method name, as a
 * caller on a phone would. The fixture builds a temporary asset root with package files inside the
 * streaming folder and one file outside it, then registers the plugins. Loads must stay inside
 * that folder, and a badly typed call must throw.
 */
#include "sdk/native/NativePlugins.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/core/App.h"
#include "engine/resources/Resources.h"
#include "engine/services/native/JavaBridge.h"
#include "support/TestKit.h"

namespace fs = std::filesystem;

namespace {

class StreamingAssets : public ::testing::Test {
  protected:
    engine::App app{[] {
        engine::AppConfig c;
        c.echoConsole = false;
        return c;
    }()};
    testkit::TempDir tmp{"eggidle-streaming"};
    // Declared after tmp because it is initialised from it.
    const fs::path root = tmp.path();

    void SetUp() override {
        fs::create_directories(root / sdk::kStreamingFolder / "ui");
        // The explicit length keeps the zero byte; without it the string would end after two
        // bytes.
        Write(root / sdk::kStreamingFolder / "ui" / "main.pkg", std::string("\x01\x02\0\xff", 4));
        Write(root / sdk::kStreamingFolder / "empty.pkg", "");
        Write(root / "secret.txt", "not for packages");
        engine::resources::Resources::Current().SetRoot(root);
        sdk::RegisterNativePlugins();
    }
    static void Write(const fs::path& p, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are written before
        // SetUp goes on.
        std::ofstream(p, std::ios::binary) << bytes;
    }
    engine::JavaValue Load(const std::string& name) {
        return engine::JavaClass(sdk::kAssetBundleUtil)
            .CallStatic<engine::JavaValue>("loadBytes", name);
    }
};

}  // namespace

TEST_F(StreamingAssets, ReadsPackageFilesOfTheStreamingFolderOnly) {
    EXPECT_EQ(Load("ui/main.pkg").As<engine::JavaBytes>(),
              (engine::JavaBytes{0x01, 0x02, 0x00, 0xff}));
    // An empty file gives an empty array, which callers can tell apart from the null of a failed
    // load.
    engine::JavaValue empty = Load("empty.pkg");
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(empty.As<engine::JavaBytes>().empty());
    // Null covers an absent file, relative and absolute paths that leave the folder, an empty name
    // and a directory.
    for (const char* name :
         {"missing.pkg", "../secret.txt", "/etc/passwd", "ui/../../secret.txt", "", "ui"})
        EXPECT_TRUE(Load(name).isNull()) << name;
}

TEST_F(StreamingAssets, NotificationsNeedTheirTypedArguments) {
    engine::JavaClass util(sdk::kNotificationUtil);
    // A text where the trigger time goes is refused like a wrong signature on a phone.
    EXPECT_THROW(util.CallStatic("setNotification", std::string("soon"), int32_t{1},
                                 std::string("t"), std::string("x")),
                 engine::JavaException);
    // The refused call must leave no entry behind.
    EXPECT_TRUE(sdk::NotificationSchedule::Current().entries.empty());
}
