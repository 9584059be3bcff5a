#pragma once

// Resource packages: enciphered archives of named assets under the streaming-assets folder, with
// a manifest package that lists every package's dependencies. The format is in
// docs/packages.md; tools/packages/make_packages.py builds packages from a folder.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/resources/Template.h"

namespace BaseFramework {

/// One loaded package: its assets by name, as bytes until asked for as a type.
class AssetBundle {
  public:
    using Bytes = std::vector<uint8_t>;

    static constexpr std::string_view MAGIC = "EGGPKG1\n";
    /// Largest header a package may declare (the header is outside input).
    static constexpr uint32_t MAX_HEADER = 1u << 20;

    /// Reads a deciphered package. Null with `error` set when the bytes are not one.
    static std::shared_ptr<AssetBundle> Parse(const std::string& name, const Bytes& plain,
                                              std::string& error);
    /// Builds the plain bytes of a package (tools and tests).
    static Bytes Pack(const std::string& name, const std::map<std::string, Bytes>& assets);

    const std::string& name() const { return name_; }
    bool loaded() const { return loaded_; }
    std::vector<std::string> GetAllAssetNames() const;
    /// The bytes of an asset, by its full name ("icon.png") or its name without the extension.
    const Bytes* Find(std::string_view asset) const;

    /// The asset as a T: std::string (text), engine::Texture (PNG), engine::resources::Template
    /// (JSON object tree). Null when the package has no such asset or it is not a T.
    template <class T>
    std::shared_ptr<T> LoadAsset(std::string_view asset);

    /// Drops the package's bytes; with `unloadAllLoadedObjects` also the objects made from them
    /// (holders keep their copies).
    void Unload(bool unloadAllLoadedObjects);

  private:
    std::string name_;
    std::map<std::string, Bytes> assets_;
    std::map<std::string, std::shared_ptr<void>> made_;
    bool loaded_ = true;
};

/// A package in use: the package, its dependencies and how many users hold it.
struct AssetBundleUnit {
    std::string name;
    std::shared_ptr<AssetBundle> assetBundle;
    std::vector<std::string> dependencies;
    int32_t referenceCount = 0;
};

using AssetBundleUnitPtr = std::shared_ptr<AssetBundleUnit>;

/// Deciphers package bytes with the save-file cipher's default key (the setting
/// "crypto.rijndaelDefaultKey"). Absent with `error` set on a missing key or broken bytes.
std::optional<AssetBundle::Bytes> DecryptPackage(const AssetBundle::Bytes& cipher,
                                                 std::string& error);

template <class T>
std::shared_ptr<T> AssetBundle::LoadAsset(std::string_view asset) {
    const Bytes* bytes = Find(asset);
    if (!bytes) return nullptr;
    std::string key = std::string(typeid(T).name()) + ":" + std::string(asset);
    if (auto it = made_.find(key); it != made_.end())
        return std::static_pointer_cast<T>(it->second);
    std::shared_ptr<T> out;
    if constexpr (std::is_same_v<T, std::string>) {
        out = std::make_shared<std::string>(bytes->begin(), bytes->end());
    } else if constexpr (std::is_same_v<T, engine::Texture>) {
        out = engine::Texture::LoadMemory(bytes->data(), bytes->size(), std::string(asset));
    } else if constexpr (std::is_same_v<T, engine::resources::Template>) {
        out = engine::resources::Template::Parse(name_ + "/" + std::string(asset),
                                                 std::string(bytes->begin(), bytes->end()));
    } else {
        static_assert(sizeof(T) == 0, "packages hold texts, textures and templates");
    }
    if (out) made_[key] = out;
    return out;
}

}  // namespace BaseFramework
