/*
 * Shows one board place and turns pointer input into drops; the recycle button and the merge
 * effect are here too. SetLv switches the display between bubble, empty and egg, and Update counts
 * time for an egg and pays through Revenue. A drag runs through OnBeginDrag, OnDrag and OnEndDrag:
 * the egg is greyed, the board's one floating image follows the finger, and DropTargetAt decides
 * between Recycle and the board's OnMergeItemDragEnd. Recycle clears the stored level itself; the
 * other level changes are recorded by the board.
 */
#include "core/board/MergeItemStation.h"

#include <cmath>

#include "_Base/audio/AudioManager.h"
#include "_Base/dialogs/DataHub.h"
#include "_Base/dialogs/MessageBoxManager.h"
#include "_Base/events/EventManager.h"
#include "_Base/extensions/HandleExtension.h"
#include "_Base/extensions/StringExtension.h"
#include "_Base/localization/Localization.h"
#include "_Base/log/Log.h"
#include "_Base/tasks/CoroutineTask.h"
#include "core/ConfigManager.h"
#include "core/NumFormatUtil.h"
#include "core/UpwardCalls.h"
#include "core/ValueHelper.h"
#include "core/board/MergeContent.h"
#include "engine/core/App.h"
#include "engine/input/EventSystem.h"
#include "engine/ui/UiTweens.h"
#include "session/panels/GameMainUI.h"
#include "session/records/PlayerData.h"

using session::GameMainUI;
using session::PlayerData;

namespace core {

using namespace engine;
using BaseFramework::EventManager;
using BaseFramework::Localization;

namespace {

constexpr const char* kTag = "MergeItemStation";

// Accepts null, so callers can pass an unset handle's pointer without a test.
void SetShown(Component* c, bool shown) {
    if (c) c->gameObject()->SetActive(shown);
}

}  // namespace

void MergeItemStation::Awake() {
    _rectTransform = ui::RectTransform::Ensure(gameObject());
    // The board addresses stored levels by index(), so this number has to agree with the station's
    // place in mergeItemStations; MergeContent::Awake sets it through SetIndex.
    _index = static_cast<int>(transform().GetSiblingIndex());
    _eventTrigger = GetComponent<BaseFramework::CustomEventTrigger>();
    if (!_eventTrigger)
        _eventTrigger = gameObject()->AddComponent<BaseFramework::CustomEventTrigger>();
    _mergeContent = gameObject()->GetComponentInParent<MergeContent>();
    SetShown(bubbleBtn.Get(), false);
    SetShown(lvUpImgLeft.Get(), false);
    SetShown(lvUpImgRight.Get(), false);
    SetShown(earnText.Get(), false);
    // Only the station's own slot takes the pointer: the egg, badge and texts must not hide it
    // from the drop search under the finger.
    for (ui::Graphic* g :
         {static_cast<ui::Graphic*>(mergeItemImg.Get()), static_cast<ui::Graphic*>(lvImg.Get()),
          static_cast<ui::Graphic*>(lvText.Get()), static_cast<ui::Graphic*>(earnText.Get()),
          static_cast<ui::Graphic*>(lvUpImgLeft.Get()),
          static_cast<ui::Graphic*>(lvUpImgRight.Get())})
        if (g) g->raycastTarget = false;
    // DropTargetAt looks for this tag on the hit object itself, and the board finds the station by
    // that object's id, so the tag belongs on the station's own GameObject.
    gameObject()->SetTag(Const::Tag::MergeItem);
}

void MergeItemStation::Start() {
    if (auto* t = _eventTrigger.Get()) {
        t->onPointerClick.AddListener(this, &MergeItemStation::OnClick);
        t->onPointerEnter.AddListener(this, &MergeItemStation::OnPointerEnter);
        t->onPointerExit.AddListener(this, &MergeItemStation::OnPointerExit);
        t->onBeginDrag.AddListener(this, &MergeItemStation::OnBeginDrag);
        t->onDrag.AddListener(this, &MergeItemStation::OnDrag);
        t->onEndDrag.AddListener(this, &MergeItemStation::OnEndDrag);
    }
    // RecycleButton registers itself in its Awake, so the lookup waits for Start.
    _recycleBtn = BaseFramework::DataHub::Get<RecycleButton>();
    BaseFramework::OnClick(bubbleBtn, this, &MergeItemStation::OnBubbleClick);
}

// The bubble button is only ever shown here, not hidden; OnBubbleClick hides it before emptying
// the place.
void MergeItemStation::SetLv(int value) {
    _lv = value;
    if (value < 0) {
        SetShown(mergeItemImg.Get(), false);
        SetShown(lvImg.Get(), false);
        SetShown(bubbleBtn.Get(), true);
        return;
    }
    if (value == 0) {
        SetShown(mergeItemImg.Get(), false);
        SetShown(lvImg.Get(), false);
        return;
    }
    if (auto* t = lvText.Get()) t->SetText("LV" + std::to_string(value));
    if (auto* img = mergeItemImg.Get()) img->SetSprite(MergeContent::GetMergeSprite(value));
    SetShown(mergeItemImg.Get(), true);
    SetShown(lvImg.Get(), true);
    // Rows count from 0 and levels from 1, so level 1 reads row 0. Without a row the egg still
    // shows, but Revenue pays nothing and Recycle gives 0.
    _cell = ConfigManager::GetUpGradeItemCall(value - 1);
    if (!_cell) BaseFramework::Log::E(kTag, "no egg row for level " + std::to_string(value));
}

void MergeItemStation::ShowBubble(CoinType rewardType) {
    SetLv(-1);
    _bubbleRewardType = rewardType;
    SetShown(bubbleDiamondImg.Get(), rewardType == CoinType::Diamond);
    SetShown(bubbleMoneyImg.Get(), rewardType == CoinType::Money);
}

// Only an egg counts time. On an empty place or a bubble the count stands still and goes on with
// the next egg.
void MergeItemStation::Update() {
    if (_lv <= 0) return;
    float dt = App::Current().clock().deltaTime();
    _curTime += Global::isSpeedUp() ? dt * 2 : dt;
    if (_curTime >= static_cast<float>(UpGradeItemCell::ProfitInterval)) {
        Revenue();
        _curTime = 0;  // the excess is dropped on purpose: a cycle is a cycle
    }
    // The earning is timed work of a per-frame update: a window at rest must wake for it.
    const double scale = App::Current().clock().timeScale() * (Global::isSpeedUp() ? 2 : 1);
    // Turns the remaining game time into real time: 4 seconds left at double speed ask for a frame
    // in 2. A scale of 0 would divide by zero, and no earning comes due while time stands still.
    if (scale > 0)
        App::Current().RequestFrameIn((UpGradeItemCell::ProfitInterval - _curTime) / scale);
}

void MergeItemStation::Revenue() {
    if (!_cell) return;
    // profit is a rate per second, so one payment covers the whole interval.
    double amount = _cell->profit * UpGradeItemCell::ProfitInterval;
    PlayerData::userInfo().AddCoin(amount, "");

    if (auto* text = earnText.Get()) {
        auto* rt = ui::RectTransform::Of(text->gameObject());
        text->SetText("+" + NumFormatUtil::BigNumToString(amount));
        text->gameObject()->SetActive(true);
        // An earlier rise still running would fight the reset to the start position, so it is
        // stopped first. The handle lets the callback notice that the text is gone.
        KillTweensOf(rt);
        rt->SetAnchoredPosition({0, 0});
        Handle<GameObject> go(text->gameObject());
        ui::DoAnchorPos(rt, {0, 100}, 0.5f).SetEase(Ease::Linear).OnComplete([go] {
            if (go) go->SetActive(false);
        });
    }
    if (auto* img = mergeItemImg.Get()) {
        // A hover pulse stopped halfway leaves an in-between scale, so the size goes back to 1
        // before the bounce. Two yoyo loops take it to 1.2 and back in 0.5 seconds.
        KillTweensOf(img->gameObject());
        img->transform().SetLocalScale({1, 1, 1});
        DoScale(img->gameObject(), {1.2f, 1.2f, 1}, 0.25f).SetLoops(2, LoopType::Yoyo);
    }
}

void MergeItemStation::PulseEgg(float to, float duration) {
    auto* img = mergeItemImg.Get();
    if (!img) return;
    KillTweensOf(img->gameObject());
    DoScale(img->gameObject(), {to, to, 1}, duration);
}

void MergeItemStation::OnPointerEnter(const BaseFramework::PointerEventData&) {
    PulseEgg(1.1f, 0.2f);
}
void MergeItemStation::OnPointerExit(const BaseFramework::PointerEventData&) {
    PulseEgg(1.0f, 0.2f);
}

// Bubbles are put on empty places, whose stored level is already 0, so the record needs no write
// here.
void MergeItemStation::OnBubbleClick() {
    SetShown(bubbleBtn.Get(), false);
    SetLv(0);
    UpwardCalls& hooks = UpwardCalls::Current();
    if (hooks.openBubblePrize) hooks.openBubblePrize(_bubbleRewardType == CoinType::Diamond);
    PlayerData::taskInfo().GetDailyTask(TaskType::OpenBalloon).currentTime += 1;
    EventManager::InvokeEvent(Const::EventKey::CHECKOUT_TASK_REDPOINT);
}

void MergeItemStation::OnBeginDrag(const BaseFramework::PointerEventData& e) {
    if (_lv < 1) return;
    auto* img = mergeItemImg.Get();
    auto* content = _mergeContent.Get();
    auto* floating = content ? content->mergeDragMoveImg.Get() : nullptr;
    if (!img || !floating) return;
    // The egg stays in its place, greyed, and only the floating copy moves; the level does not
    // change before the drop.
    img->SetColor(mergeItemGreyColor);
    floating->SetSprite(img->sprite());
    floating->raycastTarget = false;
    floating->transform().SetPosition(img->transform().position());
    floating->gameObject()->SetActive(true);
    floating->transform().SetAsLastSibling();
    auto point =
        _rectTransform ? _rectTransform->ScreenPointToWorldPoint(e.position) : std::nullopt;
    if (!point) return;
    // Keeps the egg held at the point where it was grabbed. Grabbed at x 10 with its centre at 8,
    // the offset is 2, so a finger at 20 puts the centre at 18 instead of jumping it under the
    // finger.
    _dragOffset = *point - floating->transform().position();
}

void MergeItemStation::OnDrag(const BaseFramework::PointerEventData& e) {
    if (_lv < 1) return;
    auto* content = _mergeContent.Get();
    auto* floating = content ? content->mergeDragMoveImg.Get() : nullptr;
    if (!floating || !_rectTransform) return;
    if (auto point = _rectTransform->ScreenPointToWorldPoint(e.position))
        floating->transform().SetPosition(*point - _dragOffset);
    if (auto* recycle = _recycleBtn.Get()) {
        bool overRecycle = false;
        DropTargetAt(e.position, overRecycle);
        // The same test as in Recycle, so the hover shows what a drop would do.
        const bool refuses = _lv == PlayerData::userInfo().maxEggLv;
        recycle->ShowHover(!overRecycle ? RecycleButton::Hover::None
                           : refuses    ? RecycleButton::Hover::Refuses
                                        : RecycleButton::Hover::WillTake);
    }
}

// Goes through the hits in order and passes over those that take no drop. A hit on a child of the
// recycle button counts, so the returned object may be that child and callers go by the flag. A
// station has to be hit on its own tagged object.
GameObject* MergeItemStation::DropTargetAt(Vec2 point, bool& recycle) const {
    recycle = false;
    auto* events = input::EventSystem::TryCurrent();
    if (!events) return nullptr;
    for (const input::RaycastResult& hit : events->RaycastAll(point)) {
        GameObject* go = hit.gameObject.Get();
        if (!go) continue;
        if (go->GetComponentInParent<RecycleButton>()) {
            recycle = true;
            return go;
        }
        if (go->CompareTag(Const::Tag::MergeItem)) return go;
    }
    return nullptr;
}

// The floating egg, the colour and the hover are put back before the target is looked up, so a
// drop on nothing simply leaves the egg where it was.
void MergeItemStation::OnEndDrag(const BaseFramework::PointerEventData& e) {
    if (_lv < 1) return;
    auto* content = _mergeContent.Get();
    if (content && content->mergeDragMoveImg)
        content->mergeDragMoveImg->gameObject()->SetActive(false);
    if (auto* img = mergeItemImg.Get()) img->SetColor(Color::White());
    if (auto* recycle = _recycleBtn.Get()) recycle->ShowHover(RecycleButton::Hover::None);

    bool recycle = false;
    GameObject* target = DropTargetAt(e.position, recycle);
    if (!target) return;
    if (recycle) {
        Recycle();
    } else if (content) {
        content->OnMergeItemDragEnd(this, target);
    }
}

// Refuses any egg of the highest level reached, even when the board holds two of them. For other
// eggs the stored level is cleared before the earnings are refreshed.
void MergeItemStation::Recycle() {
    UserInfo& user = PlayerData::userInfo();
    if (_lv == user.maxEggLv) {
        BaseFramework::MessageBoxManager::ShowMessage(
            Localization::Text("recycle_top_egg", "不可回收当前最高等级的蛋"), 1.5f);
        return;
    }
    double price = _cell ? _cell->priceRecycle : 0;
    SetLv(0);
    user.AddCoin(price, "recycle");
    if (_index >= 0 && _index < static_cast<int>(user.stationLv.size()))
        user.stationLv[static_cast<size_t>(_index)] = 0;
    EventManager::InvokeEvent(Const::EventKey::ON_EARN_CHANGE, ValueHelper::RefreshAllEarns());
    GameMainUI::ShowMessage(BaseFramework::StringExtension::Format(
        Localization::Text("recycle_done", "回收了{0}铜钱"), NumFormatUtil::BigNumToString(price)));
}

// Slides two copies of the old egg together: an egg at x 0 and 100 wide gets copies that start at
// -100 and 100 and meet at 0. lv() keeps the old level until they meet, so the board writes the
// new one to the record itself. If one of the three images is missing, the level is set at once.
void MergeItemStation::ShowLevelUp(int level) {
    auto* img = mergeItemImg.Get();
    auto* left = lvUpImgLeft.Get();
    auto* right = lvUpImgRight.Get();
    if (!img || !left || !right) {
        SetLv(level);
        return;
    }
    auto* imgRt = ui::RectTransform::Of(img->gameObject());
    auto* leftRt = ui::RectTransform::Of(left->gameObject());
    auto* rightRt = ui::RectTransform::Of(right->gameObject());
    left->SetSprite(img->sprite());
    right->SetSprite(img->sprite());
    float w = imgRt ? imgRt->rect().width : 0;
    Vec2 at = imgRt ? imgRt->anchoredPosition() : Vec2{};
    KillTweensOf(leftRt);
    KillTweensOf(rightRt);
    leftRt->SetAnchoredPosition({at.x - w, at.y});
    rightRt->SetAnchoredPosition({at.x + w, at.y});
    // Alpha hides the egg while its copies move; the white set at the end makes it opaque again.
    img->SetAlpha(0);
    left->gameObject()->SetActive(true);
    right->gameObject()->SetActive(true);
    ui::DoAnchorPos(leftRt, at, kLevelUpTime).SetEase(Ease::InQuad);
    Handle<MergeItemStation> self(this);
    // Both slides take the same time, so the right one's end finishes for both. The handle covers
    // a station destroyed during the animation.
    ui::DoAnchorPos(rightRt, at, kLevelUpTime).SetEase(Ease::InQuad).OnComplete([self, level] {
        if (!self) return;
        self->SetLv(level);
        if (auto* i = self->mergeItemImg.Get()) i->SetColor(Color::White());
        SetShown(self->lvUpImgLeft.Get(), false);
        SetShown(self->lvUpImgRight.Get(), false);
    });
}

// ---------------------------------------------------------------------------------------------

void RecycleButton::Awake() {
    BaseFramework::DataHub::Register(this);
}

// The dragging station calls this on every move, so an unchanged state returns early; otherwise
// the tween would restart each time and not settle.
void RecycleButton::ShowHover(Hover hover) {
    if (hover == _hover) return;
    _hover = hover;
    static constexpr float kSwell = 1.15f;
    const float scale = hover == Hover::None ? 1.0f : kSwell;
    KillTweensOf(gameObject());
    DoScale(gameObject(), {scale, scale, 1}, 0.12f).SetEase(Ease::OutBack);
    if (auto* img = GetComponent<ui::Image>())
        img->SetColor(hover == Hover::Refuses ? Color{1.0f, 0.5f, 0.5f, 1} : Color::White());
    if (auto* glow = takeGlow.Get()) glow->SetActive(hover == Hover::WillTake);
}

// Leaves the registration alone when another button has taken it over.
void RecycleButton::OnDestroy() {
    if (BaseFramework::DataHub::Get<RecycleButton>() == this)
        BaseFramework::DataHub::Remove<RecycleButton>();
}

// Switching off and on makes OnEnable run even when the effect is already visible, and OnEnable
// starts the timer that removes it. With a null target it shows where it stands.
void MergeEffect::ShowAt(ui::RectTransform* target) {
    if (target) transform().SetPosition(target->transform().position());
    gameObject()->SetActive(false);
    gameObject()->SetActive(true);
}

void MergeEffect::OnEnable() {
    BaseFramework::CoroutineTaskExtension::Delay(this, showTime)
        ->Do(BaseFramework::WhileAlive(this, &MergeEffect::Remove))
        .Execute();
}

// OnShow sets pooled_ for an effect handed out by the pool. The board's own two are shown through
// ShowAt, which leaves the flag alone, so they take the second branch.
void MergeEffect::Remove() {
    if (pooled_) {
        ReturnToPool();
    } else {
        OnRecycle();  // hides it; the scene keeps it
    }
}

}  // namespace core
