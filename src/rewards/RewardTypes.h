#pragma once

/// Registers the reward widgets and dialogs with the templates (the prize window, the smash egg,
/// the tasks, the guide, the settings panel and the currency panels).
void RegisterRewardTypes();

/// Connects the board's and the shop's hooks to the reward pieces: bubbles and the flying egg
/// open the prize window, the new-level dialog opens the smash egg, the board and the quick-buy
/// button move the guide on.
void InstallRewardHooks();
