#pragma once

#include <functional>
#include <string>

#include "engine/core/EventChain.h"

/// What a reward video reports back: granted, skipped, closed. Any may be empty.
struct RewardVideoNotify {
    std::function<void()> onAdReward;
    std::function<void()> onAdSkip;
    std::function<void()> onAdClose;
};

/// What the purchase buttons and the offers ask of parts that are built around them: the ad
/// facade, the maker's analytics service, the prize, smash-egg and network-error dialogs. Whether
/// a reward video can be shown, analytics events and the guide go through BoardHooks, which the
/// board shares. Each hook is set by the part that provides it; an unset hook means that part is
/// not there, and the offers behave as the game does when it is unavailable (no video is shown,
/// nothing is reported). Application-scoped: a fresh application starts with none.
struct ShopHooks {
    /// Shows a reward video; called only when one can be shown.
    std::function<void(RewardVideoNotify)> showRewardVideo;
    /// Raised by the ad facade whenever reward-video availability may have changed.
    engine::EventChain<> onRewardADChange;
    /// Shows the feed ad in a dialog; `onAdShow` runs once it is on screen.
    std::function<void(std::function<void()> onAdShow)> showFeedAd;
    std::function<void()> closeFeedAd;
    /// Raised by the ad facade when the player clicks the feed ad on screen.
    engine::EventChain<> onFeedAdClick;
    /// Reports an ad's worth: `unit` "reward" or "feed", the source text and the type number.
    std::function<void(const std::string& unit, const std::string& source, int type)> adWorth;

    std::function<void()> openSmashEgg;
    /// Opens the prize window in its flying-egg mode with `diamonds`.
    std::function<void(int diamonds)> openFlyPrize;
    /// The dialog after a failed server request; `onRetry` empty means no retry is offered.
    std::function<void(std::function<void()> onRetry, std::function<void()> onCancel)>
        showNetworkError;

    static ShopHooks& Current();

    /// The message shown in place of the network-error dialog while there is none.
    static constexpr const char* NETWORK_ERROR_MESSAGE = "网络异常，请稍后再试";

    /// Whether a reward video can be shown now (BoardHooks' answer).
    static bool CanShowRewardVideo();
    /// Shows a reward video when one can be shown; false (nothing shown) otherwise.
    bool ShowRewardVideo(RewardVideoNotify notify) const;
    void AdWorth(const std::string& unit, const std::string& source, int type) const {
        if (adWorth) adWorth(unit, source, type);
    }
    /// Without a network-error dialog: the toast above, and the cancel action runs so the caller
    /// is left as after a cancel.
    void ShowNetworkError(std::function<void()> onRetry, std::function<void()> onCancel) const;
};
