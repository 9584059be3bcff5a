/*
 * Turns paths relative to a root folder into textures, sprites, atlases, audio clips, templates
 * and text. A lookup checks the path, tries a list of extensions against the disk, then reads or
 * decodes the first file found; textures, atlases, clips and templates that load are kept in a map
 * per kind and shared by later calls. The asynchronous variants post the same loaders to the main
 * thread and so fill the same maps. Those maps are changed without a lock, so calls belong on the
 * main thread. Failures give null or an empty optional and are not remembered, so the next call
 * tries the disk again.
 */
#include "engine/resources/Resources.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/audio/Audio.h"
#include "engine/core/App.h"
#include "engine/resources/Template.h"

namespace engine::resources {

namespace fs = std::filesystem;

namespace {

// Extensions are tried in list order and the first regular file wins. The leading "" lets a caller
// give the full file name.
const std::vector<std::string> kTextExt = {"", ".txt", ".json", ".csv", ".bytes"};
const std::vector<std::string> kTextureExt = {"", ".png"};
const std::vector<std::string> kAtlasExt = {".json"};
const std::vector<std::string> kAudioExt = {"", ".ogg", ".wav"};
// Here ".json" comes before the bare name, so for "a" the file "a.json" is preferred to one called
// just "a".
const std::vector<std::string> kTemplateExt = {".json", ""};

// Reads in binary so that the bytes arrive unchanged. An empty file gives an empty string, not
// nullopt: copying no characters sets the fail state on `ss`, while only `in` is tested.
std::optional<std::string> ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(ss).str();
}

void Warn(const std::string& line) {
    App::Current().console().Warning(line);
}

}  // namespace

// Purely textual: the disk is not consulted. Only a whole component equal to ".." is refused, so
// "a/../b" fails while "a..b/c" passes.
bool IsSafeResourcePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return false;
    size_t start = 0;
    // `<=` lets the loop look at the empty part after a trailing slash. The last part sets `end`
    // to the size, so `start` becomes size + 1 and the loop ends.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part == "..") return false;
        start = end + 1;
    }
    return true;
}

Resources::Resources() {
    // A variable that is set but empty counts as unset, which keeps the root from becoming an
    // empty path.
    if (const char* env = std::getenv("EGGIDLE_ASSETS"); env && *env) {
        root_ = env;
    } else {
        root_ = "assets";
    }
}

Resources::~Resources() = default;

Resources& Resources::Current() {
    return App::Current().State<Resources>();
}

void Resources::SetRoot(fs::path root) {
    root_ = std::move(root);
    // Cache keys do not contain the root, so entries from the old folder would otherwise be
    // returned for the same paths under the new one.
    UnloadAll();
}

std::optional<fs::path> Resources::Resolve(std::string_view path,
                                           const std::vector<std::string>& extensions) const {
    if (!IsSafeResourcePath(path)) return std::nullopt;
    for (const auto& ext : extensions) {
        // The extension is appended, never substituted: "icon.v2" with ".png" becomes
        // "icon.v2.png".
        fs::path p = root_ / (std::string(path) + ext);
        // With an error code, a file that can't be examined counts as no match and the search goes
        // on instead of throwing.
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

// True for a file of any listed kind, so it doesn't promise that a particular loader will succeed:
// with only "x.ogg" on disk, "x" exists but LoadTexture("x") returns null.
bool Resources::Exists(std::string_view path) const {
    return Resolve(path, {"", ".txt", ".json", ".csv", ".bytes", ".png", ".ogg", ".wav"})
        .has_value();
}

std::string Resources::Key(std::string_view kind, std::string_view path) const {
    return std::string(kind) + ":" + std::string(path);
}

// Text is not cached; each call reads the file again and hands the caller its own copy.
std::optional<std::string> Resources::LoadText(std::string_view path) {
    auto file = Resolve(path, kTextExt);
    if (!file) {
        Warn("Resource '" + std::string(path) + "' not found");
        return std::nullopt;
    }
    auto text = ReadFile(*file);
    if (!text) Warn("Resource '" + std::string(path) + "' couldn't be read");
    return text;
}

std::shared_ptr<Texture> Resources::LoadTexture(std::string_view path) {
    // The key is the path as the caller spelled it, so "ui/a" and "ui/a.png" become two entries
    // with a texture each, even when both resolve to the same file.
    const std::string key(path);
    if (auto it = textures_.find(key); it != textures_.end()) return it->second;
    auto file = Resolve(path, kTextureExt);
    if (!file) {
        Warn("Texture '" + key + "' not found");
        return nullptr;
    }
    auto tex = Texture::LoadFile(file->string(), file->stem().string());
    if (tex) textures_[key] = tex;
    return tex;
}

std::shared_ptr<Sprite> Resources::LoadSprite(std::string_view path) {
    auto tex = LoadTexture(path);
    return tex ? Sprite::WholeTexture(tex) : nullptr;
}

// Looks at the folder itself, not its subfolders, and takes only files whose extension is exactly
// ".png". Pictures that fail to load are left out, so the result may be shorter than the folder's
// list.
std::vector<std::shared_ptr<Texture>> Resources::LoadAllTextures(std::string_view folder) {
    std::vector<std::shared_ptr<Texture>> out;
    if (!IsSafeResourcePath(folder)) return out;
    std::error_code ec;
    fs::path dir = root_ / std::string(folder);
    if (!fs::is_directory(dir, ec)) return out;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        if (e.is_regular_file(ec) && e.path().extension() == ".png")
            names.push_back(e.path().stem().string());
    }
    // Directory iteration has no defined order; sorting makes the result repeatable. The order is
    // by character, so "f10" comes before "f2".
    std::sort(names.begin(), names.end());
    for (const auto& n : names) {
        // Going through LoadTexture shares the cache with single loads: "ui" and "a" give the key
        // "ui/a".
        if (auto t = LoadTexture(std::string(folder) + "/" + n)) out.push_back(t);
    }
    return out;
}

namespace {

/// The picture file of an atlas: the frame list's "texture" (a plain name beside it), else the
/// list's own name with ".png". Absent, with a warning, when the name climbs out of the folder.
std::optional<fs::path> AtlasPicture(const fs::path& list, const std::string& json,
                                     const std::string& key) {
    std::string textureFile = SpriteAtlas::TextureFileOf(json);
    // For "menu.json" the fallback is "menu.png".
    if (textureFile.empty()) textureFile = list.stem().string() + ".png";
    // The path check alone would accept subfolders such as "sub/a.png", hence the separate test
    // for a slash.
    if (!IsSafeResourcePath(textureFile) || textureFile.find('/') != std::string::npos) {
        Warn("Sprite atlas '" + key + "' names a texture outside its folder: " + textureFile);
        return std::nullopt;
    }
    return list.parent_path() / textureFile;
}

}  // namespace

std::shared_ptr<SpriteAtlas> Resources::LoadAtlas(std::string_view path) {
    const std::string key(path);
    if (auto it = atlases_.find(key); it != atlases_.end()) return it->second;
    auto file = Resolve(path, kAtlasExt);
    if (!file) {
        Warn("Sprite atlas '" + key + "' not found");
        return nullptr;
    }
    auto json = ReadFile(*file);
    if (!json) {
        Warn("Sprite atlas '" + key + "' couldn't be read");
        return nullptr;
    }
    auto picture = AtlasPicture(*file, *json, key);
    if (!picture) return nullptr;
    // The picture path must be spelled as PrefetchAtlas passed it for the prefetched work to be
    // found; both get it from AtlasPicture.
    auto atlas = SpriteAtlas::Load(file->stem().string(), *json, picture->string(), key);
    if (atlas) atlases_[key] = atlas;
    return atlas;
}

// Only starts the work and puts nothing in `atlases_`; a later LoadAtlas of the same path collects
// the result and caches it. An atlas already cached needs no second decoding.
void Resources::PrefetchAtlas(std::string_view path) {
    const std::string key(path);
    if (atlases_.count(key)) return;
    auto file = Resolve(path, kAtlasExt);
    auto json = file ? ReadFile(*file) : std::nullopt;
    if (!json) return;  // LoadAtlas reports it
    if (auto picture = AtlasPicture(*file, *json, key))
        SpriteAtlas::Prefetch(file->stem().string(), *json, picture->string(), key);
}

// Splits at the last colon: "ui/icons:coin" asks the atlas "ui/icons" for the sprite "coin".
// Without a colon the reference is a texture path and the sprite covers the whole picture.
std::shared_ptr<Sprite> Resources::LoadSpriteRef(std::string_view ref) {
    const size_t colon = ref.rfind(':');
    if (colon == std::string_view::npos) return LoadSprite(ref);
    auto atlas = LoadAtlas(ref.substr(0, colon));
    if (!atlas) return nullptr;
    auto sprite = atlas->GetSprite(std::string(ref.substr(colon + 1)));
    if (!sprite) Warn("Sprite '" + std::string(ref) + "' not found in its atlas");
    return sprite;
}

namespace {
// Streamed and decoded clips share `clips_`; the suffix, with its line break, keeps the two forms
// of one file under different keys.
std::string StreamedClipKey(std::string_view path) {
    return std::string(path) + "\n(streamed)";
}
}  // namespace

std::shared_ptr<audio::AudioClip> Resources::LoadAudioClip(std::string_view path) {
    return LoadAudioClip(path, audio::ClipLoad::Decoded);
}

std::shared_ptr<audio::AudioClip> Resources::LoadAudioClip(std::string_view path,
                                                           audio::ClipLoad load) {
    const std::string key =
        load == audio::ClipLoad::Streamed ? StreamedClipKey(path) : std::string(path);
    // The load mode is part of the key, so asking for a streamed clip doesn't return one cached as
    // decoded.
    if (auto it = clips_.find(key); it != clips_.end()) return it->second;
    auto file = Resolve(path, kAudioExt);
    if (!file) {
        Warn("Audio clip '" + std::string(path) + "' not found");
        return nullptr;
    }
    auto clip = audio::AudioClip::LoadFile(file->string(), file->stem().string(), load);
    if (clip) clips_[key] = clip;
    return clip;
}

std::shared_ptr<Template> Resources::LoadTemplate(std::string_view path) {
    const std::string key(path);
    if (auto it = templates_.find(key); it != templates_.end()) return it->second;
    auto file = Resolve(path, kTemplateExt);
    if (!file) {
        Warn("Template '" + key + "' not found");
        return nullptr;
    }
    auto text = ReadFile(*file);
    if (!text) {
        Warn("Template '" + key + "' couldn't be read");
        return nullptr;
    }
    auto tpl = Template::Parse(key, *text);
    if (tpl) templates_[key] = tpl;
    return tpl;
}

// The posted task shares ownership of the request, so it can still be finished if the caller lets
// go of it first. A failed load also finishes the request, with a null result.
template <class T, class F>
std::shared_ptr<ResourceRequest<T>> Resources::Later(F load) {
    auto request = std::make_shared<ResourceRequest<T>>();
    // Files are small and decoding touches caches of this object, so the work happens on the
    // main thread at the start of the next frame; the caller never sees it finish synchronously.
    App::Current().mainThread().Post(
        [request, load = std::move(load)]() mutable { request->Finish(load()); });
    return request;
}

std::shared_ptr<ResourceRequest<std::string>> Resources::LoadTextAsync(std::string_view path) {
    // The path is copied into a string because the caller's view may be gone by the time the task
    // runs. The other asynchronous loaders do the same.
    return Later<std::string>([p = std::string(path)]() -> std::shared_ptr<std::string> {
        auto text = Resources::Current().LoadText(p);
        return text ? std::make_shared<std::string>(std::move(*text)) : nullptr;
    });
}

std::shared_ptr<ResourceRequest<Texture>> Resources::LoadTextureAsync(std::string_view path) {
    return Later<Texture>([p = std::string(path)] { return Resources::Current().LoadTexture(p); });
}

std::shared_ptr<ResourceRequest<SpriteAtlas>> Resources::LoadAtlasAsync(std::string_view path) {
    return Later<SpriteAtlas>(
        [p = std::string(path)] { return Resources::Current().LoadAtlas(p); });
}

std::shared_ptr<ResourceRequest<audio::AudioClip>> Resources::LoadAudioClipAsync(
    std::string_view path) {
    return Later<audio::AudioClip>(
        [p = std::string(path)] { return Resources::Current().LoadAudioClip(p); });
}

std::shared_ptr<ResourceRequest<Template>> Resources::LoadTemplateAsync(std::string_view path) {
    return Later<Template>(
        [p = std::string(path)] { return Resources::Current().LoadTemplate(p); });
}

// The path must be spelled as it was when loaded. Only the cache's reference is dropped: objects
// still held elsewhere live on, and the next load makes a new one.
bool Resources::Unload(std::string_view path) {
    const std::string key(path);
    // Adding the counts, rather than joining them with `||`, makes every erase run. A path cached
    // both as a decoded and as a streamed clip gives 2, and both go.
    size_t n = textures_.erase(key) + atlases_.erase(key) + clips_.erase(key) +
               clips_.erase(StreamedClipKey(path)) + templates_.erase(key);
    return n > 0;
}

void Resources::UnloadAll() {
    textures_.clear();
    atlases_.clear();
    clips_.clear();
    templates_.clear();
}

}  // namespace engine::resources
