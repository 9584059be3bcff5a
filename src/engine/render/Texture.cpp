#include "engine/render/Texture.h"

#include <unordered_map>

#include <filesystem>
#include <future>

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/core/App.h"

namespace engine {

namespace {

std::atomic<uint64_t> g_nextTextureId{1};

void LogError(const std::string& line) {
    if (App* app = App::TryCurrent()) {
        app->console().Error(line);
    } else {
        SDL_Log("%s", line.c_str());
    }
}

std::shared_ptr<Texture> FromSurface(SDL_Surface* loaded, std::string name) {
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return nullptr;
    auto tex = std::make_shared<Texture>(rgba->w, rgba->h, std::move(name));
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(
            tex->pixels() + static_cast<size_t>(y) * tex->pitch(),
            static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
            tex->pitch());
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return tex;
}

/// A PNG read straight into the texture's pixels: SDL_image would hold the decoded surface, a
/// converted copy and the texture's own copy at once (three times a 6 MB atlas). Null, with the
/// reason in `error`, when the file is not a PNG libpng can read; `notPng` then says whether
/// another decoder should try.
std::shared_ptr<Texture> ReadPng(const std::string& path, std::string name, std::string& error,
                                 bool& notPng) {
    notPng = false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = image.message;
        notPng = true;
        png_image_free(&image);
        return nullptr;
    }
    image.format = PNG_FORMAT_RGBA;  // 8-bit channels in byte order R, G, B, A, straight alpha
    constexpr png_uint_32 kMaxSide = 16384;
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide ||
        image.height > kMaxSide) {
        error = "a picture of " + std::to_string(image.width) + " x " +
                std::to_string(image.height) + " pixels is not drawn";
        png_image_free(&image);
        return nullptr;
    }
    auto tex = std::make_shared<Texture>(static_cast<int>(image.width),
                                         static_cast<int>(image.height), std::move(name));
    if (!png_image_finish_read(&image, nullptr, tex->pixels(),
                               static_cast<png_int_32>(tex->pitch()), nullptr)) {
        error = image.message;
        png_image_free(&image);
        return nullptr;
    }
    return tex;
}

bool IsPngName(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".png";
}

/// Decodes a picture file: PNGs with libpng, other formats through SDL_image.
std::shared_ptr<Texture> Decode(const std::string& path, std::string name, std::string& error) {
    if (IsPngName(path)) {
        bool notPng = false;
        auto tex = ReadPng(path, name, error, notPng);
        if (tex || !notPng) return tex;
    }
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) {
        error = IMG_GetError();
        return nullptr;
    }
    auto tex = FromSurface(s, std::move(name));
    SDL_FreeSurface(s);
    if (!tex) error = SDL_GetError();
    return tex;
}

}  // namespace

Texture::Texture(int width, int height, std::string name)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      name_(std::move(name)),
      id_(g_nextTextureId++),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0) {}

namespace {

/// Pictures being decoded on worker threads, by path. Application-scoped: a decode still
/// running when the application ends is waited for.
struct PrefetchedPictures {
    std::unordered_map<std::string, std::future<std::shared_ptr<Texture>>> pending;
    ~PrefetchedPictures() {
        for (auto& [path, f] : pending) f.wait();
    }
};

std::shared_ptr<Texture> TakePrefetched(const std::string& path) {
    App* app = App::TryCurrent();
    PrefetchedPictures* p = app ? app->FindState<PrefetchedPictures>() : nullptr;
    if (!p) return nullptr;
    auto it = p->pending.find(path);
    if (it == p->pending.end()) return nullptr;
    auto tex = it->second.get();
    p->pending.erase(it);
    return tex;
}

}  // namespace

void Texture::Prefetch(const std::string& path) {
    auto& pending = App::Current().State<PrefetchedPictures>().pending;
    if (pending.count(path)) return;
    // SDL_image sets up its PNG reader on first use; that must not happen on two threads.
    IMG_Init(IMG_INIT_PNG);
    // Decoding, converting and copying all happen on the worker; nothing is logged there (a
    // failure is decoded again by LoadFile, which reports it).
    pending.emplace(path, std::async(std::launch::async, [path]() -> std::shared_ptr<Texture> {
                        std::string ignored;
                        auto tex =
                            Decode(path, std::filesystem::path(path).stem().string(), ignored);
                        // SDL keeps error texts per thread; a thread it did not start must
                        // hand them back before it ends.
                        SDL_TLSCleanup();
                        return tex;
                    }));
}

std::shared_ptr<Texture> Texture::LoadFile(const std::string& path, std::string name) {
    if (auto tex = TakePrefetched(path)) {
        if (!name.empty()) tex->name_ = std::move(name);
        return tex;
    }
    std::string error;
    auto tex = Decode(path, std::move(name), error);
    if (!tex) LogError("Texture '" + path + "' couldn't be read: " + error);
    return tex;
}

std::shared_ptr<Texture> Texture::LoadMemory(const void* data, size_t size, std::string name) {
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    SDL_Surface* s = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!s) {
        LogError("Texture '" + name + "' couldn't be decoded: " + IMG_GetError());
        return nullptr;
    }
    auto tex = FromSurface(s, name);
    SDL_FreeSurface(s);
    return tex;
}

uint32_t Texture::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const uint8_t* p = pixels_.data() + (static_cast<size_t>(y) * width_ + x) * 4;
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void Texture::Fill(Color c) {
    auto to8 = [](float v) {
        return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    const uint8_t px[4] = {to8(c.r), to8(c.g), to8(c.b), to8(c.a)};
    for (size_t i = 0; i < pixels_.size(); i += 4) std::memcpy(&pixels_[i], px, 4);
    MarkDirty();
}

UVRect Texture::UVOf(const PixelRect& r) const {
    if (width_ == 0 || height_ == 0) return {};
    const float w = static_cast<float>(width_), h = static_cast<float>(height_);
    return {static_cast<float>(r.x) / w, static_cast<float>(r.y) / h,
            static_cast<float>(r.x + r.w) / w, static_cast<float>(r.y + r.h) / h};
}

std::shared_ptr<Sprite> Sprite::WholeTexture(std::shared_ptr<Texture> texture) {
    auto s = std::make_shared<Sprite>();
    if (texture) {
        s->name = texture->name();
        s->rect = {0, 0, texture->width(), texture->height()};
    }
    s->texture = std::move(texture);
    return s;
}

std::shared_ptr<Sprite> SpriteAtlas::GetSprite(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : sprites_[it->second];
}

bool SpriteAtlas::Add(std::shared_ptr<Sprite> sprite) {
    if (!sprite || byName_.count(sprite->name)) return false;
    byName_.emplace(sprite->name, sprites_.size());
    sprites_.push_back(std::move(sprite));
    return true;
}

std::string SpriteAtlas::TextureFileOf(const std::string& json) {
    auto doc = nlohmann::json::parse(json, nullptr, false);
    if (!doc.is_object() || !doc.contains("texture") || !doc["texture"].is_string()) return {};
    return doc["texture"].get<std::string>();
}

std::shared_ptr<SpriteAtlas> SpriteAtlas::Parse(const std::string& name, const std::string& json,
                                                std::shared_ptr<Texture> texture,
                                                const std::string& where) {
    auto doc = nlohmann::json::parse(json, nullptr, false);
    if (!doc.is_object()) {
        LogError("Sprite atlas '" + where + "' is not a JSON object");
        return nullptr;
    }
    if (!texture) {
        LogError("Sprite atlas '" + where + "' has no texture");
        return nullptr;
    }
    auto atlas = std::make_shared<SpriteAtlas>(name, texture);
    const auto& sprites = doc.contains("sprites") ? doc["sprites"] : nlohmann::json();
    if (!sprites.is_array()) {
        LogError("Sprite atlas '" + where + "' has no \"sprites\" list");
        return atlas;
    }
    auto number = [](const nlohmann::json& o, const char* key, double& out) {
        if (!o.contains(key) || !o[key].is_number()) return false;
        out = o[key].get<double>();
        return std::isfinite(out);
    };
    size_t index = 0;
    for (const auto& e : sprites) {
        const std::string at = where + " sprite #" + std::to_string(index++);
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string()) {
            LogError("Sprite atlas '" + at + "' has no name; skipped");
            continue;
        }
        double x, y, w, h;
        if (!number(e, "x", x) || !number(e, "y", y) || !number(e, "w", w) || !number(e, "h", h)) {
            LogError("Sprite atlas '" + at + "' lacks x, y, w or h; skipped");
            continue;
        }
        if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > texture->width() ||
            y + h > texture->height()) {
            LogError("Sprite atlas '" + at + "' lies outside its " +
                     std::to_string(texture->width()) + "x" + std::to_string(texture->height()) +
                     " texture; skipped");
            continue;
        }
        auto s = std::make_shared<Sprite>();
        s->name = e["name"].get<std::string>();
        s->texture = texture;
        s->rect = {static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                   static_cast<int>(h)};
        if (e.contains("border")) {
            const auto& b = e["border"];
            bool ok = b.is_array() && b.size() == 4;
            for (size_t i = 0; ok && i < 4; ++i) {
                ok = b[i].is_number() && b[i].get<double>() >= 0;
                if (ok) s->border[i] = b[i].get<float>();
            }
            if (!ok || s->border[0] + s->border[2] > w || s->border[1] + s->border[3] > h) {
                LogError("Sprite atlas '" + at + "' has a bad border; drawn without slicing");
                std::fill(std::begin(s->border), std::end(s->border), 0.0f);
            }
        }
        if (e.contains("pivot")) {
            const auto& p = e["pivot"];
            if (p.is_array() && p.size() == 2 && p[0].is_number() && p[1].is_number()) {
                s->pivot = {p[0].get<float>(), p[1].get<float>()};
            } else {
                LogError("Sprite atlas '" + at + "' has a bad pivot; centred");
            }
        }
        if (!atlas->Add(s)) LogError("Sprite atlas '" + at + "' repeats the name " + s->name);
    }
    return atlas;
}

}  // namespace engine
