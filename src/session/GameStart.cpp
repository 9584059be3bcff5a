#include "session/GameStart.h"

#include "_Base/log/Log.h"
#include "core/ConfigManager.h"
#include "core/board/GameTypes.h"
#include "core/shop/ShopTypes.h"
#include "engine/resources/Resources.h"

bool StartGame() {
    RegisterBoardTypes();
    RegisterShopTypes();
    InstallShopHooks();
    // Tables are text resources ("config/upgradeItem" and so on) under the asset root.
    ConfigManager::SetTextSource([](std::string_view name) {
        return engine::resources::Resources::Current().LoadText(name);
    });
    if (!ConfigManager::LoadConfigNow()) {
        BaseFramework::Log::E("GameStart", "the game tables could not be loaded");
        return false;
    }
    return true;
}

void PrefetchMainSceneArt() {
    auto& res = engine::resources::Resources::Current();
    for (const char* atlas : {"SpriteAtlas/MergeItem", "SpriteAtlas/UI", "SpriteAtlas/Background"})
        res.PrefetchAtlas(atlas);
}
