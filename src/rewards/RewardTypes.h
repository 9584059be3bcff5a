#pragma once

namespace rewards {

/// Registers the reward widgets and dialogs with the templates (the prize window, the smash egg,
/// the tasks, the guide, the settings panel and the currency panels).
void RegisterRewardTypes();

}  // namespace rewards
