/*
 * Maps layer names to numbers and creates objects from templates, logging a warning and returning
 * an empty result when it cannot.
 */
#include "_Base/extensions/ObjectExtension.h"

#include "_Base/log/Log.h"

namespace BaseFramework {

// Names must match exactly, case included. Since 0 is a real layer, "unknown" needs the empty
// optional.
std::optional<int> LayerNames::NameToLayer(std::string_view name) {
    if (name == "Default") return 0;
    if (name == "UI") return 5;
    Log::W("LayerNames", "unknown layer " + std::string(name));
    return std::nullopt;
}

engine::GameObject* ObjectExtension::Instantiate(
    const std::shared_ptr<engine::resources::Template>& tpl, engine::Transform* parent) {
    if (!tpl) {
        Log::W("ObjectExtension", "Instantiate: the template is missing");
        return nullptr;
    }
    return tpl->Instantiate(parent);
}

}  // namespace BaseFramework
