#include "session/panels/GameMainUI.h"

#include "engine/core/App.h"
#include "engine/core/Tween.h"

using namespace engine;

namespace {
struct MainUIState {
    Handle<GameMainUI> instance;
};
}  // namespace

GameMainUI* GameMainUI::instance() { return App::Current().State<MainUIState>().instance.Get(); }

void GameMainUI::Awake() {
    App::Current().State<MainUIState>().instance = this;
    if (auto* t = messageText.Get()) t->transform().SetLocalScale({0, 0, 1});
}

void GameMainUI::ShowMessage(const std::string& message) {
    GameMainUI* ui = instance();
    auto* text = ui ? ui->messageText.Get() : nullptr;
    if (!text) return;
    text->SetText(message);
    GameObject* go = text->gameObject();
    ui->_showing.Kill();
    auto seq = NewSequence();
    ui->_showing = RefOf(seq);
    seq->Append(DoScale(go, {1, 1, 1}, 0.2f).SetEase(Ease::OutBack))
        .AppendInterval(0.8f)
        .Append(DoScale(go, {0, 0, 1}, 0.1f).SetEase(Ease::InQuad));
}
