/*
 * Reads and writes asset packages held in memory, and decrypts encrypted ones. A plain package is
 * MAGIC, a four-byte header length, a JSON header, then the asset bytes back to back in header
 * order. No offsets are stored, so Parse and Pack both depend on that order. Parse copies the
 * assets into a bundle, which Find serves until Unload.
 */
#include "_Base/resources/AssetBundle.h"

#include <nlohmann/json.hpp>

#include "engine/services/crypto/Crypto.h"
#include "engine/services/settings/Settings.h"

namespace BaseFramework {

namespace {

uint32_t ReadU32(const AssetBundle::Bytes& b, size_t at) {
    // Least significant byte first: 10 01 00 00 in hex reads as 272. The caller must make sure
    // four bytes exist at `at`. The casts keep a top byte of 128 or more from being shifted into
    // the sign of an int.
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

}  // namespace

std::shared_ptr<AssetBundle> AssetBundle::Parse(const std::string& name, const Bytes& plain,
                                                std::string& error) {
    const size_t magic = MAGIC.size();
    // The size test comes first, so neither the MAGIC comparison nor ReadU32 reads past the end.
    if (plain.size() < magic + 4 ||
        std::string_view(reinterpret_cast<const char*>(plain.data()), magic) != MAGIC) {
        error = "not a package";
        return nullptr;
    }
    uint32_t headerSize = ReadU32(plain, magic);
    size_t at = magic + 4;
    // Comparing with the bytes left avoids a sum that could overflow; `at` is already known to be
    // within the package, so the subtraction cannot wrap.
    if (headerSize > MAX_HEADER || headerSize > plain.size() - at) {
        error = "package header runs past the end";
        return nullptr;
    }
    // The final false turns parse exceptions off; malformed JSON yields a discarded value, which
    // the is_object test below rejects.
    auto header = nlohmann::json::parse(
        plain.begin() + static_cast<std::ptrdiff_t>(at),
        plain.begin() + static_cast<std::ptrdiff_t>(at + headerSize), nullptr, false);
    at += headerSize;
    if (!header.is_object() || !header.contains("assets") || !header["assets"].is_array()) {
        error = "package header is not an object with an asset list";
        return nullptr;
    }
    auto bundle = std::make_shared<AssetBundle>();
    bundle->name_ = name;
    for (const auto& entry : header["assets"]) {
        // Requiring an unsigned number also rejects negative and fractional sizes.
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() ||
            !entry.contains("size") || !entry["size"].is_number_unsigned()) {
            error = "package asset entry without a name and a size";
            return nullptr;
        }
        uint64_t size = entry["size"].get<uint64_t>();
        // `at` never passes the end, so the subtraction holds even for a huge 64-bit size, where
        // `at + size` could wrap.
        if (size > plain.size() - at) {
            error = "package asset " + entry["name"].get<std::string>() + " runs past the end";
            return nullptr;
        }
        std::string assetName = entry["name"].get<std::string>();
        if (bundle->assets_.count(assetName)) {
            error = "package asset " + assetName + " appears twice";
            return nullptr;
        }
        bundle->assets_[assetName] = Bytes(plain.begin() + static_cast<std::ptrdiff_t>(at),
                                           plain.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    // The sizes must account for every byte: assets of 3 and 5 need exactly 8 bytes after the
    // header.
    if (at != plain.size()) {
        error = "package has bytes past its last asset";
        return nullptr;
    }
    return bundle;
}

AssetBundle::Bytes AssetBundle::Pack(const std::string& name,
                                     const std::map<std::string, Bytes>& assets) {
    nlohmann::json header{{"name", name}, {"assets", nlohmann::json::array()}};
    // This loop and the one that appends the bytes walk the same map, so header entries and data
    // line up.
    for (const auto& [assetName, bytes] : assets)
        header["assets"].push_back({{"name", assetName}, {"size", bytes.size()}});
    std::string text = header.dump();
    Bytes out(MAGIC.begin(), MAGIC.end());
    uint32_t n = static_cast<uint32_t>(text.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
    out.insert(out.end(), text.begin(), text.end());
    for (const auto& [assetName, bytes] : assets) out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    for (const auto& [n, b] : assets_) names.push_back(n);
    return names;
}

// An exact name wins; otherwise the name is compared with each asset's name minus its last
// extension, so "icon" finds "icon.png" and "a.tar" finds "a.tar.gz", but "a" does not. The
// pointer refers to the bundle's own storage and must not be used after Unload.
const AssetBundle::Bytes* AssetBundle::Find(std::string_view asset) const {
    if (!loaded_) return nullptr;
    if (auto it = assets_.find(std::string(asset)); it != assets_.end()) return &it->second;
    for (const auto& [n, bytes] : assets_) {
        auto dot = n.rfind('.');
        if (dot != std::string::npos && std::string_view(n).substr(0, dot) == asset) return &bytes;
    }
    return nullptr;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    loaded_ = false;
    assets_.clear();
    // Without the flag, the entries in made_ outlast the raw bytes.
    if (unloadAllLoadedObjects) made_.clear();
}

std::optional<AssetBundle::Bytes> DecryptPackage(const AssetBundle::Bytes& cipher,
                                                 std::string& error) {
    std::string key = engine::Settings::Current().GetString("crypto.rijndaelDefaultKey");
    if (key.empty()) {
        error = "no package key (setting crypto.rijndaelDefaultKey)";
        return std::nullopt;
    }
    // A decryption failure is returned as nullopt with its message passed on in `error`.
    auto plain = engine::crypto::AesEcbDecrypt(engine::ToBytes(key), cipher);
    if (!plain) {
        error = plain.error();
        return std::nullopt;
    }
    return std::move(plain.value());
}

}  // namespace BaseFramework
