#include "engine/core/App.h"
#include "engine/core/StartupTrace.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"

namespace engine::resources {

bool LoadSceneFile(const std::string& sceneName, const std::string& text) {
    Console& console = App::Current().console();
    TraceSpan parseSpan("scene " + sceneName + ": parse");
    Json doc = Json::parse(text, nullptr, false);
    parseSpan.End();
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        console.Error("Scene file '" + sceneName + "' needs an \"objects\" list");
        return false;
    }
    // Each root node is checked and built as a template of its own, so a bad node costs only
    // itself and the rest of the scene still loads.
    TraceSpan span("scene " + sceneName + ": make the objects");
    bool allOk = true;
    size_t index = 0;
    for (const Json& node : doc["objects"]) {
        const std::string where = sceneName + "#" + std::to_string(index++);
        std::shared_ptr<Template> tpl;
        if (node.is_object() && node.size() == 1 && node.contains("template") &&
            node["template"].is_string()) {
            tpl = Resources::Current().LoadTemplate(node["template"].get<std::string>());
        } else {
            tpl = Template::FromJson(where, node);
        }
        if (!tpl || !tpl->Instantiate(nullptr)) allOk = false;
    }
    return allOk;
}

void InstallSceneFileLoader() {
    App::Current().scenes().SetFileLoader(
        [](const std::string& name, Scene&) {
            auto text = Resources::Current().LoadText("scenes/" + name);
            if (!text) return false;
            LoadSceneFile(name, *text);
            return true;
        },
        [](const std::string& name) {
            return Resources::Current().Resolve("scenes/" + name, {".json"}).has_value();
        });
}

}  // namespace engine::resources
