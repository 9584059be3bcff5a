/*
 * Runs the merge board, keeping the stations and the stored levels in step. Awake indexes the
 * stations, Start fills them from the record and launches the bubble routine, and from then on
 * accepted drops, purchases and free upgrades change a station and its entry in stationLv under
 * the same index. A station's own level can trail the record while a level-up animation runs.
 * Dialogs and guide steps are reached through optional hooks in UpwardCalls, tested before use.
 */
#include "core/board/MergeContent.h"

#include <algorithm>
#include <cstdio>

#include "_Base/audio/AudioManager.h"
#include "_Base/dialogs/DataHub.h"
#include "_Base/events/EventManager.h"
#include "_Base/log/Log.h"
#include "_Base/resources/TPAtlasManager.h"
#include "_Base/tasks/CoroutineTask.h"
#include "ads/AdPlacements.h"
#include "analytics/AnalyticsUtil.h"
#include "core/ConfigManager.h"
#include "core/UpwardCalls.h"
#include "core/ValueHelper.h"
#include "engine/core/App.h"
#include "engine/ui/Canvas.h"
#include "session/records/PlayerData.h"

using session::CounterInfo;
using session::PlayerData;

namespace core {

using BaseFramework::AnalyticsUtil;

using ADBridge::CanShowRewardVideo;

using namespace engine;
using BaseFramework::EventManager;

namespace {

void PlaySound(std::string_view name) {
    if (auto* s = BaseFramework::AudioManager::audioSound()) s->Play(name);
}

}  // namespace

// Level 7 gives "egg07" and level 12 gives "egg12". Sixteen bytes hold the prefix, the longest int
// and the terminator.
std::shared_ptr<Sprite> MergeContent::GetMergeSprite(int lv) {
    char name[16];
    std::snprintf(name, sizeof name, "egg%02d", lv);
    return Global::tpMgr().GetSprite("MergeItem", name);
}

void MergeContent::Awake() {
    BaseFramework::DataHub::Register(this);
    if (mergeItemStations.empty())
        for (auto* s : gameObject()->GetComponentsInChildren<MergeItemStation>(true))
            mergeItemStations.emplace_back(s);
    // The shuffle list also holds the index of a station whose handle is empty; Station() returns
    // null for such a place and the loops skip it.
    _randomItemIndexs.clear();
    for (int i = 0; i < stationCount(); ++i) {
        _randomItemIndexs.push_back(i);
        if (auto* s = mergeItemStations[static_cast<size_t>(i)].Get()) {
            s->SetIndex(i);
            // Keyed by the station's GameObject id, because a drop arrives as the GameObject under
            // the finger.
            _mergeItemDic[s->gameObject()->InstanceId()] = s;
        }
    }
    if (auto* img = mergeDragMoveImg.Get()) {
        img->raycastTarget = false;
        img->gameObject()->SetActive(false);
    }
}

void MergeContent::Start() {
    auto& stored = PlayerData::userInfo().stationLv;
    // A stored record with fewer places than the board would silently drop every egg put on
    // the missing ones at the next save; the missing places are empty.
    if (stored.size() < mergeItemStations.size()) {
        BaseFramework::Log::W("MergeContent",
                              "stored board has {0} places, the board {1}: the rest start empty",
                              stored.size(), mergeItemStations.size());
        stored.resize(mergeItemStations.size(), 0);
    }
    // Stored entries beyond the board's stations are left alone. Bubbles are not stored: the
    // record holds 0 for such a place.
    for (size_t i = 0; i < stored.size() && i < mergeItemStations.size(); ++i)
        if (auto* s = mergeItemStations[i].Get()) s->SetLv(stored[i]);
    App::Current().routines().Start(this, AutoBubbleProduct());
}

// Removes the registration only if it is still this board's, so destroying an old board does not
// unregister one that has replaced it.
void MergeContent::OnDestroy() {
    if (BaseFramework::DataHub::Get<MergeContent>() == this)
        BaseFramework::DataHub::Remove<MergeContent>();
}

MergeItemStation* MergeContent::Station(int index) const {
    if (index < 0 || index >= stationCount()) return nullptr;
    return mergeItemStations[static_cast<size_t>(index)].Get();
}

// Callers write stationLv before this. A swap does not call it, as it moves levels without
// changing which ones are on the board.
void MergeContent::RaiseEarnChange() {
    EventManager::InvokeEvent(Const::EventKey::ON_EARN_CHANGE, ValueHelper::RefreshAllEarns());
}

// Equal levels merge and different levels swap. An empty target is a swap with level 0: dragging 5
// onto 0 leaves 0 behind and puts 5 on the target. The station calls this only for a dragged level
// of at least 1, so two empty places never count as a pair. A bubble refuses the drop.
void MergeContent::OnMergeItemDragEnd(MergeItemStation* dragged, GameObject* targetGo) {
    if (!dragged || !targetGo) return;
    auto it = _mergeItemDic.find(targetGo->InstanceId());
    MergeItemStation* target = it == _mergeItemDic.end() ? nullptr : it->second.Get();
    if (!target || target == dragged) return;
    if (target->lv() == -1) return;

    UserInfo& user = PlayerData::userInfo();
    CounterInfo& counter = PlayerData::counterInfo();
    auto store = [&user](MergeItemStation* s) {
        // A negative index turns into a huge size_t and fails the range test. The clamp keeps a
        // bubble's -1 out of the record.
        size_t i = static_cast<size_t>(s->index());
        if (i < user.stationLv.size()) user.stationLv[i] = std::max(0, s->lv());
    };

    if (target->lv() != dragged->lv()) {
        if (!counter.isUserGuideFinish()) return;
        int a = dragged->lv(), b = target->lv();
        dragged->SetLv(b);
        target->SetLv(a);
        store(dragged);
        store(target);
        return;
    }

    // Compared before adding, so the largest level cannot overflow.
    if (target->lv() >= ConfigManager::topEggLevel()) return;
    int nextLv = target->lv() + 1;

    // The dragged station empties at once, but the target keeps its old lv() while the animation
    // runs. Calling store() on it here would save the old level, hence the direct write of nextLv
    // below.
    dragged->SetLv(0);
    target->ShowLevelUp(nextLv);
    store(dragged);
    size_t ti = static_cast<size_t>(target->index());
    if (ti < user.stationLv.size()) user.stationLv[ti] = nextLv;  // shown once the animation ends

    UpwardCalls& hooks = UpwardCalls::Current();
    bool newLevel = nextLv > user.maxEggLv;
    if (newLevel) {
        user.maxEggLv = nextLv;
        // A new level reached at step 2 takes the two lifted stations down again and moves on to
        // step 3 in place of the new-level dialog.
        if (counter.userGuideStep == 2) {
            ResetGuideOrder();
            if (hooks.showGuideStep) hooks.showGuideStep(3);
        } else if (hooks.openNewLevelDialog) {
            hooks.openNewLevelDialog();
        }
        EventManager::InvokeEvent(Const::EventKey::ON_EGG_NEW_LEVEL, static_cast<int32_t>(nextLv));
        PlaySound(Const::Audio::SOUND_EGG_NEWLEVEL);
        AnalyticsUtil::Log("mergelevel", "egglevel", nextLv);
        if (auto* fx = effectMergeNew.Get()) fx->ShowAt(target->rectTransform());
    } else {
        PlaySound(Const::Audio::SOUND_EGG_MERGE);
        if (auto* fx = effectMergeNormal.Get()) fx->ShowAt(target->rectTransform());
    }

    // Merges count for today's task and for the never-reset achievement of the same kind.
    PlayerData::taskInfo().GetDailyTask(TaskType::MergeItem).currentTime += 1;
    PlayerData::taskInfo().GetAchieveask(TaskType::MergeItem).currentTime += 1;
    EventManager::InvokeEvent(Const::EventKey::CHECKOUT_TASK_REDPOINT);
    RaiseEarnChange();

    // The offer comes for merges two to four levels below the highest, never for a new one.
    int max = user.maxEggLv;
    // With a highest level of 10 this accepts merges to 6, 7 and 8. The ad query runs only for a
    // merge that has passed the range and chance tests.
    if (nextLv >= max - 4 && nextLv <= max - 2 &&
        App::Current().random().Value() <= Const::Value::FREE_VIDEO_UPGRADE_PROBABILITY &&
        CanShowRewardVideo() && hooks.openFreeUpgrade) {
        hooks.openFreeUpgrade(target->index(), nextLv);
    }
}

bool MergeContent::HasEmptyStation() const {
    return GetEmptyStation() != nullptr;
}

// Takes the first empty place in board order. A bubble is -1, so it does not count as empty.
MergeItemStation* MergeContent::GetEmptyStation() const {
    for (auto& h : mergeItemStations)
        if (auto* s = h.Get(); s && s->lv() == 0) return s;
    return nullptr;
}

void MergeContent::ShuffleIndexes() {
    std::shuffle(_randomItemIndexs.begin(), _randomItemIndexs.end(),
                 App::Current().random().engine());
}

MergeItemStation* MergeContent::GetRandomEmptyStation() {
    ShuffleIndexes();
    for (int i : _randomItemIndexs)
        if (auto* s = Station(i); s && s->lv() == 0) return s;
    return nullptr;
}

// On a full board this does nothing and reports nothing, so a caller that needs to know checks
// HasEmptyStation first. No payment is taken here.
void MergeContent::OnMergeItemBuy(int lv) {
    MergeItemStation* s = GetEmptyStation();
    if (!s) return;
    s->SetLv(lv);
    UserInfo& user = PlayerData::userInfo();
    if (static_cast<size_t>(s->index()) < user.stationLv.size())
        user.stationLv[static_cast<size_t>(s->index())] = lv;
    RaiseEarnChange();
    // Played again on the next frame on purpose: the sound channel holds one clip at a time, so
    // a sound started later in this frame (a button's click) would cut the buy's short.
    PlaySound(Const::Audio::SOUND_EGG_BUY);
    BaseFramework::CoroutineTaskExtension::Delay(this, 0.0f)
        ->Do([] { PlaySound(Const::Audio::SOUND_EGG_BUY); })
        .Execute();
}

// Works from the stored level, not lv(): the offer opens right after a merge, while the station
// may still hold the old level. Two eggs of 6 store 7 at once, so the upgrade goes to 8. The offer
// in OnMergeItemDragEnd is for a level at least two below maxEggLv, so one more level does not
// pass the highest.
void MergeContent::ShowFreeUpgrade(int index) {
    UserInfo& user = PlayerData::userInfo();
    MergeItemStation* s = Station(index);
    if (!s || static_cast<size_t>(index) >= user.stationLv.size()) return;
    if (user.stationLv[static_cast<size_t>(index)] >= ConfigManager::topEggLevel())
        return;  // no level above the board's top, and no overflow
    int next = user.stationLv[static_cast<size_t>(index)] + 1;
    user.stationLv[static_cast<size_t>(index)] = next;
    s->ShowLevelUp(next);
    RaiseEarnChange();
}

void MergeContent::ShowGuide() {
    for (int i = 0; i < 2; ++i) {
        MergeItemStation* s = Station(i);
        if (!s) continue;
        GameObject* go = s->gameObject();
        auto* canvas = go->GetComponent<ui::Canvas>();
        if (!canvas) canvas = go->AddComponent<ui::Canvas>();
        canvas->SetOverrideSorting(true);
        canvas->SetSortingLayerName("Default");
        canvas->SetSortingOrder(2);
        if (!go->GetComponent<ui::GraphicRaycaster>()) go->AddComponent<ui::GraphicRaycaster>();
    }
}

void MergeContent::ResetGuideOrder() {
    for (int i = 0; i < 2; ++i) {
        MergeItemStation* s = Station(i);
        if (!s) continue;
        if (auto* r = s->GetComponent<ui::GraphicRaycaster>()) GameObject::Destroy(r);
        if (auto* c = s->GetComponent<ui::Canvas>()) GameObject::Destroy(c);
    }
}

void MergeContent::BubbleProduct(int maxBubbleCount) {
    // A local running total: each diamond bubble adds its value, so one batch stops choosing
    // diamonds once the cap is reached. The stored counter is only read here.
    int estimate = PlayerData::counterInfo().bubbleProductToday;
    ShuffleIndexes();
    Random& rnd = App::Current().random();
    for (int i : _randomItemIndexs) {
        if (maxBubbleCount <= 0) return;
        MergeItemStation* s = Station(i);
        if (!s || s->lv() != 0) continue;
        bool diamond = estimate < Const::Value::BUBBLE_PRODUCT_MAX_DIAMOND &&
                       rnd.Range(0, 100) < Const::Value::BUBBLE_PRODUCT_DIAMOND_PROBABILITY;
        if (diamond) estimate += Const::Value::BUBBLE_PRODUCT_VALUE[1];
        s->ShowBubble(diamond ? CoinType::Diamond : CoinType::Money);
        --maxBubbleCount;
    }
}

// Waits first, so a new board gets no bubble from here for one interval. A round is skipped while
// a bubble is still unopened or the guide is unfinished, and continue leads back to the wait.
Routine MergeContent::AutoBubbleProduct() {
    for (;;) {
        co_await WaitSeconds{static_cast<float>(Const::Value::BUBBLE_PRODUCT_INTERVAL)};
        bool anyBubble = std::any_of(mergeItemStations.begin(), mergeItemStations.end(),
                                     [](auto& h) { return h && h->lv() == -1; });
        if (anyBubble || !PlayerData::counterInfo().isUserGuideFinish()) continue;
        if (PlayerData::counterInfo().bubbleProductToday >=
            Const::Value::BUBBLE_PRODUCT_MAX_DIAMOND)
            co_return;  // the daily cap ends production until the board is made again
        BubbleProduct(Const::Value::BUBBLE_PRODUCT_MAXCOUNT);
    }
}

}  // namespace core
