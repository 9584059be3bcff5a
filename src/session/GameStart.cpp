#include "session/GameStart.h"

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
#include "core/board/BoardTypes.h"
#include "core/shop/ShopHooks.h"
#include "core/shop/ShopTypes.h"
#include "engine/core/App.h"
#include "engine/resources/Resources.h"
#include "engine/ui/ScenePrefetch.h"
#include "rewards/OutlineRewardDialog.h"
#include "rewards/RewardTypes.h"
#include "rewards/panels/CurrencyPanelHooks.h"
#include "rewards/panels/CurrencyPanelTypes.h"
#include "session/Loading.h"
#include "session/NetworkErrorDialog.h"
#include "session/SessionTypes.h"
#include "session/panels/MainUITypes.h"
#include "session/records/PlayerData.h"
#include "session/records/SessionHooks.h"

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
    RegisterCashDialogTypes();
    InstallRewardHooks();
    // Every failed server request of the game ends on the network-error dialog.
    ShopHooks::Current().showNetworkError = [](std::function<void()> onRetry,
                                               std::function<void()> onCancel) {
        NetworkErrorDialog::Show(std::move(onRetry), std::move(onCancel));
    };
    // The currency panel's account button and head picture (the panel sits below the cash
    // dialogs and cannot name them).
    CurrencyPanelHooks& currency = CurrencyPanelHooks::Current();
    currency.openUserAccount = [] { BaseFramework::DialogManager::Open<UserAccountDialog>(); };
    currency.getImage = [](const std::string& url,
                           std::function<void(std::shared_ptr<engine::Texture>)> done) {
        WeChatUtil::GetImage(
            url, [done = std::move(done)](bool ok, std::shared_ptr<engine::Texture> image) {
                if (done) done(ok ? std::move(image) : nullptr);
            });
    };
    // The declined-offer counter is a record, below the ad facade's folder.
    SessionHooks::Get().showInterstitial = [] { ShowInterstitial(); };
    // The login's part of the ads and the maker's reports.
    BootHooks& boot = BootHooks::Current();
    boot.setRewardAdUnit = [](const std::string& id) { GameAdID::SetReward(id); };
    boot.initAds = [] { StartAds(); };
    boot.loginReports = [](const std::string& udid, const std::string& idfa, int32_t userId,
                           bool firstStart) {
        OrvaneAnalytics::LoginReports(udid, idfa, userId, udid, firstStart);
    };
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
