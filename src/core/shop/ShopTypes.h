#pragma once

namespace core {

/// Registers the purchase buttons, the shop, the speed-up and the offers with the template
/// registry, each field under the name the game's code uses.
void RegisterShopTypes();

}  // namespace core
