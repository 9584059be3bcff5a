/*
 * Keeps the pools' shared parent object inactive and tracks the scene-unloaded listeners
 * registered through it, so those still left are removed when it is destroyed.
 */
#include "_Base/pools/MonoPool.h"

namespace BaseFramework {

void MonoPoolManager::OnSingletonInit() {
    // The base call makes the object persist across scene loads.
    MonoSingleton<MonoPoolManager>::OnSingletonInit();
    // Everything parked under the manager is inactive with it.
    gameObject()->SetActive(false);
}

void MonoPoolManager::OnSingletonDestroy() {
    // Teardown may run with no current application, and then there is no scene manager to
    // unregister from.
    if (engine::App* app = engine::App::TryCurrent()) {
        for (int id : listeners_) app->scenes().RemoveSceneUnloaded(id);
    }
    listeners_.clear();
}

int MonoPoolManager::Register(std::function<void(const std::string&)> action) {
    int id = engine::App::Current().scenes().AddSceneUnloaded(std::move(action));
    listeners_.push_back(id);
    return id;
}

void MonoPoolManager::UnRegister(int id) {
    std::erase(listeners_, id);
    engine::App::Current().scenes().RemoveSceneUnloaded(id);
}

void MonoRecycleItem<void>::OnRecycle() {
    gameObject()->SetActive(false);
}

void MonoRecycleItem<void>::Destory() {
    engine::GameObject::Destroy(gameObject());
}

}  // namespace BaseFramework
