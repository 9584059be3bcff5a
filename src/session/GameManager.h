#pragma once

#include "_Base/pools/MonoSingleton.h"
#include "engine/core/Routine.h"

/// The game's persistent manager: quiets the log for players, saves and flushes the records
/// every minute (1 s after start, then every 60 s) and when the game quits, and tells the player
/// when saves do not reach the disk.
class GameManager : public BaseFramework::MonoSingleton<GameManager> {
  public:
    static constexpr float kFirstSaveDelay = 1;
    static constexpr float kSaveInterval = 60;
    /// Shown at every auto-save while the store cannot write (the log says why).
    static constexpr const char* kCannotSaveMessage = "无法保存游戏进度，请检查存储空间";

    /// Keeps the log level the command line asked for instead of lowering it at start.
    static void KeepLogLevel(bool keep);

    std::string TypeName() const override { return "GameManager"; }

  protected:
    void Awake() override;
    void Start() override;
    void OnApplicationQuit() override;

  private:
    engine::Routine AutoSave();
    void ReportSaveFailure();
    bool saveFailing_ = false;
};

/// Lives in the main scene: starts the music, and saves and flushes the records whenever the
/// game goes to the background.
class GameController : public engine::Component {
  public:
    std::string TypeName() const override { return "GameController"; }

  protected:
    void Start() override;
    void OnApplicationPause(bool paused) override;
};

/// Holds the main camera. The UI is drawn in design units without a movable camera, so the
/// camera is the identity; screen points map straight to the canvas plane.
class MainCamera : public BaseFramework::MonoSingleton<MainCamera> {
  public:
    static MainCamera* mainCamera() { return instance(); }
    std::string TypeName() const override { return "MainCamera"; }
};
