/*
 * Shows one short message at a time on the main screen. Awake stores the component in the app's
 * state, where the static ShowMessage finds it, and hides the line by scaling it to zero.
 */
#include "session/panels/GameMainUI.h"

#include "engine/core/App.h"
#include "engine/core/Tween.h"
#include "engine/ui/RectTransform.h"

namespace session {

using namespace engine;

namespace {
struct MainUIState {
    Handle<GameMainUI> instance;
};
}  // namespace

GameMainUI* GameMainUI::instance() {
    return App::Current().State<MainUIState>().instance.Get();
}

GameObject* GameMainUI::shownObject() const {
    // With a backing present, scaling it carries the text along, as the text is its child.
    if (auto* bg = messageBg.Get()) return bg->gameObject();
    auto* text = messageText.Get();
    return text ? text->gameObject() : nullptr;
}

void GameMainUI::Awake() {
    App::Current().State<MainUIState>().instance = this;
    if (GameObject* go = shownObject()) go->transform().SetLocalScale({0, 0, 1});
}

void GameMainUI::ShowMessage(const std::string& message) {
    GameMainUI* ui = instance();
    auto* text = ui ? ui->messageText.Get() : nullptr;
    if (!text) return;
    text->SetText(message);
    if (auto* bg = ui->messageBg.Get()) {
        // The backing hugs the message: its width is the text's plus a margin on each side.
        static constexpr float kMargin = 36;
        if (auto* rt = bg->rectTransform()) {
            Vec2 size = rt->sizeDelta();
            // Only the width changes: a text 200 wide gives 200 + 2 * 36 = 272.
            rt->SetSizeDelta({text->preferredWidth() + 2 * kMargin, size.y});
        }
    }
    GameObject* go = ui->shownObject();
    // Ends the previous message's sequence first; otherwise two would drive the same scale and the
    // older one could shrink the new message early.
    ui->_showing.Kill();
    auto seq = NewSequence();
    ui->_showing = RefOf(seq);
    seq->Append(DoScale(go, {1, 1, 1}, 0.2f).SetEase(Ease::OutBack))
        .AppendInterval(0.8f)
        .Append(DoScale(go, {0, 0, 1}, 0.1f).SetEase(Ease::InQuad));
}

}  // namespace session
