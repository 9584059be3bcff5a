#include "engine/render/Texture.h"

#include <unordered_map>
#include <unordered_set>

#include <filesystem>
#include <future>
#include <optional>

#include <SDL.h>
#include <png.h>
#include <zlib.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/core/App.h"
#include "engine/core/StartupTrace.h"
#include "engine/render/ImageDecoder.h"

namespace engine {

namespace {

// Atomic because textures are also constructed on worker threads, by Prefetch. Counting starts at
// 1, so 0 is not handed out as an id.
std::atomic<uint64_t> g_nextTextureId{1};

void LogError(const std::string& line) {
    if (App* app = App::TryCurrent()) {
        app->console().Error(line);
    } else {
        SDL_Log("%s", line.c_str());
    }
}

}  // namespace

// Negative sizes become 0, giving an empty texture; other pixels start as transparent black. The
// buffer is sized from the clamped members, so width_ and height_ must be declared before pixels_.
// The casts to size_t come before the multiplication, which could overflow in int.
Texture::Texture(int width, int height, std::string name)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      name_(std::move(name)),
      id_(g_nextTextureId++),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0) {}

namespace {

/// Work of type T (a decoded picture, a read atlas) running on worker threads, by picture
/// path. Application-scoped: work still running when the application ends is waited for.
template <typename T>
struct Prefetched {
    std::unordered_map<std::string, std::future<T>> pending;
    ~Prefetched() {
        // Waits without taking the result, so a result nobody collected is dropped and an
        // exception stored by the worker is not rethrown in this destructor.
        for (auto& [path, f] : pending) f.wait();
    }
};

/// A worker that prepares pictures runs below the main thread's priority: on a machine with few
/// cores the frames (the start screen's first among them) go first, and the workers take what
/// is left. Only the calling thread changes (Linux gives each thread its own nice value).
void LowerThisThreadsPriority() {
    constexpr int kWorkerNice = 5;
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, tid);
    if (errno == 0 && now < kWorkerNice) setpriority(PRIO_PROCESS, tid, kWorkerNice);
}

/// Starts `work` for `path` on a worker thread, unless work for it is already pending. The
/// worker touches nothing of the application's but the trace it is handed.
template <typename T, typename Work>
void StartPrefetch(const std::string& path, std::string step, Work work) {
    App& app = App::Current();
    auto& pending = app.State<Prefetched<T>>().pending;
    if (pending.count(path)) return;
    pending.emplace(
        path, std::async(std::launch::async, [trace = app.startupTrace(), step = std::move(step),
                                              work = std::move(work)]() mutable {
            StartupTrace::NameThisThread("prefetch");
            LowerThisThreadsPriority();
            TraceSpan span(std::move(trace), std::move(step));
            return work();
        }));
}

/// The result of the work started for `path`, waited for; nothing when none was started.
template <typename T>
std::optional<T> TakePrefetched(const std::string& path) {
    App* app = App::TryCurrent();
    Prefetched<T>* p = app ? app->FindState<Prefetched<T>>() : nullptr;
    if (!p) return std::nullopt;
    auto it = p->pending.find(path);
    if (it == p->pending.end()) return std::nullopt;
    // Blocks until the worker is done. A future gives its value once, so the entry is erased next
    // and a later call for the same path finds nothing pending.
    T result = it->second.get();
    p->pending.erase(it);
    return result;
}

}  // namespace

void Texture::Prefetch(const std::string& path) {
    // Decoding happens on the worker; nothing is logged there (a failure is decoded again by
    // LoadFile, which reports it).
    StartPrefetch<std::shared_ptr<Texture>>(
        path, "decode " + path, [path]() -> std::shared_ptr<Texture> {
            std::string ignored;
            return render::DecodeImageFile(path, std::filesystem::path(path).stem().string(),
                                           ignored);
        });
}

std::shared_ptr<Texture> Texture::LoadFile(const std::string& path, std::string name) {
    // value_or folds two cases into null: nothing was prefetched, and the prefetch failed. Both go
    // on to decode here, where the error text is kept and logged.
    if (auto tex = TakePrefetched<std::shared_ptr<Texture>>(path).value_or(nullptr)) {
        if (!name.empty()) tex->name_ = std::move(name);
        return tex;
    }
    std::string error;
    auto tex = render::DecodeImageFile(path, std::move(name), error);
    if (!tex) LogError("Texture '" + path + "' couldn't be read: " + error);
    return tex;
}

std::shared_ptr<Texture> Texture::LoadMemory(const void* data, size_t size, std::string name) {
    std::string error;
    // The name is passed on without a move because the error message below still needs it;
    // LoadFile can move its own since it reports the path.
    auto tex = render::DecodeImage(static_cast<const uint8_t*>(data), size, name, error);
    if (!tex) LogError("Texture '" + name + "' couldn't be decoded: " + error);
    return tex;
}

// Packs the pixel as 0xRRGGBBAA, so opaque red is 0xff0000ff. Coordinates outside the picture give
// 0, the same value as transparent black.
uint32_t Texture::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const uint8_t* p = pixels_.data() + (static_cast<size_t>(y) * width_ + x) * 4;
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void Texture::Fill(Color c) {
    auto to8 = [](float v) {
        // Clamps first, since converting an out-of-range float to uint8_t is undefined, then
        // rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
        return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    const uint8_t px[4] = {to8(c.r), to8(c.g), to8(c.b), to8(c.a)};
    for (size_t i = 0; i < pixels_.size(); i += 4) std::memcpy(&pixels_[i], px, 4);
    MarkDirty();
}

// Returns a copy with the alpha outside a centred circle faded out; this texture is left as it is.
// The diameter is the shorter side, so a 100x60 picture keeps a circle of radius 30 around (50,
// 30).
std::shared_ptr<Texture> Texture::CircleCut() const {
    auto out = std::make_shared<Texture>(width_, height_, name_);
    std::memcpy(out->pixels(), pixels_.data(), pixels_.size());
    const float cx = width_ * 0.5f, cy = height_ * 0.5f, radius = std::min(cx, cy);
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            // Distances are measured from the pixel's centre, hence the half, which keeps the
            // circle symmetrical for even and odd sizes alike.
            const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            // The share of the pixel inside the circle, near enough: 1 a half pixel inside the
            // edge, 0 a half pixel outside.
            const float cover =
                std::clamp(radius - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
            uint8_t& a = out->pixels()[static_cast<size_t>(y) * out->pitch() + x * 4 + 3];
            // Scales the alpha the picture already had, so transparent parts stay transparent, and
            // leaves the colour bytes alone. Opaque with a cover of 0.5 gives 128.
            a = static_cast<uint8_t>(a * cover + 0.5f);
        }
    }
    return out;
}

UVRect Texture::UVOf(const PixelRect& r) const {
    // An empty texture has no texture coordinates; returning early avoids dividing by zero.
    if (width_ == 0 || height_ == 0) return {};
    const float w = static_cast<float>(width_), h = static_cast<float>(height_);
    // Pixel edges divided by the size: x = 16, w = 32 in a texture 64 wide gives u from 0.25 to
    // 0.75.
    return {static_cast<float>(r.x) / w, static_cast<float>(r.y) / h,
            static_cast<float>(r.x + r.w) / w, static_cast<float>(r.y + r.h) / h};
}

std::shared_ptr<Sprite> Sprite::WholeTexture(std::shared_ptr<Texture> texture) {
    auto s = std::make_shared<Sprite>();
    if (texture) {
        s->name = texture->name();
        s->rect = {0, 0, texture->width(), texture->height()};
    }
    // Moved last because the name and size are read from the texture above. A null texture still
    // yields a sprite, one without a texture.
    s->texture = std::move(texture);
    return s;
}

// Finds a sprite by name, null when unknown. In a packed atlas this may inflate the frame, so the
// first call for a name costs more than those made while its sprite is still held.
std::shared_ptr<Sprite> SpriteAtlas::GetSprite(const std::string& name) const {
    auto it = byName_.find(name);
    if (it == byName_.end()) return nullptr;
    // The index in byName_ refers to sprites_ in a plain atlas and to packed_ in a packed one;
    // this test decides which.
    if (packed_.empty()) return sprites_[it->second];
    const Packed& p = packed_[it->second];
    // As long as someone holds the sprite, callers share that one. After the last holder lets go
    // its pixels are freed, and the next call inflates them again.
    if (auto sprite = p.live.lock()) return sprite;
    const Sprite& frame = *p.frame;
    auto tex = std::make_shared<Texture>(frame.rect.w, frame.rect.h, name_ + ":" + frame.name);
    uLongf size = static_cast<uLongf>(tex->pitch()) * static_cast<uLongf>(tex->height());
    // uncompress overwrites size with the number of bytes it wrote, so the wanted count is kept
    // apart. Fewer bytes would leave the end of the texture blank, so that counts as failure too.
    const uLongf expected = size;
    if (uncompress(tex->pixels(), &size, p.deflated.data(),
                   static_cast<uLong>(p.deflated.size())) != Z_OK ||
        size != expected) {
        LogError("Sprite '" + name_ + ":" + name + "' couldn't be unpacked");
        return nullptr;
    }
    // Copies the stored frame to keep its border and pivot. The texture goes on the copy, since
    // putting it on the frame would make the atlas hold the inflated pixels for good.
    auto sprite = std::make_shared<Sprite>(frame);
    sprite->texture = std::move(tex);
    p.live = sprite;
    return sprite;
}

// Refuses a null sprite, a name already present (the first one stays) and any addition to a packed
// atlas, whose name index counts positions in packed_ instead.
bool SpriteAtlas::Add(std::shared_ptr<Sprite> sprite) {
    if (!sprite || byName_.count(sprite->name) || !packed_.empty()) return false;
    // Done before the push: the current size is the new sprite's index, and the name must be read
    // before the pointer is moved away.
    byName_.emplace(sprite->name, sprites_.size());
    sprites_.push_back(std::move(sprite));
    return true;
}

std::string SpriteAtlas::TextureFileOf(const std::string& json) {
    // The false turns exceptions off: malformed text gives a discarded value that is not an
    // object, so it ends in the empty result below.
    auto doc = nlohmann::json::parse(json, nullptr, false);
    if (!doc.is_object() || !doc.contains("texture") || !doc["texture"].is_string()) return {};
    return doc["texture"].get<std::string>();
}

namespace {

/// The frames of a frame list that lie within a width x height picture, each a sprite without
/// texture whose rect is its place in the picture. Problems are appended to `problems`, each
/// naming `where` (logged by the caller: this runs on worker threads too).
std::vector<std::shared_ptr<Sprite>> ParseFrames(const nlohmann::json& doc, int width, int height,
                                                 const std::string& where,
                                                 std::vector<std::string>& problems) {
    std::vector<std::shared_ptr<Sprite>> frames;
    // The conditional produces a temporary that the reference keeps alive. A missing list becomes
    // JSON null and fails the array test like any other wrong type.
    const auto& sprites = doc.contains("sprites") ? doc["sprites"] : nlohmann::json();
    if (!sprites.is_array()) {
        problems.push_back("Sprite atlas '" + where + "' has no \"sprites\" list");
        return frames;
    }
    auto number = [](const nlohmann::json& o, const char* key, double& out) {
        if (!o.contains(key) || !o[key].is_number()) return false;
        out = o[key].get<double>();
        return std::isfinite(out);
    };
    std::unordered_set<std::string> seen;
    size_t index = 0;
    for (const auto& e : sprites) {
        // Counted from 0 and raised before any entry is skipped, so the number in a message is the
        // entry's place in the list.
        const std::string at = where + " sprite #" + std::to_string(index++);
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string()) {
            problems.push_back("Sprite atlas '" + at + "' has no name; skipped");
            continue;
        }
        double x, y, w, h;
        if (!number(e, "x", x) || !number(e, "y", y) || !number(e, "w", w) || !number(e, "h", h)) {
            problems.push_back("Sprite atlas '" + at + "' lacks x, y, w or h; skipped");
            continue;
        }
        // Compared as doubles, before the casts to int: huge values cannot overflow the sums, and
        // what passes fits an int.
        if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > width || y + h > height) {
            problems.push_back("Sprite atlas '" + at + "' lies outside its " +
                               std::to_string(width) + "x" + std::to_string(height) +
                               " texture; skipped");
            continue;
        }
        auto s = std::make_shared<Sprite>();
        s->name = e["name"].get<std::string>();
        // The casts drop fractions: x = 1.9, w = 10.5 becomes 1 and 10. Rounding down both keeps
        // the frame inside the picture.
        s->rect = {static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                   static_cast<int>(h)};
        // Needed although w and h were positive above: a width of 0.5 passes that test and is 0
        // here.
        if (s->rect.w <= 0 || s->rect.h <= 0) {
            problems.push_back("Sprite atlas '" + at + "' is less than a pixel; skipped");
            continue;
        }
        if (e.contains("border")) {
            const auto& b = e["border"];
            bool ok = b.is_array() && b.size() == 4;
            for (size_t i = 0; ok && i < 4; ++i) {
                ok = b[i].is_number() && b[i].get<double>() >= 0;
                if (ok) s->border[i] = b[i].get<float>();
            }
            // Entries 0 and 2 share the width, 1 and 3 the height. Borders of 12 and 10 in a frame
            // 20 wide add up to 22 and are rejected. Values copied before a bad one was met are
            // cleared below.
            if (!ok || s->border[0] + s->border[2] > w || s->border[1] + s->border[3] > h) {
                problems.push_back("Sprite atlas '" + at +
                                   "' has a bad border; drawn without slicing");
                std::fill(std::begin(s->border), std::end(s->border), 0.0f);
            }
        }
        if (e.contains("pivot")) {
            const auto& p = e["pivot"];
            if (p.is_array() && p.size() == 2 && p[0].is_number() && p[1].is_number()) {
                s->pivot = {p[0].get<float>(), p[1].get<float>()};
            } else {
                problems.push_back("Sprite atlas '" + at + "' has a bad pivot; centred");
            }
        }
        // Checked last, so an entry skipped for another reason does not reserve its name; among
        // valid entries the first keeps it.
        if (!seen.insert(s->name).second) {
            problems.push_back("Sprite atlas '" + at + "' repeats the name " + s->name);
            continue;
        }
        frames.push_back(std::move(s));
    }
    return frames;
}

void LogAll(const std::vector<std::string>& lines) {
    for (const auto& line : lines) LogError(line);
}

}  // namespace

// Builds an atlas whose sprites point into the one texture passed in, so holding any sprite keeps
// the whole picture in memory. Null when the JSON is no object or the texture is null; bad entries
// are merely logged and left out.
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
    std::vector<std::string> problems;
    auto frames = ParseFrames(doc, texture->width(), texture->height(), where, problems);
    LogAll(problems);
    auto atlas = std::make_shared<SpriteAtlas>(name, texture);
    for (auto& s : frames) {
        s->texture = texture;
        atlas->Add(std::move(s));
    }
    return atlas;
}

// --- Atlases read from their files ------------------------------------------------------------

/// Builds a packed atlas away from the main thread: nothing here logs; what went wrong is
/// handed back in `problems` for the main thread to log.
struct AtlasReader {
    // A null atlas means failure. Problems can be filled on success as well, when single frames
    // were skipped.
    struct Result {
        std::shared_ptr<SpriteAtlas> atlas;
        std::vector<std::string> problems;
    };

    // Compresses to a zlib stream. An empty vector stands for failure, which is unambiguous
    // because a valid stream has at least its header; Read looks for this.
    static std::vector<uint8_t> Deflate(const uint8_t* data, size_t size) {
        uLongf bound = compressBound(static_cast<uLong>(size));
        std::vector<uint8_t> out(bound);
        // The fastest level: start-up time matters more than the last kilobytes.
        if (compress2(out.data(), &bound, data, static_cast<uLong>(size), 1) != Z_OK) return {};
        // compress2 has replaced the worst-case bound with the real length. The slack is given
        // back because the atlas keeps these bytes.
        out.resize(bound);
        out.shrink_to_fit();
        return out;
    }

    /// Deflates the frames that the decoding thread hands it, on a second thread of its own,
    /// while the first goes on reading rows: deflating costs about twice the decoding. At most
    /// kQueuedBytes of unpacked frames wait; past that the decoding thread deflates the frame
    /// itself, so the peak stays near that of one thread. Finish joins in on what is left and
    /// gives the results in the frames' order. Touches nothing but its own members.
    class Packer {
      public:
        explicit Packer(size_t frames) : done_(frames) {}
        Packer(const Packer&) = delete;
        Packer& operator=(const Packer&) = delete;
        ~Packer() { Stop(); }

        void Add(size_t index, std::vector<uint8_t> pixels) {
            std::unique_lock lock(mutex_);
            if (queuedBytes_ + pixels.size() > kQueuedBytes && !jobs_.empty()) {
                lock.unlock();
                done_[index] = Deflate(pixels.data(), pixels.size());
                return;
            }
            if (!helper_.joinable()) helper_ = std::thread([this] { Work(); });
            queuedBytes_ += pixels.size();
            jobs_.push_back({index, std::move(pixels)});
            wake_.notify_one();
        }

        std::vector<std::vector<uint8_t>> Finish() {
            while (auto job = Next())
                done_[job->index] = Deflate(job->pixels.data(), job->pixels.size());
            Stop();
            return std::move(done_);
        }

      private:
        static constexpr size_t kQueuedBytes = size_t{256} << 10;
        struct Job {
            size_t index;
            std::vector<uint8_t> pixels;
        };
        std::optional<Job> Next() {
            std::lock_guard lock(mutex_);
            return PopLocked();
        }
        std::optional<Job> PopLocked() {
            if (jobs_.empty()) return std::nullopt;
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            queuedBytes_ -= job.pixels.size();
            return job;
        }
        void Work() {
            LowerThisThreadsPriority();
            std::unique_lock lock(mutex_);
            for (;;) {
                wake_.wait(lock, [this] { return !jobs_.empty() || closing_; });
                std::optional<Job> job = PopLocked();
                if (!job) return;  // closing, nothing left
                lock.unlock();
                // Each index is written by one thread once; done_ is never resized meanwhile.
                done_[job->index] = Deflate(job->pixels.data(), job->pixels.size());
                lock.lock();
            }
        }
        void Stop() {
            {
                std::lock_guard lock(mutex_);
                closing_ = true;
            }
            wake_.notify_all();
            if (helper_.joinable()) helper_.join();
        }

        std::vector<std::vector<uint8_t>> done_;
        std::mutex mutex_;
        std::condition_variable wake_;
        std::deque<Job> jobs_;
        size_t queuedBytes_ = 0;
        bool closing_ = false;
        std::thread helper_;
    };

    static void AddPacked(SpriteAtlas& atlas, const Sprite& cut, std::vector<uint8_t> deflated) {
        auto frame = std::make_shared<Sprite>(cut);
        // GetSprite gives the frame a texture of exactly its own size, so the place it had in the
        // picture no longer applies.
        frame->rect.x = frame->rect.y = 0;
        atlas.byName_.emplace(frame->name, atlas.packed_.size());
        atlas.packed_.push_back({std::move(frame), std::move(deflated), {}});
    }

    /// Frames cut out of a picture decoded whole (formats other than plain 8-bit PNGs).
    static void PackFrom(const Texture& tex, SpriteAtlas& atlas,
                         std::vector<std::shared_ptr<Sprite>> frames) {
        std::vector<uint8_t> pixels;
        for (auto& f : frames) {
            const size_t rowBytes = static_cast<size_t>(f->rect.w) * 4;
            // The buffer is reused from frame to frame; each row is overwritten below, so nothing
            // of the previous frame remains.
            pixels.resize(rowBytes * static_cast<size_t>(f->rect.h));
            for (int y = 0; y < f->rect.h; ++y)
                std::memcpy(pixels.data() + static_cast<size_t>(y) * rowBytes,
                            tex.pixels() + static_cast<size_t>(f->rect.y + y) * tex.pitch() +
                                static_cast<size_t>(f->rect.x) * 4,
                            rowBytes);
            AddPacked(atlas, *f, Deflate(pixels.data(), pixels.size()));
        }
    }

    struct PngError {
        // A plain array, so storing the message needs no allocation and leaves nothing to destroy
        // when the error handler jumps. Longer messages are cut to 199 characters.
        char message[200] = "";
    };
    // libpng requires its error handler not to return, so this copies the message and jumps back
    // to the setjmp in CutPng.
    static void OnError(png_structp png, png_const_charp message) {
        auto* e = static_cast<PngError*>(png_get_error_ptr(png));
        std::snprintf(e->message, sizeof e->message, "%s", message);
        png_longjmp(png, 1);
    }
    static void OnWarning(png_structp, png_const_charp) {}

    enum class Cut { Done, Failed, Whole };

    /// Reads an 8-bit RGB(A), non-interlaced PNG in sRGB row by row and hands each frame to
    /// the packer as soon as its last row is read: at most the frames crossing one row, and
    /// the packer's queue, are held unpacked. Whole when the file is another kind of picture, which
    /// the general decoder reads instead (it converts colour spaces and interlacing).
    static Cut CutPng(const std::string& path, const nlohmann::json& doc, const std::string& where,
                      SpriteAtlas& atlas, std::vector<std::string>& problems, std::string& error) {
        FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) {
            error = std::strerror(errno);
            return Cut::Failed;
        }
        uint8_t signature[8];
        if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
            std::fclose(file);
            return Cut::Whole;
        }
        // libpng reports errors by longjmp: what changes between the jump point and a jump
        // lives behind `st`, made before it, so nothing is left indeterminate or undestroyed.
        struct State {
            PngError error;
            std::vector<std::shared_ptr<Sprite>> frames;
            std::vector<std::vector<uint8_t>> open;
            std::vector<uint8_t> row;
            std::unique_ptr<Packer> packer;  // joined with the state, however the read ends
        };
        const auto st = std::make_unique<State>();
        png_structp png =
            png_create_read_struct(PNG_LIBPNG_VER_STRING, &st->error, &OnError, &OnWarning);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        if (!info) {
            png_destroy_read_struct(&png, nullptr, nullptr);
            std::fclose(file);
            error = "out of memory";
            return Cut::Failed;
        }
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_read_struct(&png, &info, nullptr);
            std::fclose(file);
            error = st->error.message;
            return Cut::Failed;
        }
        png_init_io(png, file);
        png_set_sig_bytes(png, 8);
        png_read_info(png, info);
        const png_uint_32 width = png_get_image_width(png, info);
        const png_uint_32 height = png_get_image_height(png, info);
        const int depth = png_get_bit_depth(png, info);
        const int colour = png_get_color_type(png, info);
        // A gamma other than about sRGB's 1/2.2 is converted by the general decoder.
        png_fixed_point gamma = 0;
        const bool srgb =
            !png_get_gAMA_fixed(png, info, &gamma) || (gamma > 43000 && gamma < 48000);
        const bool plain =
            depth == 8 && srgb &&
            (colour == PNG_COLOR_TYPE_RGB_ALPHA ||
             (colour == PNG_COLOR_TYPE_RGB && !png_get_valid(png, info, PNG_INFO_tRNS))) &&
            png_get_interlace_type(png, info) == PNG_INTERLACE_NONE;
        if (!plain || width == 0 || height == 0 || width > render::kMaxImageSide ||
            height > render::kMaxImageSide) {
            png_destroy_read_struct(&png, &info, nullptr);
            std::fclose(file);
            return Cut::Whole;
        }
        if (colour == PNG_COLOR_TYPE_RGB) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
        st->frames =
            ParseFrames(doc, static_cast<int>(width), static_cast<int>(height), where, problems);
        st->open.resize(st->frames.size());
        st->row.resize(static_cast<size_t>(width) * 4);
        st->packer = std::make_unique<Packer>(st->frames.size());
        int lastRow = 0;
        for (const auto& f : st->frames) lastRow = std::max(lastRow, f->rect.y + f->rect.h);
        for (int y = 0; y < lastRow; ++y) {
            png_read_row(png, st->row.data(), nullptr);
            for (size_t i = 0; i < st->frames.size(); ++i) {
                const PixelRect& r = st->frames[i]->rect;
                if (y < r.y || y >= r.y + r.h) continue;
                auto& pixels = st->open[i];
                const size_t rowBytes = static_cast<size_t>(r.w) * 4;
                if (y == r.y) pixels.resize(rowBytes * static_cast<size_t>(r.h));
                std::memcpy(pixels.data() + static_cast<size_t>(y - r.y) * rowBytes,
                            st->row.data() + static_cast<size_t>(r.x) * 4, rowBytes);
                if (y == r.y + r.h - 1) st->packer->Add(i, std::move(pixels));
            }
        }
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        std::vector<std::vector<uint8_t>> packed = st->packer->Finish();
        for (size_t i = 0; i < st->frames.size(); ++i)
            AddPacked(atlas, *st->frames[i], std::move(packed[i]));
        return Cut::Done;
    }

    // Tries the row-by-row reader first and decodes the picture whole only when that one declines.
    // A picture that fails outright is not tried a second time.
    static Result Read(const std::string& name, const std::string& json, const std::string& picture,
                       const std::string& where) {
        Result result;
        auto doc = nlohmann::json::parse(json, nullptr, false);
        if (!doc.is_object()) {
            result.problems.push_back("Sprite atlas '" + where + "' is not a JSON object");
            return result;
        }
        auto atlas = std::make_shared<SpriteAtlas>(name);
        std::string error;
        Cut cut = CutPng(picture, doc, where, *atlas, result.problems, error);
        if (cut == Cut::Whole) {
            atlas = std::make_shared<SpriteAtlas>(name);
            if (auto tex = render::DecodeImageFile(picture, name, error)) {
                cut = Cut::Done;
                PackFrom(*tex, *atlas,
                         ParseFrames(doc, tex->width(), tex->height(), where, result.problems));
            } else {
                cut = Cut::Failed;
            }
        }
        if (cut == Cut::Failed) {
            result.problems.push_back("Texture '" + picture + "' couldn't be read: " + error);
            result.problems.push_back("Sprite atlas '" + where + "' has no texture");
            return result;
        }
        // One frame that could not be deflated fails the whole atlas, so GetSprite does not meet
        // empty data later.
        for (const auto& p : atlas->packed_) {
            if (p.deflated.empty()) {
                result.problems.push_back("Sprite atlas '" + where + "' couldn't pack its frames");
                return result;
            }
        }
        result.atlas = std::move(atlas);
        return result;
    }
};

void SpriteAtlas::Prefetch(const std::string& name, const std::string& json,
                           const std::string& picture, const std::string& where) {
    StartPrefetch<AtlasReader::Result>(picture, "read atlas " + where, [=] {
        return AtlasReader::Read(name, json, picture, where);
    });
}

std::shared_ptr<SpriteAtlas> SpriteAtlas::Load(const std::string& name, const std::string& json,
                                               const std::string& picture,
                                               const std::string& where) {
    TraceSpan span("atlas " + where);
    std::optional<AtlasReader::Result> result = TakePrefetched<AtlasReader::Result>(picture);
    if (!result) result = AtlasReader::Read(name, json, picture, where);
    LogAll(result->problems);
    return std::move(result->atlas);
}

}  // namespace engine
