/*
 * Serves sprites and textures from caches filled on first request. GetSprite goes from the sprite
 * cache to the atlas table and loads the atlas if needed; GetTexture does the same per folder
 * through LoadTexture. Unloading drops the table entry and releases the asset through the resource
 * manager but leaves the sprite cache alone, so a sprite found missing stays missing even if its
 * atlas is loaded again.
 */
#include "_Base/resources/TPAtlasManager.h"

#include <algorithm>
#include <cctype>

#include "engine/core/App.h"

namespace BaseFramework {

namespace {

void EngineError(const std::string& message) {
    engine::App::Current().console().Error(message);
}

}  // namespace

TPAtlasManager::SpritePtr TPAtlasManager::GetSprite(const std::string& path,
                                                    const std::string& sprName) {
    if (auto it = mSptMap.find(sprName); it != mSptMap.end()) return it->second;
    std::string fullPath = ATLAS_FOLDER + path;
    if (!mAtlasMap.Has(fullPath)) LoadAtlas(fullPath);
    AtlasPtr* atlas = mAtlasMap.Find(fullPath);
    SpritePtr sprite = atlas && *atlas ? (*atlas)->GetSprite(sprName) : nullptr;
    mSptMap[sprName] = sprite;
    return sprite;
}

void TPAtlasManager::LoadAtlas(const std::string& path) {
    if (mAtlasMap.Has(path)) return;
    mAtlasMap.Set(path, resources_.LoadAsset<engine::SpriteAtlas>(path));
}

// Takes the full path: an atlas that GetSprite was asked for as "Icons" is listed as
// "SpriteAtlas/Icons".
void TPAtlasManager::UnloadAtlas(const std::string& path) {
    if (!mAtlasMap.Has(path)) {
        EngineError("can not find " + path + " to be unload");
        return;
    }
    mAtlasMap.Remove(path);
    resources_.UnloadAsset(path);
}

void TPAtlasManager::UnloadAllAtlas() {
    const auto& items = mAtlasMap.items();
    // Counts down without wrapping: three entries give 2, 1, 0, and an empty table gives no pass.
    for (size_t i = items.size(); i-- > 0;)
        if (items[i].second) resources_.UnloadAsset(items[i].first);
    mAtlasMap.Clear();
}

TPAtlasManager::TextureTable TPAtlasManager::LoadTexture(const std::string& abname) {
    if (TextureTable* cached = mPureTexMap.Find(abname)) return *cached;
    auto textures = engine::resources::Resources::Current().LoadAllTextures(abname);
    // An empty result is not cached, so the next request asks the resources again.
    if (textures.empty()) return nullptr;
    auto table = std::make_shared<OrderedTable<TexturePtr>>();
    for (auto& tex : textures)
        if (tex && !table->Has(tex->name())) table->Set(tex->name(), tex);
    mPureTexMap.Set(abname, table);
    return table;
}

TPAtlasManager::TexturePtr TPAtlasManager::GetTexture(const std::string& abname,
                                                      const std::string& texName) {
    // Folders are looked up in lower case here, while LoadTexture and UnloadTexture take the key
    // as given: "UI" is cached, and has to be unloaded, as "ui".
    std::string folder = abname;
    std::transform(folder.begin(), folder.end(), folder.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    TextureTable table = LoadTexture(folder);
    if (!table) {
        EngineError("can't load find atlas " + folder);
        return nullptr;
    }
    TexturePtr* tex = table->Find(texName);
    return tex ? *tex : nullptr;
}

void TPAtlasManager::UnloadTexture(const std::string& path) {
    TextureTable* found = mPureTexMap.Find(path);
    if (!found) {
        EngineError("can not find " + path + " to be unload");
        return;
    }
    // This copy keeps the table alive once Remove has destroyed the entry `found` points to.
    TextureTable table = *found;
    mPureTexMap.Remove(path);
    if (!table) return;
    for (auto& [name, tex] : table->items()) {
        (void)tex;
        resources_.UnloadAsset(path + "/" + name);
    }
    table->Clear();
}

void TPAtlasManager::UnloadAllTexture() {
    // Names are copied first because UnloadTexture removes entries from the table and reads its
    // path argument after doing so.
    std::vector<std::string> folders;
    for (auto& item : mPureTexMap.items()) folders.push_back(item.first);
    for (size_t i = folders.size(); i-- > 0;) UnloadTexture(folders[i]);
    mPureTexMap.Clear();
}

}  // namespace BaseFramework
