#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "_Base/log/Log.h"
#include "engine/services/json/Json.h"

namespace session {

/// Text encodings of SerializeUtil's conversions.
enum class TextEncoding {
    UTF8,
    /// Seven-bit ASCII; other characters become '?'.
    ASCII,
    /// UTF-16, little-endian, without a byte-order mark.
    Unicode,
};

/// Bytes to text and back, and objects to bytes and back.
///
/// What holds:
/// - Texts are UTF-8. Decoding replaces every byte sequence that is not valid in the encoding
///   (a stray continuation byte, a lone surrogate, an odd last byte of UTF-16) with U+FFFD, so
///   any bytes give a valid text and nothing throws.
/// - The object form is the object's compact JSON text as UTF-8 bytes: data only, no type names
///   or code, so reading bytes from elsewhere can only fail, never build something unexpected.
///   The string forms are the same bytes read as UTF-8, so they round-trip exactly.
/// - Reading bytes that are not such an object gives nothing and logs a warning.
class SerializeUtil {
  public:
    static std::string ConvertToString(std::span<const uint8_t> data,
                                       TextEncoding encoding = TextEncoding::UTF8);
    static std::vector<uint8_t> ConvertToByte(std::string_view str,
                                              TextEncoding encoding = TextEncoding::UTF8);

    template <class T>
    static std::vector<uint8_t> SerializeToBinary(const T& value) {
        return ConvertToByte(engine::json::Write(value));
    }
    template <class T>
    static std::string SerializeToString(const T& value) {
        return ConvertToString(SerializeToBinary(value));
    }
    template <class T>
    static std::optional<T> DeserializeWithBinary(std::span<const uint8_t> data) {
        return DeserializeWithString<T>(ConvertToString(data));
    }
    template <class T>
    static std::optional<T> DeserializeWithString(std::string_view text) {
        auto value = engine::json::Read<T>(text);
        if (!value) {
            BaseFramework::Log::W("SerializeUtil",
                                  std::string("not a stored object: ").append(value.error()));
            return std::nullopt;
        }
        return std::move(*value);
    }
};

}  // namespace session
