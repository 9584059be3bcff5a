/*
 * Fetches typed assets at once or through a callback, choosing the source by the path's prefix.
 * The Resources branch asks the resource manager by joined name; the other branch gets a unit from
 * the package manager and then takes the asset out of it. The asynchronous calls run as tasks and
 * can release the unit once the callback has run. The helper keeps no state of its own.
 */
#pragma once

// One way to load an asset whether it lives in the engine's resource folder (paths starting
// with "Resources") or in a resource package (any other path: the package name).

#include <functional>
#include <memory>
#include <string>

#include "_Base/log/Log.h"
#include "_Base/resources/AssetBundleManager.h"
#include "_Base/resources/ResourceManager.h"
#include "_Base/tasks/CoroutineTask.h"
#include "engine/core/App.h"

namespace BaseFramework {

class ResHelper {
  public:
    static constexpr const char* LOG_SOURCE = "ResHelper";
    static constexpr float RELEASE_DELAY = 1.0f;

    static bool IsResources(const std::string& name) { return name.rfind("Resources", 0) == 0; }
    /// The resource name of `name` under `path`: the path without its leading "Resources/" (or
    /// "Resources") in front of the name; a path that does not start so gives the name alone.
    static std::string GetResourcesName(const std::string& path, const std::string& name);

    static AssetBundleUnitPtr LoadAssetBundleUnit(const std::string& path) {
        return AssetBundleManager::instance().Load(path);
    }
    static void LoadAssetBundleUnitAsync(const std::string& path,
                                         std::function<void(AssetBundleUnitPtr)> finish) {
        AssetBundleManager::instance().LoadAsync(path, std::move(finish));
    }

    // Both branches are compiled for each T, so T must be a type that packages hold as well: a
    // text, a texture or a template.
    template <class T>
    static std::shared_ptr<T> LoadAsset(const std::string& path, const std::string& name) {
        if (IsResources(path))
            return Client::ResourceManager().LoadAsset<T>(GetResourcesName(path, name));
        // Nothing is released here, so the package stays cached and later calls find it there.
        return LoadAssetFromAssetBundleUnit<T>(LoadAssetBundleUnit(path), name, false);
    }

    /// The asset of a loaded unit; with `release` the unit is released a second later.
    template <class T>
    static std::shared_ptr<T> LoadAssetFromAssetBundleUnit(const AssetBundleUnitPtr& unit,
                                                           const std::string& name, bool release) {
        // Unload leaves a unit with a null `assetBundle`, so a holder of an old unit gets null
        // here.
        if (!unit || !unit->assetBundle || !unit->assetBundle->loaded()) {
            Log::W(LOG_SOURCE, "Load Asset {0} from {1} is null", name, unit ? unit->name : "");
            return nullptr;
        }
        auto asset = unit->assetBundle->LoadAsset<T>(name);
        if (release) ReleaseLater(unit);
        return asset;
    }

    template <class T>
    static void LoadAssetAsync(const std::string& path, const std::string& name,
                               std::function<void(std::shared_ptr<T>)> action, bool release) {
        // `release` plays no part on this branch, as no unit is involved.
        if (IsResources(path)) {
            std::string resource = GetResourcesName(path, name);
            auto task = TaskHelper::Create<CoroutineTask>();
            task->Delay()
                .Do([resource, action = std::move(action)] {
                    auto asset = Client::ResourceManager().LoadAsset<T>(resource);
                    if (action) action(asset);
                })
                .Execute();
            return;
        }
        // `mutable` lets `action` be moved on rather than copied. If the package cannot be loaded,
        // LoadAsync only logs and `action` is not called; an asset missing from a loaded package
        // does call it, with null.
        LoadAssetBundleUnitAsync(
            path, [name, action = std::move(action), release](AssetBundleUnitPtr unit) mutable {
                LoadAssetFromAssetBundleUnitAsync<T>(unit, name, std::move(action), release);
            });
    }

    template <class T>
    static void LoadAssetFromAssetBundleUnitAsync(const AssetBundleUnitPtr& unit,
                                                  const std::string& name,
                                                  std::function<void(std::shared_ptr<T>)> finish,
                                                  bool release) {
        if (!unit || !unit->assetBundle || !unit->assetBundle->loaded()) {
            Log::W(LOG_SOURCE, "Load Asset {0} from {1} is null", name, unit ? unit->name : "");
            if (finish) finish(nullptr);
            return;
        }
        auto task = TaskHelper::Create<CoroutineTask>();
        task->Delay()
            .Do([unit, name, finish = std::move(finish), release] {
                std::shared_ptr<T> asset;
                // The unit may have been unloaded while the task waited, so the check is made
                // again, and `finish` gets null in that case.
                if (unit->assetBundle && unit->assetBundle->loaded())
                    asset = unit->assetBundle->LoadAsset<T>(name);
                if (finish) finish(asset);
                // The release comes after `finish`, so it cannot unload the package under the
                // callback.
                if (release) AssetBundleManager::instance().Release(unit, false);
            })
            .Execute();
    }

  private:
    static void ReleaseLater(const AssetBundleUnitPtr& unit);
};

}  // namespace BaseFramework
