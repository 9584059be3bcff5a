/*
 * Covers and uncovers the screen by narrowing or widening a row of black strips, one after
 * another. Awake builds the strips once and hides the object, then Enter and Exit each drop the
 * running sequence, show the object and queue one tween per strip. Those tweens read CellTurn and
 * write SetTurn, which keeps the stored angles and the visible widths in step. When the sequence
 * completes the matching callbacks run, and after Exit the object is hidden again.
 */
#include "_Base/resources/BlindTransition.h"

#include <cmath>

#include "_Base/ScreenFit/ScreenSizeManager.h"
#include "_Base/extensions/HandleExtension.h"
#include "engine/core/App.h"
#include "engine/ui/Canvas.h"

namespace BaseFramework {

namespace {

// Kept as application state, so each application has its own transition. The handle lets Instance
// notice that the component is gone.
struct TransitionSlot {
    engine::Handle<BlindTransition> live;
};

}  // namespace

// Loops over a copy, so a callback may add or remove entries without breaking the iteration; such
// changes count from the next call. Empty functions are skipped.
void TransitionBase::Call(const std::vector<Callback>& chain, TransitionBase* self) {
    for (auto& fn : std::vector<Callback>(chain))
        if (fn) fn(self);
}

void TransitionBase::OnEnterComplete() {
    Call(onEnterCallback, this);
}

void TransitionBase::OnExitComplete() {
    Call(onExitCallback, this);
}

// Leaves tweener empty, so calling it again, or with nothing running, does nothing.
void TransitionBase::KillTween() {
    if (tweener) engine::RefOf(tweener).Kill();
    tweener.reset();
}

void TransitionBase::OnDestroy() {
    KillTween();
    onEnterCallback.clear();
    onExitCallback.clear();
}

// Tries the remembered transition first, then one already placed in a loaded scene, and creates a
// persistent object last. A component that is being destroyed is passed over at both lookups.
BlindTransition* BlindTransition::Instance() {
    engine::App& app = engine::App::Current();
    auto& slot = app.State<TransitionSlot>();
    if (BlindTransition* t = slot.live.Get(); t && !t->IsDestroying()) return t;
    for (engine::Scene* scene : app.scenes().loadedScenes())
        for (engine::GameObject* root : scene->GetRootGameObjects())
            for (BlindTransition* found : root->GetComponentsInChildren<BlindTransition>(true))
                if (!found->IsDestroying()) return (slot.live = found).Get();
    engine::GameObject* object = engine::GameObject::Create("BlindTransition");
    engine::GameObject::DontDestroyOnLoad(object);
    BlindTransition* made = object->AddComponent<BlindTransition>();
    slot.live = made;
    return made;
}

// Takes over the slot, so a transition placed in a scene is found without a search. The object
// stays hidden until Enter or Exit activates it.
void BlindTransition::Awake() {
    engine::App::Current().State<TransitionSlot>().live = this;
    Build();
    gameObject()->SetActive(false);
}

// Runs once per component: the strips keep the screen size, cellSize and rotation read here, and
// later changes to those don't reach them.
void BlindTransition::Build() {
    if (built_) return;
    built_ = true;
    using namespace engine::ui;
    auto* canvas = GetComponent<Canvas>();
    if (!canvas) canvas = gameObject()->AddComponent<Canvas>();
    canvas->SetSortingOrder(SORTING_ORDER);

    // The canvas as the ideal screen matched half by width and half by height.
    auto& screen = ScreenSizeManager::instance();
    engine::Vec2 screenSize = screen.GetScreenSize();
    engine::Vec2 ideal = screen.GetIdealSize();
    engine::Vec2 canvasSize = ideal;
    // Skipped when any dimension is zero or less, which would spoil the division; the ideal size
    // is used then.
    if (screenSize.x > 0 && screenSize.y > 0 && ideal.x > 0 && ideal.y > 0)
        canvasSize = screenSize / MatchScale(screenSize, ideal, 0.5f);

    auto* box = engine::GameObject::Create("Container", &transform());
    auto* boxRect = box->AddComponent<RectTransform>();
    boxRect->SetSizeDelta(canvasSize);
    box->transform().SetLocalRotation(rotation);
    container = boxRect;

    // The container is rotated, so strips as long as the diagonal, in a row at least that wide,
    // reach the corners at any angle. A 1920 x 1080 canvas has a diagonal of about 2203, which at
    // cellSize 120 gives ceil(18.36) = 19 strips.
    float diagonal = std::sqrt(canvasSize.x * canvasSize.x + canvasSize.y * canvasSize.y);
    size_t n = cellSize > 0 ? static_cast<size_t>(std::ceil(diagonal / cellSize)) : 0;
    cellList.clear();
    turns_.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        auto* cell = engine::GameObject::Create("Cell" + std::to_string(i), &box->transform());
        auto* rect = cell->AddComponent<RectTransform>();
        rect->SetSizeDelta({cellSize, diagonal});
        // Centres the row on the container: with 19 strips of 120, the first sits at 60 - 1140 =
        // -1080 and the last at 1080.
        float x = (static_cast<float>(i) + 0.5f) * cellSize - cellSize * static_cast<float>(n) / 2;
        rect->SetAnchoredPosition({x, 0});
        auto* image = cell->AddComponent<Image>();
        image->SetColor(engine::Color::Black());
        cellList.emplace_back(image);
    }
}

float BlindTransition::CellTurn(size_t index) const {
    return index < turns_.size() ? turns_[index] : 0;
}

// A turn about the vertical axis seen face on: the cell narrows with the cosine of the angle.
void BlindTransition::SetTurn(size_t index, float degrees) {
    // Build gives turns_ and cellList the same length, so this one check covers both.
    if (index >= cellList.size()) return;
    turns_[index] = degrees;
    if (auto* image = cellList[index].Get()) {
        engine::Transform& t = image->transform();
        engine::Vec3 s = t.localScale();
        // 0 degrees gives full width, 60 half and 90 practically none.
        t.SetLocalScale({std::cos(degrees * engine::kDeg2Rad), s.y, s.z});
    }
}

// Restarts from fully open, whatever state the strips were in. With 19 strips the last one starts
// at 18 x 0.02 = 0.36 s and the screen is covered at 0.86 s.
void BlindTransition::Enter() {
    KillTween();
    gameObject()->SetActive(true);
    tweener = engine::NewSequence();
    engine::Handle<BlindTransition> self(this);
    for (size_t i = 0; i < cellList.size(); ++i) {
        // Set now rather than when the tween starts, so strips still waiting for their delay don't
        // show.
        SetTurn(i, 90);
        engine::GameObject* cell = cellList[i] ? cellList[i]->gameObject() : nullptr;
        auto tween = engine::DoFloat(
            cell, [self, i] { return self ? self->CellTurn(i) : 0.0f; },
            [self, i](float v) {
                if (self) self->SetTurn(i, v);
            },
            0, TURN_TIME);
        tweener->Insert(static_cast<float>(i) * CELL_DELAY, tween);
    }
    // The object stays active here, so the closed strips keep covering the screen until Exit.
    engine::RefOf(tweener).OnComplete(
        BaseFramework::WhileAlive(this, &BlindTransition::OnEnterComplete));
}

void BlindTransition::Exit() {
    KillTween();
    gameObject()->SetActive(true);
    tweener = engine::NewSequence();
    engine::Handle<BlindTransition> self(this);
    size_t n = cellList.size();
    for (size_t k = 0; k < n; ++k) {
        // k sets the delay and i picks the strip, so the strip that closed last opens first.
        size_t i = n - 1 - k;
        SetTurn(i, 0);
        engine::GameObject* cell = cellList[i] ? cellList[i]->gameObject() : nullptr;
        auto tween = engine::DoFloat(
            cell, [self, i] { return self ? self->CellTurn(i) : 0.0f; },
            [self, i](float v) {
                if (self) self->SetTurn(i, v);
            },
            90, TURN_TIME);
        tweener->Insert(static_cast<float>(k) * CELL_DELAY, tween);
    }
    engine::RefOf(tweener).OnComplete([self] {
        if (!self) return;
        self->OnExitComplete();
        // Checked again because an exit callback may have destroyed the transition.
        if (self) self->gameObject()->SetActive(false);
    });
}

}  // namespace BaseFramework
