#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/render/Texture.h"

namespace engine::audio {
class AudioClip;
enum class ClipLoad;  // Audio.h
}  // namespace engine::audio

namespace engine::resources {

class Template;

/// A resource that arrives in a later frame. `asset` is null when the resource is absent.
template <class T>
class ResourceRequest : public AsyncOperation {
  public:
    std::shared_ptr<T> asset;
    void Finish(std::shared_ptr<T> a) {
        asset = std::move(a);
        Complete();
    }
};

/// Loads resources by path under the assets folder. Paths are relative, '/'-separated and given
/// without an extension ("SpriteAtlas/MergeItem", "Audio/music_bg", "config/taskItem"); the
/// loader tries the extensions of the kind asked for. A missing or unreadable resource reads as
/// absent (null or empty) with one log line; paths that climb out of the assets folder ("..",
/// absolute paths) are refused the same way. Loaded textures, atlases, clips and templates are
/// cached by path until unloaded. Application-scoped; reach it through Resources::Current().
class Resources {
  public:
    Resources();
    ~Resources();

    static Resources& Current();

    /// The assets folder (default: "assets" beside the working directory, or $EGGIDLE_ASSETS).
    void SetRoot(std::filesystem::path root);
    const std::filesystem::path& root() const { return root_; }

    /// The file a resource path names, trying `extensions` in order ("" = as given). Absent when
    /// no such file exists or the path is refused.
    std::optional<std::filesystem::path> Resolve(std::string_view path,
                                                 const std::vector<std::string>& extensions) const;
    bool Exists(std::string_view path) const;

    /// Text assets: .txt, .json, .csv, .bytes or as given.
    std::optional<std::string> LoadText(std::string_view path);
    /// PNG textures.
    std::shared_ptr<Texture> LoadTexture(std::string_view path);
    /// A texture as a whole-image sprite (named after the file).
    std::shared_ptr<Sprite> LoadSprite(std::string_view path);
    /// Every texture directly inside a folder, sorted by file name; empty when there is none.
    std::vector<std::shared_ptr<Texture>> LoadAllTextures(std::string_view folder);
    /// "<path>.json" frame list plus the PNG it names (beside it).
    std::shared_ptr<SpriteAtlas> LoadAtlas(std::string_view path);
    /// Starts reading an atlas on a worker thread (SpriteAtlas::Prefetch); LoadAtlas then
    /// finds it ready. Nothing happens for an atlas already loaded or not found.
    void PrefetchAtlas(std::string_view path);
    /// A sprite "Atlas/Path:frame" or a whole texture (when there is no ':').
    std::shared_ptr<Sprite> LoadSpriteRef(std::string_view ref);
    /// OGG or WAV clips, decoded whole or streamed from the file (cached apart: the same file
    /// loaded both ways gives two clips).
    std::shared_ptr<audio::AudioClip> LoadAudioClip(std::string_view path);
    std::shared_ptr<audio::AudioClip> LoadAudioClip(std::string_view path, audio::ClipLoad load);
    /// JSON object-tree templates (see Template.h).
    std::shared_ptr<Template> LoadTemplate(std::string_view path);

    /// The same, finishing in a later frame on the main thread.
    std::shared_ptr<ResourceRequest<std::string>> LoadTextAsync(std::string_view path);
    std::shared_ptr<ResourceRequest<Texture>> LoadTextureAsync(std::string_view path);
    std::shared_ptr<ResourceRequest<SpriteAtlas>> LoadAtlasAsync(std::string_view path);
    std::shared_ptr<ResourceRequest<audio::AudioClip>> LoadAudioClipAsync(std::string_view path);
    std::shared_ptr<ResourceRequest<Template>> LoadTemplateAsync(std::string_view path);

    /// Drops a cached resource (users holding it keep their copy). Returns false when the path
    /// was not cached.
    bool Unload(std::string_view path);
    void UnloadAll();

  private:
    template <class T, class F>
    std::shared_ptr<ResourceRequest<T>> Later(F load);
    std::string Key(std::string_view kind, std::string_view path) const;

    std::filesystem::path root_;
    std::unordered_map<std::string, std::shared_ptr<Texture>> textures_;
    std::unordered_map<std::string, std::shared_ptr<SpriteAtlas>> atlases_;
    std::unordered_map<std::string, std::shared_ptr<audio::AudioClip>> clips_;
    std::unordered_map<std::string, std::shared_ptr<Template>> templates_;
};

/// True when `path` is a clean relative resource path (no "..", no root, no backslashes, no NUL).
bool IsSafeResourcePath(std::string_view path);

}  // namespace engine::resources
