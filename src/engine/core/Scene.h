#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/core/GameObject.h"

namespace engine {

/// A loaded scene: a name and the root objects it owns.
class Scene {
  public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    std::vector<GameObject*> GetRootGameObjects() const;
    size_t rootCount() const { return roots_.size(); }

  private:
    friend class GameObject;
    friend class Transform;
    friend class SceneManager;
    friend class World;

    void AddRoot(std::unique_ptr<GameObject> object, size_t index = SIZE_MAX);
    std::unique_ptr<GameObject> TakeRoot(GameObject* object);
    size_t IndexOfRoot(const GameObject* object) const;

    std::string name_;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

/// Progress of an asynchronous scene load. Holds at 0.9 until activation is allowed.
class SceneLoadOperation : public AsyncOperation {
  public:
    explicit SceneLoadOperation(std::string scene) : scene_(std::move(scene)) {}
    const std::string& sceneName() const { return scene_; }
    bool allowSceneActivation = true;

  private:
    friend class SceneManager;
    std::string scene_;
    uint64_t requestFrame_ = 0;
};

/// Builds, loads and unloads scenes. Scenes are made by builders registered by name (from code),
/// or by the file loader installed by the resource layer. One scene is active at a time; objects
/// marked persistent live in a scene of their own that is never unloaded.
class SceneManager {
  public:
    using Builder = std::function<void(Scene&)>;
    /// Fills `scene` from a scene file; returns false when there is no such scene.
    using FileLoader = std::function<bool(const std::string& name, Scene& scene)>;

    SceneManager();
    ~SceneManager();

    void Register(const std::string& name, Builder builder);
    /// Installs the scene-file loader and the probe that tells whether a scene file exists.
    void SetFileLoader(FileLoader loader, std::function<bool(const std::string&)> probe) {
        fileLoader_ = std::move(loader);
        fileProbe_ = std::move(probe);
    }
    bool Has(const std::string& name) const;

    /// Replaces every loaded scene but the persistent one with `name`. Outside a frame the switch
    /// happens at once; inside a frame it happens at the end of that frame.
    void LoadScene(const std::string& name);
    /// Loads over the next frames; progress reaches 0.9 when ready and the switch waits until
    /// `allowSceneActivation` is true.
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(const std::string& name);

    Scene* GetActiveScene() const { return active_; }
    std::string activeSceneName() const { return active_ ? active_->name() : std::string(); }
    Scene& persistentScene() { return *persistent_; }
    std::vector<Scene*> loadedScenes() const;

    /// Called with the scene's name after a scene was unloaded.
    int AddSceneUnloaded(std::function<void(const std::string&)> fn);
    void RemoveSceneUnloaded(int id);
    /// Called with the scene's name after a scene was loaded and became active.
    int AddSceneLoaded(std::function<void(const std::string&)> fn);
    void RemoveSceneLoaded(int id);

    /// Runs requested switches; the application calls it at the end of each frame.
    void ProcessPending(uint64_t frame);
    /// Whether a switch is requested or loading (it needs the next frames).
    bool hasPending() const { return !pendingSync_.empty() || !pendingAsync_.empty(); }
    /// How many times a scene became the active one.
    uint64_t switchCount() const { return switches_; }
    /// Destroys every scene, the persistent one last (application shutdown). Unload listeners are
    /// not called then.
    void UnloadAll();

  private:
    bool Build(const std::string& name, Scene& scene);
    void SwitchTo(const std::string& name);
    void Unload(Scene& scene);

    std::unordered_map<std::string, Builder> builders_;
    FileLoader fileLoader_;
    std::function<bool(const std::string&)> fileProbe_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> persistent_;
    Scene* active_ = nullptr;
    std::vector<std::string> pendingSync_;
    std::vector<std::shared_ptr<SceneLoadOperation>> pendingAsync_;
    std::vector<std::pair<int, std::function<void(const std::string&)>>> unloaded_, loaded_;
    int nextListener_ = 1;
    bool shuttingDown_ = false;
    uint64_t switches_ = 0;
};

}  // namespace engine
