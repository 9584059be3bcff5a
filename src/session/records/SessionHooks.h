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

    /// Opens the first-run guide (the main scene starts with an unfinished guide).
    std::function<void()> openGuide;
    /// The ad bridge's pause listener: every pause (true) and resume (false) of the app.
    std::function<void(bool paused)> adPauseListener;

    static SessionHooks& Get();
};
