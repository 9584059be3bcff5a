#pragma once

// A component singleton: found in the loaded scenes or made on a new scene object named
// "<Type>_Singleton", persistent across scene loads by default. A second component of the type
// destroys its own scene object when it is created.
//
// Subclasses that override Awake, OnDestroy or OnSingletonInit call the base version first.

#include <string>

#include "_Base/log/TextFormat.h"
#include "_Base/pools/Singleton.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace BaseFramework {

template <class T>
class MonoSingleton : public engine::Component, public ISingleton {
  public:
    /// The instance, found or made on first access. Null only while the application shuts down
    /// (there is no scene left to make one in).
    static T* instance() {
        Holder& h = holder();
        if (T* live = h.instance.Get(); live && !live->IsDestroying()) return live;
        engine::SceneManager& scenes = engine::App::Current().scenes();
        for (engine::Scene* scene : scenes.loadedScenes()) {
            for (engine::GameObject* root : scene->GetRootGameObjects()) {
                for (T* found : root->GetComponentsInChildren<T>()) {
                    if (found->IsDestroying()) continue;
                    h.instance = found;
                    found->OnSingletonInit();
                    return found;
                }
            }
        }
        if (!scenes.GetActiveScene()) return nullptr;
        engine::GameObject* go = engine::GameObject::Create(ReadableName<T>() + "_Singleton");
        T* made = go->AddComponent<T>();  // its creation hook makes it the instance
        return h.instance.Get() ? h.instance.Get() : made;
    }
    /// The live instance, without finding or making one.
    static T* TryInstance() {
        engine::App* app = engine::App::TryCurrent();
        Holder* h = app ? app->FindState<Holder>() : nullptr;
        T* live = h ? h->instance.Get() : nullptr;
        return live && !live->IsDestroying() ? live : nullptr;
    }

    virtual bool isDontDestory() const { return isDontDestory_; }
    /// Destroys the instance's scene object.
    virtual void Dispose() { engine::GameObject::Destroy(gameObject()); }

    void OnSingletonInit() override {
        if (isDontDestory()) engine::GameObject::DontDestroyOnLoad(gameObject());
    }
    void OnSingletonDestroy() override {}

  protected:
    void Awake() override {
        Holder& h = holder();
        T* live = h.instance.Get();
        if (!live || live->IsDestroying()) {
            h.instance = static_cast<T*>(this);
            OnSingletonInit();
        } else if (live != static_cast<T*>(this)) {
            engine::GameObject::Destroy(gameObject());
        }
    }
    void OnDestroy() override {
        Holder& h = holder();
        if (h.instance.RawId() == InstanceId()) {
            OnSingletonDestroy();
            h.instance.Reset();
        }
    }

    bool isDontDestory_ = true;

  private:
    struct Holder {
        engine::Handle<T> instance;
    };
    static Holder& holder() { return engine::App::Current().State<Holder>(); }
};

}  // namespace BaseFramework
