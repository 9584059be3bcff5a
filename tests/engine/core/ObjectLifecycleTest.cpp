/*
 * Checks when component hooks run and how long objects live. Probe components append each hook to
 * a shared log, and a test acts on the hierarchy, steps the App and compares the lines gathered
 * since its last Take. Most cases turn on deferral: Destroy marks objects, and the end of the
 * frame removes them and empties their handles. Later tests cover scene changes, searches,
 * messages and transform arithmetic.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/App.h"

using namespace engine;

namespace {

// Points at the running test's log between SetUp and TearDown. It is null afterwards, so hooks
// that fire while the fixture's App is being destroyed are not recorded.
std::vector<std::string>* g_log = nullptr;

/// Records each hook as "<name>.<hook>".
class Probe : public Component {
  public:
    explicit Probe(std::string label) : label_(std::move(label)) {}
    // Optional callbacks, each run after its hook has been logged, so anything a callback causes
    // appears later in the log than the hook itself.
    std::function<void(Probe&)> onUpdate, onStart, onAwake, onDestroy;

  protected:
    void Awake() override {
        Note("Awake");
        if (onAwake) onAwake(*this);
    }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override {
        Note("Start");
        if (onStart) onStart(*this);
    }
    void Update() override {
        Note("Update");
        if (onUpdate) onUpdate(*this);
    }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override {
        Note("OnDestroy");
        if (onDestroy) onDestroy(*this);
    }
    void OnApplicationPause(bool p) override { Note(p ? "Pause" : "Resume"); }
    void OnApplicationQuit() override { Note("Quit"); }

  private:
    void Note(const char* hook) {
        if (g_log) g_log->push_back(label_ + "." + hook);
    }
    std::string label_;
};

class ObjectLifecycle : public ::testing::Test {
  protected:
    void SetUp() override { g_log = &log; }
    void TearDown() override { g_log = nullptr; }
    // Returns the lines and clears the log, so each comparison sees only what happened since the
    // previous call.
    std::vector<std::string> Take() {
        auto out = log;
        log.clear();
        return out;
    }
    std::vector<std::string> log;
    // Declared after log, so it is destroyed before it.
    App app{AppConfig{.echoConsole = false}};
};

using Lines = std::vector<std::string>;

TEST_F(ObjectLifecycle, HooksRunInOrderAcrossFrames) {
    auto* go = GameObject::Create("a");
    go->AddComponent<Probe>("a");
    // Awake and OnEnable run inside AddComponent on an active object, while Start waits for the
    // next frame.
    EXPECT_EQ(Take(), (Lines{"a.Awake", "a.OnEnable"}));
    app.Step();
    EXPECT_EQ(Take(), (Lines{"a.Start", "a.Update"}));
    go->SetActive(false);
    EXPECT_EQ(Take(), (Lines{"a.OnDisable"}));
    app.Step();
    EXPECT_TRUE(Take().empty());
    go->SetActive(true);
    app.Step();
    EXPECT_EQ(Take(), (Lines{"a.OnEnable", "a.Update"}));  // Start only once
    GameObject::Destroy(go);
    EXPECT_TRUE(Take().empty());  // deferred
    // The object takes part in one more Update before the end of the frame removes it, and
    // OnDisable comes before OnDestroy.
    app.Step();
    EXPECT_EQ(Take(), (Lines{"a.Update", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(ObjectLifecycle, InactiveObjectsWakeOnFirstActivation) {
    auto* parent = GameObject::Create("p");
    parent->SetActive(false);
    // The child is active in itself but hidden by its parent. Its Awake is held back until the
    // parent is activated, and then runs at once without a frame.
    auto* child = GameObject::Create("c", &parent->transform());
    child->AddComponent<Probe>("c");
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(Take().empty());
    parent->SetActive(true);
    EXPECT_EQ(Take(), (Lines{"c.Awake", "c.OnEnable"}));
}

TEST_F(ObjectLifecycle, ComponentAddedDuringUpdateStartsNextFrame) {
    auto* a = GameObject::Create("a");
    auto* probe = a->AddComponent<Probe>("a");
    bool added = false;
    probe->onUpdate = [&](Probe& self) {
        if (added) return;
        added = true;
        // The new component gets Awake and OnEnable in the middle of a's Update, but no Update in
        // this frame because it has not started.
        self.gameObject()->AddComponent<Probe>("b");
    };
    app.Step();
    EXPECT_EQ(Take(),
              (Lines{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "b.Awake", "b.OnEnable"}));
    app.Step();
    // Pending Starts run before the frame's Updates, which is why b.Start comes ahead of a.Update
    // although a is older.
    EXPECT_EQ(Take(), (Lines{"b.Start", "a.Update", "b.Update"}));
}

TEST_F(ObjectLifecycle, DestroyDuringAnotherUpdateIsDeferredToFrameEnd) {
    auto* a = GameObject::Create("a");
    auto* b = GameObject::Create("b");
    Handle<GameObject> hb(b);
    // The callback runs again in the second frame, when b no longer exists. Capturing a handle
    // lets it see that and skip the call, where a raw pointer would dangle.
    a->AddComponent<Probe>("a")->onUpdate = [hb](Probe&) {
        if (hb) GameObject::Destroy(hb.Get());
    };
    b->AddComponent<Probe>("b");
    app.Step();
    // b still updates in the frame it was destroyed in; then it is gone.
    auto lines = Take();
    // The first six lines are the Awake, OnEnable and Start calls of both objects, so only the
    // last four are compared.
    Lines tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, (Lines{"a.Update", "b.Update", "b.OnDisable", "b.OnDestroy"}));
    EXPECT_FALSE(hb);
    app.Step();
    EXPECT_EQ(Take(), (Lines{"a.Update"}));
}

TEST_F(ObjectLifecycle, DestroyTakesTheSubtreeAndEmptiesHandles) {
    auto* root = GameObject::Create("root");
    auto* mid = GameObject::Create("mid", &root->transform());
    auto* leaf = GameObject::Create("leaf", &mid->transform());
    auto* comp = leaf->AddComponent<Probe>("leaf");
    Handle<GameObject> hRoot(root), hMid(mid), hLeaf(leaf);
    Handle<Probe> hComp(comp);
    Take();
    // Destroying mid marks its descendants at once, so leaf reports IsDestroying, yet the handles
    // still resolve until the frame ends.
    GameObject::Destroy(mid);
    EXPECT_TRUE(hLeaf);
    EXPECT_TRUE(leaf->IsDestroying());
    app.Step();
    EXPECT_TRUE(hRoot);
    EXPECT_FALSE(hMid);
    EXPECT_FALSE(hLeaf);
    EXPECT_FALSE(hComp);
    // The surviving parent also drops the destroyed child from its list.
    EXPECT_EQ(root->transform().childCount(), 0u);
    auto lines = Take();
    EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{"leaf.OnDisable", "leaf.OnDestroy"}));
}

TEST_F(ObjectLifecycle, DelayedDestroyWaitsForGameTime) {
    auto* go = GameObject::Create("x");
    Handle<GameObject> h(go);
    // The delay counts from this call: 0.4 s is too early, and 0.4 + 0.2 = 0.6 s is past the 0.5 s
    // limit.
    GameObject::Destroy(go, 0.5f);
    app.Advance(0.4);
    EXPECT_TRUE(h);
    app.Advance(0.2);
    EXPECT_FALSE(h);
}

TEST_F(ObjectLifecycle, DestroyFromOnDestroyOfAnotherObject) {
    auto* a = GameObject::Create("a");
    auto* b = GameObject::Create("b");
    Handle<GameObject> hb(b);
    // This Destroy arrives while the end-of-frame removal is already under way. It must still be
    // handled in the same Step, not put off to the next frame.
    a->AddComponent<Probe>("a")->onDestroy = [b](Probe&) { GameObject::Destroy(b); };
    GameObject::Destroy(a);
    app.Step();
    EXPECT_FALSE(hb);
}

TEST_F(ObjectLifecycle, HandlesNeverResolveToAReusedSlot) {
    auto* a = GameObject::Create("a");
    Handle<GameObject> ha(a);
    GameObject::Destroy(a);
    app.Step();
    auto* b = GameObject::Create("b");  // likely reuses a's slot
    // A handle stays bound to the object it was made from. Even if b sits in the same slot, ha
    // must read as empty and not as b.
    EXPECT_FALSE(ha);
    EXPECT_EQ(Handle<GameObject>(b).Get(), b);
}

TEST_F(ObjectLifecycle, PersistentObjectsSurviveSceneChanges) {
    // Registering stores a builder under a name, and loading the scene runs it.
    app.scenes().Register("One", [](Scene&) { GameObject::Create("inOne"); });
    app.scenes().Register("Two", [](Scene&) { GameObject::Create("inTwo"); });
    app.scenes().LoadScene("One");
    // Created while One is active, so it would be unloaded with that scene if the
    // DontDestroyOnLoad call below did not reach it through its child.
    auto* keeper = GameObject::Create("keeper");
    auto* child = GameObject::Create("child", &keeper->transform());
    child->AddComponent<Probe>("child");
    GameObject::DontDestroyOnLoad(child);  // the whole hierarchy goes
    Handle<GameObject> hKeeper(keeper), hOne(GameObject::Find("inOne"));
    std::vector<std::string> unloaded;
    app.scenes().AddSceneUnloaded([&](const std::string& n) { unloaded.push_back(n); });
    Take();
    app.scenes().LoadScene("Two");
    // The scene change is complete when LoadScene returns, so these checks need no Step.
    EXPECT_TRUE(hKeeper);
    EXPECT_FALSE(hOne);
    EXPECT_EQ(unloaded, (Lines{"One"}));
    EXPECT_EQ(app.scenes().activeSceneName(), "Two");
    EXPECT_NE(GameObject::Find("inTwo"), nullptr);
    EXPECT_EQ(GameObject::Find("child"), child);
    EXPECT_TRUE(Take().empty());  // no hooks ran on the persistent child
}

TEST_F(ObjectLifecycle, AsyncLoadHoldsAtNinetyPercentUntilAllowed) {
    app.scenes().Register("Next", [](Scene&) { GameObject::Create("next"); });
    auto op = app.scenes().LoadSceneAsync("Next");
    // With activation held back, progress stops at 0.9 however many frames pass, and the builder
    // has not run, so Find returns null.
    op->allowSceneActivation = false;
    app.Step();
    app.Step();
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(GameObject::Find("next"), nullptr);
    // Permission is picked up by the next frame, which builds the scene and marks the operation
    // done.
    op->allowSceneActivation = true;
    app.Step();
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(app.scenes().activeSceneName(), "Next");
}

TEST_F(ObjectLifecycle, UnknownSceneKeepsTheCurrentOne) {
    auto* go = GameObject::Create("stay");
    Handle<GameObject> h(go);
    // No builder is registered under this name, and the call must leave existing objects alone.
    app.scenes().LoadScene("Nope");
    EXPECT_TRUE(h);
}

TEST_F(ObjectLifecycle, FindsComponentsUpAndDownTheHierarchy) {
    auto* root = GameObject::Create("root");
    auto* a = GameObject::Create("a", &root->transform());
    auto* b = GameObject::Create("b", &a->transform());
    auto* pb = b->AddComponent<Probe>("b");
    auto* pr = root->AddComponent<Probe>("r");
    // Both searches begin with the object itself: root finds its own probe before the one on b,
    // and b finds its own before looking upwards.
    EXPECT_EQ(root->GetComponentInChildren<Probe>(), pr);
    EXPECT_EQ(a->GetComponentInChildren<Probe>(), pb);
    EXPECT_EQ(b->GetComponentInParent<Probe>(), pb);
    EXPECT_EQ(a->GetComponentInParent<Probe>(), pr);
    // Deactivating a hides b as well, so the default search counts only root's probe. Passing true
    // includes inactive objects and gives 2.
    a->SetActive(false);
    EXPECT_EQ(root->GetComponentsInChildren<Probe>().size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<Probe>(true).size(), 2u);
    // The path is relative to root, and it resolves although a is inactive.
    EXPECT_EQ(root->transform().Find("a/b"), &b->transform());
}

TEST_F(ObjectLifecycle, PauseQuitAndMessagesReachLiveComponents) {
    auto* go = GameObject::Create("native");
    go->AddComponent<Probe>("n");
    auto* off = GameObject::Create("off");
    off->AddComponent<Probe>("off");
    // This probe has already woken, but on an inactive object it receives none of the application
    // hooks. No frame has run either, so n gets them before its Start.
    off->SetActive(false);
    Take();
    app.SetPaused(true);
    app.SetPaused(false);
    app.Quit();
    EXPECT_EQ(Take(), (Lines{"n.Pause", "n.Resume", "n.Quit"}));
}

class Receiver : public Component {
  public:
    std::string got;

  protected:
    void Awake() override {
        // The handler is registered in Awake, so the component has to wake before a message can
        // reach it.
        OnMessage("OnReward", [this](const std::string& arg) { got = arg; });
    }
};

TEST_F(ObjectLifecycle, SendMessageByObjectName) {
    auto* go = GameObject::Create("AdBridge");
    auto* r = go->AddComponent<Receiver>();
    EXPECT_TRUE(GameObject::Find("AdBridge")->SendMessage("OnReward", "ok"));
    EXPECT_EQ(r->got, "ok");
    // SendMessage returns false when no handler is registered under the name.
    EXPECT_FALSE(go->SendMessage("Nope"));
}

TEST(Transform, WorldPositionThroughRotatedScaledParents) {
    App app;
    auto* parent = GameObject::Create("p");
    parent->transform().SetLocalPosition({100, 0});
    parent->transform().SetLocalRotation(90);
    parent->transform().SetLocalScale({2, 2, 1});
    auto* child = GameObject::Create("c", &parent->transform());
    child->transform().SetLocalPosition({10, 0});
    // Scale applies first, then rotation, then position: (10, 0) becomes (20, 0), turns by 90
    // degrees to (0, 20), and moves to (100, 20).
    Vec3 p = child->transform().position();
    EXPECT_NEAR(p.x, 100, 1e-4);
    EXPECT_NEAR(p.y, 20, 1e-4);
    // Passing true keeps the world pose, so without a parent the local values must take over the
    // position (100, 20), the rotation of 90 and the scale of 2.
    child->transform().SetParent(nullptr, true);
    EXPECT_NEAR(child->transform().localPosition().x, 100, 1e-4);
    EXPECT_NEAR(child->transform().localPosition().y, 20, 1e-4);
    EXPECT_NEAR(child->transform().localRotation(), 90, 1e-4);
    EXPECT_NEAR(child->transform().localScale().x, 2, 1e-4);
}

TEST(Transform, RefusesACycleAndKeepsSiblingOrder) {
    App app{AppConfig{.echoConsole = false}};
    auto* a = GameObject::Create("a");
    auto* b = GameObject::Create("b", &a->transform());
    auto* c = GameObject::Create("c", &a->transform());
    // b is already a child of a, so this would close a loop. The request is refused and a stays a
    // root.
    a->transform().SetParent(&b->transform());
    EXPECT_EQ(a->parentObject(), nullptr);
    // Moving c to the front shifts b from index 0 to 1.
    c->transform().SetAsFirstSibling();
    EXPECT_EQ(a->transform().GetChild(0), &c->transform());
    EXPECT_EQ(b->transform().GetSiblingIndex(), 1u);
}

}  // namespace
