/*
 * Covers the object pools and the two kinds of singleton they build on. Plain items move between
 * Pop and Push of a SimplePool, while components are parked as inactive objects under a pool root
 * in the scene. The tests create their own engine::App, because singletons belong to the running
 * application. Objects of the scene are destroyed with a delay, so tests call Step() before
 * checking that one is gone, and hold it in a Handle that turns false by then.
 */
#include "_Base/pools/Pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "_Base/pools/MonoPool.h"
#include "_Base/pools/MonoSingleton.h"
#include "_Base/pools/Singleton.h"
#include "engine/core/App.h"
#include "engine/resources/Template.h"
#include "support/TestKit.h"

using namespace BaseFramework;

namespace {

engine::AppConfig Quiet() {
    engine::AppConfig c;
    c.echoConsole = false;
    return c;
}

// Counts its hooks, so a test can see how often an item was shown and recycled, including on
// refused pushes.
struct Item : SimpleRecycleItem<Item> {
    int shown = 0, recycled = 0;
    void OnShow() override { ++shown; }
    void OnRecycle() override { ++recycled; }
};

TEST(Pool, RecycledItemsComeBackAndDoublePushIsRefused) {
    engine::App app(Quiet());
    // The pool is empty, so an item is created. OnShow runs for new items as well as for reused
    // ones.
    auto a = PoolHelper::Pop<Item>(10, 50);
    EXPECT_FALSE(a->isRecycled());
    EXPECT_EQ(a->shown, 1);
    EXPECT_TRUE(SimplePool<Item>::instance().Push(a));
    EXPECT_TRUE(a->isRecycled());
    EXPECT_FALSE(SimplePool<Item>::instance().Push(a));  // already in the pool
    // The refused second push did not run the recycle hook again.
    EXPECT_EQ(a->recycled, 1);
    EXPECT_FALSE(SimplePool<Item>::instance().Push(nullptr));
    auto again = PoolHelper::Pop<Item>();
    EXPECT_EQ(again, a);
    EXPECT_FALSE(again->isRecycled());
    EXPECT_EQ(again->shown, 2);
    again->ReturnToPool();
    // Only the returned item is cached: the initial size of 10 did not fill the pool in advance.
    EXPECT_EQ(SimplePool<Item>::instance().cachedCount(), 1u);
}

TEST(Pool, FirstSizesWinAndAFullPoolDropsTheItem) {
    engine::App app(Quiet());
    auto first = PoolHelper::Pop<Item>(5, 5);
    // The pool already has its sizes from the first Pop, so 10 and 50 are ignored.
    PoolHelper::Pop<Item>(10, 50);
    EXPECT_EQ(SimplePool<Item>::instance().maxSize(), 5);

    std::vector<std::shared_ptr<Item>> items;
    // The limit applies to items kept in the pool, not to items handed out, so six can be out at
    // once with a maximum of 5.
    for (int i = 0; i < 6; ++i) items.push_back(PoolHelper::Pop<Item>());
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(SimplePool<Item>::instance().Push(items[i]));
    EXPECT_FALSE(SimplePool<Item>::instance().Push(items[5]));
    EXPECT_FALSE(items[5]->isRecycled());  // not kept ...
    // The hook runs before the capacity check, so it must not assume that the item will be kept.
    EXPECT_EQ(items[5]->recycled, 1);      // ... but its recycle hook ran
    EXPECT_EQ(SimplePool<Item>::instance().cachedCount(), 5u);
}

TEST(Pool, FiftyFirstPushOfADefaultPoolIsRefused) {
    engine::App app(Quiet());
    std::vector<std::shared_ptr<Item>> items;
    for (int i = 0; i < 51; ++i) items.push_back(PoolHelper::Pop<Item>());
    int accepted = 0;
    // Push returns whether the item was kept; the 51st finds the pool full at its default of 50.
    for (auto& it : items) accepted += SimplePool<Item>::instance().Push(it) ? 1 : 0;
    EXPECT_EQ(accepted, PoolHelper::DEFAULT_MAX_POOL_SIZE);
    EXPECT_FALSE(items.back()->isRecycled());
}

TEST(Pool, UnboundedWithoutInitAndCustomCreator) {
    engine::App app(Quiet());
    // Used directly and without Init, a pool has no upper limit and keeps all 80 items.
    Pool<Item> pool;
    std::vector<std::shared_ptr<Item>> items;
    for (int i = 0; i < 80; ++i) items.push_back(pool.Pop());
    for (auto& it : items) EXPECT_TRUE(pool.Push(it));

    int made = 0;
    Pool<Item> custom;
    custom.Init(
        [&] {
            ++made;
            return std::make_shared<Item>();
        },
        2, 2);
    custom.Pop();
    // The creator runs on demand: one Pop makes one item, although the initial size is 2.
    EXPECT_EQ(made, 1);
}

TEST(Pool, DestoryDropsCachedItemsAndTheInstance) {
    engine::App app(Quiet());
    auto item = PoolHelper::Pop<Item>(1, 1);
    auto out = PoolHelper::Pop<Item>(1, 1);
    item->ReturnToPool();
    SimplePool<Item>* before = &SimplePool<Item>::instance();
    // This also removes the singleton, so "before" must not be used after this line.
    before->Destory();
    EXPECT_EQ(SimplePool<Item>::TryInstance(), nullptr);
    // instance() builds a new pool here, empty and without sizes until the next Pop that
    // initialises it.
    EXPECT_EQ(SimplePool<Item>::instance().cachedCount(), 0u);
    EXPECT_FALSE(SimplePool<Item>::instance().initialised());
    // An item handed out by the destroyed pool goes back to the one that replaced it.
    out->ReturnToPool();
    EXPECT_TRUE(out->isRecycled());
    EXPECT_EQ(SimplePool<Item>::instance().cachedCount(), 1u);
}

// ---------------------------------------------------------------------------------------------

struct Registry : Singleton<Registry> {
    // Static, so the counts outlive the instance. The test has to reset them before use.
    static inline int inits = 0, destroys = 0;
    int value = 0;
    void OnSingletonInit() override { ++inits; }
    void OnSingletonDestroy() override { ++destroys; }
};

TEST(Singleton, MadeOnFirstAccessPerApplication) {
    Registry::inits = Registry::destroys = 0;
    {
        engine::App app(Quiet());
        Registry::instance().value = 7;
        EXPECT_EQ(&Registry::instance(), Registry::TryInstance());
        EXPECT_EQ(Registry::inits, 1);
        Registry* first = &Registry::instance();
        testkit::LogCapture log;
        first->Dispose();
        first->Dispose();  // once only
        EXPECT_EQ(Registry::destroys, 1);
        // After Dispose the two accessors differ: TryInstance gives null, while instance() still
        // returns the old object.
        EXPECT_EQ(Registry::TryInstance(), nullptr);
        // Not made again: a late caller gets the disposed object back, told so once.
        EXPECT_EQ(&Registry::instance(), first);
        EXPECT_EQ(&Registry::instance(), first);
        EXPECT_EQ(Registry::inits, 1);
        EXPECT_EQ(log.Count("used after Dispose"), 1);
    }
    // The first application ended with the block above, and its disposed instance went with it.
    engine::App app(Quiet());
    EXPECT_EQ(Registry::TryInstance(), nullptr);  // a fresh application starts clean
}

// ---------------------------------------------------------------------------------------------

struct Manager : MonoSingleton<Manager> {
    static inline int inits = 0;
    void OnSingletonInit() override {
        // The override replaces the base hook, so it calls it explicitly to keep the base setup.
        MonoSingleton<Manager>::OnSingletonInit();
        ++inits;
    }
};

TEST(MonoSingleton, MadeOnANamedPersistentObject) {
    engine::App app(Quiet());
    Manager::inits = 0;
    Manager* m = Manager::instance();
    ASSERT_NE(m, nullptr);
    // The object is named after the type, with "_Singleton" added.
    EXPECT_EQ(m->gameObject()->name(), "Manager_Singleton");
    EXPECT_EQ(m->gameObject()->scene(), &app.scenes().persistentScene());
    EXPECT_EQ(Manager::instance(), m);
    EXPECT_EQ(Manager::inits, 1);

    // An empty scene is enough, as only the change of scene matters.
    app.scenes().Register("Next", [](engine::Scene&) {});
    app.scenes().LoadScene("Next");
    EXPECT_EQ(Manager::instance(), m);  // survived the scene change
}

TEST(MonoSingleton, FoundInSceneAndDuplicatesDestroyThemselves) {
    engine::App app(Quiet());
    Manager::inits = 0;
    // A component already placed in the scene becomes the instance, so instance() creates no
    // object of its own.
    auto* first = engine::GameObject::Create("Placed")->AddComponent<Manager>();
    EXPECT_EQ(Manager::instance(), first);
    auto* dupObject = engine::GameObject::Create("Later");
    dupObject->AddComponent<Manager>();
    // A raw pointer would dangle after the step below; the handle can still be tested.
    engine::Handle<engine::GameObject> dup(dupObject);
    app.Step();
    EXPECT_FALSE(dup);  // the duplicate's object is gone
    EXPECT_EQ(Manager::instance(), first);
    // The duplicate never ran the init hook.
    EXPECT_EQ(Manager::inits, 1);

    first->Dispose();
    app.Step();
    EXPECT_EQ(Manager::TryInstance(), nullptr);
    // Unlike the plain Singleton, a disposed MonoSingleton is made anew on the next access.
    Manager* fresh = Manager::instance();
    EXPECT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->gameObject()->name(), "Manager_Singleton");
}

// ---------------------------------------------------------------------------------------------

struct Effect : MonoRecycleItem<Effect> {};

// Creator passed to the pool. The name "made" does not last: Pop renames the object to the pool
// key.
Effect* MakeEffect() {
    return engine::GameObject::Create("made")->AddComponent<Effect>();
}

TEST(MonoPool, ItemsAreParkedInactiveUnderThePoolRoot) {
    engine::App app(Quiet());
    // Arguments are the key, the creator used when nothing is cached, and the initial and maximum
    // sizes.
    engine::Handle<Effect> a = MonoPool<Effect>::instance().Pop("MergeEffect", MakeEffect, 1, 1);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->gameObject()->name(), "MergeEffect");
    a->ReturnToPool();
    EXPECT_TRUE(a->isRecycled());
    EXPECT_FALSE(a->gameObject()->activeSelf());
    engine::GameObject* root = a->gameObject()->parentObject();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name(), "MonoPool<Effect>_Singleton");
    EXPECT_EQ(root->parentObject(), MonoPoolManager::instance()->gameObject());
    // The parents form a chain: item, pool root, manager. Since the manager is inactive, nothing
    // parked below it can be active in the hierarchy.
    EXPECT_FALSE(MonoPoolManager::instance()->gameObject()->activeSelf());

    engine::Handle<Effect> b = MonoPool<Effect>::instance().Pop("MergeEffect", MakeEffect, 1, 1);
    EXPECT_EQ(a, b);  // reused
}

TEST(MonoPool, DestroyedItemsAreSkippedAndOverflowIsDestroyed) {
    engine::App app(Quiet());
    testkit::LogCapture cap;
    // Lowers the threshold so that the pool's messages checked below are not filtered out.
    Log::SetLogLevel(Log::LogLevel::Verbose);
    auto& pool = MonoPool<Effect>::instance();
    engine::Handle<Effect> a = pool.Pop("FX", MakeEffect, 1, 1);
    engine::Handle<Effect> b = pool.Pop("FX", MakeEffect, 1, 1);
    a->ReturnToPool();
    b->ReturnToPool();  // the pool holds one: b is destroyed, not parked for ever
    app.Step();
    EXPECT_FALSE(b);
    // Destroys a parked item from outside, which leaves a dead entry in the pool. The next Pop has
    // to skip it, log that, and call the creator.
    engine::GameObject::Destroy(a->gameObject());
    app.Step();
    engine::Handle<Effect> c = pool.Pop("FX", MakeEffect, 1, 1);
    EXPECT_TRUE(c);
    EXPECT_TRUE(cap.Has("Effect pool have unusefulness data!"));
    // Without a key or a creator there is nothing to build from, so the result is an empty handle
    // and a log line.
    EXPECT_FALSE(pool.Pop());
    EXPECT_TRUE(cap.Has("Pop item"));
}

}  // namespace

namespace {

TEST(MonoPool, PopsInstancesOfATemplate) {
    engine::App app(Quiet());
    // The template names its component by text, so the type must be registered under that name
    // first.
    engine::resources::TypeRegistry::Current().Register<Effect>("Effect");
    auto tpl = engine::resources::Template::Parse(
        "Prefab/MergeEffect", R"({"name": "Fx", "components": [{"type": "Effect"}]})");
    ASSERT_TRUE(tpl);
    engine::Handle<Effect> a = PoolHelper::Pop<Effect>(tpl, 2, 2);
    ASSERT_TRUE(a);
    // The name comes from the last part of the template's path, not from the root's own name "Fx".
    // The same text is the key for cachedCount.
    EXPECT_EQ(a->gameObject()->name(), "MergeEffect");
    EXPECT_TRUE(a->gameObject()->activeInHierarchy());
    a->ReturnToPool();
    EXPECT_EQ(MonoPool<Effect>::instance().cachedCount("MergeEffect"), 1u);
    // Sizes can be left out once the pool exists, and the parked item is reused instead of a new
    // instance being made.
    EXPECT_EQ(PoolHelper::Pop<Effect>(tpl), a);

    // A template whose root lacks the component gives nothing and leaves nothing behind.
    testkit::LogCapture cap;
    auto bare = engine::resources::Template::Parse("Prefab/Bare", R"({"name": "Bare"})");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(PoolHelper::Pop<Effect>(bare));
    EXPECT_TRUE(cap.Has("template Bare has no Effect on its root"));
}

}  // namespace
