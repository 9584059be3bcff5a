#include <gtest/gtest.h>

// jpeglib.h needs FILE and size_t declared before it.
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/render/Texture.h"
#include "support/TestKit.h"

using namespace engine;
using namespace std::string_literals;

namespace {

/// The 8-bit sample of channel `c` at (x, y): every pixel and channel differs from its
/// neighbours, so rows or channels read out of place show.
uint8_t Sample(int x, int y, int c) {
    return static_cast<uint8_t>(x * 23 + y * 41 + c * 67 + 5);
}

// A palette of four entries, two of them partly or wholly transparent (tRNS).
constexpr uint8_t kPalette[4][3] = {{200, 10, 10}, {10, 200, 10}, {10, 10, 200}, {250, 250, 0}};
constexpr uint8_t kPaletteAlpha[4] = {0, 128, 255, 255};

struct PngKind {
    const char* name;
    int colourType;
    int depth;
    bool interlaced;
};

/// Channels written per pixel for a colour type.
int Channels(int colourType) {
    switch (colourType) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE:
            return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        default:
            return 4;
    }
}

/// The RGBA a decoder must give at (x, y) for a picture written by EncodePng.
uint32_t Expected(const PngKind& k, int x, int y) {
    auto rgba = [](uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
        return r << 24 | g << 16 | b << 8 | a;
    };
    const uint8_t s0 = Sample(x, y, 0);
    switch (k.colourType) {
        case PNG_COLOR_TYPE_PALETTE: {
            const int i = (x + y) % 4;
            return rgba(kPalette[i][0], kPalette[i][1], kPalette[i][2], kPaletteAlpha[i]);
        }
        case PNG_COLOR_TYPE_GRAY:
            return rgba(s0, s0, s0, 255);
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return rgba(s0, s0, s0, Sample(x, y, 1));
        case PNG_COLOR_TYPE_RGB:
            return rgba(s0, Sample(x, y, 1), Sample(x, y, 2), 255);
        default:
            return rgba(s0, Sample(x, y, 1), Sample(x, y, 2), Sample(x, y, 3));
    }
}

void AppendBytes(png_structp png, png_bytep data, size_t size) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), size);
}

/// A PNG of the given kind written with libpng's full writer (no gAMA or sRGB chunk): 16-bit
/// samples are the 8-bit ones repeated (v * 257), so they read back as exactly v.
std::string EncodePng(const PngKind& k, int w, int h) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, &AppendBytes, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), k.depth,
                 k.colourType, k.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (k.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[4];
        for (int i = 0; i < 4; ++i) palette[i] = {kPalette[i][0], kPalette[i][1], kPalette[i][2]};
        png_set_PLTE(png, info, palette, 4);
        png_set_tRNS(png, info, kPaletteAlpha, 4, nullptr);
    }
    const int channels = Channels(k.colourType);
    const int bytes = k.depth / 8;
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(h));
    std::vector<png_bytep> rowPointers;
    for (int y = 0; y < h; ++y) {
        auto& row = rows[static_cast<size_t>(y)];
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                const uint8_t v = k.colourType == PNG_COLOR_TYPE_PALETTE
                                      ? static_cast<uint8_t>((x + y) % 4)
                                      : Sample(x, y, c);
                for (int b = 0; b < bytes; ++b) row.push_back(v);
            }
        rowPointers.push_back(row.data());
    }
    png_set_rows(png, info, rowPointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct JpegKind {
    const char* name;
    bool grey;
    bool progressive;
};

// Four 8 x 8 blocks of flat colour (red, green / blue, white); grey pictures take their luma.
constexpr uint8_t kBlocks[4][3] = {{220, 30, 30}, {30, 200, 40}, {40, 40, 210}, {250, 250, 250}};

int Block(int x, int y) {
    return (y / 8 % 2) * 2 + x / 8 % 2;
}

uint8_t Luma(const uint8_t* rgb) {
    return static_cast<uint8_t>((299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2]) / 1000);
}

/// A w x h JPEG of the blocks, written with libjpeg's compressor at high quality.
std::string EncodeJpeg(const JpegKind& k, int w, int h) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = k.grey ? 1 : 3;
    cinfo.in_color_space = k.grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    if (k.progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(w * cinfo.input_components));
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < w; ++x) {
            const uint8_t* c = kBlocks[Block(x, y)];
            if (k.grey) {
                row[static_cast<size_t>(x)] = Luma(c);
            } else {
                for (int i = 0; i < 3; ++i) row[static_cast<size_t>(x * 3 + i)] = c[i];
            }
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

/// A progressive JPEG with its last scan sent `times` over: each copy is another pass over the
/// whole picture, which libjpeg takes with no more than a warning.
std::string WithScanRepeated(const std::string& jpeg, int times) {
    const size_t last = jpeg.rfind("\xff\xda");  // the last scan's header (0xff is stuffed in data)
    const std::string scan = jpeg.substr(last, jpeg.size() - 2 - last);  // up to the end marker
    std::string out = jpeg.substr(0, jpeg.size() - 2);
    for (int i = 0; i < times; ++i) out += scan;
    return out + "\xff\xd9";
}

/// The decoded picture from the bytes and from a file of them. The file's name says nothing
/// of its format: the decoder goes by the bytes.
std::vector<std::pair<std::string, std::shared_ptr<Texture>>> DecodeBoth(
    const std::string& bytes, const testkit::TempDir& dir, const std::string& name) {
    const auto file = dir / (name + ".picture");
    testkit::WriteFile(file, bytes);
    return {{"memory", Texture::LoadMemory(bytes.data(), bytes.size(), name)},
            {"file", Texture::LoadFile(file.string(), name)}};
}

int Distance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 255) -
                                         static_cast<int>((b >> shift) & 255)));
    return worst;
}

// Every kind of PNG decodes to the same straight-alpha RGBA a player would see: colour types,
// a palette with transparency, 16-bit samples (taken as encoded, not as linear light) and
// interlacing, at an odd size so that each interlace pass has partial rows.
TEST(ImageDecoder, PngOfEveryKindDecodesToItsRgba) {
    App app;
    testkit::TempDir dir;
    constexpr int kW = 11, kH = 9;
    for (const PngKind& k : {
             PngKind{"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, false},
             PngKind{"rgb", PNG_COLOR_TYPE_RGB, 8, false},
             PngKind{"palette-trns", PNG_COLOR_TYPE_PALETTE, 8, false},
             PngKind{"grey", PNG_COLOR_TYPE_GRAY, 8, false},
             PngKind{"grey-alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
             PngKind{"rgb16", PNG_COLOR_TYPE_RGB, 16, false},
             PngKind{"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
             PngKind{"interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
         }) {
        const std::string bytes = EncodePng(k, kW, kH);
        ASSERT_FALSE(bytes.empty()) << k.name;
        const int tolerance = k.depth == 16 ? 1 : 0;  // 16 to 8 bits may round
        for (const auto& [from, tex] : DecodeBoth(bytes, dir, k.name)) {
            SCOPED_TRACE(std::string(k.name) + " from " + from);
            ASSERT_TRUE(tex);
            EXPECT_EQ(tex->name(), k.name);
            ASSERT_EQ(tex->width(), kW);
            ASSERT_EQ(tex->height(), kH);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    ASSERT_LE(Distance(tex->PixelAt(x, y), Expected(k, x, y)), tolerance)
                        << std::hex << tex->PixelAt(x, y) << " at " << std::dec << x << "," << y;
        }
    }
}

// Baseline and progressive JPEGs, colour and grey, decode to opaque RGBA close to what was
// written (the format loses a little, most at the blocks' edges: the blocks' middles are read).
TEST(ImageDecoder, JpegDecodesToOpaqueRgba) {
    App app;
    testkit::TempDir dir;
    constexpr int kW = 32, kH = 24;
    for (const JpegKind& k :
         {JpegKind{"baseline", false, false}, JpegKind{"progressive", false, true},
          JpegKind{"grey", true, false}}) {
        const std::string bytes = EncodeJpeg(k, kW, kH);
        for (const auto& [from, tex] : DecodeBoth(bytes, dir, k.name)) {
            SCOPED_TRACE(std::string(k.name) + " from " + from);
            ASSERT_TRUE(tex);
            ASSERT_EQ(tex->width(), kW);
            ASSERT_EQ(tex->height(), kH);
            for (int y = 3; y < kH; y += 8)
                for (int x = 3; x < kW; x += 8) {
                    const uint8_t* c = kBlocks[Block(x, y)];
                    const uint8_t l = Luma(c);
                    const uint32_t want =
                        k.grey ? (uint32_t{l} << 24 | uint32_t{l} << 16 | uint32_t{l} << 8 | 255)
                               : (uint32_t{c[0]} << 24 | uint32_t{c[1]} << 16 |
                                  uint32_t{c[2]} << 8 | 255);
                    EXPECT_EQ(tex->PixelAt(x, y) & 255, 255u);
                    EXPECT_LE(Distance(tex->PixelAt(x, y), want), 12)
                        << std::hex << tex->PixelAt(x, y) << " at " << std::dec << x << "," << y;
                }
        }
    }
}

// What cannot be drawn gives no texture and one log line with the reason, never a crash:
// other formats, nonsense, nothing, pictures cut short, pictures too large to be held.
TEST(ImageDecoder, UnreadablePicturesGiveNullAndSayWhy) {
    App app;
    testkit::TempDir dir;
    const std::string png = EncodePng({"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, false}, 40, 30);
    const std::string jpeg = EncodeJpeg({"jpeg", false, true}, 64, 48);
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    for (const Case& c : {
             Case{"gif", "GIF89a\x01\x00\x01\x00\x80\x00\x00"s, "not a PNG or JPEG"},
             Case{"bmp", "BM\x3a\0\0\0\0\0\0\0\x36\0\0\0"s, "not a PNG or JPEG"},
             Case{"webp", "RIFF\x24\0\0\0WEBPVP8 "s, "not a PNG or JPEG"},
             Case{"garbage", "this is not an image", "not a PNG or JPEG"},
             Case{"empty", "", "not a PNG or JPEG"},
             Case{"png-cut", png.substr(0, png.size() / 2), ""},
             Case{"png-header-only", png.substr(0, 33), ""},
             Case{"jpeg-cut", jpeg.substr(0, jpeg.size() / 2), ""},
             Case{"jpeg-soi-only", jpeg.substr(0, 4), ""},
             Case{"jpeg-scan-flood", WithScanRepeated(jpeg, 600), "more than 500 scans"},
             Case{"png-too-large", EncodePng({"wide", PNG_COLOR_TYPE_GRAY, 8, false}, 20000, 1),
                  "20000 x 1 pixels"},
             Case{"jpeg-too-large", EncodeJpeg({"tall", true, false}, 8, 17000),
                  "8 x 17000 pixels"},
         }) {
        testkit::LogCapture log;
        for (const auto& [from, tex] : DecodeBoth(c.bytes, dir, c.name)) {
            SCOPED_TRACE(std::string(c.name) + " from " + from);
            EXPECT_FALSE(tex);
        }
        EXPECT_EQ(log.Count({c.name, "couldn't be decoded", c.reason}), 1) << log.Joined();
        EXPECT_EQ(log.Count({c.name, "couldn't be read", c.reason}), 1) << log.Joined();
    }
}

}  // namespace
