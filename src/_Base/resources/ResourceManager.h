#pragma once

// The thin loader under the atlas manager and the package helpers: resources by path under the
// assets folder, absent (null) when missing.

#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "engine/audio/Audio.h"
#include "engine/render/Texture.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"

namespace BaseFramework::Client {

class ResourceManager {
  public:
    /// Kept for callers that park loaded objects by name; the operations do not use it.
    std::unordered_map<std::string, std::shared_ptr<void>> objs;

    /// The resource at `assetname` as a T (sprite atlas, texture, sprite, template, audio clip or
    /// text); null when absent.
    template <class T>
    std::shared_ptr<T> LoadAsset(const std::string& assetname) {
        auto& res = engine::resources::Resources::Current();
        if constexpr (std::is_same_v<T, engine::SpriteAtlas>) {
            return res.LoadAtlas(assetname);
        } else if constexpr (std::is_same_v<T, engine::Texture>) {
            return res.LoadTexture(assetname);
        } else if constexpr (std::is_same_v<T, engine::Sprite>) {
            return res.LoadSpriteRef(assetname);
        } else if constexpr (std::is_same_v<T, engine::resources::Template>) {
            return res.LoadTemplate(assetname);
        } else if constexpr (std::is_same_v<T, engine::audio::AudioClip>) {
            return res.LoadAudioClip(assetname);
        } else if constexpr (std::is_same_v<T, std::string>) {
            auto text = res.LoadText(assetname);
            return text ? std::make_shared<std::string>(std::move(*text)) : nullptr;
        } else {
            static_assert(sizeof(T) == 0, "no loader for this resource type");
        }
    }

    /// Drops the loader's cached copy of the resource at `assetname` (holders keep theirs).
    void UnloadAsset(const std::string& assetname);
};

}  // namespace BaseFramework::Client
