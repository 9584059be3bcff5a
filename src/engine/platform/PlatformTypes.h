#pragma once

#include <string>

namespace engine::resources {
class TypeRegistry;
}

namespace engine::platform {

/// Registers the platform's own component types for templates (AudioSource).
void RegisterPlatformTypes(resources::TypeRegistry& registry);

/// Renders the current UI into a 720 x 1280 PNG off-screen; returns an error text, empty on
/// success.
std::string RenderScreenshot(const std::string& file);

}  // namespace engine::platform
