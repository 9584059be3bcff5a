#pragma once

#include <functional>

#include "ads/ADBridge.h"

namespace ADBridge {

/// A notifier of optional callbacks; each operation calls its callback when one is set.
class ADNotify : public virtual ADBridge::IAdNotify {
  public:
    std::function<void()> onAdClick, onAdClose, onAdLoad, onAdLoadFailed, onAdShow;

    void OnAdLoad() override { Call(onAdLoad); }
    void OnAdLoadFailed() override { Call(onAdLoadFailed); }
    void OnAdShow() override { Call(onAdShow); }
    void OnAdClick() override { Call(onAdClick); }
    void OnAdClose() override { Call(onAdClose); }

  protected:
    static void Call(const std::function<void()>& fn) {
        if (fn) fn();
    }
};

/// A reward video's notifier: the completion only marks the video as earned; at its close
/// `onAdReward` runs when it was earned, else `onAdSkip`, then `onAdClose`. A reward is granted
/// in `onAdReward` only, so a video closed early grants nothing.
class RewardADNotify : public ADNotify, public ADBridge::IRewardADNotify {
  public:
    std::function<void()> onAdReward, onAdSkip;

    void OnAdClose() override;
    void OnAdReward() override { _isRewarded = true; }

    bool isRewarded() const { return _isRewarded; }

  private:
    bool _isRewarded = false;
};

}  // namespace ADBridge
