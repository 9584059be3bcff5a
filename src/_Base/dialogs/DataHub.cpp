#include "_Base/dialogs/DataHub.h"

#include "engine/core/App.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"

namespace BaseFramework {

namespace {

struct HubTable {
    std::unordered_map<std::string, DataHub::Entry> dic;
};

HubTable& Table() {
    return engine::App::Current().State<HubTable>();
}

}  // namespace

const DataHub::Entry* DataHub::Find(const std::string& key) {
    auto& dic = Table().dic;
    auto it = dic.find(key);
    return it == dic.end() ? nullptr : &it->second;
}

// A destroyed scene object or a remembered absent result does not hold its name: the instance
// of a later scene, or one that registers after an early Get, takes the name over.
void DataHub::Put(const std::string& key, Entry entry) {
    if (const Entry* existing = Find(key); existing && existing->Holds())
        throw std::invalid_argument("DataHub: an object is already registered as " + key);
    Table().dic[key] = std::move(entry);
}

void DataHub::Store(const std::string& key, Entry entry) {
    Table().dic[key] = std::move(entry);
}

void DataHub::Erase(const std::string& key) {
    Table().dic.erase(key);
}

bool DataHub::Contains(const std::string& key) {
    return Find(key) != nullptr;
}

size_t DataHub::Count() {
    return Table().dic.size();
}

engine::GameObject* DataHub::InstantiateResource(const std::string& path) {
    auto prefab = engine::resources::Resources::Current().LoadTemplate(path);
    return prefab ? prefab->Instantiate(nullptr) : nullptr;
}

}  // namespace BaseFramework
