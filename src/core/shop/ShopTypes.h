#pragma once

/// Registers the purchase buttons, the shop, the speed-up and the offers with the template
/// registry, each field under the name the game's code uses.
void RegisterShopTypes();

/// Connects the board to the offers: the new-level dialog and the free-upgrade offer open through
/// BoardHooks. Application-scoped, like the hooks.
void InstallShopHooks();
