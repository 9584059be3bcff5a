#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class Texture;

namespace render {

/// The largest width or height of a picture that is decoded; larger ones are refused before
/// any pixel memory is taken.
inline constexpr uint32_t kMaxImageSide = 16384;

/// The picture formats the engine reads, told by their first bytes (never by a file name).
enum class ImageFormat { Png, Jpeg, Unknown };
ImageFormat SniffImage(const uint8_t* head, size_t size);

/// Decodes a PNG (any colour type, bit depth, palette, transparency or interlacing) or a
/// baseline or progressive JPEG into an RGBA8 texture with straight alpha. Null, with the reason
/// in `error`, for any other data, a picture cut short, or one larger than kMaxImageSide.
/// Safe on any thread: nothing is logged.
std::shared_ptr<Texture> DecodeImage(const uint8_t* data, size_t size, std::string name,
                                     std::string& error);
/// The same for a file, read as it is decoded (the file is never held whole).
std::shared_ptr<Texture> DecodeImageFile(const std::string& path, std::string name,
                                         std::string& error);

}  // namespace render
}  // namespace engine
