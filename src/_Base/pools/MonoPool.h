#pragma once

// Pools of instantiated scene objects, one pool per template name, all parked (inactive) under
// the pool manager's scene object.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "_Base/pools/MonoSingleton.h"
#include "_Base/pools/Pool.h"
#include "engine/resources/Template.h"

namespace BaseFramework {

/// The persistent, inactive scene object under which every component pool keeps its items.
class MonoPoolManager : public MonoSingleton<MonoPoolManager> {
  public:
    void OnSingletonInit() override;
    void OnSingletonDestroy() override;

    /// Adds a listener of the engine's scene-unloaded notification; returns its id.
    int Register(std::function<void(const std::string&)> action);
    void UnRegister(int id);

  private:
    std::vector<int> listeners_;
};

template <class T = void>
class MonoRecycleItem;

/// A pooled component (`MonoRecycleItem<>`): recycling deactivates its scene object, destroying
/// destroys it.
template <>
class MonoRecycleItem<void> : public engine::Component, public IRecycleable {
  public:
    bool isRecycled() const override { return isRecycled_; }
    void SetIsRecycled(bool recycled) override { isRecycled_ = recycled; }
    void OnShow() override {}
    void OnRecycle() override;
    void ReturnToPool() override {}
    void Destory() override;

  private:
    bool isRecycled_ = false;
};

template <class T>
class MonoPool;

/// A pooled component that returns itself to `MonoPool<T>`: `class MergeEffect : public
/// MonoRecycleItem<MergeEffect>`.
template <class T>
class MonoRecycleItem : public MonoRecycleItem<void> {
  public:
    void ReturnToPool() override { MonoPool<T>::instance().Push(static_cast<T*>(this)); }
};

template <class T>
class MonoPool : public IPool<T> {
  public:
    using Instantiate = std::function<T*()>;

    static MonoPool& instance() {
        auto& holder = engine::App::Current().State<Holder>();
        if (!holder.pool) holder.pool.reset(new MonoPool());
        return *holder.pool;
    }

    /// An item of the template `templateName`, made by `instantiate` when the pool has none.
    /// The pool of a template is set up on first use with the given sizes.
    engine::Handle<T> Pop(const std::string& templateName, Instantiate instantiate,
                          int initPoolSize = PoolHelper::DEFAULT_INIT_POOL_SIZE,
                          int maxPoolSize = PoolHelper::DEFAULT_MAX_POOL_SIZE) {
        auto& pool = pools[templateName];
        if (!pool) {
            pool = std::make_unique<Pool<T>>();
            pool->Init(
                [make = std::move(instantiate)]() -> engine::Handle<T> {
                    return make ? engine::Handle<T>(make()) : engine::Handle<T>();
                },
                initPoolSize, maxPoolSize);
        }
        engine::Handle<T> item = pool->Pop();
        if (T* t = item.Get()) t->gameObject()->SetName(templateName);
        return item;
    }

    /// An instance of the template, whose root carries the T. Items are named, and pooled, by
    /// the template's last path part ("Prefab/MergeEffect" -> "MergeEffect").
    engine::Handle<T> Pop(const std::shared_ptr<engine::resources::Template>& tpl,
                          int initPoolSize = PoolHelper::DEFAULT_INIT_POOL_SIZE,
                          int maxPoolSize = PoolHelper::DEFAULT_MAX_POOL_SIZE) {
        if (!tpl) {
            Log::E(*this, "Pop item: no template");
            return {};
        }
        const std::string& path = tpl->name();
        size_t slash = path.rfind('/');
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        std::weak_ptr<engine::resources::Template> weak = tpl;
        return Pop(
            name,
            [this, weak, name]() -> T* {
                auto t = weak.lock();
                engine::GameObject* go = t ? t->Instantiate() : nullptr;
                if (!go) return nullptr;
                if (T* item = go->GetComponent<T>()) return item;
                Log::E(*this, "template {0} has no {1} on its root", name, ReadableName<T>());
                engine::GameObject::Destroy(go);
                return nullptr;
            },
            initPoolSize, maxPoolSize);
    }

    /// Items are pooled by template: the pool is chosen by the template's name.
    engine::Handle<T> Pop() override {
        Log::E(*this, "Pop item");
        return {};
    }

    /// Parks the item under the pool root, inactive. An item its pool cannot keep (full) is
    /// destroyed rather than left parked for ever.
    bool Push(engine::Handle<T> item) override {
        T* t = item.Get();
        if (!t) return false;
        auto it = pools.find(t->gameObject()->name());
        if (it != pools.end()) {
            bool wasRecycled = t->isRecycled();
            if (!it->second->Push(item) && !wasRecycled) {
                engine::GameObject::Destroy(t->gameObject());
                return true;
            }
        }
        t->gameObject()->SetActive(false);
        if (engine::GameObject* root = Root()) t->transform().SetParent(&root->transform(), false);
        return true;
    }

    /// Destroys every pool and its items, the root, and this pool (the next access makes anew).
    void Destory() {
        for (auto& [name, pool] : pools) pool->Destory();
        pools.clear();
        if (engine::GameObject* root = _poolRootObj.Get()) engine::GameObject::Destroy(root);
        auto& holder = engine::App::Current().State<Holder>();
        auto self = std::move(holder.pool);  // `this` dies at the end of this call
    }

    engine::GameObject* Root() {
        if (engine::GameObject* root = _poolRootObj.Get()) return root;
        MonoPoolManager* manager = MonoPoolManager::instance();
        if (!manager) return nullptr;
        engine::GameObject* root = engine::GameObject::Create(
            ReadableName<MonoPool<T>>() + "_Singleton", &manager->transform());
        root->SetActive(false);
        _poolRootObj = root;
        return root;
    }
    size_t cachedCount(const std::string& templateName) const {
        auto it = pools.find(templateName);
        return it == pools.end() ? 0 : it->second->cachedCount();
    }

  private:
    MonoPool() { Root(); }
    struct Holder {
        std::unique_ptr<MonoPool> pool;
    };

    engine::Handle<engine::GameObject> _poolRootObj;
    std::map<std::string, std::unique_ptr<Pool<T>>> pools;
};

}  // namespace BaseFramework
