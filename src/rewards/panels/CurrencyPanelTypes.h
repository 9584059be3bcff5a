#pragma once

namespace rewards {

/// Registers the main screen's money and diamond bars with the template registry, each field
/// under the name the game's code uses.
void RegisterCurrencyPanelTypes();

}  // namespace rewards
