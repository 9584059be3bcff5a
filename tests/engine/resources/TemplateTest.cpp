/*
 * Checks how JSON templates become live object trees. The fixture registers two component types
 * with TypeRegistry; Template::Parse checks node members, types and fields against it, and
 * Instantiate then builds the objects, binds fields and references, and runs the hooks. Panel
 * writes its hooks to a shared list, which lets tests compare their order with the binding. Later
 * tests load templates through Resources, nest them in one another and build a whole scene from a
 * file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "support/TestKit.h"

using namespace engine;
using namespace engine::resources;

namespace {

// Points at the running fixture's list. Panel's hooks can run while this is null, and then record
// nothing.
std::vector<std::string>* g_hooks = nullptr;

// Carries one field for each way of binding registered in SetUp: direct members, a setter, an
// object reference and a component reference. Awake records label and closeButton, so an entry
// shows whether they were bound by then.
class Panel : public Component {
  public:
    std::string label;
    int count = 0;
    Color tint;
    Handle<GameObject> closeButton;
    Handle<Component> buddy;

  protected:
    void Awake() override {
        // Fields are bound before any hook runs.
        if (g_hooks)
            g_hooks->push_back(gameObject()->name() + ".Awake(" + label + "," +
                               (closeButton ? closeButton->name() : "-") + ")");
    }
    void OnEnable() override {
        if (g_hooks) g_hooks->push_back(gameObject()->name() + ".OnEnable");
    }
    void Start() override {
        if (g_hooks) g_hooks->push_back(gameObject()->name() + ".Start");
    }
};

class Marker : public Component {};

class TemplateTest : public ::testing::Test {
  protected:
    App app;
    testkit::TempDir dir;
    std::vector<std::string> hooks;

    // Registration has to come before Template::Parse, which rejects unknown types and fields. The
    // names given here are the ones JSON uses and the ones errors quote, as in "Panel.count".
    void SetUp() override {
        g_hooks = &hooks;
        Resources::Current().SetRoot(dir.path());
        auto& reg = TypeRegistry::Current();
        reg.Register<Panel>("Panel")
            .Member("label", &Panel::label)
            .Setter<int>("count", [](Panel& p, int v) { p.count = v; })
            .Member("tint", &Panel::tint)
            .ObjectRef("closeButton", &Panel::closeButton)
            .ComponentRef<Marker>("buddy", "Marker", [](Panel& p, Marker* m) { p.buddy = m; });
        reg.Register<Marker>("Marker");
    }
    // hooks is destroyed before app, since members go in reverse order. Clearing the pointer first
    // keeps a hook that runs during the application's teardown from writing to a dead vector.
    void TearDown() override { g_hooks = nullptr; }
};

// The root's Panel refers down the tree to an inactive object and to a component on another node,
// so both targets must exist before its fields can be bound.
constexpr const char* kDialog = R"({
  "name": "ShopDialog",
  "components": [{"type": "Panel", "label": "shop", "count": 3, "tint": "#FF000080",
                  "closeButton": {"path": "Content/Close"},
                  "buddy": {"path": "Content", "component": "Marker"}}],
  "children": [
    {"name": "Content", "position": [10, 20], "components": [{"type": "Marker"}],
     "children": [{"name": "Close", "active": false,
                   "components": [{"type": "Panel", "label": "x"}]}]}
  ]
})";

TEST_F(TemplateTest, InstantiateBindsFieldsThenRunsAwakeAndEnableStartWaits) {
    auto tpl = Template::Parse("Dialog/ShopDialog", kDialog);
    ASSERT_TRUE(tpl);
    GameObject* root = tpl->Instantiate();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name(), "ShopDialog");
    EXPECT_TRUE(root->activeInHierarchy());
    auto* panel = root->GetComponent<Panel>();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->count, 3);
    // The last two hex digits are alpha: 0x80 is 128, so 128 / 255, about 0.5.
    EXPECT_EQ(panel->tint, (Color{1, 0, 0, 128 / 255.0f}));
    GameObject* content = root->transform().Find("Content")->gameObject();
    // A position of two numbers leaves z at 0.
    EXPECT_EQ(content->transform().localPosition(), (Vec3{10, 20, 0}));
    // The path resolves although Close is inactive.
    EXPECT_EQ(panel->closeButton.Get(), root->transform().Find("Content/Close")->gameObject());
    EXPECT_EQ(panel->buddy.Get(), content->GetComponent<Marker>());
    EXPECT_FALSE(panel->closeButton->activeSelf());
    // The inactive child's component has not woken; the root's ran Awake and OnEnable already.
    EXPECT_EQ(hooks,
              (std::vector<std::string>{"ShopDialog.Awake(shop,Close)", "ShopDialog.OnEnable"}));
    // Start waits for the first frame after instantiation.
    app.Step();
    EXPECT_EQ(hooks.back(), "ShopDialog.Start");
}

TEST_F(TemplateTest, BindingsAreAddressableByTypeAndField) {
    auto tpl = Template::Parse("Dialog/ShopDialog", kDialog);
    ASSERT_TRUE(tpl);
    GameObject* root = tpl->Instantiate();
    // The close button is inactive: bindings only lead to objects that are live on screen.
    EXPECT_EQ(BindingTable::Current().Find("Panel.closeButton"), nullptr);
    GameObject* close = root->transform().Find("Content/Close")->gameObject();
    close->SetActive(true);
    // There are now two live Panels, the root's and the one on Close, which has no references set.
    // The lookup still finds the root's target.
    EXPECT_EQ(BindingTable::Current().Find("Panel.closeButton"), close);
    // A component reference leads to the object that holds the component.
    EXPECT_EQ(BindingTable::Current().Find("Panel.buddy"),
              root->transform().Find("Content")->gameObject());
    EXPECT_EQ(BindingTable::Current().Find("Panel.nothing"), nullptr);
    EXPECT_EQ(BindingTable::Current().Find("nodot"), nullptr);
    World::DestroyImmediate(root);
    EXPECT_EQ(BindingTable::Current().Find("Panel.buddy"), nullptr);
}

TEST_F(TemplateTest, BadTemplatesFailWithALineNamingTemplateAndField) {
    struct Case {
        const char* what;
        const char* json;
        const char* mentions;
    };
    // These mistakes are found by Parse, before any object is built. Each case names the text that
    // its single log line must contain beside the template's path.
    const Case cases[] = {
        {"missing path",
         R"({"components": [{"type": "Panel", "closeButton": {"path": "Nope/Close"}}]})",
         "Panel.closeButton"},
        {"unknown type", R"({"children": [{"name": "A", "components": [{"type": "Ghost"}]}]})",
         "Ghost"},
        {"unknown field", R"({"components": [{"type": "Panel", "colour": "#fff"}]})",
         "Panel.colour"},
        {"wrong value type", R"({"components": [{"type": "Panel", "count": "three"}]})",
         "Panel.count"},
        {"ref to a missing component type",
         R"({"components": [{"type": "Panel", "buddy": {"path": "", "component": "Ghost"}}]})",
         "Panel.buddy"},
        {"not JSON", R"({"components": [)", "not valid JSON"},
        {"unknown node member", R"({"childs": []})", "childs"},
        {"children not a list", R"({"children": {}})", "children"},
    };
    for (const Case& c : cases) {
        testkit::LogCapture log;
        EXPECT_EQ(Template::Parse("Dialog/Bad", c.json), nullptr) << c.what;
        EXPECT_EQ(log.Count({"Dialog/Bad", c.mentions}), 1) << c.what << "\n" << log.Joined();
    }
}

// The reference names no component, so the Marker type that buddy was registered with is looked
// for, and Child has just a Panel. Parse accepts this; Instantiate finds it while binding, removes
// the objects it had made and returns null. No hook has run by then, because binding comes before
// Awake.
TEST_F(TemplateTest, AFieldFailingAtInstantiationLeavesNothingBehind) {
    // The reference path exists, but the object there lacks the component asked for.
    auto tpl = Template::Parse("Dialog/Half", R"({"name": "Half",
        "components": [{"type": "Panel", "label": "h", "buddy": {"path": "Child"}}],
        "children": [{"name": "Child", "components": [{"type": "Panel"}]}]})");
    ASSERT_TRUE(tpl);
    const size_t before = app.objects().LiveCount();
    testkit::LogCapture log;
    EXPECT_EQ(tpl->Instantiate(), nullptr);
    EXPECT_EQ(app.objects().LiveCount(), before);
    EXPECT_EQ(log.Count({"Dialog/Half", "Panel.buddy"}), 1) << log.Joined();
    EXPECT_TRUE(hooks.empty());
}

TEST_F(TemplateTest, TemplatesLoadByPathAndNestWithTheirOwnReferences) {
    dir.Write("Widgets/CloseButton.json", R"({"name": "Close", "children": [{"name": "Icon"}],
        "components": [{"type": "Panel", "label": "icon", "closeButton": {"path": "Icon"}}]})");
    dir.Write("Widgets/Spacer.json", R"({"children": [{"name": "Dot"}]})");
    // Nodes without a name of their own take their template's root name, or without that the
    // last segment of its path; references reach into them by those names.
    dir.Write("Dialog/Outer.json", R"({"name": "Outer",
        "components": [{"type": "Panel", "label": "outer", "closeButton": {"path": "Btn/Icon"}}],
        "children": [{"name": "Btn", "template": "Widgets/CloseButton"},
                     {"template": "Widgets/CloseButton"}, {"template": "Widgets/Spacer"},
                     {"name": "A", "components": [
                         {"type": "Panel", "label": "a", "closeButton": {"path": "Close/Icon"}}]},
                     {"name": "B", "components": [
                         {"type": "Panel", "label": "b", "closeButton": {"path": "Spacer/Dot"}}]}]})");
    auto tpl = Resources::Current().LoadTemplate("Dialog/Outer");
    ASSERT_TRUE(tpl);
    // A repeated load returns the same template object.
    EXPECT_EQ(Resources::Current().LoadTemplate("Dialog/Outer"), tpl);
    GameObject* outer = tpl->Instantiate();
    ASSERT_TRUE(outer);
    GameObject* btn = outer->transform().Find("Btn")->gameObject();
    // A reference written inside CloseButton.json starts from that template's own root, here
    // renamed Btn by the node that uses it.
    EXPECT_EQ(btn->GetComponent<Panel>()->closeButton.Get(),
              btn->transform().Find("Icon")->gameObject());
    EXPECT_EQ(outer->GetComponent<Panel>()->closeButton.Get(),
              btn->transform().Find("Icon")->gameObject());
    auto refOf = [&](const char* node) {
        return outer->transform()
            .Find(node)
            ->gameObject()
            ->GetComponent<Panel>()
            ->closeButton.Get();
    };
    // Paths start from the root of the file they are written in, not from the node that holds the
    // component: A has no children, yet "Close/Icon" resolves from Outer. Close is the second,
    // unnamed use of CloseButton, named after its template's root.
    EXPECT_EQ(refOf("A"), outer->transform().Find("Close/Icon")->gameObject());
    // Spacer.json gives its root no name, so the node is called Spacer after the path
    // "Widgets/Spacer".
    EXPECT_EQ(refOf("B"), outer->transform().Find("Spacer/Dot")->gameObject());
    EXPECT_FALSE(Resources::Current().LoadTemplate("Dialog/Missing"));
    // An unnamed root is named after the last segment of the template's path.
    auto unnamed = Template::Parse("Dialog/Plain", "{}");
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->Instantiate()->name(), "Plain");
}

TEST_F(TemplateTest, SceneFilesBuildThroughTheSceneManager) {
    dir.Write("Widgets/W.json", R"({"name": "FromTemplate"})");
    dir.Write("scenes/Demo.json", R"({"objects": [{"name": "A", "children": [{"name": "B"}]},
        {"template": "Widgets/W"}, {"name": "Broken", "components": [{"type": "Ghost"}]}]})");
    // Once installed, the loader lets the scene manager find "Demo" as scenes/Demo.json under the
    // resource root.
    InstallSceneFileLoader();
    ASSERT_TRUE(app.scenes().Has("Demo"));
    EXPECT_FALSE(app.scenes().Has("Nope"));
    testkit::LogCapture log;
    app.scenes().LoadScene("Demo");
    EXPECT_EQ(app.scenes().activeSceneName(), "Demo");
    EXPECT_TRUE(GameObject::Find("B"));
    EXPECT_TRUE(GameObject::Find("FromTemplate"));
    // An object that fails to build is left out with one log line, and the rest of the scene still
    // loads.
    EXPECT_FALSE(GameObject::Find("Broken"));
    EXPECT_EQ(log.Count({"Ghost"}), 1);
}

}  // namespace
