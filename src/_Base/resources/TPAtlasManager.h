#pragma once

// Sprites out of the sprite atlases under "SpriteAtlas/", and loose textures by folder. Atlases
// and sprites stay cached for the whole run; a missing atlas or sprite is remembered as absent
// and answered as such without loading again.

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "_Base/resources/ResourceManager.h"
#include "engine/render/Texture.h"

namespace BaseFramework {

/// A table that remembers the order in which keys arrived (unloading walks it backwards).
template <class V>
class OrderedTable {
  public:
    bool Has(const std::string& key) const { return index_.count(key) > 0; }
    V* Find(const std::string& key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &items_[it->second].second;
    }
    void Set(const std::string& key, V value) {
        if (V* v = Find(key)) {
            *v = std::move(value);
            return;
        }
        index_[key] = items_.size();
        items_.emplace_back(key, std::move(value));
    }
    bool Remove(const std::string& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(it->second));
        index_.clear();
        for (size_t i = 0; i < items_.size(); ++i) index_[items_[i].first] = i;
        return true;
    }
    void Clear() {
        items_.clear();
        index_.clear();
    }
    size_t size() const { return items_.size(); }
    const std::vector<std::pair<std::string, V>>& items() const { return items_; }

  private:
    std::vector<std::pair<std::string, V>> items_;
    std::unordered_map<std::string, size_t> index_;
};

class TPAtlasManager {
  public:
    using SpritePtr = std::shared_ptr<engine::Sprite>;
    using AtlasPtr = std::shared_ptr<engine::SpriteAtlas>;
    using TexturePtr = std::shared_ptr<engine::Texture>;
    using TextureTable = std::shared_ptr<OrderedTable<TexturePtr>>;

    static constexpr const char* ATLAS_FOLDER = "SpriteAtlas/";

    /// The sprite `sprName` of the atlas "SpriteAtlas/" + `path`. Sprites are cached by name
    /// alone: the first sprite fetched under a name is the answer for that name from any atlas.
    SpritePtr GetSprite(const std::string& path, const std::string& sprName);
    /// Loads and caches the atlas at `path` (a full resource path) unless it is cached.
    void LoadAtlas(const std::string& path);
    void UnloadAtlas(const std::string& path);
    /// Unloads every atlas, the last loaded first. Cached sprites stay.
    void UnloadAllAtlas();

    /// The textures of the resource folder `abname` by name; null for a missing or empty folder.
    TextureTable LoadTexture(const std::string& abname);
    TexturePtr GetTexture(const std::string& abname, const std::string& texName);
    void UnloadTexture(const std::string& path);
    void UnloadAllTexture();

    OrderedTable<AtlasPtr>& mAtlasMapTable() { return mAtlasMap; }
    size_t spriteCount() const { return mSptMap.size(); }
    size_t textureFolderCount() const { return mPureTexMap.size(); }

  private:
    OrderedTable<AtlasPtr> mAtlasMap;
    std::unordered_map<std::string, SpritePtr> mSptMap;
    OrderedTable<TextureTable> mPureTexMap;
    Client::ResourceManager resources_;
};

}  // namespace BaseFramework
