#pragma once

// Singletons that hang off the application instance, so a fresh application starts clean.

#include <memory>

#include "engine/core/App.h"

namespace BaseFramework {

class ISingleton {
  public:
    virtual ~ISingleton() = default;
    virtual void OnSingletonInit() = 0;
    virtual void OnSingletonDestroy() = 0;
};

/// A plain object made on first access to `instance()`. T may keep its constructor private and
/// befriend Singleton<T>.
template <class T>
class Singleton : public ISingleton {
  public:
    static T& instance() {
        Holder& h = holder();
        if (!h.object) {
            h.object.reset(new T());
            h.object->OnSingletonInit();
        }
        return *h.object;
    }
    /// The instance if it exists, without making one.
    static T* TryInstance() {
        engine::App* app = engine::App::TryCurrent();
        Holder* h = app ? app->FindState<Holder>() : nullptr;
        return h ? h->object.get() : nullptr;
    }

    /// Runs OnSingletonDestroy and drops the instance (this object dies with the call); the next
    /// access makes a new one.
    virtual void Dispose() {
        OnSingletonDestroy();
        auto owned = std::move(holder().object);
    }
    void OnSingletonInit() override {}
    void OnSingletonDestroy() override {}

  protected:
    Singleton() = default;

  private:
    struct Holder {
        std::unique_ptr<T> object;
    };
    static Holder& holder() { return engine::App::Current().State<Holder>(); }
};

}  // namespace BaseFramework
