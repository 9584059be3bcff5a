#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

/// A rectangle of texture pixels, origin at the image's top-left corner.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    constexpr bool operator==(const PixelRect&) const = default;
};

/// A normalised texture-coordinate rectangle: (u0, v0) top-left, (u1, v1) bottom-right of the
/// image, v growing downwards like the image rows.
struct UVRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    constexpr bool operator==(const UVRect&) const = default;
};

/// An RGBA8 image kept in main memory (rows top to bottom, bytes R, G, B, A, straight alpha).
/// The renderer uploads it on first draw and again whenever `version()` changes, so code that
/// writes pixels (the glyph atlas, generated images) calls MarkDirty afterwards.
class Texture {
  public:
    Texture(int width, int height, std::string name = {});
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    /// Decodes a PNG or JPEG file, told by its first bytes. Null, with a log line, on failure.
    /// Takes the picture decoded by an earlier Prefetch of the same path when there is one.
    static std::shared_ptr<Texture> LoadFile(const std::string& path, std::string name = {});
    /// Starts decoding `path` on a worker thread, so start-up can decode several large
    /// pictures at once while it does other work. Pictures prefetched and never loaded are
    /// dropped with the application. Main thread only.
    static void Prefetch(const std::string& path);
    static std::shared_ptr<Texture> LoadMemory(const void* data, size_t size, std::string name);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    /// Unique in the process, never reused: the renderer's cache key.
    uint64_t id() const { return id_; }
    uint64_t version() const { return version_; }
    void MarkDirty() { ++version_; }

    uint8_t* pixels() { return pixels_.data(); }
    const uint8_t* pixels() const { return pixels_.data(); }
    size_t pitch() const { return static_cast<size_t>(width_) * 4; }
    /// Pixel (x, y) as 0xRRGGBBAA; out-of-range reads give 0.
    uint32_t PixelAt(int x, int y) const;
    void Fill(Color c);
    /// A copy cut to the largest circle that fits in it, centred, its edge smoothed over a
    /// pixel: see-through outside, colours kept. Pictures of people arrive square and are shown
    /// in round frames.
    std::shared_ptr<Texture> CircleCut() const;

    UVRect UVOf(const PixelRect& r) const;

  private:
    int width_;
    int height_;
    std::string name_;
    uint64_t id_;
    uint64_t version_ = 1;
    std::vector<uint8_t> pixels_;
};

/// A named region of a texture: an atlas frame or a whole image. Sizes are in texture pixels,
/// which the UI takes as design units at native size.
struct Sprite {
    std::string name;
    std::shared_ptr<Texture> texture;
    PixelRect rect;
    /// 9-slice borders in pixels: left, bottom, right, top (all 0: no slicing).
    float border[4] = {0, 0, 0, 0};
    /// Pivot in the unit square, (0, 0) bottom-left.
    Vec2 pivot{0.5f, 0.5f};

    Vec2 size() const { return {static_cast<float>(rect.w), static_cast<float>(rect.h)}; }
    bool hasBorder() const {
        return border[0] > 0 || border[1] > 0 || border[2] > 0 || border[3] > 0;
    }
    UVRect uv() const { return texture ? texture->UVOf(rect) : UVRect{}; }

    /// A sprite covering the whole texture.
    static std::shared_ptr<Sprite> WholeTexture(std::shared_ptr<Texture> texture);
};

/// A texture with named frames (a PNG plus a JSON frame list).
///
/// Made from a texture (Parse), the frames are regions of that texture. Loaded from its files
/// (Load), the atlas keeps every frame deflated in main memory and makes a frame a texture of
/// its own only while a sprite of it is in use: GetSprite inflates it on the first request and
/// hands out that same sprite for as long as anyone holds it. A screen then holds the pixels of
/// the frames it shows rather than whole atlases.
class SpriteAtlas {
  public:
    explicit SpriteAtlas(std::string name, std::shared_ptr<Texture> texture = nullptr)
        : name_(std::move(name)), texture_(std::move(texture)) {}

    const std::string& name() const { return name_; }
    /// The texture the frames lie in; null for an atlas loaded from its files.
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    /// Null when the atlas has no sprite of that name. Main thread only.
    std::shared_ptr<Sprite> GetSprite(const std::string& name) const;
    size_t spriteCount() const { return sprites_.size() + packed_.size(); }

    /// Adds a frame; a second frame of the same name keeps the first (logged by the loader).
    bool Add(std::shared_ptr<Sprite> sprite);

    /// Parses the frame list `{"texture": "X.png", "sprites": [{"name", "x", "y", "w", "h",
    /// "border"?, "pivot"?}]}`. Frames outside the texture or malformed entries are skipped
    /// with a log line naming `where`; the rest of the atlas still loads.
    static std::shared_ptr<SpriteAtlas> Parse(const std::string& name, const std::string& json,
                                              std::shared_ptr<Texture> texture,
                                              const std::string& where);
    /// The atlas of the frame list `json` over the picture file `picture`, frames kept
    /// deflated. A PNG is cut into frames row by row as it is read, so the whole picture is
    /// never held. Takes the work of an earlier Prefetch of the same picture when there is one.
    /// Frames are checked as Parse does; null, with log lines naming `where`, when the list is
    /// not an object or the picture cannot be read.
    static std::shared_ptr<SpriteAtlas> Load(const std::string& name, const std::string& json,
                                             const std::string& picture, const std::string& where);
    /// Starts Load's work on a worker thread. Main thread only; work never taken is dropped
    /// with the application.
    static void Prefetch(const std::string& name, const std::string& json,
                         const std::string& picture, const std::string& where);
    /// Reads only the "texture" member of a frame list (empty when absent or malformed).
    static std::string TextureFileOf(const std::string& json);

    /// A frame kept deflated (atlases from Load).
    struct Packed {
        std::shared_ptr<Sprite> frame;  // name, size, border and pivot; no texture
        std::vector<uint8_t> deflated;  // its RGBA rows, zlib-compressed
        mutable std::weak_ptr<Sprite> live;
    };

  private:
    friend struct AtlasReader;
    std::string name_;
    std::shared_ptr<Texture> texture_;
    std::vector<std::shared_ptr<Sprite>> sprites_;
    std::vector<Packed> packed_;
    std::unordered_map<std::string, size_t> byName_;  // index into sprites_ or packed_
};

}  // namespace engine
