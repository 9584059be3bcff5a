#include "engine/render/ImageDecoder.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include <cerrno>
#include <csetjmp>

#include "engine/render/Texture.h"

namespace engine::render {

namespace {

bool SideOk(uint32_t width, uint32_t height, std::string& error) {
    if (width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide) return true;
    error = "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels is not drawn";
    return false;
}

// --- PNG --------------------------------------------------------------------------------------

/// Reads the pixels of a PNG whose header `image` has read, straight into the texture: no
/// second copy of the picture is held meanwhile.
std::shared_ptr<Texture> FinishPng(png_image& image, std::string name, std::string& error) {
    image.format = PNG_FORMAT_RGBA;  // 8-bit channels in byte order R, G, B, A, straight alpha
    // A 16-bit picture that states no gamma is taken as encoded like an 8-bit one (libpng would
    // take it as linear light and brighten it).
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    if (!SideOk(image.width, image.height, error)) {
        png_image_free(&image);
        return nullptr;
    }
    auto tex = std::make_shared<Texture>(static_cast<int>(image.width),
                                         static_cast<int>(image.height), std::move(name));
    // Frees the reader whether it succeeds or not.
    if (!png_image_finish_read(&image, nullptr, tex->pixels(),
                               static_cast<png_int_32>(tex->pitch()), nullptr)) {
        error = image.message;
        return nullptr;
    }
    return tex;
}

// --- JPEG -------------------------------------------------------------------------------------

struct JpegError {
    jpeg_error_mgr mgr;  // first: libjpeg hands back a pointer to it
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg's default ends the process on an error; this jumps back to the decoder instead.
[[noreturn]] void OnJpegError(j_common_ptr c) {
    auto* e = reinterpret_cast<JpegError*>(c->err);
    c->err->format_message(c, e->message);
    std::longjmp(e->jump, 1);
}

// Warnings are not printed, and tolerated but one: data ending early, where libjpeg would
// paint the rest of the picture grey and call it decoded.
void OnJpegMessage(j_common_ptr c, int level) {
    if (level < 0 && c->err->msg_code == JWRN_JPEG_EOF) OnJpegError(c);
}

// Each scan of a progressive picture is a pass over all of it, and libjpeg takes any number,
// repeated ones included (with a warning): a few kilobytes of them hold a large picture's
// decode for minutes. Encoders write about ten; a picture of more is refused.
constexpr int kMaxJpegScans = 500;

void OnJpegProgress(j_common_ptr c) {
    if (!c->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(c)->input_scan_number <= kMaxJpegScans) return;
    auto* e = reinterpret_cast<JpegError*>(c->err);
    std::snprintf(e->message, sizeof e->message, "a picture of more than %d scans is not drawn",
                  kMaxJpegScans);
    std::longjmp(e->jump, 1);
}

/// Everything a JPEG decode changes, made before the point libjpeg's errors jump back to, so
/// nothing is left indeterminate or undestroyed by a jump.
struct JpegJob {
    jpeg_decompress_struct cinfo{};
    JpegError error{};
    jpeg_progress_mgr progress{};
    std::string name;
    std::shared_ptr<Texture> tex;
    bool tooLarge = false;
    uint32_t width = 0, height = 0;
};

/// Decodes from `file` when it is set, else from the bytes. Touches nothing but `job` after
/// the jump point.
bool RunJpeg(JpegJob& job, const uint8_t* data, size_t size, FILE* file) {
    job.cinfo.err = jpeg_std_error(&job.error.mgr);
    job.error.mgr.error_exit = &OnJpegError;
    job.error.mgr.emit_message = &OnJpegMessage;
    if (setjmp(job.error.jump)) {
        jpeg_destroy_decompress(&job.cinfo);
        job.tex.reset();
        return false;
    }
    jpeg_create_decompress(&job.cinfo);
    job.progress.progress_monitor = &OnJpegProgress;
    job.cinfo.progress = &job.progress;  // after create, which clears the struct
    if (file) {
        jpeg_stdio_src(&job.cinfo, file);
    } else {
        jpeg_mem_src(&job.cinfo, data, static_cast<unsigned long>(size));
    }
    jpeg_read_header(&job.cinfo, TRUE);
    job.width = job.cinfo.image_width;
    job.height = job.cinfo.image_height;
    if (job.width == 0 || job.height == 0 || job.width > kMaxImageSide ||
        job.height > kMaxImageSide) {
        job.tooLarge = true;
        jpeg_destroy_decompress(&job.cinfo);
        return false;
    }
    // libjpeg-turbo writes R, G, B and an opaque alpha straight into the texture's rows, from
    // colour and grey pictures alike.
    job.cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&job.cinfo);
    job.tex = std::make_shared<Texture>(static_cast<int>(job.cinfo.output_width),
                                        static_cast<int>(job.cinfo.output_height), job.name);
    while (job.cinfo.output_scanline < job.cinfo.output_height) {
        JSAMPROW row =
            job.tex->pixels() + static_cast<size_t>(job.cinfo.output_scanline) * job.tex->pitch();
        jpeg_read_scanlines(&job.cinfo, &row, 1);
    }
    jpeg_finish_decompress(&job.cinfo);
    jpeg_destroy_decompress(&job.cinfo);
    return true;
}

std::shared_ptr<Texture> ReadJpeg(const uint8_t* data, size_t size, FILE* file, std::string name,
                                  std::string& error) {
    const auto job = std::make_unique<JpegJob>();
    job->name = std::move(name);
    if (RunJpeg(*job, data, size, file)) return std::move(job->tex);
    if (job->tooLarge) {
        SideOk(job->width, job->height, error);
    } else {
        error = job->error.message;
    }
    return nullptr;
}

constexpr const char* kUnknown = "not a PNG or JPEG picture";

}  // namespace

ImageFormat SniffImage(const uint8_t* head, size_t size) {
    if (size >= 8 && png_sig_cmp(head, 0, 8) == 0) return ImageFormat::Png;
    if (size >= 3 && head[0] == 0xff && head[1] == 0xd8 && head[2] == 0xff)
        return ImageFormat::Jpeg;
    return ImageFormat::Unknown;
}

std::shared_ptr<Texture> DecodeImage(const uint8_t* data, size_t size, std::string name,
                                     std::string& error) {
    switch (SniffImage(data, size)) {
        case ImageFormat::Png: {
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            if (!png_image_begin_read_from_memory(&image, data, size)) {
                error = image.message;
                png_image_free(&image);
                return nullptr;
            }
            return FinishPng(image, std::move(name), error);
        }
        case ImageFormat::Jpeg:
            return ReadJpeg(data, size, nullptr, std::move(name), error);
        case ImageFormat::Unknown:
            break;
    }
    error = kUnknown;
    return nullptr;
}

std::shared_ptr<Texture> DecodeImageFile(const std::string& path, std::string name,
                                         std::string& error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = std::strerror(errno);
        return nullptr;
    }
    uint8_t head[8];
    const size_t got = std::fread(head, 1, sizeof head, file);
    std::shared_ptr<Texture> tex;
    const ImageFormat format = SniffImage(head, got);
    if (format == ImageFormat::Unknown || std::fseek(file, 0, SEEK_SET) != 0) {
        error = kUnknown;
    } else if (format == ImageFormat::Png) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_stdio(&image, file)) {
            tex = FinishPng(image, std::move(name), error);
        } else {
            error = image.message;
            png_image_free(&image);
        }
    } else {
        tex = ReadJpeg(nullptr, 0, file, std::move(name), error);
    }
    std::fclose(file);
    return tex;
}

}  // namespace engine::render
