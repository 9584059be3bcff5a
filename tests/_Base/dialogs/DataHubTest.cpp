/*
 * Exercises a registry that holds one object per key, where the key is built from the class name
 * and an optional order. Components are registered by hand or instantiated from a template under
 * AssetsRes when first asked for, and a failed lookup is stored as an absence. Plain objects are
 * held through shared pointers. Templates are written into a temporary folder that SetUp() makes
 * the resource root, so a lookup finds only what the test has put there.
 */
#include "_Base/dialogs/DataHub.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "engine/core/App.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "support/TestKit.h"

using BaseFramework::DataHub;

// Named namespace: the hub keys by readable class name.
namespace datahub_test {

class GuideDialog : public engine::Component {};
class MergeContent : public engine::Component {};
class Helper : public engine::Component {};
// Not a component, so it goes through the shared-pointer form of Register() and has no game object
// whose destruction could end it.
struct AtlasService {
    int loads = 0;
};

class DataHubTest : public ::testing::Test {
  protected:
    engine::App app;
    testkit::TempDir dir;

    void SetUp() override {
        engine::resources::Resources::Current().SetRoot(dir.path());
        // Lets the "type": "Helper" entry in a template be turned into this class.
        engine::resources::TypeRegistry::Current().Register<Helper>("Helper");
    }
};

TEST_F(DataHubTest, KeysAreTheClassNameWithTheOptionalOrder) {
    EXPECT_EQ(DataHub::Key<GuideDialog>(3), "GuideDialog3");
    EXPECT_EQ(DataHub::Key<GuideDialog>(DataHub::NO_ORDER), "GuideDialog");
    // -1 is an ordinary order and shows up in the key, so it cannot be used in place of NO_ORDER.
    EXPECT_EQ(DataHub::Key<GuideDialog>(-1), "GuideDialog-1");

    auto* go = engine::GameObject::Create("Guide");
    auto* guide = go->AddComponent<GuideDialog>();
    DataHub::Register(guide);
    EXPECT_EQ(DataHub::Get<GuideDialog>(), guide);
    // Order 3 is another key: nothing there, so it is remembered as absent.
    EXPECT_EQ(DataHub::Get<GuideDialog>(3), nullptr);
    // Contains() is true for a remembered absence as well, so it tells whether a key has an entry,
    // not whether an object is there. Order 4 was never asked for and has no entry.
    EXPECT_TRUE(DataHub::Contains("GuideDialog3"));
    EXPECT_FALSE(DataHub::Contains("GuideDialog4"));
}

TEST_F(DataHubTest, SecondLiveRegistrationIsAnErrorButSuccessorsMayTakeOver) {
    auto* first = engine::GameObject::Create("Board")->AddComponent<MergeContent>();
    DataHub::Register(first);
    auto* second = engine::GameObject::Create("Board2")->AddComponent<MergeContent>();
    EXPECT_THROW(DataHub::Register(second), std::invalid_argument);
    // The rejected registration leaves the existing entry untouched.
    EXPECT_EQ(DataHub::Get<MergeContent>(), first);

    // Once the first is destroyed its entry reads as absent and the next instance registers.
    engine::GameObject::Destroy(first->gameObject());
    // The frame lets the destruction finish; after it the hub no longer returns the old pointer.
    app.Step();
    EXPECT_EQ(DataHub::Get<MergeContent>(), nullptr);
    EXPECT_NO_THROW(DataHub::Register(second));
    EXPECT_EQ(DataHub::Get<MergeContent>(), second);

    DataHub::Remove<MergeContent>();
    EXPECT_FALSE(DataHub::Contains("MergeContent"));
    DataHub::Remove<MergeContent>();  // absent: nothing
}

TEST_F(DataHubTest, AbsentResultIsRememberedAndGivesWayToALateRegistration) {
    EXPECT_EQ(DataHub::Get<MergeContent>(), nullptr);
    // A resource that appears later is not looked at again: the absence is remembered.
    dir.Write("AssetsRes/MergeContent.json", R"({"name": "X"})");
    EXPECT_EQ(DataHub::Get<MergeContent>(), nullptr);
    auto* board = engine::GameObject::Create("Board")->AddComponent<MergeContent>();
    // An entry that only records an absence does not count as a duplicate, so this does not throw.
    EXPECT_NO_THROW(DataHub::Register(board));
    EXPECT_EQ(DataHub::Get<MergeContent>(), board);
}

TEST_F(DataHubTest, UnregisteredComponentComesFromItsResourceTemplate) {
    dir.Write("AssetsRes/Helper.json",
              R"({"name": "HelperRoot", "components": [{"type": "Helper"}]})");
    // The first request reads AssetsRes/Helper.json, instantiates it and returns the component
    // found on the new object.
    Helper* h = DataHub::Get<Helper>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->gameObject()->name(), "HelperRoot");
    EXPECT_EQ(DataHub::Get<Helper>(), h);  // loaded once
    // The pointer check alone would not notice a stray extra instance, so the scene's root objects
    // are counted around another request.
    size_t roots = app.scenes().GetActiveScene()->rootCount();
    DataHub::Get<Helper>();
    EXPECT_EQ(app.scenes().GetActiveScene()->rootCount(), roots);
}

TEST_F(DataHubTest, TemplateWithoutTheComponentLeavesNothingBehind) {
    dir.Write("AssetsRes/GuideDialog.json", R"({"name": "NotAGuide"})");
    EXPECT_EQ(DataHub::Get<GuideDialog>(), nullptr);
    // The object made from the template is removed by deferred destruction, so a frame has to pass
    // before looking for it by name.
    app.Step();
    EXPECT_EQ(engine::GameObject::Find("NotAGuide"), nullptr);
}

TEST_F(DataHubTest, PlainObjectsAreHeldSharedAndTypeChecked) {
    auto atlas = std::make_shared<AtlasService>();
    DataHub::Register(atlas);
    EXPECT_EQ(DataHub::Get<AtlasService>(), atlas.get());
    // The duplicate rule holds for plain objects too, even though this is a different instance.
    EXPECT_THROW(DataHub::Register(std::make_shared<AtlasService>()), std::invalid_argument);
    std::weak_ptr<AtlasService> weak = atlas;
    // From here the hub is the only owner. The weak pointer observes without owning, so it expires
    // exactly when Remove() drops the entry.
    atlas.reset();
    EXPECT_FALSE(weak.expired());  // the hub keeps it alive
    DataHub::Remove<AtlasService>();
    EXPECT_TRUE(weak.expired());
}

TEST(DataHubAppTest, EveryApplicationStartsWithAnEmptyHub) {
    {
        engine::App app;
        DataHub::Register(std::make_shared<AtlasService>());
        EXPECT_EQ(DataHub::Count(), 1u);
    }
    engine::App app;
    EXPECT_EQ(DataHub::Count(), 0u);
}

}  // namespace datahub_test
