#include "session/GameStart.h"

#include "_Base/log/Log.h"
#include "core/ConfigManager.h"
#include "core/board/BoardTypes.h"
#include "core/shop/ShopTypes.h"
#include "engine/resources/Resources.h"
#include "rewards/RewardTypes.h"
#include "rewards/panels/CurrencyPanelTypes.h"
#include "session/SessionTypes.h"
#include "session/panels/MainUITypes.h"

bool StartGame() {
    // Each folder registers its own types; the order does not matter, as no type extends
    // another folder's.
    RegisterBoardTypes();
    RegisterShopTypes();
    RegisterMainUITypes();
    RegisterCurrencyPanelTypes();
    RegisterSessionTypes();
    InstallShopHooks();
    RegisterRewardTypes();
    InstallRewardHooks();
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
