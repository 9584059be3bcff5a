#pragma once

// Singletons that hang off the application instance, so a fresh application starts clean.

#include <memory>

#include "_Base/log/Log.h"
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
///
/// Dispose ends the singleton for the rest of the application: it is never made again, so a
/// late caller (a callback during shutdown) cannot revive it with fresh state. TryInstance then
/// reads as none; instance() hands back the disposed object, with an error line, rather than
/// a dangling reference.
template <class T>
class Singleton : public ISingleton {
  public:
    static T& instance() {
        Holder& h = holder();
        if (!h.object) {
            h.object.reset(new T());
            h.object->OnSingletonInit();
        } else if (h.disposed && !h.lateUseLogged) {
            h.lateUseLogged = true;
            Log::E(ReadableName<T>(), "used after Dispose; it is not made again");
        }
        return *h.object;
    }
    /// The live instance, without making one; none before first use and after Dispose.
    static T* TryInstance() {
        engine::App* app = engine::App::TryCurrent();
        Holder* h = app ? app->FindState<Holder>() : nullptr;
        return h && !h->disposed ? h->object.get() : nullptr;
    }

    /// Runs OnSingletonDestroy once and clears the instance for good. The object itself stays
    /// until the application ends, so the caller (often the object itself) is not cut off.
    virtual void Dispose() {
        Holder& h = holder();
        if (h.disposed || h.object.get() != this) return;
        h.disposed = true;
        OnSingletonDestroy();
    }
    void OnSingletonInit() override {}
    void OnSingletonDestroy() override {}

  protected:
    Singleton() = default;

  private:
    struct Holder {
        std::unique_ptr<T> object;
        bool disposed = false;
        bool lateUseLogged = false;
    };
    static Holder& holder() { return engine::App::Current().State<Holder>(); }
};

}  // namespace BaseFramework
