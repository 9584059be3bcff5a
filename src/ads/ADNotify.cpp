/*
 * Settles a reward video at close; clearing the mark makes a repeated close a skip.
 */
#include "ads/ADNotify.h"

namespace ADBridge {

void RewardADNotify::OnAdClose() {
    Call(_isRewarded ? onAdReward : onAdSkip);
    _isRewarded = false;
    ADNotify::OnAdClose();
}

}  // namespace ADBridge
