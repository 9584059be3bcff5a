/*
 * Turns package names into cached units with their dependencies and drops them as their users go.
 * Startup reads the manifest into a dependency map; Load then does its work in one call, while
 * LoadAsync spreads it over frames through LoadRoutine. Both get their packages from ReadPackage
 * and share `_caches`, the map from name to unit. Release counts down a unit and the dependencies
 * it lists, and at zero Unload takes it out of the cache and empties it.
 */
#include "_Base/resources/AssetBundleManager.h"

#include <nlohmann/json.hpp>
#include <sstream>

#include "_Base/log/Log.h"
#include "_Base/native/AndroidNative.h"
#include "_Base/tasks/CoroutineTask.h"

namespace BaseFramework {

// The bytes are read through the native bridge, deciphered, then parsed. `noBytes` is set only
// when the bridge returned nothing or an empty array; an exception or broken bytes leave it false.
std::shared_ptr<AssetBundle> AssetBundleManager::ReadPackage(const std::string& name, bool& noBytes,
                                                             LoadKind kind) {
    noBytes = false;
    const std::string failed = kind == LoadKind::Async ? " error, " : " error! ";
    std::optional<engine::JavaBytes> bytes;
    try {
        bytes = AndroidNative::AssetBundleUtil::ReadAllBytes(name);
    } catch (const std::exception& e) {
        Log::E(this, "load asset bundle " + name + failed + e.what());
        return nullptr;
    }
    if (!bytes || bytes->empty()) {
        noBytes = true;
        // "{name}" is part of this line's established text, not a placeholder: keep it as is.
        Log::E(this, "load asset bundle {name} return null bytes!");
        return nullptr;
    }
    std::string error;
    auto plain = DecryptPackage(*bytes, error);
    std::shared_ptr<AssetBundle> bundle = plain ? AssetBundle::Parse(name, *plain, error) : nullptr;
    if (!bundle) Log::E(this, "load asset bundle " + name + failed + error);
    return bundle;
}

void AssetBundleManager::OnSingletonInit() {
    bool noBytes = false;
    auto manifestPackage = ReadPackage(MANIFEST_PACKAGE, noBytes);
    if (!manifestPackage) return;
    auto text = manifestPackage->LoadAsset<std::string>(MANIFEST_ASSET);
    // `text` is its own copy of the bytes, so the package can be dropped before the JSON is
    // parsed.
    manifestPackage->Unload(false);
    if (!text) {
        Log::E(this, "the manifest package has no {0}", MANIFEST_ASSET);
        return;
    }
    // With exceptions off, bad JSON comes back as a discarded value, which the object check below
    // turns away.
    auto doc = nlohmann::json::parse(*text, nullptr, false);
    if (!doc.is_object()) {
        Log::E(this, "the package manifest is not a JSON object");
        return;
    }
    for (const auto& [package, deps] : doc.items()) {
        std::vector<std::string> list;
        // A package listed among its own dependencies is dropped here, as are entries that are not
        // strings; a value that is not an array gives an empty list.
        if (deps.is_array())
            for (const auto& d : deps)
                if (d.is_string() && d.get<std::string>() != package)
                    list.push_back(d.get<std::string>());
        _assetBundleManifest[package] = std::move(list);
    }
    _hasManifest = true;
}

std::vector<std::string> AssetBundleManager::GetDependencies(const std::string& name) const {
    auto it = _assetBundleManifest.find(name);
    return it == _assetBundleManifest.end() ? std::vector<std::string>{} : it->second;
}

AssetBundleUnitPtr AssetBundleManager::Cached(const std::string& name) const {
    auto it = _caches.find(name);
    return it == _caches.end() ? nullptr : it->second;
}

AssetBundleUnitPtr AssetBundleManager::Load(const std::string& name) {
    if (auto cached = Cached(name)) return cached;
    bool noBytes = false;
    auto bundle = ReadPackage(name, noBytes);
    if (!bundle) return nullptr;
    auto unit = std::make_shared<AssetBundleUnit>();
    unit->name = name;
    unit->assetBundle = bundle;
    // A new unit starts with one user. If A needs B, loading A alone gives both a count of 1; if B
    // was loaded before, it goes to 2 and outlives the release of A.
    unit->referenceCount = 1;
    // Cached before the dependencies load, so a cycle in the manifest ends here.
    _caches[name] = unit;
    if (_hasManifest) {
        unit->dependencies = GetDependencies(name);
        for (const auto& dep : unit->dependencies) {
            // A dependency already in use gains this package as a user: releasing the package
            // releases it again, so the counts stay balanced.
            if (auto cached = Cached(dep)) {
                ++cached->referenceCount;
            } else {
                // The result is not checked: a dependency that cannot be read is logged, and this
                // package is still returned.
                Load(dep);
            }
        }
    }
    return unit;
}

void AssetBundleManager::LoadAsync(const std::string& name, LoadAction loadAction) {
    if (auto cached = Cached(name)) {
        if (loadAction) loadAction(cached);
        return;
    }
    std::vector<engine::Routine> routines;
    routines.push_back(LoadRoutine(name, true));
    // Only direct dependencies are queued, and a unit made by one of these routines keeps an empty
    // dependency list.
    for (const auto& dep : GetDependencies(name)) routines.push_back(LoadRoutine(dep, false));
    auto task = TaskHelper::Create<CoroutineTask>();
    task->Delay(std::move(routines))
        .Do([name, loadAction = std::move(loadAction)] {
            // The manager may be gone by now, so it is looked up again. If the package did not
            // reach the cache, only the log line is written and `loadAction` is not called.
            AssetBundleManager* self = TryInstance();
            AssetBundleUnitPtr unit = self ? self->Cached(name) : nullptr;
            if (!unit) {
                Log::E("AssetBundleManager",
                       "Load asset bundle error, not find " + name + " in cache dic");
                return;
            }
            if (loadAction) loadAction(unit);
        })
        .Execute();
}

// Static, with `name` by value: the coroutine keeps its own copy of the name and needs no manager
// pointer to stay valid across a suspension.
engine::Routine AssetBundleManager::LoadRoutine(std::string name, bool isRoot) {
    AssetBundleManager& self = instance();
    if (auto cached = self.Cached(name)) {
        ++cached->referenceCount;
        co_await engine::NextFrame{};
        co_return;
    }
    bool noBytes = false;
    auto bundle = self.ReadPackage(name, noBytes, LoadKind::Async);
    if (!bundle) co_return;
    Log::D(&self, "load " + name);
    co_await engine::NextFrame{};  // the package "loads" over a frame
    co_await engine::NextFrame{};
    AssetBundleManager* now = TryInstance();
    if (!now) co_return;
    auto unit = std::make_shared<AssetBundleUnit>();
    unit->name = name;
    unit->assetBundle = bundle;
    unit->referenceCount = 1;
    if (isRoot) unit->dependencies = now->GetDependencies(name);
    if (!now->_caches.count(name)) now->_caches[name] = unit;
}

void AssetBundleManager::Release(const AssetBundleUnitPtr& unit, bool unloadAllLoadedObjects) {
    if (!unit) {
        Log::W(this, "Release asset bundle is null!");
        return;
    }
    // Dependencies go first because Unload clears this list. They are released with false,
    // whatever the caller asked for this unit.
    for (const auto& dep : unit->dependencies)
        if (auto cached = Cached(dep); cached && cached != unit) Release(cached, false);
    --unit->referenceCount;
    // A unit already unloaded (released once too often) only counts down.
    if (unit->referenceCount <= 0 && unit->assetBundle) Unload(unit, unloadAllLoadedObjects);
}

void AssetBundleManager::Release(const std::string& name, bool unloadAllLoadedObjects) {
    Release(Cached(name), unloadAllLoadedObjects);
}

void AssetBundleManager::Unload(const AssetBundleUnitPtr& unit, bool unloadAllLoadedObjects) {
    if (!unit) {
        Log::W(this, "Unload asset bundle is null!");
        return;
    }
    // The erase needs `unit->name`, so it comes before the name is cleared. An entry of the same
    // name that holds another unit stays.
    if (auto it = _caches.find(unit->name); it != _caches.end() && it->second == unit)
        _caches.erase(it);
    if (unit->assetBundle) unit->assetBundle->Unload(unloadAllLoadedObjects);
    Log::I(this, "unload " + unit->name);
    unit->name.clear();
    // Holders may still have the unit; the null package tells them, and Release, that it is
    // already unloaded.
    unit->assetBundle.reset();
    unit->dependencies.clear();
}

void AssetBundleManager::ExportCurrentMessage() {
    std::ostringstream out;
    for (const auto& [name, unit] : _caches) {
        if (!unit) {
            Log::W(this, "ExportCurrentMessage {0} asset bundle is null", name);
            continue;
        }
        out << "AssetBundle path:" << name << ", referenceCount:" << unit->referenceCount << "\n";
    }
    Log::I(this, out.str());
}

void AssetBundleManager::OnSingletonDestroy() {
    _assetBundleManifest.clear();
    _hasManifest = false;
    std::vector<AssetBundleUnitPtr> units;
    // Copied out first, since a release can erase from `_caches` and would break an iteration over
    // it. Units with users left after one release are dropped by the clear below.
    for (auto& [name, unit] : _caches) units.push_back(unit);
    for (auto& unit : units) Release(unit, false);
    _caches.clear();
}

}  // namespace BaseFramework
