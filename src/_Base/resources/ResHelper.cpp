/*
 * Works out resource names and gives back package units after a delay.
 */
#include "_Base/resources/ResHelper.h"

namespace BaseFramework {

// No separator is added: "Resources/UI/" with "icon" gives "UI/icon".
std::string ResHelper::GetResourcesName(const std::string& path, const std::string& name) {
    if (path.rfind("Resources/", 0) == 0) return path.substr(10) + name;
    if (path.rfind("Resources", 0) == 0) return path.substr(9) + name;
    return name;
}

// The task's copy of `unit` keeps it alive until the release.
void ResHelper::ReleaseLater(const AssetBundleUnitPtr& unit) {
    auto task = TaskHelper::Create<CoroutineTask>();
    task->Delay(RELEASE_DELAY)
        .Do([unit] {
            Log::I(LOG_SOURCE, "Release asset bundle unit by time delay");
            AssetBundleManager::instance().Release(unit, false);
        })
        .Execute();
}

}  // namespace BaseFramework
