/*
 * Takes the game from its first scene to the main one. The splash switches to the loading scene,
 * which starts two independent chains: LoadResource awaits the tables, while TryGetS3 leads on to
 * Login and OnLoginFinish. The chains meet through two flags: each sets its own and calls
 * NextScene if the other is already set, so the order in which they finish does not matter. The
 * network callbacks hold a handle to the scene and leave it alone once it is gone.
 */
#include "session/Loading.h"

#include <utility>

#include "_Base/dialogs/DialogManager.h"
#include "_Base/extensions/HandleExtension.h"
#include "_Base/log/Log.h"
#include "_Base/native/AndroidNative.h"
#include "_Base/resources/SceneHelper.h"
#include "ads/ADManager.h"
#include "ads/AdPlacements.h"
#include "analytics/OrvaneAnalytics.h"
#include "cash/CashServerHelper.h"
#include "core/ConfigManager.h"
#include "core/Const.h"
#include "engine/core/App.h"
#include "engine/core/StartupTrace.h"
#include "engine/services/crypto/Crypto.h"
#include "engine/services/device/Device.h"
#include "engine/services/time/DateTime.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTweens.h"
#include "session/GameManager.h"
#include "session/NetworkErrorDialog.h"
#include "session/records/PlayerData.h"
#include "session/time/TimeUtil.h"

namespace session {

using core::ConfigManager;
using core::Const;

using cash::CashServerErrorCode;
using cash::CashServerHelper;
using cash::LoginResult;
using cash::ResponseData;
using cash::VersionUpdate;

using BaseFramework::OrvaneAnalytics;

using ADBridge::GameAdID;
using ADBridge::StartAds;

using engine::Handle;

// ---- Splash ---------------------------------------------------------------------------------

void Splash::Start() {
    BaseFramework::SceneHelper::LoadScene(Const::Scene::Loading);
    engine::LocationService::Start();
}

// ---- Loading --------------------------------------------------------------------------------

void Loading::Start() {
    engine::TraceSpan span("loading scene starts");
    // The game manager lives from here on, across every scene.
    GameManager::instance();
    CounterInfo& counter = PlayerData::counterInfo();
    // Raised before the login goes out, because OnLoginSuccess reads a count of 1 as the first
    // start: 0 becomes 1 here, and the next start makes it 2.
    counter.loginTime += 1;
    engine::App::Current().routines().Start(this, LoadResource());
    DeviceInfo& device = PlayerData::deviceInfo();
    // A stored id is kept. A new one is saved right away, because PlayerData::SaveAll does not
    // cover DeviceInfo.
    if (device.udid.empty()) {
        device.udid = engine::crypto::NewGuid();
        device.Save();
    }
    if (device.idfa.empty()) {
        // Asked for on each start while no id is stored. The callback fetches the record anew and
        // never touches this scene, so it needs no handle.
        engine::AdvertisingId::Request(
            [](const std::string& id, bool /*trackingEnabled*/, const std::string& /*error*/) {
                if (id.empty()) return;
                DeviceInfo& d = PlayerData::deviceInfo();
                d.idfa = id;
                d.Save();
            });
    }
    TryGetS3();
}

void Loading::TryGetS3() {
    Handle<Loading> self(this);
    // Shared so that the callback keeps the span alive: it ends when the answer comes, not when
    // this method returns.
    auto span = std::make_shared<engine::TraceSpan>("remote configuration");
    CashServerHelper::TryGetS3([self, span](bool ok) {
        span->End();
        Loading* loading = self.Get();
        if (!loading) return;
        if (ok) {
            loading->Login();
            return;
        }
        // A retry runs the whole step again with a new span. The handle is checked once more
        // because the scene may go away while the dialog is open.
        NetworkErrorDialog::Show(
            [self] {
                if (Loading* l = self.Get()) l->TryGetS3();
            },
            [] { BaseFramework::QuitUtil::Quit(); });
    });
}

void Loading::Login() {
    Handle<Loading> self(this);
    auto span = std::make_shared<engine::TraceSpan>("login");
    // Named, so a retry after a lost answer is the same login to the server.
    CashServerHelper::Login(
        [self, span](const ResponseData<LoginResult>& resp) {
            span->End();
            if (Loading* loading = self.Get()) loading->OnLoginFinish(resp);
        },
        "login");
}

void Loading::OnLoginFinish(const ResponseData<LoginResult>& resp) {
    if (resp.code == CashServerErrorCode::C_0) {
        OnLoginSuccess(resp);
        return;
    }
    // The server closed the door for this run: the loading screen simply stays.
    if (resp.code == CashServerErrorCode::C_30201) return;
    // The next attempt's body reads a fresh fix.
    engine::LocationService::Start();
    // Retry repeats the login alone, since the remote configuration has already been fetched by
    // the time this is reached.
    NetworkErrorDialog::Show(BaseFramework::WhileAlive(this, &Loading::Login),
                             [] { BaseFramework::QuitUtil::Quit(); });
}

void Loading::OnLoginSuccess(const ResponseData<LoginResult>& resp) {
    engine::TraceSpan span("login answer handled");
    const LoginResult& login = resp.data;
    const VersionUpdate& update = login.version_update;
    // A required update without an address falls through to the normal start, as the dialog's
    // download button would have nothing to open. In this branch isLoginSuccess stays false, so
    // the end of LoadResource cannot enter the main scene either.
    if (update.type == VersionUpdate::TYPE_REQUIRED && !update.url.empty()) {
        // The main scene is never entered in this run.
        BaseFramework::DialogManager::Open<NewAppVersionDialog>(
            [update](NewAppVersionDialog* d) { d->SetVersionUpdate(update); });
    } else {
        isLoginSuccess = true;
        // If the tables are still loading, LoadResource makes this call when it is done. The rest
        // of this method runs in either case.
        if (isLodingFinish) NextScene();
    }
    // A time of 0 or below leaves the clock as it was.
    if (login.time > 0) {
        const engine::DateTime local = engine::DateTime::FromUnixSeconds(login.time).ToLocalTime();
        TimeUtil::SetNetTime(local);
        BaseFramework::Log::D(this, "Login Time: {0}, {1}", std::to_string(login.time),
                              local.ToIso8601());
    }
    if (GameManager* manager = GameManager::instance()) manager->CheckTime();
    GameAdID::SetReward(login.ad);  // an empty id keeps the configured unit
    BaseFramework::Log::D(this, "Login AD_ID: " + login.ad);
    StartAds();
    // The idfa may still be empty here: its request runs on its own and the login does not wait
    // for it.
    const DeviceInfo& device = PlayerData::deviceInfo();
    const int32_t userId = PlayerData::accountInfo().user_id;
    OrvaneAnalytics::LoginReports(device.udid, device.idfa, userId, device.udid,
                                  PlayerData::counterInfo().loginTime == 1);
}

engine::Routine Loading::LoadResource() {
    SetBarFillAmount(0.3f);
    engine::TraceSpan span("tables");
    co_await ConfigManager::LoadConfig();
    span.End();
    // Stops on tables that did not load and on loaded tables that cannot be played. The load error
    // is used only when UnplayableReason gave no text.
    if (std::string why = ConfigManager::UnplayableReason();
        !ConfigManager::isLoaded() || !why.empty()) {
        // The game does not start on broken tables; the player is told why, whatever the log
        // level.
        if (why.empty() && ConfigManager::loadError()) why = ConfigManager::loadError()->Message();
        BaseFramework::Log::E(this, "the game tables could not be loaded; quitting " + why);
        engine::App::Current().console().Error("the game tables cannot be used: " + why);
        engine::App::Current().QuitWithError(2);
        // Leaves isLodingFinish false, so a login that succeeds while the game is quitting cannot
        // enter the main scene.
        co_return;
    }
    // Has to follow the table load, which supplies the top level, and to come before the flag that
    // lets the main scene open.
    PlayerData::userInfo().CheckValue();  // levels past the table's top come down
    SetBarFillAmount(0.6f);
    isLodingFinish = true;
    if (isLoginSuccess) NextScene();
}

void Loading::NextScene() {
    // Guards against a second scene load if a later call finds both flags set.
    if (_nextSceneCalled) return;
    _nextSceneCalled = true;
    SetBarFillAmount(1);
    BaseFramework::SceneHelper::LoadScene(Const::Scene::Main);
}

// Moves the bar to a fraction from 0 to 1 over the tween time and places the hammer again on every
// tween update. Without a bar nothing happens, and the loading itself goes on.
void Loading::SetBarFillAmount(float value) {
    engine::ui::Image* image = bar.Get();
    if (!image) return;
    engine::ui::DoFillAmount(image, value, kBarTweenSeconds)
        .OnUpdate(BaseFramework::WhileAlive(this, &Loading::PlaceHammer));
}

void Loading::PlaceHammer() {
    engine::ui::Image* image = bar.Get();
    engine::GameObject* marker = hammer.Get();
    if (!image || !marker) return;
    auto* barRect = engine::ui::RectTransform::Of(image->gameObject());
    auto* hammerRect = engine::ui::RectTransform::Of(marker);
    if (!barRect || !hammerRect) return;
    // Follows the fill's current value, not the tween's target. With a bar 600 wide and a fill of
    // 0.3 the hammer sits at 600 * 0.3 - 30 = 150.
    hammerRect->SetAnchoredPosition(
        {barRect->rect().width * image->fillAmount() - kHammerOffset, 0});
}

}  // namespace session
