#pragma once

// Object pools. A pool keeps recycled items on a stack and hands them out again; `SimplePool<T>`
// is the application's one pool of a plain type. Plain items are shared (a popped item lives as
// long as someone holds it; a full pool simply lets go of it); component items are scene objects
// held by handle, so a destroyed one is noticed and skipped.

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "_Base/log/Log.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"

namespace BaseFramework {

/// How a pool refers to its items: shared ownership for plain objects, a handle for components.
template <class T>
using PoolRef = std::conditional_t<std::is_base_of_v<engine::Component, T>, engine::Handle<T>,
                                   std::shared_ptr<T>>;

class IRecycleable {
  public:
    virtual ~IRecycleable() = default;
    virtual bool isRecycled() const = 0;
    virtual void SetIsRecycled(bool recycled) = 0;
    virtual void OnShow() = 0;
    virtual void OnRecycle() = 0;
    virtual void ReturnToPool() = 0;
    virtual void Destory() = 0;
};

template <class T>
class ICreator {
  public:
    virtual ~ICreator() = default;
    virtual PoolRef<T> Create() = 0;
};

template <class T>
class IPool {
  public:
    virtual ~IPool() = default;
    virtual PoolRef<T> Pop() = 0;
    virtual bool Push(PoolRef<T> item) = 0;
};

struct PoolHelper;

template <class T>
class SimpleCreator : public ICreator<T> {
  public:
    using CreateFunc = std::function<PoolRef<T>()>;
    explicit SimpleCreator(CreateFunc createFunc = {}) : _createFunc(std::move(createFunc)) {}

    PoolRef<T> Create() override {
        if (_createFunc) return _createFunc();
        if constexpr (std::is_base_of_v<engine::Component, T>) {
            return {};  // components come from a template; there is no default
        } else {
            return std::make_shared<T>();
        }
    }

  private:
    CreateFunc _createFunc;
};

template <class T>
class Pool : public IPool<T> {
  public:
    using Ref = PoolRef<T>;
    using CreateFunc = typename SimpleCreator<T>::CreateFunc;

    /// Only the first call has effect. A `maxPoolSize` of 0 or less means unbounded.
    void Init(int initPoolSize, int maxPoolSize) { Init(CreateFunc{}, initPoolSize, maxPoolSize); }
    void Init(CreateFunc createFunc, int initPoolSize, int maxPoolSize) {
        if (creator) return;
        creator = std::make_unique<SimpleCreator<T>>(std::move(createFunc));
        this->maxPoolSize = maxPoolSize;
        if (initPoolSize > 0) cacheStack.reserve(static_cast<size_t>(initPoolSize));
    }

    Ref Pop() override {
        if (!creator) Init(-1, -1);
        Ref item{};
        while (!cacheStack.empty()) {
            Ref candidate = std::move(cacheStack.back());
            cacheStack.pop_back();
            if (CheckUseful(candidate)) {
                item = std::move(candidate);
                break;
            }
            Log::W(*this, "{0} pool have unusefulness data!", ReadableName<T>());
        }
        if (!item) item = creator->Create();
        if (!item) {
            Log::E(*this, "{0} pool could not create an item", ReadableName<T>());
            return item;
        }
        item->OnShow();
        item->SetIsRecycled(false);
        OnItemCreate(item);
        return item;
    }

    /// False for a missing or already recycled item, and when the pool is full (the item then
    /// gets its recycle hook but is not kept).
    bool Push(Ref item) override {
        if (!item || item->isRecycled()) return false;
        OnItemRecycle(item);
        if (maxPoolSize > 0 && cacheStack.size() >= static_cast<size_t>(maxPoolSize)) {
            item->OnRecycle();
            return false;
        }
        item->SetIsRecycled(true);
        item->OnRecycle();
        cacheStack.push_back(std::move(item));
        return true;
    }

    virtual bool CheckUseful(const Ref& item) {
        if constexpr (std::is_base_of_v<engine::Component, T>) {
            return item && !item->IsDestroying();
        } else {
            return static_cast<bool>(item);
        }
    }
    virtual void OnItemCreate(const Ref& /*item*/) {}
    virtual void OnItemRecycle(const Ref& /*item*/) {}
    virtual void Destory() {
        auto items = std::move(cacheStack);
        cacheStack.clear();
        for (auto& item : items)
            if (item) item->Destory();
        creator.reset();
    }

    size_t cachedCount() const { return cacheStack.size(); }
    int maxSize() const { return maxPoolSize; }
    bool initialised() const { return creator != nullptr; }

  protected:
    std::vector<Ref> cacheStack;
    std::unique_ptr<ICreator<T>> creator;
    int maxPoolSize = 0;
};

template <class T>
class SimpleRecycleItem;

/// The application's one pool of T, created on first use.
template <class T>
class SimplePool : public Pool<T> {
  public:
    static SimplePool& instance() { return *Shared(); }
    /// The pool, shared: a weak reference to it reads as empty once the pool is destroyed or
    /// its application is gone, so an item can keep one instead of looking the pool up again.
    static const std::shared_ptr<SimplePool>& Shared() {
        auto& holder = engine::App::Current().State<Holder>();
        if (!holder.pool) {
            holder.pool.reset(new SimplePool());
            holder.pool->self_ = holder.pool;
        }
        return holder.pool;
    }
    /// The pool if it exists, without creating it.
    static SimplePool* TryInstance() {
        engine::App* app = engine::App::TryCurrent();
        Holder* holder = app ? app->FindState<Holder>() : nullptr;
        return holder ? holder->pool.get() : nullptr;
    }

    /// Destroys the cached items and the pool itself; the next access makes a fresh pool.
    void Destory() override {
        Pool<T>::Destory();
        auto& holder = engine::App::Current().State<Holder>();
        auto self = std::move(holder.pool);  // `this` dies at the end of this call
    }

  protected:
    void OnItemCreate(const std::shared_ptr<T>& item) override {
        if constexpr (std::is_base_of_v<SimpleRecycleItem<T>, T>) item->home_ = self_;
    }

  private:
    SimplePool() = default;
    struct Holder {
        std::shared_ptr<SimplePool> pool;
    };
    std::weak_ptr<SimplePool> self_;
};

/// A pooled plain object that returns itself to `SimplePool<T>`.
template <class T>
class SimpleRecycleItem : public IRecycleable, public std::enable_shared_from_this<T> {
  public:
    bool isRecycled() const override { return isRecycled_; }
    void SetIsRecycled(bool recycled) override { isRecycled_ = recycled; }
    void OnShow() override {}
    void OnRecycle() override {}
    void Destory() override {}
    void ReturnToPool() override {
        auto self = this->weak_from_this().lock();
        if (!self) return;
        // The pool that last handed this item out, while it lives; else the current one.
        if (auto home = home_.lock()) {
            home->Push(std::move(self));
        } else {
            SimplePool<T>::instance().Push(std::move(self));
        }
    }

  private:
    friend class SimplePool<T>;
    bool isRecycled_ = false;
    std::weak_ptr<SimplePool<T>> home_;
};

template <class T>
class MonoPool;

struct PoolHelper {
    static constexpr int DEFAULT_INIT_POOL_SIZE = 10;
    static constexpr int DEFAULT_MAX_POOL_SIZE = 50;

    /// Pops from `SimplePool<T>`, set up on first use with these sizes (later sizes are ignored).
    template <class T>
    static std::shared_ptr<T> Pop(int initPoolSize = DEFAULT_INIT_POOL_SIZE,
                                  int maxPoolSize = DEFAULT_MAX_POOL_SIZE) {
        auto& pool = SimplePool<T>::instance();
        pool.Init(initPoolSize, maxPoolSize);
        return pool.Pop();
    }
    template <class T>
    static std::shared_ptr<T> Pop(std::function<std::shared_ptr<T>()> createFunc,
                                  int initPoolSize = DEFAULT_INIT_POOL_SIZE,
                                  int maxPoolSize = DEFAULT_MAX_POOL_SIZE) {
        auto& pool = SimplePool<T>::instance();
        pool.Init(std::move(createFunc), initPoolSize, maxPoolSize);
        return pool.Pop();
    }
    /// An instance of `tpl` from `MonoPool<T>` (include "_Base/pools/MonoPool.h").
    template <class T, class Tpl>
    requires std::is_base_of_v<engine::Component, T>
    static engine::Handle<T> Pop(const std::shared_ptr<Tpl>& tpl,
                                 int initPoolSize = DEFAULT_INIT_POOL_SIZE,
                                 int maxPoolSize = DEFAULT_MAX_POOL_SIZE) {
        return MonoPool<T>::instance().Pop(tpl, initPoolSize, maxPoolSize);
    }
};

}  // namespace BaseFramework
