#pragma once

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace session {

/// The main screen's short message line (the recycle message, for one).
class GameMainUI : public engine::Component {
  public:
    engine::Handle<engine::ui::Text> messageText;
    /// The backing the message sits on (optional; the text is its child). It grows and shrinks
    /// with the message and takes the text's width, so a light message reads on the light board.
    engine::Handle<engine::ui::Image> messageBg;

    /// Shows `message`: grows in over 0.2 s, stays 0.8 s, shrinks away over 0.1 s. Nothing when
    /// the main screen is not there.
    static void ShowMessage(const std::string& message);
    static GameMainUI* instance();

    std::string TypeName() const override { return "GameMainUI"; }

  protected:
    void Awake() override;

  private:
    /// What grows and shrinks: the backing when there is one, else the text.
    engine::GameObject* shownObject() const;

    engine::TweenRef _showing;
};

}  // namespace session
