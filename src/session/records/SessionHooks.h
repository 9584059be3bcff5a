#pragma once

#include <functional>

/// Where the records reach services that other parts of the game provide (the ad facade, the
/// audio players). Unset hooks do nothing, so the records work before those parts are wired.
struct SessionHooks {
    /// Shows an interstitial ad without a listener (every fifth declined reward).
    std::function<void()> showInterstitial;
    /// Mutes (false) or unmutes the music player.
    std::function<void(bool on)> musicOn;
    /// Mutes (false) or unmutes the sound-effect player.
    std::function<void(bool on)> soundOn;

    static SessionHooks& Get();
};
