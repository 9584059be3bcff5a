#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/App.h"

namespace engine {

Scene::~Scene() {
    // Roots are normally destroyed with hooks by the scene manager; whatever is left goes quietly.
    roots_.clear();
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    out.reserve(roots_.size());
    for (auto& r : roots_) out.push_back(r.get());
    return out;
}

void Scene::AddRoot(std::unique_ptr<GameObject> object, size_t index) {
    object->scene_ = this;
    index = std::min(index, roots_.size());
    roots_.insert(roots_.begin() + static_cast<std::ptrdiff_t>(index), std::move(object));
}

std::unique_ptr<GameObject> Scene::TakeRoot(GameObject* object) {
    auto it =
        std::find_if(roots_.begin(), roots_.end(), [&](auto& r) { return r.get() == object; });
    if (it == roots_.end()) return nullptr;
    auto owned = std::move(*it);
    roots_.erase(it);
    return owned;
}

size_t Scene::IndexOfRoot(const GameObject* object) const {
    for (size_t i = 0; i < roots_.size(); ++i)
        if (roots_[i].get() == object) return i;
    return 0;
}

// ---------------------------------------------------------------------------------------------

SceneManager::SceneManager() {
    persistent_ = std::make_unique<Scene>("DontDestroyOnLoad");
    // There is always an active scene, so objects made before any load have a home.
    scenes_.push_back(std::make_unique<Scene>("Untitled"));
    active_ = scenes_.back().get();
}

SceneManager::~SceneManager() {
    UnloadAll();
}

void SceneManager::Register(const std::string& name, Builder builder) {
    builders_[name] = std::move(builder);
}

bool SceneManager::Has(const std::string& name) const {
    return builders_.count(name) > 0 || (fileProbe_ && fileProbe_(name));
}

std::vector<Scene*> SceneManager::loadedScenes() const {
    std::vector<Scene*> out;
    for (auto& s : scenes_) out.push_back(s.get());
    out.push_back(persistent_.get());
    return out;
}

void SceneManager::LoadScene(const std::string& name) {
    App& app = App::Current();
    if (app.inFrame()) {
        pendingSync_.push_back(name);
    } else {
        SwitchTo(name);
    }
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    auto op = std::make_shared<SceneLoadOperation>(name);
    op->requestFrame_ = App::Current().frameCount();
    pendingAsync_.push_back(op);
    return op;
}

void SceneManager::ProcessPending(uint64_t frame) {
    auto sync = std::move(pendingSync_);
    pendingSync_.clear();
    for (auto& name : sync) SwitchTo(name);

    // An asynchronous load is "ready" (0.9) at the end of the frame after its request, and
    // switches at the end of the first frame in which activation is allowed.
    for (size_t i = 0; i < pendingAsync_.size(); ++i) {
        auto op = pendingAsync_[i];
        if (frame <= op->requestFrame_) continue;
        if (op->progress() < 0.9f) op->SetProgress(0.9f);
        if (!op->allowSceneActivation) continue;
        pendingAsync_.erase(pendingAsync_.begin() + static_cast<std::ptrdiff_t>(i));
        --i;
        SwitchTo(op->sceneName());
        op->Complete();
    }
}

bool SceneManager::Build(const std::string& name, Scene& scene) {
    auto it = builders_.find(name);
    if (it != builders_.end()) {
        it->second(scene);
        return true;
    }
    return fileLoader_ && fileLoader_(name, scene);
}

void SceneManager::SwitchTo(const std::string& name) {
    App& app = App::Current();
    if (!Has(name)) {
        // The current scene stays: a typo in a scene name must not leave the player on nothing.
        app.console().Error("Scene '" + name + "' couldn't be loaded: it is not registered");
        return;
    }
    // Unload the old scenes first (their objects' hooks run), then build the new one as the
    // active scene so that objects made by its builder land in it.
    TraceSpan span("scene " + name + ": unload the last, build");
    auto old = std::move(scenes_);
    scenes_.clear();
    scenes_.push_back(std::make_unique<Scene>(name));
    active_ = scenes_.back().get();
    ++switches_;
    for (auto& s : old) Unload(*s);
    old.clear();
    if (!Build(name, *active_)) {
        app.console().Error("Scene '" + name + "' couldn't be loaded: no builder or scene file");
    }
    auto listeners = loaded_;
    for (auto& [id, fn] : listeners) fn(name);
}

void SceneManager::Unload(Scene& scene) {
    std::string name = scene.name();
    while (!scene.roots_.empty()) {
        GameObject* root = scene.roots_.back().get();
        World::DestroyImmediate(root);
        if (!scene.roots_.empty() && scene.roots_.back().get() == root) scene.roots_.pop_back();
    }
    if (shuttingDown_) return;  // listeners may belong to what is being torn down
    auto listeners = unloaded_;
    for (auto& [id, fn] : listeners) fn(name);
}

void SceneManager::UnloadAll() {
    shuttingDown_ = true;
    auto old = std::move(scenes_);
    scenes_.clear();
    active_ = nullptr;
    pendingAsync_.clear();
    for (auto& s : old) Unload(*s);
    old.clear();
    if (persistent_) Unload(*persistent_);
}

int SceneManager::AddSceneUnloaded(std::function<void(const std::string&)> fn) {
    unloaded_.emplace_back(nextListener_, std::move(fn));
    return nextListener_++;
}

void SceneManager::RemoveSceneUnloaded(int id) {
    std::erase_if(unloaded_, [&](auto& p) { return p.first == id; });
}

int SceneManager::AddSceneLoaded(std::function<void(const std::string&)> fn) {
    loaded_.emplace_back(nextListener_, std::move(fn));
    return nextListener_++;
}

void SceneManager::RemoveSceneLoaded(int id) {
    std::erase_if(loaded_, [&](auto& p) { return p.first == id; });
}

}  // namespace engine
