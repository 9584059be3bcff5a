#include "session/GameStart.h"

#include "_Base/dialogs/DataHub.h"
#include "_Base/dialogs/DialogManager.h"
#include "_Base/log/Log.h"
#include "ads/ADManager.h"
#include "ads/AdPlacements.h"
#include "analytics/OrvaneAnalytics.h"
#include "cash/WeChatUtil.h"
#include "cash/dialogs/CashDialogTypes.h"
#include "cash/dialogs/UserAccountDialog.h"
#include "core/ConfigManager.h"
#include "core/Const.h"
#include "core/UpwardCalls.h"
#include "core/board/BoardTypes.h"
#include "core/shop/Offers.h"
#include "core/shop/ShopTypes.h"
#include "engine/core/App.h"
#include "engine/resources/Resources.h"
#include "engine/ui/ScenePrefetch.h"
#include "rewards/GuideDialog.h"
#include "rewards/OutlineRewardDialog.h"
#include "rewards/PrizeMoneyDialog.h"
#include "rewards/RewardTypes.h"
#include "rewards/SmashEgg.h"
#include "rewards/panels/CurrencyPanelTypes.h"
#include "session/Loading.h"
#include "session/NetworkErrorDialog.h"
#include "session/SessionTypes.h"
#include "session/panels/MainUITypes.h"
#include "session/records/PlayerData.h"

namespace session {

using core::CoinType;
using core::ConfigManager;
using core::Const;
using core::FreeVideoUpgradeDialog;
using core::NewLevelItemDialog;
using core::RegisterBoardTypes;
using core::RegisterShopTypes;
using core::UpwardCalls;

using rewards::GuideDialog;
using rewards::PrizeMoneyDialog;
using rewards::RegisterCurrencyPanelTypes;
using rewards::RegisterOutlineRewardTypes;
using rewards::RegisterRewardTypes;
using rewards::SmashEggDialog;

using cash::RegisterCashDialogTypes;
using cash::UserAccountDialog;

using ADBridge::ShowInterstitial;
using ADBridge::StartAds;

void InstallUpwardCalls() {
    using BaseFramework::DataHub;
    using BaseFramework::DialogManager;
    UpwardCalls& up = UpwardCalls::Current();
    up.openNewLevelDialog = [] { DialogManager::Open<NewLevelItemDialog>(); };
    up.openFreeUpgrade = [](int index, int level) {
        DialogManager::Open<FreeVideoUpgradeDialog>(
            [index, level](FreeVideoUpgradeDialog* d) { d->SetUpgradeItem(index, level); });
    };
    up.openBubblePrize = [](bool diamond) {
        DialogManager::Open<PrizeMoneyDialog>([diamond](PrizeMoneyDialog* d) {
            d->SetBubbleProductReward(diamond ? CoinType::Diamond : CoinType::Money);
        });
    };
    up.showGuideStep = [](int step) {
        if (auto* guide = DataHub::Get<GuideDialog>()) guide->ShowStep(step);
    };
    up.openSmashEgg = [] { DialogManager::Open<SmashEggDialog>(); };
    up.openFlyPrize = [](int diamonds) {
        DialogManager::Open<PrizeMoneyDialog>(
            [diamonds](PrizeMoneyDialog* d) { d->SetFlyProductReward(diamonds); });
    };
    // Every failed server request of the game ends on the network-error dialog.
    up.showNetworkError = [](std::function<void()> onRetry, std::function<void()> onCancel) {
        NetworkErrorDialog::Show(std::move(onRetry), std::move(onCancel));
    };
    up.showInterstitial = [] { ShowInterstitial(); };
    up.openUserAccount = [] { DialogManager::Open<UserAccountDialog>(); };
}

void RegisterGame() {
    // Each folder registers its own types; the order does not matter, as no type extends
    // another folder's.
    RegisterBoardTypes();
    RegisterShopTypes();
    RegisterMainUITypes();
    RegisterCurrencyPanelTypes();
    RegisterSessionTypes();
    RegisterRewardTypes();
    RegisterOutlineRewardTypes();
    RegisterCashDialogTypes();
    InstallUpwardCalls();
    // Tables are text resources ("config/upgradeItem" and so on) under the asset root.
    ConfigManager::SetTextSource([](std::string_view name) {
        return engine::resources::Resources::Current().LoadText(name);
    });
}

bool StartGame() {
    RegisterGame();
    // The player is told why on the console, whatever the log level.
    auto& console = engine::App::Current().console();
    if (!ConfigManager::LoadConfigNow()) {
        const auto& error = ConfigManager::loadError();
        console.Error("the game tables cannot be used: " +
                      (error ? error->Message() : std::string("they could not be loaded")));
        return false;
    }
    if (std::string why = ConfigManager::UnplayableReason(); !why.empty()) {
        console.Error("the game tables cannot be used: " + why);
        return false;
    }
    // The records were loaded before the tables: levels past the table's top come down now.
    PlayerData::userInfo().CheckValue();
    // A start past the boot has no login to start the ads.
    StartAds();
    return true;
}

void PrefetchMainSceneArt() {
    // The scenes' files and the glyphs of their texts, in the order they are shown: the splash
    // screen's first frame waits for its share only.
    engine::ui::PrefetchScenes({Const::Scene::Splash, Const::Scene::Loading, Const::Scene::Main});
    auto& res = engine::resources::Resources::Current();
    for (const char* atlas : {"SpriteAtlas/Loading", "SpriteAtlas/UI", "SpriteAtlas/MergeItem",
                              "SpriteAtlas/Background"})
        res.PrefetchAtlas(atlas);
}

}  // namespace session
