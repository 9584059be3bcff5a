#pragma once

// Loads resource packages with their dependencies and counts their users. Packages are files of
// the streaming-assets folder read through the native bridge; the manifest package
// "StreamingAssets" names each package's dependencies. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "_Base/pools/Singleton.h"
#include "_Base/resources/AssetBundle.h"
#include "engine/core/Routine.h"

namespace BaseFramework {

class AssetBundleManager : public Singleton<AssetBundleManager> {
  public:
    using LoadAction = std::function<void(AssetBundleUnitPtr)>;

    static constexpr const char* MANIFEST_PACKAGE = "StreamingAssets";
    static constexpr const char* MANIFEST_ASSET = "assetbundlemanifest";

    /// A cached unit as it is (its count unchanged), else the package and its dependencies
    /// loaded now. Null, with a log line, when the package cannot be read.
    AssetBundleUnitPtr Load(const std::string& name);
    /// The same over the next frames; `loadAction` gets the unit (at once when cached).
    void LoadAsync(const std::string& name, LoadAction loadAction);
    /// The manifest's dependencies of a package (none without a manifest).
    std::vector<std::string> GetDependencies(const std::string& name) const;

    /// One user fewer of the unit and of its dependencies; unloaded when none is left.
    void Release(const AssetBundleUnitPtr& unit, bool unloadAllLoadedObjects);
    void Release(const std::string& name, bool unloadAllLoadedObjects);
    void Unload(const AssetBundleUnitPtr& unit, bool unloadAllLoadedObjects);
    void ExportCurrentMessage();

    AssetBundleUnitPtr Cached(const std::string& name) const;
    size_t cachedCount() const { return _caches.size(); }
    bool hasManifest() const { return _hasManifest; }

    void OnSingletonInit() override;
    void OnSingletonDestroy() override;

  private:
    friend class Singleton<AssetBundleManager>;
    AssetBundleManager() = default;

    /// Reads, deciphers and parses a package; null with a log line on failure.
    /// How a failed load is worded: the synchronous load writes "error! ", the asynchronous one
    /// "error, ", and log readers match on them.
    enum class LoadKind { Sync, Async };
    std::shared_ptr<AssetBundle> ReadPackage(const std::string& name, bool& noBytes,
                                             LoadKind kind = LoadKind::Sync);
    static engine::Routine LoadRoutine(std::string name, bool isRoot);

    bool _hasManifest = false;
    std::map<std::string, std::vector<std::string>> _assetBundleManifest;
    std::unordered_map<std::string, AssetBundleUnitPtr> _caches;
};

}  // namespace BaseFramework
