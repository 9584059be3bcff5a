#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "engine/core/App.h"
#include "engine/core/StartupTrace.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/text/Font.h"

namespace engine::resources {

namespace {

/// A scene's share of a prefetch: its file parsed (absent when it could not be read or is not
/// JSON: the loader then reads it again and says why) and the glyphs of its texts.
struct PreparedScene {
    std::optional<Json> doc;
    std::unique_ptr<text::FontLibrary> glyphs;
};

/// The scenes asked for ahead, by name. Application-scoped: a worker still running when the
/// application ends is waited for.
struct ScenePrefetches {
    struct Slot {
        std::filesystem::path file;
        std::shared_future<std::shared_ptr<PreparedScene>> ready;
    };
    std::unordered_map<std::string, Slot> byName;
    std::vector<std::future<void>> workers;
    ~ScenePrefetches() {
        for (auto& w : workers)
            if (w.valid()) w.wait();
    }
};

std::optional<Json> ReadSceneFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    Json doc = Json::parse(text.str(), nullptr, false);
    if (doc.is_discarded()) return std::nullopt;
    return doc;
}

std::optional<std::filesystem::path> SceneFilePath(const std::string& name) {
    return Resources::Current().Resolve("scenes/" + name, {".json"});
}

/// The prefetched share of scene `name`, waited for; null when none was asked for, or it was
/// asked for a file that is no longer the scene's (the resource root moved).
std::shared_ptr<PreparedScene> TakePreparedScene(const std::string& name) {
    auto* prefetches = App::Current().FindState<ScenePrefetches>();
    if (!prefetches) return nullptr;
    auto it = prefetches->byName.find(name);
    if (it == prefetches->byName.end()) return nullptr;
    ScenePrefetches::Slot slot = std::move(it->second);
    prefetches->byName.erase(it);
    if (SceneFilePath(name) != slot.file) return nullptr;
    TraceSpan span("scene " + name + ": its prefetch");
    return slot.ready.get();
}

}  // namespace

bool LoadSceneFile(const std::string& sceneName, const std::string& text) {
    TraceSpan parseSpan("scene " + sceneName + ": parse");
    Json doc = Json::parse(text, nullptr, false);
    parseSpan.End();
    return LoadSceneJson(sceneName, doc);
}

bool LoadSceneJson(const std::string& sceneName, const Json& doc) {
    Console& console = App::Current().console();
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        console.Error("Scene file '" + sceneName + "' needs an \"objects\" list");
        return false;
    }
    TraceSpan span("scene " + sceneName + ": make the objects");
    // Each root node is checked and built as a template of its own, so a bad node costs only
    // itself and the rest of the scene still loads.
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

void PrefetchScenes(const std::vector<std::string>& names, SceneGlyphs glyphs) {
    App& app = App::Current();
    auto& prefetches = app.State<ScenePrefetches>();
    struct Job {
        std::string name;
        std::filesystem::path file;
        std::promise<std::shared_ptr<PreparedScene>> done;
    };
    auto jobs = std::make_shared<std::vector<Job>>();
    for (const std::string& name : names) {
        if (prefetches.byName.count(name)) continue;
        auto file = SceneFilePath(name);
        if (!file) continue;
        Job& job = jobs->emplace_back(Job{name, *file, {}});
        prefetches.byName[name] = {*file, job.done.get_future().share()};
    }
    if (jobs->empty()) return;
    prefetches.workers.push_back(std::async(
        std::launch::async, [jobs, glyphs = std::move(glyphs), trace = app.startupTrace()] {
            StartupTrace::NameThisThread("scene prefetch");
            std::string fontFile;  // found once, for every scene after the first
            for (Job& job : *jobs) {
                TraceSpan span(trace, "prefetch scene " + job.name);
                auto prepared = std::make_shared<PreparedScene>();
                // Whatever goes wrong here (memory) leaves the scene to the loader, which reads
                // its file itself: a share is always handed over.
                try {
                    prepared->doc = ReadSceneFile(job.file);
                    std::vector<text::GlyphRequest> requests;
                    if (prepared->doc && glyphs) requests = glyphs(*prepared->doc);
                    if (!requests.empty()) {
                        prepared->glyphs = std::make_unique<text::FontLibrary>();
                        if (!fontFile.empty()) prepared->glyphs->SetFontFile(fontFile);
                        prepared->glyphs->Rasterise(requests);
                        fontFile = prepared->glyphs->fontFile();
                    }
                } catch (...) {
                    prepared = std::make_shared<PreparedScene>();
                }
                job.done.set_value(std::move(prepared));
            }
        }));
}

void InstallSceneFileLoader() {
    App::Current().scenes().SetFileLoader(
        [](const std::string& name, Scene&) {
            if (auto prepared = TakePreparedScene(name)) {
                if (prepared->glyphs)
                    text::FontLibrary::Current().Merge(std::move(*prepared->glyphs));
                if (prepared->doc) {
                    LoadSceneJson(name, *prepared->doc);
                    return true;
                }
            }
            auto text = Resources::Current().LoadText("scenes/" + name);
            if (!text) return false;
            LoadSceneFile(name, *text);
            return true;
        },
        [](const std::string& name) { return SceneFilePath(name).has_value(); });
}

}  // namespace engine::resources
