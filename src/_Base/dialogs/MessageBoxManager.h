#pragma once

// Short toast messages: the background grows to full size, stays, and shrinks away. The
// component sits in the main scene; the static operations act on the live one (nothing when the
// scene has none).

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace BaseFramework {

class MessageBoxManager : public engine::Component {
  public:
    /// Grow and shrink times of the toast, seconds.
    static constexpr float SHOW_TIME = 0.2f;
    static constexpr float HIDE_TIME = 0.1f;

    /// The toast's background: its scale shows and hides the toast.
    engine::Handle<engine::ui::Image> messageBg;
    engine::Handle<engine::ui::Text> messageText;

    /// Shows `message` for `duration` seconds: full size after 0.2 s, shrinking from
    /// `duration` - 0.2 s, gone 0.1 s later. A new message restarts from the current scale.
    static void ShowMessage(const std::string& message, float duration = 1.5f);
    /// Hides the toast at once.
    static void CloseMessage();

    static MessageBoxManager* Instance();

    void Show(const std::string& message, float duration);
    void Hide();

  protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace BaseFramework
