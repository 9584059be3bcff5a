#pragma once

#include <functional>
#include <map>
#include <string>

/// What the board asks of subsystems that are built around it (offers, ads, analytics, the
/// guide). Each hook is set by its subsystem at start-up; an unset hook means the subsystem is
/// not there, and the board behaves as the game does when it is unavailable (no reward video can
/// be shown, no event is logged). Application-scoped: a fresh application starts with none.
struct BoardHooks {
    /// Opens the new-level dialog for a new highest level.
    std::function<void()> openNewLevelDialog;
    /// Opens the free-upgrade offer for station `index`, whose egg is now `level`.
    std::function<void(int index, int level)> openFreeUpgrade;
    /// Whether a reward video can be shown now.
    std::function<bool()> canShowRewardVideo;
    /// Logs an analytics event with its parameters.
    std::function<void(const std::string&, const std::map<std::string, std::string>&)> logEvent;
    /// Opens the prize window for an opened bubble (`diamond` false: a coin bubble).
    std::function<void(bool diamond)> openBubblePrize;
    /// Shows step `step` of the first-run guide.
    std::function<void(int step)> showGuideStep;

    static BoardHooks& Current();

    bool CanShowRewardVideo() const { return canShowRewardVideo && canShowRewardVideo(); }
    void Log(const std::string& name, const std::map<std::string, std::string>& params = {}) const {
        if (logEvent) logEvent(name, params);
    }
};
