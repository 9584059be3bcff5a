#pragma once

#include <functional>
#include <string>

/// What the purchase buttons and the offers ask of parts that are built around them: the
/// smash-egg, prize and network-error dialogs. Reward videos, feed ads and analytics are called
/// directly (ads/, analytics/). Each hook is set by the part that provides it; an unset hook means
/// that part is not there. Application-scoped: a fresh application starts with none.
struct ShopHooks {
    std::function<void()> openSmashEgg;
    /// Opens the prize window in its flying-egg mode with `diamonds`.
    std::function<void(int diamonds)> openFlyPrize;
    /// The dialog after a failed server request; `onRetry` empty means no retry is offered.
    std::function<void(std::function<void()> onRetry, std::function<void()> onCancel)>
        showNetworkError;

    static ShopHooks& Current();

    /// The message shown in place of the network-error dialog while there is none.
    static constexpr const char* NETWORK_ERROR_MESSAGE = "网络异常，请稍后再试";

    /// Without a network-error dialog: the toast above, and the cancel action runs so the caller
    /// is left as after a cancel.
    void ShowNetworkError(std::function<void()> onRetry, std::function<void()> onCancel) const;
};
