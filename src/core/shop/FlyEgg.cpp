/*
 * Runs the egg that crosses the screen for diamonds, and the egg picture of the smash-egg dialog.
 * Flight waits, checks whether a flight is due and starts one linear move with a shake on top;
 * either the end of the move or a tap stops both. OnClick only works out the amount and hands it
 * to openFlyPrize: the day's counter is read here, not raised. EggButton works apart from that,
 * swapping the whole and broken pictures and passing its button's click on to onClick.
 */
#include "core/shop/FlyEgg.h"

#include "_Base/extensions/HandleExtension.h"
#include "_Base/log/Log.h"
#include "core/Const.h"
#include "core/UpwardCalls.h"
#include "core/board/MergeContent.h"
#include "engine/core/App.h"
#include "session/records/PlayerData.h"

using session::CounterInfo;
using session::PlayerData;

namespace core {

void FlyEgg::Start() {
    _originPos = transform().localPosition();
    // Only x changes sign, so the path is level: a start at x = -600 flies to x = 600.
    _aimPos = {-_originPos.x, _originPos.y, _originPos.z};
    if (auto* b = GetComponent<engine::ui::Button>())
        b->onClick.AddListener(BaseFramework::WhileAlive(this, &FlyEgg::OnClick));
    engine::App::Current().routines().Start(this, Flight());
}

engine::Routine FlyEgg::Flight() {
    for (;;) {
        co_await engine::WaitSeconds{static_cast<float>(Const::Value::FLY_PRODUCT_INTERVAL)};
        const CounterInfo& counter = PlayerData::counterInfo();
        // Both conditions are read anew after each wait, so a skipped round costs one full
        // interval and flights resume without a restart.
        if (!counter.isUserGuideFinish() ||
            counter.bubbleProductToday >= Const::Value::BUBBLE_PRODUCT_MAX_DIAMOND)
            continue;
        // After an untapped flight the egg still stands at _aimPos, so it must go back before it
        // can cross again.
        transform().SetLocalPosition(_originPos);
        Shake(true);
        engine::Handle<FlyEgg> self(this);
        _tweener = engine::DoLocalMove(gameObject(), _aimPos, _duration);
        _tweener.SetEase(engine::Ease::Linear).OnComplete([self] {
            if (self) self->Shake(false);
        });
    }
}

// Between flights the egg waits beside the screen, where its shake shows nothing but would keep
// the frame loop busy at full rate: it shakes only while it crosses.
void FlyEgg::Shake(bool on) {
    _shake.Kill();
    // A shake killed midway can leave the egg tilted, hence the reset both when starting and when
    // stopping.
    transform().SetLocalRotation(0);
    if (!on) return;
    _shake = engine::DoShakeRotation(gameObject(), 3.0f, 30.0f, 4, 20.0f);
    _shake.SetLoops(-1, engine::LoopType::Restart).SetEase(engine::Ease::Linear);
}

int FlyEgg::FlyPrize(int today) {
    int diamonds = engine::App::Current().random().Range(Const::Value::FLY_PRODUCT_VALUE[0],
                                                         Const::Value::FLY_PRODUCT_VALUE[1]);
    // With 480 paid and a draw of 50, 530 exceeds 500 and the tap pays 20; with 500 paid it gives
    // 0.
    if (diamonds + today > Const::Value::BUBBLE_PRODUCT_MAX_DIAMOND)
        diamonds = Const::Value::BUBBLE_PRODUCT_MAX_DIAMOND - today;
    return diamonds;
}

void FlyEgg::OnClick() {
    // The move must end before the position is reset, or it would carry the egg on towards
    // _aimPos.
    _tweener.Kill();
    Shake(false);
    transform().SetLocalPosition(_originPos);
    const int diamonds = FlyPrize(PlayerData::counterInfo().bubbleProductToday);
    // The day's budget was used up while the egg was in flight: the tap pays nothing.
    if (diamonds <= 0) return;
    if (auto& open = UpwardCalls::Current().openFlyPrize) {
        open(diamonds);
    } else {
        BaseFramework::Log::W(
            "FlyEgg", "no prize window for " + std::to_string(diamonds) + " flying-egg diamonds");
    }
}

void EggButton::Awake() {
    if (auto* t = transform().Find("EggImg"))
        eggImg = t->gameObject()->GetComponent<engine::ui::Image>();
    if (auto* t = transform().Find("EggBreak"))
        _eggBreakImg = t->gameObject()->GetComponent<engine::ui::Image>();
    _canvas = GetComponent<engine::ui::Canvas>();
    engine::Handle<EggButton> self(this);
    if (auto* b = GetComponent<engine::ui::Button>())
        b->onClick.AddListener([self] {
            if (self) self->onClick.Invoke();
        });
    RefreshImg();
}

void EggButton::RefreshImg() {
    if (auto* img = eggImg.Get())
        img->SetSprite(MergeContent::GetMergeSprite(PlayerData::userInfo().maxEggLv));
}

void EggButton::ShowBreak() {
    if (auto* img = eggImg.Get()) img->gameObject()->SetActive(false);
    if (auto* img = _eggBreakImg.Get()) img->gameObject()->SetActive(true);
}

void EggButton::ShowNormal() {
    if (auto* img = eggImg.Get()) img->gameObject()->SetActive(true);
    if (auto* img = _eggBreakImg.Get()) img->gameObject()->SetActive(false);
}

void EggButton::EnableCanvasOverrideShort(bool enable) {
    // An object without a canvas gets one on the first call, and later calls reuse it through the
    // handle.
    if (!_canvas) _canvas = gameObject()->AddComponent<engine::ui::Canvas>();
    _canvas->SetOverrideSorting(enable);
}

}  // namespace core
