#pragma once

#include <functional>
#include <string>

#include "cash/CashRecords.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/ui/Graphic.h"

namespace session {

/// The first scene: hands over to the loading scene at once and switches the location service
/// on, so a fix can be ready when the login body is built.
class Splash : public engine::Component {
  public:
    std::string TypeName() const override { return "Splash"; }

  protected:
    void Start() override;
};

/// The loading scene. Two things run side by side: the game tables load behind the bar, and the
/// game goes online (remote configuration, then login). Whichever of the two finishes second
/// enters the main scene, once. A failed step parks the chain on the network-error dialog
/// (retry runs the step again, cancel quits); code 30201 and a required update end it for
/// this run.
class Loading : public engine::Component {
  public:
    /// Seconds the bar takes to move to a new value; the hammer rides this far left of its end.
    static constexpr float kBarTweenSeconds = 0.2f;
    static constexpr float kHammerOffset = 30;

    engine::Handle<engine::ui::Image> bar;
    engine::Handle<engine::GameObject> hammer;
    bool isLoginSuccess = false;
    bool isLodingFinish = false;

    void TryGetS3();
    void Login();
    void OnLoginFinish(const cash::ResponseData<cash::LoginResult>& resp);
    void OnLoginSuccess(const cash::ResponseData<cash::LoginResult>& resp);
    engine::Routine LoadResource();
    void NextScene();
    void SetBarFillAmount(float value);

    std::string TypeName() const override { return "Loading"; }

  protected:
    void Start() override;

  private:
    void PlaceHammer();
    bool _nextSceneCalled = false;
};

}  // namespace session
