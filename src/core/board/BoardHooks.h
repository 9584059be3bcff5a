#pragma once

#include <functional>

/// What the board asks of subsystems that are built around it (the offers, the prize window, the
/// guide). Each hook is set by its subsystem at start-up; an unset hook means the subsystem is
/// not there. Ads and analytics are called directly (ads/, analytics/). Application-scoped: a
/// fresh application starts with none.
struct BoardHooks {
    /// Opens the new-level dialog for a new highest level.
    std::function<void()> openNewLevelDialog;
    /// Opens the free-upgrade offer for station `index`, whose egg is now `level`.
    std::function<void(int index, int level)> openFreeUpgrade;
    /// Opens the prize window for an opened bubble (`diamond` false: a coin bubble).
    std::function<void(bool diamond)> openBubblePrize;
    /// Shows step `step` of the first-run guide.
    std::function<void(int step)> showGuideStep;

    static BoardHooks& Current();
};
