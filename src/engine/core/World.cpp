#include "engine/core/World.h"

#include <algorithm>
#include <limits>

#include "engine/core/App.h"

namespace engine {

void World::AddLive(Component* c) {
    if (c->updateIndex_ < 0) {
        c->updateIndex_ = static_cast<int32_t>(updating_.size());
        updating_.push_back(c);
    }
    if (!c->started_) startQueue_.emplace_back(c);
}

void World::RemoveLive(Component* c) {
    if (c->updateIndex_ < 0) return;
    updating_[static_cast<size_t>(c->updateIndex_)] = nullptr;
    c->updateIndex_ = -1;
    ++holes_;
}

void World::RunUpdates() {
    // Start hooks first; a Start that enables more components starts them in the same pass.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i].Get();
        if (!c || c->started_ || !c->live_) continue;
        c->started_ = true;
        c->Start();
    }
    startQueue_.clear();

    // Components enabled during this pass are appended and wait for the next frame (and their
    // Start); disabled ones leave a hole that is skipped.
    walking_ = true;
    size_t count = updating_.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = updating_[i];
        if (c && c->started_) c->Update();
    }
    walking_ = false;
}

double World::SecondsToNextWake(double scaledTime, double timeScale) const {
    if (!startQueue_.empty()) return 0;
    double next = std::numeric_limits<double>::infinity();
    for (const PendingDestroy& p : destroyQueue_) {
        if (p.target.RawId() == 0) continue;
        if (p.due <= scaledTime) return 0;
        if (timeScale > 0) next = std::min(next, (p.due - scaledTime) / timeScale);
    }
    return next;
}

void World::QueueDestroy(Object* target, double dueTime) {
    destroyQueue_.push_back({Handle<Object>(target), dueTime});
}

void World::RunDestroys(double scaledTime) {
    // Hooks run here may ask for more destroys; those due now are handled in this same pass.
    for (size_t i = 0; i < destroyQueue_.size(); ++i) {
        if (destroyQueue_[i].due > scaledTime) continue;
        Object* target = destroyQueue_[i].target.Get();
        destroyQueue_[i].target.Reset();
        if (target) DestroyImmediate(target);
    }
    std::erase_if(destroyQueue_, [](const PendingDestroy& p) { return p.target.RawId() == 0; });

    if (holes_ > updating_.size() / 4 && !walking_) {
        size_t w = 0;
        for (Component* c : updating_) {
            if (!c) continue;
            c->updateIndex_ = static_cast<int32_t>(w);
            updating_[w++] = c;
        }
        updating_.resize(w);
        holes_ = 0;
    }
}

void World::DestroyImmediate(Object* target) {
    if (auto* go = dynamic_cast<GameObject*>(target)) {
        go->MarkDestroying();
        // Disable the whole subtree first (OnDisable everywhere), then OnDestroy everywhere,
        // then free it: a hook may still look at its parent or siblings.
        go->activeSelf_ = false;
        go->UpdateActiveInHierarchy();
        std::vector<Handle<Component>> awake;
        go->VisitSubtree(true, [&](const GameObject& o) {
            for (auto& c : o.components()) awake.emplace_back(c.get());
            return true;
        });
        for (auto& h : awake)
            if (Component* c = h.Get()) c->DoDestroyHook();
        Handle<GameObject> alive(go);
        if (!alive) return;  // a hook already freed it (scene teardown)
        auto owned = go->DetachFromParent();
        owned.reset();
        return;
    }
    if (auto* c = dynamic_cast<Component*>(target)) {
        c->destroying_ = true;
        if (c->live_) c->DoDisable();
        c->DoDestroyHook();
        GameObject* o = c->gameObject();
        if (!o) return;
        auto& list = o->components_;
        auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; });
        if (it != list.end()) list.erase(it);
    }
}

void World::BroadcastPause(bool paused) {
    std::vector<Handle<Component>> live;
    for (Component* c : updating_)
        if (c) live.emplace_back(c);
    for (auto& h : live)
        if (Component* c = h.Get(); c && c->live_) c->OnApplicationPause(paused);
}

void World::BroadcastQuit() {
    std::vector<Handle<Component>> live;
    for (Component* c : updating_)
        if (c) live.emplace_back(c);
    for (auto& h : live)
        if (Component* c = h.Get(); c && c->live_) c->OnApplicationQuit();
}

}  // namespace engine
