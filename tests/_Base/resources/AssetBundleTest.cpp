/*
 * Drives enciphered asset packages through their whole life: written to disk, deciphered,
 * unpacked, counted by reference and unloaded. The fixture gives each test its own App, temporary
 * folder and log capture, and sets the resource root and the cipher key in SetUp. Tests then write
 * their packages before they first ask for the manager, which finds its manifest among them. From
 * there they follow reference counts, cached units and log lines through the synchronous,
 * asynchronous and ResHelper routes. One test builds the packages with the external Python tool
 * instead, to show that both sides agree on the format.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "../dialogs/DialogTestKit.h"
#include "_Base/resources/AssetBundleManager.h"
#include "_Base/resources/ResHelper.h"
#include "engine/core/App.h"
#include "engine/resources/Resources.h"
#include "engine/services/crypto/Crypto.h"
#include "engine/services/settings/Settings.h"
#include "sdk/native/NativePlugins.h"
#include "support/TestKit.h"

using BaseFramework::AssetBundle;
using BaseFramework::AssetBundleManager;
using BaseFramework::AssetBundleUnitPtr;
using BaseFramework::ResHelper;

namespace {

// Serves both to encipher the test packages and as the key in the settings, so the two sides
// match. With different keys the loader could not read what the helpers write.
constexpr const char* kKey = "0123456789abcdef0123456789ABCDEF";

AssetBundle::Bytes B(const std::string& s) {
    return AssetBundle::Bytes(s.begin(), s.end());
}

class AssetBundleTest : public ::testing::Test {
  protected:
    // Declared first and so destroyed last: the log capture and the folder are gone before the App
    // is.
    engine::App app;
    testkit::TempDir dir;
    testkit::LogCapture log;

    void SetUp() override {
        engine::resources::Resources::Current().SetRoot(dir.path());
        // The raw string stops just after the quote that opens the key, so the key is joined in
        // and the last piece closes the quote and both braces.
        ASSERT_TRUE(engine::Settings::Current().LoadText(
            std::string(R"({"crypto": {"rijndaelDefaultKey": ")") + kKey + "\"}}"));
        sdk::RegisterNativePlugins();
    }
    // Packs the assets, enciphers the package as a whole and writes it under its own name without
    // an extension. A failed ASSERT in here leaves only this helper, and the calling test carries
    // on.
    void WritePackage(const std::string& name, const std::map<std::string, AssetBundle::Bytes>& a) {
        auto cipher =
            engine::crypto::AesEcbEncrypt(engine::ToBytes(kKey), AssetBundle::Pack(name, a));
        ASSERT_TRUE(cipher);
        // Cipher bytes may include zeros, so the string is built from the iterator range, which
        // keeps the full length.
        dir.Write("StreamingAssets/" + name, std::string(cipher->begin(), cipher->end()));
    }
    /// common <- ui (ui depends on common), plus a manifest.
    void WriteSet() {
        WritePackage("common", {{"greeting.txt", B("hello")}});
        WritePackage("ui", {{"Widget.json", B(R"({"name": "Widget"})")}});
        // The manifest is itself a package, named after the folder, with one asset: a JSON map
        // from each package to the packages it needs.
        WritePackage("StreamingAssets",
                     {{"assetbundlemanifest", B(R"({"ui": ["common"], "common": []})")}});
    }
};

TEST_F(AssetBundleTest, PackageLoadsWithItsDependenciesAndHandsOutAssets) {
    WriteSet();
    auto& manager = AssetBundleManager::instance();
    ASSERT_TRUE(manager.hasManifest());
    EXPECT_EQ(manager.GetDependencies("ui"), std::vector<std::string>{"common"});
    AssetBundleUnitPtr ui = manager.Load("ui");
    ASSERT_NE(ui, nullptr);
    // One load gives one reference. The dependency gets its own count of 1 from ui, though nobody
    // asked for it by name.
    EXPECT_EQ(ui->referenceCount, 1);
    EXPECT_EQ(ui->dependencies, std::vector<std::string>{"common"});
    AssetBundleUnitPtr common = manager.Cached("common");
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(common->referenceCount, 1);
    // Assets are found by name without the extension: "greeting" reaches greeting.txt.
    EXPECT_EQ(*common->assetBundle->LoadAsset<std::string>("greeting"), "hello");
    auto widget = ui->assetBundle->LoadAsset<engine::resources::Template>("Widget");
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->Instantiate()->name(), "Widget");
    // A cached unit comes back as it is.
    EXPECT_EQ(manager.Load("ui"), ui);
    // Loading a cached unit adds no reference, so a single Release is enough however often Load
    // was called.
    EXPECT_EQ(ui->referenceCount, 1);
}

TEST_F(AssetBundleTest, ReleasingUnloadsAndASecondReleaseOnlyCountsDown) {
    WriteSet();
    auto& manager = AssetBundleManager::instance();
    AssetBundleUnitPtr ui = manager.Load("ui");
    // Brings ui from 1 to 0 and, through the dependency, common from 1 to 0, so both are unloaded
    // and leave the cache.
    manager.Release(ui, true);
    EXPECT_EQ(manager.cachedCount(), 0u);
    // The caller's pointer keeps the unit itself alive; only the bundle inside it is dropped.
    EXPECT_EQ(ui->assetBundle, nullptr);
    EXPECT_EQ(log.Count("unload ui"), 1);
    EXPECT_EQ(log.Count("unload common"), 1);
    size_t lines = log.lines().size();
    // The count goes from 0 to -1, but nothing is left to unload and so nothing is logged.
    manager.Release(ui, true);
    EXPECT_EQ(log.lines().size(), lines);
    EXPECT_EQ(ui->referenceCount, -1);
    // A null unit is reported in the log and otherwise ignored.
    manager.Release(AssetBundleUnitPtr{}, false);
    EXPECT_EQ(log.Count("Release asset bundle is null!"), 1);
}

TEST_F(AssetBundleTest, DependencyInUseElsewhereSurvivesItsDependentsRelease) {
    WriteSet();
    auto& manager = AssetBundleManager::instance();
    AssetBundleUnitPtr common = manager.Load("common");
    AssetBundleUnitPtr ui = manager.Load("ui");
    // One reference comes from loading common directly and one from loading ui, which depends on
    // it.
    EXPECT_EQ(common->referenceCount, 2);
    // Releases by name this time. Common falls from 2 to 1, which is enough to keep it loaded and
    // cached.
    manager.Release("ui", false);
    EXPECT_EQ(manager.Cached("common"), common);
    EXPECT_EQ(common->referenceCount, 1);
    EXPECT_NE(common->assetBundle, nullptr);
}

TEST_F(AssetBundleTest, MissingBrokenAndForeignPackagesGiveNone) {
    WriteSet();
    auto& manager = AssetBundleManager::instance();
    EXPECT_EQ(manager.Load("nope"), nullptr);
    EXPECT_EQ(log.Count("load asset bundle {name} return null bytes!"), 1);
    // The text is 46 bytes long, not a multiple of the 16-byte AES block, so it cannot be a whole
    // ECB cipher text.
    dir.Write("StreamingAssets/garbage", "this is not enciphered at all, it is just text");
    EXPECT_EQ(manager.Load("garbage"), nullptr);
    EXPECT_EQ(log.Count("load asset bundle garbage error! "), 1);
    // Enciphered right but not a package, and a package whose header lies about a size.
    auto notPackage = engine::crypto::AesEcbEncrypt(engine::ToBytes(kKey), B("plain words"));
    dir.Write("StreamingAssets/words", std::string(notPackage->begin(), notPackage->end()));
    EXPECT_EQ(manager.Load("words"), nullptr);
    auto packed = AssetBundle::Pack("short", {{"a", B("abcdef")}});
    // The cut is made before enciphering, so the package deciphers well and the fault has to be
    // found while unpacking it.
    packed.resize(packed.size() - 3);
    auto cut = engine::crypto::AesEcbEncrypt(engine::ToBytes(kKey), packed);
    dir.Write("StreamingAssets/short", std::string(cut->begin(), cut->end()));
    EXPECT_EQ(manager.Load("short"), nullptr);
    EXPECT_EQ(log.Count("runs past the end"), 1);
    // A name that climbs out of the streaming folder is refused by the native side.
    EXPECT_EQ(manager.Load("../settings.json"), nullptr);
    // No failed load leaves an entry behind in the cache.
    EXPECT_EQ(manager.cachedCount(), 0u);
}

TEST_F(AssetBundleTest, WithoutAManifestPackagesLoadAlone) {
    WritePackage("common", {{"greeting.txt", B("hello")}});
    WritePackage("ui", {{"Widget.json", B(R"({"name": "Widget"})")}});
    auto& manager = AssetBundleManager::instance();
    EXPECT_FALSE(manager.hasManifest());
    // The file of common is on disk here too, but without a manifest nothing ties it to ui, so it
    // stays unloaded.
    ASSERT_NE(manager.Load("ui"), nullptr);
    EXPECT_EQ(manager.Cached("common"), nullptr);
}

TEST_F(AssetBundleTest, AsyncLoadFinishesInALaterFrameWithItsDependencies) {
    WriteSet();
    auto& manager = AssetBundleManager::instance();
    AssetBundleUnitPtr got;
    manager.LoadAsync("ui", [&](AssetBundleUnitPtr u) { got = u; });
    // For a package not yet cached the callback does not run inside LoadAsync. Eight frames are an
    // upper bound for the load, not its exact length.
    EXPECT_EQ(got, nullptr);
    app.Frames(8);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->dependencies, std::vector<std::string>{"common"});
    EXPECT_NE(manager.Cached("common"), nullptr);
    AssetBundleUnitPtr again;
    manager.LoadAsync("ui", [&](AssetBundleUnitPtr u) { again = u; });
    EXPECT_EQ(again, got);  // cached: at once

    // On failure the callback is not called at all, so a caller learns of it only through the log.
    // The FAIL inside would catch a call with a null unit.
    manager.LoadAsync("nope", [&](AssetBundleUnitPtr) { FAIL() << "nothing to hand over"; });
    app.Frames(8);
    EXPECT_EQ(log.Count("Load asset bundle error, not find nope in cache dic"), 1);
    // The asynchronous load words a broken package with a comma, the synchronous one with "!".
    dir.Write("StreamingAssets/garbage", "this is not enciphered at all, it is just text");
    manager.LoadAsync("garbage", [&](AssetBundleUnitPtr) { FAIL() << "nothing to hand over"; });
    app.Frames(8);
    EXPECT_EQ(log.Count("load asset bundle garbage error, "), 1);
    EXPECT_EQ(log.Count("load asset bundle garbage error! "), 0);

    manager.ExportCurrentMessage();
    // Still 1 after two asynchronous requests for ui: as with Load, a cache hit adds no reference.
    EXPECT_EQ(log.Count("AssetBundle path:ui, referenceCount:1"), 1);
}

TEST_F(AssetBundleTest, ResHelperReadsResourcesAndPackagesAlike) {
    struct Case {
        const char* path;
        const char* name;
        const char* want;
    };
    // The leading "Resources" part is cut off and the rest is joined to the name with no
    // separator, so "Resources/UI" and "Btn" give "UIBtn". A path that does not start with it,
    // such as "Data", contributes nothing and the name stands alone.
    for (const Case& c : {Case{"Resources/UI", "Btn", "UIBtn"}, Case{"Data", "x", "x"},
                          Case{"Resources", "hello", "hello"}, Case{"", "y", "y"}})
        EXPECT_EQ(ResHelper::GetResourcesName(c.path, c.name), c.want) << c.path;
    EXPECT_TRUE(ResHelper::IsResources("Resources/UI"));
    EXPECT_FALSE(ResHelper::IsResources("ui"));

    WriteSet();
    dir.Write("hello.txt", "from the resource folder");
    // The path chooses the source: "Resources" reads from the resource root, while "common" is
    // taken as a package name and loads that package.
    EXPECT_EQ(*ResHelper::LoadAsset<std::string>("Resources", "hello"), "from the resource folder");
    EXPECT_EQ(*ResHelper::LoadAsset<std::string>("common", "greeting"), "hello");

    AssetBundleUnitPtr common = AssetBundleManager::instance().Cached("common");
    // The last argument asks for a release after use, which comes about a second later: the unit
    // is still cached at 0.5 s and gone at 1.1 s.
    auto text = ResHelper::LoadAssetFromAssetBundleUnit<std::string>(common, "greeting", true);
    EXPECT_EQ(*text, "hello");
    app.Advance(0.5);
    EXPECT_NE(AssetBundleManager::instance().Cached("common"), nullptr);
    app.Advance(0.6);
    EXPECT_EQ(log.Count("Release asset bundle unit by time delay"), 1);
    EXPECT_EQ(AssetBundleManager::instance().Cached("common"), nullptr);
    // The unit pointer is still valid but its bundle was unloaded above, so the result is null and
    // a line is logged.
    EXPECT_EQ(ResHelper::LoadAssetFromAssetBundleUnit<std::string>(common, "greeting", false),
              nullptr);
    EXPECT_EQ(log.Count("Load Asset greeting from  is null"), 1);

    std::shared_ptr<std::string> later;
    bool called = false;
    ResHelper::LoadAssetAsync<std::string>(
        "ui", "Widget",
        [&](std::shared_ptr<std::string> s) {
            called = true;
            later = s;
        },
        true);
    app.Frames(10);
    ASSERT_TRUE(called);
    ASSERT_NE(later, nullptr);
    // Asking for a string gives the raw text of the JSON asset, and the text outlives the package
    // it came from.
    EXPECT_EQ(*later, R"({"name": "Widget"})");
    EXPECT_EQ(AssetBundleManager::instance().Cached("ui"), nullptr);  // released after use
}

TEST_F(AssetBundleTest, ThePackageToolWritesWhatTheLoaderReads) {
    testkit::TempDir src;
    src.Write("common/greeting.txt", "hello from the tool");
    src.Write("ui/Widget.json", R"({"name": "ToolWidget"})");
    // Only ui is listed, with its dependency; common has no entry of its own and is still
    // packaged, as the checks below show.
    src.Write("packages.json", R"({"ui": ["common"]})");
    // The tool takes the key from this file, while the loader has it from SetUp. Both use kKey, so
    // the loader can read the tool's output.
    auto settings = dir.Write(
        "settings.json", std::string(R"({"crypto": {"rijndaelDefaultKey": ")") + kKey + "\"}}");
    std::string cmd =
        std::string("python3 " EGGIDLE_SOURCE_DIR "/tools/packages/make_packages.py ") +
        src.path().string() + " " + (dir / "StreamingAssets").string() + " --settings " +
        settings.string() + " > /dev/null";
    // Needs python3 on the path. A non-zero exit ends the test here, before the manager looks for
    // packages.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    auto& manager = AssetBundleManager::instance();
    ASSERT_TRUE(manager.hasManifest());
    auto ui = manager.Load("ui");
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(
        ui->assetBundle->LoadAsset<engine::resources::Template>("Widget")->Instantiate()->name(),
        "ToolWidget");
    // The full file name works as well as the name without its extension.
    EXPECT_EQ(*manager.Cached("common")->assetBundle->LoadAsset<std::string>("greeting.txt"),
              "hello from the tool");
}

TEST_F(AssetBundleTest, DisposingTheManagerReleasesEveryUnit) {
    WriteSet();
    auto ui = AssetBundleManager::instance().Load("ui");
    // Drops every cached unit whatever its count. The pointer held by the test lets it look at the
    // emptied unit afterwards.
    AssetBundleManager::instance().Dispose();
    EXPECT_EQ(ui->assetBundle, nullptr);
    EXPECT_EQ(AssetBundleManager::TryInstance(), nullptr);
}

}  // namespace
