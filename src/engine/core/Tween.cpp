/*
 * Moves values over time: a manager ticks a list of tweens once per frame, and each turns its
 * elapsed seconds into a loop index and an eased progress that it applies to its target.
 * GotoElapsed is the centre of this; Tick calls it for top-level tweens, Kill for a jump to the
 * end, and Sequence::Apply for the children a sequence has adopted. User callbacks run in the
 * middle of these steps and may add or kill tweens, so lists are copied or indexed and killed_ is
 * tested again after them. Killed and adopted tweens stay listed until a later cleanup in Tick.
 */
#include "engine/core/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/App.h"

namespace engine {

// Input is clamped to 0..1, but the result may leave that range: the Back eases overshoot. InBack
// at 0.5 gives 2.70158 * 0.125 - 1.70158 * 0.25, about -0.088, so a setter must cope with values
// slightly outside start and end.
float Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - std::pow(1 - t, 3.0f);
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InBack:
            return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack:
            return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
        case Ease::InOutBack:
            return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                            : (std::pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
        // Four parabolas with one steepness, each shifted to its own centre and lifted so that
        // neighbours meet at 1. For t = 0.5 the second applies: t becomes about -0.045 and the
        // result is 0.0156 + 0.75, about 0.766.
        case Ease::OutBounce: {
            constexpr float n1 = 7.5625f, d1 = 2.75f;
            if (t < 1 / d1) return n1 * t * t;
            if (t < 2 / d1) {
                t -= 1.5f / d1;
                return n1 * t * t + 0.75f;
            }
            if (t < 2.5f / d1) {
                t -= 2.25f / d1;
                return n1 * t * t + 0.9375f;
            }
            t -= 2.625f / d1;
            return n1 * t * t + 0.984375f;
        }
    }
    return t;
}

// ---------------------------------------------------------------------------------------------
// Tween

void Tween::Fire(std::vector<std::function<void()>>& chain) {
    if (chain.empty()) return;
    auto copy = chain;  // a callback may add to the chain or kill the tween
    for (auto& fn : copy)
        if (fn) fn();
}

// Begin runs before onStart, so the start value is captured before user code can change it. A true
// result means finished or killed by a callback; the caller must look at killed_ to tell which,
// since Kill has already fired onKill.
bool Tween::GotoElapsed(double e) {
    if (!begun_) {
        begun_ = true;
        Begin();
        Fire(onStart);
        if (killed_) return true;
    }
    double prev = elapsed_;
    elapsed_ = std::max(0.0, e);
    // Without a length there is no progress to divide by, so the tween jumps to its end value and
    // completes in this call, even if set to loop for ever. The step callbacks fire once, whatever
    // the loop count.
    if (duration <= 0) {
        CrossCallbacks(-1, 0);
        Apply(1, 0);
        Fire(onUpdate);
        completedLoops_ = std::max(1, loops);
        Fire(onStepComplete);
        Fire(onComplete);
        return true;
    }
    double d = duration;
    bool finite = loops >= 0;
    int loopCount = finite ? std::max(1, loops) : 0;
    double total = finite ? d * loopCount : 0;
    bool done = finite && elapsed_ >= total;
    double pos = done ? total : elapsed_;

    // Loop index and time inside the loop; the end of the last loop belongs to that loop.
    auto split = [&](double at, int& loop, double& local) {
        // With d = 2 and 3 loops, 5 s gives loop 2 at 1 s. At 6 s the division gives loop 3, which
        // does not exist, so it becomes loop 2 at 2 s and the final value is applied instead of a
        // fresh start.
        loop = static_cast<int>(std::floor(at / d));
        local = at - loop * d;
        if (finite && loop >= loopCount) {
            loop = loopCount - 1;
            local = d;
        }
    };
    int loop;
    double local;
    split(pos, loop, local);

    // Callbacks (sequences) crossed since the last position, loop by loop.
    int prevLoop = 0;
    // Starting from -1 rather than 0 lets a callback placed at 0 count as crossed, because
    // CrossCallbacks leaves out its lower bound.
    double prevLocal = -1;
    if (prev >= 0) split(prev, prevLoop, prevLocal);
    // A long frame may span several loops. With d = 2, going from 1.5 s to 4.5 s crosses 1.5 to 2
    // in loop 0, all of loop 1, and the start up to 0.5 in loop 2. The way back of a yoyo fires
    // none.
    for (int l = prevLoop; l <= loop; ++l) {
        double from = l == prevLoop ? prevLocal : -1;
        double to = l == loop ? local : d;
        bool backward = loopType == LoopType::Yoyo && (l % 2 == 1);
        if (!backward && to > from) CrossCallbacks(from, to);
        if (killed_) return true;
    }

    float t = static_cast<float>(local / d);
    // Mirrored before easing, so the way back retraces the same curve: a quarter into loop 1 gives
    // 0.75. A yoyo with an even number of loops therefore ends on its start value.
    if (loopType == LoopType::Yoyo && (loop % 2 == 1)) t = 1 - t;
    Apply(Evaluate(ease, t), loop);
    Fire(onUpdate);

    int nowCompleted = done ? loopCount : loop;
    // Catches up one loop at a time, so a frame that passes several loops fires onStepComplete for
    // each of them, unless a callback kills the tween.
    while (completedLoops_ < nowCompleted && !killed_) {
        ++completedLoops_;
        Fire(onStepComplete);
    }
    if (done && !killed_) Fire(onComplete);
    return done;
}

// The jump to the end comes while killed_ is still false, so its callbacks run normally, with
// onKill after them. An endless tween has no end to jump to and just stops. Setting killed_ before
// onKill makes a nested Kill from that callback return at once.
void Tween::Kill(bool complete) {
    if (killed_) return;
    if (complete && loops >= 0) GotoElapsed(static_cast<double>(duration) * std::max(1, loops));
    killed_ = true;
    Fire(onKill);
}

// ---------------------------------------------------------------------------------------------
// TweenRef

#define WITH_TWEEN(body)                            \
    if (auto t = tween_.lock(); t && !t->killed_) { \
        body;                                       \
    }                                               \
    return *this

// The setters down to OnKill share WITH_TWEEN, which also supplies the return of *this. The locked
// pointer keeps the tween alive while the body runs.
TweenRef& TweenRef::SetEase(Ease e) {
    WITH_TWEEN(t->ease = e);
}
TweenRef& TweenRef::SetDelay(float s) {
    WITH_TWEEN(t->delay = std::max(0.0f, s));
}
// Zero loops becomes one; a negative count is kept, as GotoElapsed reads it as endless.
TweenRef& TweenRef::SetLoops(int loops, LoopType type) {
    WITH_TWEEN(t->loops = loops == 0 ? 1 : loops; t->loopType = type);
}
TweenRef& TweenRef::SetUnscaled(bool u) {
    WITH_TWEEN(t->unscaled = u);
}
TweenRef& TweenRef::SetMaxRate(float stepsPerSecond) {
    WITH_TWEEN(t->maxRate = std::max(stepsPerSecond, 0.0f));
}
TweenRef& TweenRef::OnStart(std::function<void()> fn) {
    WITH_TWEEN(t->onStart.push_back(std::move(fn)));
}
TweenRef& TweenRef::OnUpdate(std::function<void()> fn) {
    WITH_TWEEN(t->onUpdate.push_back(std::move(fn)));
}
TweenRef& TweenRef::OnStepComplete(std::function<void()> fn) {
    WITH_TWEEN(t->onStepComplete.push_back(std::move(fn)));
}
TweenRef& TweenRef::OnComplete(std::function<void()> fn) {
    WITH_TWEEN(t->onComplete.push_back(std::move(fn)));
}
TweenRef& TweenRef::OnKill(std::function<void()> fn) {
    WITH_TWEEN(t->onKill.push_back(std::move(fn)));
}
#undef WITH_TWEEN

void TweenRef::Kill(bool complete) {
    if (auto t = tween_.lock()) t->Kill(complete);
}
void TweenRef::Pause() {
    if (auto t = tween_.lock()) t->paused = true;
}
void TweenRef::Play() {
    if (auto t = tween_.lock()) t->paused = false;
}
bool TweenRef::IsActive() const {
    auto t = tween_.lock();
    return t && !t->killed_;
}
bool TweenRef::IsPlaying() const {
    auto t = tween_.lock();
    return t && !t->killed_ && !t->paused;
}
// Still answers for a killed tween while something owns it; once it is freed the count reads 0.
int TweenRef::CompletedLoops() const {
    auto t = tween_.lock();
    return t ? t->completedLoops_ : 0;
}
float TweenRef::Duration() const {
    auto t = tween_.lock();
    return t ? t->duration : 0;
}

// ---------------------------------------------------------------------------------------------
// Sequence

void Sequence::Adopt(float start, const TweenRef& ref) {
    auto t = ref.Lock();
    if (!t || t->killed_ || t->inSequence_) return;
    // The sequence drives it from now on; the manager drops it on its next pass.
    t->inSequence_ = true;
    items_.push_back({start, t});
    float length = t->delay + t->duration * static_cast<float>(std::max(1, t->loops));
    lastStart_ = start;
    duration = std::max(duration, start + length);
}

Sequence& Sequence::Append(const TweenRef& t) {
    Adopt(duration, t);
    return *this;
}
// Starts together with the tween added last, by whichever method. Intervals and callbacks do not
// move lastStart_.
Sequence& Sequence::Join(const TweenRef& t) {
    Adopt(lastStart_, t);
    return *this;
}
Sequence& Sequence::Insert(float at, const TweenRef& t) {
    Adopt(std::max(0.0f, at), t);
    return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
    duration += std::max(0.0f, seconds);
    return *this;
}
Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    callbacks_.push_back({duration, std::move(fn)});
    return *this;
}
// The duration grows to cover the callback; otherwise the sequence would end before reaching it.
Sequence& Sequence::InsertCallback(float at, std::function<void()> fn) {
    callbacks_.push_back({std::max(0.0f, at), std::move(fn)});
    duration = std::max(duration, at);
    return *this;
}

// The range excludes from and includes to, so a callback exactly on a frame's position fires once
// and not again in the next frame. Callbacks run in the order they were added, not by time.
// Indexing and copying fn allow a callback to append to callbacks_ while it runs.
void Sequence::CrossCallbacks(double from, double to) {
    for (size_t i = 0; i < callbacks_.size(); ++i) {
        double at = callbacks_[i].at;
        if (at > from && at <= to) {
            auto fn = callbacks_[i].fn;
            if (fn) fn();
            if (killed_) return;
        }
    }
}

// Children are placed from the sequence's own position; their paused, unscaled and maxRate
// settings are not read. The result of GotoElapsed is ignored and a finished child is not killed,
// so it can be moved again in the next loop.
void Sequence::Apply(float t, int) {
    double at = static_cast<double>(t) * duration;
    for (auto& item : items_) {
        Tween& child = *item.tween;
        if (child.killed_ || !child.TargetAlive()) continue;
        double local = at - item.start - child.delay;
        // A child not yet reached is left alone, so Begin reads its start value only when its turn
        // comes. One that has begun is clamped to 0 instead, which puts it back to its start when
        // the sequence runs backward or restarts.
        if (local < 0 && !child.begun_) continue;
        double length = static_cast<double>(child.duration) * std::max(1, child.loops);
        local = std::clamp(local, 0.0, length);
        // A finished child stays clamped at its length; without this test its onUpdate and
        // onComplete would fire again every frame.
        if (child.begun_ && local == child.elapsed_) continue;
        child.GotoElapsed(local);
    }
}

// ---------------------------------------------------------------------------------------------
// Manager

TweenManager::~TweenManager() {
    tweens_.clear();
}

TweenRef TweenManager::Add(std::shared_ptr<Tween> t) {
    // Made inside frame N (or between N and N+1): it first moves in frame N+1.
    App* app = App::TryCurrent();
    t->createdFrame_ = app ? app->frameCount() : frame_;
    TweenRef ref{std::weak_ptr<Tween>(t)};
    tweens_.push_back(std::move(t));
    return ref;
}

void TweenManager::Tick(float scaledDelta, float unscaledDelta, uint64_t frame) {
    frame_ = frame;
    realTime_ += unscaledDelta;
    // The count is fixed before the loop, so tweens added by callbacks are not visited in this
    // pass. Removal waits until after the loop to keep the indices valid.
    size_t count = tweens_.size();
    bool anyDead = false;
    for (size_t i = 0; i < count; ++i) {
        Tween* t = tweens_[i].get();
        if (t->killed_ || t->inSequence_) {
            anyDead = true;
            continue;
        }
        // A tween made during this frame starts moving on the next one.
        if (t->paused || t->createdFrame_ >= frame) continue;
        if (!t->TargetAlive()) {
            t->Kill(false);
            anyDead = true;
            continue;
        }
        std::shared_ptr<Tween> keep = tweens_[i];  // callbacks may add tweens and reallocate
        double dt = t->unscaled ? unscaledDelta : scaledDelta;
        // Time past the delay is not lost: with delay 0.5, going from 0.48 to 0.53 starts the
        // tween 0.03 s in.
        t->waited_ += dt;
        if (t->waited_ < t->delay) continue;
        // A capped tween keeps its time but moves only once per step of its grid; its first
        // move (which reads the start value) comes at once.
        if (t->maxRate > 0) {
            // At rate 20 and real time 1.26 the step is 25, so the next move comes at 1.30.
            // waited_ has grown in the meantime, so that move covers the whole gap.
            const auto step = static_cast<int64_t>(std::floor(realTime_ * t->maxRate));
            if (t->begun_ && step == t->lastStep_) continue;
            t->lastStep_ = step;
        }
        if (t->GotoElapsed(t->waited_ - t->delay) && !t->killed_) {
            t->killed_ = true;
            t->Fire(t->onKill);
        }
        if (t->killed_) anyDead = true;
    }
    if (anyDead) std::erase_if(tweens_, [](const auto& t) { return t->killed_ || t->inSequence_; });
}

// One tween that is uncapped, paused or not yet begun settles the answer as 0. For capped ones,
// rate 20 with last step 25 at real time 1.26 gives 26 / 20 - 1.26 = 0.04 s.
double TweenManager::SecondsToNextStep() const {
    double next = std::numeric_limits<double>::infinity();
    for (const auto& t : tweens_) {
        if (t->killed_ || t->inSequence_) continue;
        if (t->maxRate <= 0 || !t->begun_ || t->paused) return 0;
        const double rate = t->maxRate;
        const double due = static_cast<double>(t->lastStep_ + 1) / rate;
        next = std::min(next, std::max(due - realTime_, 0.0));
    }
    return next;
}

// Matches are gathered first because Kill runs callbacks that may add to tweens_. The killed ones
// stay in the list until a later Tick removes them.
int TweenManager::KillTweensOf(const Object* target, bool complete) {
    if (!target) return 0;
    uint64_t id = target->InstanceId();
    std::vector<std::shared_ptr<Tween>> hits;
    for (auto& t : tweens_)
        if (!t->killed_ && !t->inSequence_ && t->targetId() == id) hits.push_back(t);
    for (auto& t : hits) t->Kill(complete);
    return static_cast<int>(hits.size());
}

void TweenManager::KillAll() {
    auto all = tweens_;
    for (auto& t : all) t->Kill(false);
    tweens_.clear();
}

// ---------------------------------------------------------------------------------------------
// Shortcuts

TweenRef AddTween(std::shared_ptr<Tween> tween, Object* target) {
    if (target) tween->SetTarget(target);
    return App::Current().tweens().Add(std::move(tween));
}

namespace {

// The lambdas hold a Handle instead of the raw pointer, so a getter or setter called after the
// object is gone yields a default value or does nothing.
template <class V, class Get, class Set>
TweenRef TransformTween(GameObject* target, V to, float duration, Get get, Set set) {
    Handle<GameObject> h(target);
    return DoValue<V>(
        target, [h, get]() { return h ? get(h->transform()) : V{}; },
        [h, set](V v) {
            if (h) set(h->transform(), v);
        },
        to, duration);
}

/// Random keyed offsets around the starting rotation, fading out, ending at zero.
class ShakeRotation final : public Tween {
  public:
    ShakeRotation(Handle<GameObject> target, float strength, int vibrato, float randomness)
        : target_(target), strength_(strength), vibrato_(vibrato), randomness_(randomness) {
        // The keys already carry the fade, so an easing curve on top would distort the even
        // spacing of the swings.
        ease = Ease::Linear;
    }

  protected:
    // Needs duration to be set already, as it fixes the number of swings: vibrato 10 over 0.5 s
    // makes 5. With strength 90, key 1 has fade 0.8 and the opposite sign to key 0; a random draw
    // of 90 scales it by 0.75, giving -54, and a draw of 0 leaves -72.
    void Begin() override {
        if (GameObject* o = target_.Get()) base_ = o->transform().localRotation();
        int n = std::max(1, static_cast<int>(std::round(vibrato_ * duration)));
        Random& rnd = App::Current().random();
        keys_.assign(static_cast<size_t>(n) + 1, 0.0f);
        float sign = 1;
        for (int i = 0; i < n; ++i) {
            float fade = 1.0f - static_cast<float>(i) / static_cast<float>(n);
            float jitter = randomness_ > 0 ? rnd.Range(-randomness_, randomness_) / 180.0f : 0;
            float amount = std::clamp(1.0f - std::fabs(jitter) * 0.5f, 0.0f, 1.0f);
            keys_[static_cast<size_t>(i)] = sign * strength_ * fade * amount;
            sign = -sign;
        }
        keys_.back() = 0;
    }
    void Apply(float t, int) override {
        GameObject* o = target_.Get();
        if (!o || keys_.empty()) return;
        // With 6 keys, t = 0.5 gives f = 2.5, halfway from key 1 to key 2; the first segment
        // starts from 0. At t = 1 the interpolation would stop on a swing, so the offset is forced
        // to 0 and the rotation returns to base_.
        float f = t * static_cast<float>(keys_.size() - 1);
        size_t k = std::min(static_cast<size_t>(f), keys_.size() - 2);
        float from = k == 0 ? 0.0f : keys_[k - 1];
        float v = Lerp(from, keys_[k], std::clamp(f - static_cast<float>(k), 0.0f, 1.0f));
        if (t >= 1) v = 0;
        o->transform().SetLocalRotation(base_ + v);
    }

  private:
    Handle<GameObject> target_;
    float strength_;
    int vibrato_;
    float randomness_;
    float base_ = 0;
    std::vector<float> keys_;
};

}  // namespace

TweenRef DoScale(GameObject* target, Vec3 to, float duration) {
    return TransformTween<Vec3>(
        target, to, duration, [](Transform& t) { return t.localScale(); },
        [](Transform& t, Vec3 v) { t.SetLocalScale(v); });
}

TweenRef DoMove(GameObject* target, Vec3 to, float duration) {
    return TransformTween<Vec3>(
        target, to, duration, [](Transform& t) { return t.position(); },
        [](Transform& t, Vec3 v) { t.SetPosition(v); });
}

TweenRef DoLocalMove(GameObject* target, Vec3 to, float duration) {
    return TransformTween<Vec3>(
        target, to, duration, [](Transform& t) { return t.localPosition(); },
        [](Transform& t, Vec3 v) { t.SetLocalPosition(v); });
}

// The angle is tweened as a plain number; nothing here picks the shorter way round.
TweenRef DoRotate(GameObject* target, float to, float duration) {
    return TransformTween<float>(
        target, to, duration, [](Transform& t) { return t.localRotation(); },
        [](Transform& t, float v) { t.SetLocalRotation(v); });
}

TweenRef DoFloat(Object* target, std::function<float()> get, std::function<void(float)> set,
                 float to, float duration) {
    return DoValue<float>(target, std::move(get), std::move(set), to, duration);
}

TweenRef DoShakeRotation(GameObject* target, float duration, float strength, int vibrato,
                         float randomness) {
    auto t =
        std::make_shared<ShakeRotation>(Handle<GameObject>(target), strength, vibrato, randomness);
    t->duration = duration;
    return AddTween(std::move(t), target);
}

// The sequence is handed to the manager while still empty, so fill it before the next frame's
// tick: with duration 0 it would complete and be killed there.
std::shared_ptr<Sequence> NewSequence() {
    auto s = std::make_shared<Sequence>();
    App::Current().tweens().Add(s);
    return s;
}

TweenRef RefOf(const std::shared_ptr<Sequence>& s) {
    return TweenRef(std::weak_ptr<Tween>(std::static_pointer_cast<Tween>(s)));
}

// Uses TryCurrent so that a call without an application returns 0.
int KillTweensOf(const Object* target, bool complete) {
    App* app = App::TryCurrent();
    return app ? app->tweens().KillTweensOf(target, complete) : 0;
}

}  // namespace engine
