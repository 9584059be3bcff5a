#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InBack,
    OutBack,
    InOutBack,
    OutBounce,
};
float Evaluate(Ease ease, float t);

enum class LoopType { Restart, Yoyo };

/// Steps per second for a looping decoration (a nodding hand, a pulsing badge): a few pixels a
/// step at their size of motion, and a third of the redraws of a 60 fps display.
inline constexpr float kDecorationRate = 20.0f;

class Tween;
class Sequence;

/// A weak reference to a tween with chaining setters. Every call on a dead tween is a no-op.
class TweenRef {
  public:
    TweenRef() = default;
    explicit TweenRef(std::weak_ptr<Tween> t) : tween_(std::move(t)) {}

    TweenRef& SetEase(Ease e);
    TweenRef& SetDelay(float seconds);
    /// `loops` < 0 loops for ever.
    TweenRef& SetLoops(int loops, LoopType type = LoopType::Restart);
    /// Driven by unscaled time instead of game time.
    TweenRef& SetUnscaled(bool unscaled = true);
    /// Applies its value at most `stepsPerSecond` times a second of real time (0: every frame),
    /// on one grid shared by every tween of that rate, so they change the screen in the same
    /// frames and a window with nothing else moving sleeps between them. For endless loops that
    /// only decorate (kDecorationRate); a finite tween so capped may end up to one step late.
    TweenRef& SetMaxRate(float stepsPerSecond);
    TweenRef& OnStart(std::function<void()> fn);
    TweenRef& OnUpdate(std::function<void()> fn);
    TweenRef& OnStepComplete(std::function<void()> fn);
    TweenRef& OnComplete(std::function<void()> fn);
    TweenRef& OnKill(std::function<void()> fn);

    /// Stops the tween where it is; with `complete` it jumps to its end first (and completes).
    void Kill(bool complete = false);
    void Pause();
    void Play();
    bool IsActive() const;
    bool IsPlaying() const;
    int CompletedLoops() const;
    float Duration() const;
    std::shared_ptr<Tween> Lock() const { return tween_.lock(); }

  private:
    std::weak_ptr<Tween> tween_;
};

/// A timed change of a value. Made by the Do* functions below; driven by the TweenManager.
class Tween : public std::enable_shared_from_this<Tween> {
  public:
    virtual ~Tween() = default;

    float duration = 0;
    float delay = 0;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::OutQuad;
    bool unscaled = false;
    bool paused = false;
    float maxRate = 0;  // steps per real second; 0: every frame
    std::vector<std::function<void()>> onStart, onUpdate, onStepComplete, onComplete, onKill;

    bool IsActive() const { return !killed_; }
    int completedLoops() const { return completedLoops_; }
    /// The object the tween changes; it ends quietly when that object dies.
    uint64_t targetId() const { return target_.RawId(); }

  protected:
    friend class TweenManager;
    friend class Sequence;
    friend class TweenRef;
    friend TweenRef AddTween(std::shared_ptr<Tween>, Object*);

    /// Captures the start value (first time the tween leaves its delay).
    virtual void Begin() {}
    /// Applies the value at eased progress `t` (0..1) of one loop. `forward` is false on the way
    /// back of a yoyo.
    virtual void Apply(float t, int loopIndex) = 0;
    /// Callbacks crossed while moving from `from` to `to` seconds of one loop (sequences).
    virtual void CrossCallbacks(double /*from*/, double /*to*/) {}
    bool TargetAlive() const { return target_.RawId() == 0 || static_cast<bool>(target_); }
    void SetTarget(Object* o) { target_ = Handle<Object>(o); }

    /// Moves the tween to `elapsed` seconds after its delay. Returns true when it completed.
    bool GotoElapsed(double elapsed);
    void Fire(std::vector<std::function<void()>>& chain);
    void Kill(bool complete);

    Handle<Object> target_;
    double elapsed_ = -1;  // -1: not advanced yet; delay counted in `waited_`
    double waited_ = 0;
    bool begun_ = false;
    bool killed_ = false;
    bool inSequence_ = false;
    int completedLoops_ = 0;
    uint64_t createdFrame_ = 0;
    int64_t lastStep_ = -1;  // a capped tween's last step on its rate's grid
};

/// Tweens a value through a getter and a setter. The start value is read when the tween starts.
template <class V>
class ValueTween final : public Tween {
  public:
    ValueTween(std::function<V()> get, std::function<void(V)> set, V to)
        : get_(std::move(get)), set_(std::move(set)), to_(to) {}
    /// Starts from `from` instead of the value at start.
    void From(V from) {
        from_ = from;
        hasFrom_ = true;
    }

  protected:
    void Begin() override {
        if (!hasFrom_) from_ = get_();
    }
    void Apply(float t, int) override { set_(Lerp(from_, to_, t)); }

  private:
    std::function<V()> get_;
    std::function<void(V)> set_;
    V from_{};
    V to_;
    bool hasFrom_ = false;
};

/// A timeline of tweens, intervals and callbacks; itself a tween (loops, eases are linear).
class Sequence final : public Tween {
  public:
    Sequence() { ease = Ease::Linear; }

    Sequence& Append(const TweenRef& t);
    Sequence& Join(const TweenRef& t);
    Sequence& Insert(float atSeconds, const TweenRef& t);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> fn);
    Sequence& InsertCallback(float atSeconds, std::function<void()> fn);

  protected:
    void Apply(float t, int loopIndex) override;
    void CrossCallbacks(double from, double to) override;

  private:
    struct Item {
        float start;
        std::shared_ptr<Tween> tween;
    };
    struct Callback {
        float at;
        std::function<void()> fn;
    };
    void Adopt(float start, const TweenRef& t);
    std::vector<Item> items_;
    std::vector<Callback> callbacks_;
    float lastStart_ = 0;
};

/// Drives every tween of the application once per frame with game (or unscaled) time.
class TweenManager {
  public:
    ~TweenManager();

    TweenRef Add(std::shared_ptr<Tween> t);
    void Tick(float scaledDelta, float unscaledDelta, uint64_t frame);
    /// Kills every top-level tween changing `target`; with `complete` they jump to their end.
    int KillTweensOf(const Object* target, bool complete = false);
    void KillAll();
    size_t activeCount() const { return tweens_.size(); }
    /// Real seconds until a tween next changes anything: 0 while any runs every frame (or waits
    /// out a delay, or has not moved yet), the time to the next step when all are capped
    /// (SetMaxRate), infinity when there is none.
    double SecondsToNextStep() const;

  private:
    std::vector<std::shared_ptr<Tween>> tweens_;
    uint64_t frame_ = 0;
    double realTime_ = 0;  // the sum of the unscaled deltas: the capped tweens' grid
};

// Shortcuts. Each returns a running tween; chain settings on the returned reference.
TweenRef DoScale(GameObject* target, Vec3 to, float duration);
TweenRef DoMove(GameObject* target, Vec3 worldTo, float duration);
TweenRef DoLocalMove(GameObject* target, Vec3 to, float duration);
/// Rotation around the view axis, in degrees (local).
TweenRef DoRotate(GameObject* target, float toDegrees, float duration);
/// A generic float; `target` ties the tween's life to an object (may be null).
TweenRef DoFloat(Object* target, std::function<float()> get, std::function<void(float)> set,
                 float to, float duration);
/// Hands a tween to the current application's manager, tied to `target` (may be null).
TweenRef AddTween(std::shared_ptr<Tween> tween, Object* target);
template <class V>
TweenRef DoValue(Object* target, std::function<V()> get, std::function<void(V)> set, V to,
                 float duration) {
    auto t = std::make_shared<ValueTween<V>>(std::move(get), std::move(set), to);
    t->duration = duration;
    return AddTween(std::move(t), target);
}
/// Shakes the local rotation: `vibrato` shakes per second, up to `strength` degrees, direction
/// varied by up to `randomness` degrees; ends at the starting rotation.
TweenRef DoShakeRotation(GameObject* target, float duration, float strength = 90, int vibrato = 10,
                         float randomness = 90);
/// A new empty sequence, already running.
std::shared_ptr<Sequence> NewSequence();
TweenRef RefOf(const std::shared_ptr<Sequence>& s);
int KillTweensOf(const Object* target, bool complete = false);

}  // namespace engine
