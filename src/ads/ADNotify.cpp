/*
 * Settles a reward video at its close, then clears the earned mark so a reused notifier starts
 * unearned.
 */
#include "ads/ADNotify.h"

void RewardADNotify::OnAdClose() {
    Call(_isRewarded ? onAdReward : onAdSkip);
    _isRewarded = false;
    ADNotify::OnAdClose();
}
