/*
 * Passes an unload by resource path on to the engine's current resources.
 */
#include "_Base/resources/ResourceManager.h"

namespace BaseFramework::Client {

void ResourceManager::UnloadAsset(const std::string& assetname) {
    engine::resources::Resources::Current().Unload(assetname);
}

}  // namespace BaseFramework::Client
