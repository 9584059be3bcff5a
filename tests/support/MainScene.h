#pragma once

// The main scene as the game starts it, headless, on the virtual clock, with the shipped tables,
// templates and pictures, and a player store that lives in memory only.

#include <filesystem>
#include <functional>
#include <string>

#include "_Base/dialogs/DialogTypes.h"
#include "_Base/input/TriggerTypes.h"
#include "core/UpwardCalls.h"
#include "core/board/MergeContent.h"
#include "engine/audio/Audio.h"
#include "engine/core/App.h"
#include "engine/input/EventSystem.h"
#include "engine/platform/PlatformTypes.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/ui/Ui.h"
#include "session/GameStart.h"
#include "session/records/PlayerData.h"

namespace gametest {

inline const std::filesystem::path kAssets = std::filesystem::path(EGGIDLE_SOURCE_DIR) / "assets";

inline engine::AppConfig HeadlessConfig() {
    engine::AppConfig c;
    c.echoConsole = false;
    c.virtualClock = true;
    c.fixedDelta = 1.0 / 60.0;
    return c;
}

/// Readies `app` as the game does and loads the main scene; `beforeLoad` runs once the records
/// are loaded and before the scene is built. False when the tables cannot be read.
inline bool StartMainScene(engine::App& app, const std::function<void()>& beforeLoad = {}) {
    engine::resources::Resources::Current().SetRoot(kAssets);
    engine::audio::AudioSystem::Current().Open(/*silent=*/true);
    engine::platform::RegisterPlatformTypes(engine::resources::TypeRegistry::Current());
    engine::resources::InstallSceneFileLoader();
    engine::ui::InstallUi(app);
    BaseFramework::RegisterTriggerTypes();
    BaseFramework::InstallPresentation(app);
    session::PlayerData::LoadAll();
    if (!session::StartGame()) return false;
    if (beforeLoad) beforeLoad();
    app.scenes().LoadScene("Main");
    app.Frames(2);
    return true;
}

}  // namespace gametest
