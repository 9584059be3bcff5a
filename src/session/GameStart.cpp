#include "session/GameStart.h"

#include "_Base/log/Log.h"
#include "core/ConfigManager.h"
#include "core/board/BoardTypes.h"
#include "core/shop/ShopHooks.h"
#include "core/shop/ShopTypes.h"
#include "engine/resources/Resources.h"
#include "rewards/OutlineRewardDialog.h"
#include "rewards/RewardTypes.h"
#include "rewards/panels/CurrencyPanelTypes.h"
#include "session/NetworkErrorDialog.h"
#include "session/SessionTypes.h"
#include "session/panels/MainUITypes.h"

void RegisterGame() {
    // Each folder registers its own types; the order does not matter, as no type extends
    // another folder's.
    RegisterBoardTypes();
    RegisterShopTypes();
    RegisterMainUITypes();
    RegisterCurrencyPanelTypes();
    RegisterSessionTypes();
    InstallShopHooks();
    RegisterRewardTypes();
    RegisterOutlineRewardTypes();
    InstallRewardHooks();
    // Every failed server request of the game ends on the network-error dialog.
    ShopHooks::Current().showNetworkError = [](std::function<void()> onRetry,
                                               std::function<void()> onCancel) {
        NetworkErrorDialog::Show(std::move(onRetry), std::move(onCancel));
    };
    // Tables are text resources ("config/upgradeItem" and so on) under the asset root.
    ConfigManager::SetTextSource([](std::string_view name) {
        return engine::resources::Resources::Current().LoadText(name);
    });
}

bool StartGame() {
    RegisterGame();
    if (!ConfigManager::LoadConfigNow()) {
        BaseFramework::Log::E("GameStart", "the game tables could not be loaded");
        return false;
    }
    return true;
}

void PrefetchMainSceneArt() {
    auto& res = engine::resources::Resources::Current();
    for (const char* atlas : {"SpriteAtlas/Loading", "SpriteAtlas/UI", "SpriteAtlas/MergeItem",
                              "SpriteAtlas/Background"})
        res.PrefetchAtlas(atlas);
}
