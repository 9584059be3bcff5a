#include "engine/audio/Mixer.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine::audio {

namespace {

constexpr int kFrameBytes = kDeviceChannels * static_cast<int>(sizeof(int16_t));

// Failures of our own, beside libvorbisfile's (which are small negative numbers).
constexpr int kCutShort = -1000;       // the file ends inside a page
constexpr int kFormatChanged = -1001;  // a chained stream switches rate or channels
constexpr int kConvertFailed = -1002;  // SDL's converter refused the samples

}  // namespace

/// Where a decoder's samples come from, in the file's own format.
struct StreamDecoder::Source {
    virtual ~Source() = default;
    /// Up to `bytes` bytes of whole sample frames: the count, 0 at the end, or a failure code.
    virtual int Read(uint8_t* out, int bytes) = 0;
    virtual bool Rewind() = 0;
    virtual double Length() const = 0;
    SDL_AudioFormat format = AUDIO_S16SYS;
    int channels = 0;
    int rate = 0;
};

namespace {

/// A WAV file: SDL parses it into one buffer of its samples (a WAV's samples are the file).
struct WavSource final : StreamDecoder::Source {
    Uint8* data = nullptr;
    Uint32 size = 0;
    Uint32 at = 0;
    int frameBytes = 1;

    ~WavSource() override { SDL_FreeWAV(data); }
    int Read(uint8_t* out, int bytes) override {
        const Uint32 room = static_cast<Uint32>(bytes / frameBytes * frameBytes);
        const Uint32 take = std::min(size - at, room);
        std::memcpy(out, data + at, take);
        at += take;
        return static_cast<int>(take);
    }
    bool Rewind() override {
        at = 0;
        return true;
    }
    double Length() const override {
        return rate > 0 ? static_cast<double>(size / static_cast<Uint32>(frameBytes)) / rate : 0;
    }
};

/// An OGG Vorbis file decoded by libvorbisfile from the file's bytes held in memory, so that
/// decoding on the audio thread never waits on the disk.
struct VorbisSource final : StreamDecoder::Source {
    std::vector<uint8_t> bytes;
    size_t at = 0;
    OggVorbis_File file{};
    bool open = false;
    int64_t lastGranule = -1;  // the sample count the file's last page claims
    int64_t decoded = 0;       // frames given out since the start

    ~VorbisSource() override {
        if (open) ov_clear(&file);
    }

    static size_t ReadBytes(void* to, size_t size, size_t count, void* self) {
        auto* s = static_cast<VorbisSource*>(self);
        if (size == 0) return 0;
        const size_t take = std::min(size * count, s->bytes.size() - s->at) / size;
        std::memcpy(to, s->bytes.data() + s->at, take * size);
        s->at += take * size;
        return take;
    }
    static int Seek(void* self, ogg_int64_t offset, int whence) {
        auto* s = static_cast<VorbisSource*>(self);
        const auto size = static_cast<ogg_int64_t>(s->bytes.size());
        ogg_int64_t to = offset;
        if (whence == SEEK_CUR) to += static_cast<ogg_int64_t>(s->at);
        if (whence == SEEK_END) to += size;
        if (to < 0 || to > size) return -1;
        s->at = static_cast<size_t>(to);
        return 0;
    }
    static long Tell(void* self) { return static_cast<long>(static_cast<VorbisSource*>(self)->at); }

    int Read(uint8_t* out, int want) override {
        constexpr int kBigEndian = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 1 : 0;
        int section = 0;
        const long got =
            ov_read(&file, reinterpret_cast<char*>(out), want, kBigEndian, 2, 1, &section);
        if (got < 0) return static_cast<int>(got);  // a hole or a bad packet: the data is bad
        if (got == 0) {
            // The last whole page must end the file (a partial one means it was cut off), and
            // the sound must be as long as that page says: vorbisfile ends early, without an
            // error, at a page it can't use.
            if (ov_raw_tell(&file) < static_cast<ogg_int64_t>(bytes.size())) return kCutShort;
            if (ov_streams(&file) == 1 && lastGranule >= 0 && decoded != lastGranule)
                return OV_HOLE;
            return 0;
        }
        const vorbis_info* info = ov_info(&file, -1);
        if (!info || info->channels != channels || info->rate != rate) return kFormatChanged;
        decoded += got / (2 * channels);
        return static_cast<int>(got);
    }
    bool Rewind() override {
        if (decoded == 0) return true;  // at the start already (seeking a damaged file fails)
        decoded = 0;
        return ov_pcm_seek(&file, 0) == 0;
    }
    double Length() const override {
        if (lastGranule > 0 && rate > 0) return static_cast<double>(lastGranule) / rate;
        const double seconds = ov_time_total(const_cast<OggVorbis_File*>(&file), -1);
        return seconds > 0 ? seconds : 0;
    }

    /// The granule position of the file's last page that has one: its sound's length in
    /// frames, read from the bytes without decoding.
    static int64_t LastGranule(const std::vector<uint8_t>& bytes) {
        if (bytes.size() < 27) return -1;  // 27: a page header's size
        for (size_t i = bytes.size() - 27 + 1; i-- > 0;) {
            if (std::memcmp(bytes.data() + i, "OggS", 4) != 0 || bytes[i + 4] != 0) continue;
            int64_t granule = 0;
            for (int b = 7; b >= 0; --b)
                granule = granule << 8 | bytes[i + 6 + static_cast<size_t>(b)];
            if (granule >= 0) return granule;
        }
        return -1;
    }
};

std::string VorbisWhy(int code) {
    switch (code) {
        case OV_ENOTVORBIS:
            return "not Vorbis data";
        case OV_EBADHEADER:
            return "a damaged Vorbis header";
        case OV_EVERSION:
            return "an unknown Vorbis version";
        case OV_EREAD:
        case OV_EFAULT:
            return "the data couldn't be read";
        case OV_HOLE:
            return "damaged or missing pages";
        case OV_EBADPACKET:
        case OV_EBADLINK:
            return "a damaged packet";
        case kCutShort:
            return "the file is cut short";
        case kFormatChanged:
            return "the stream changes its rate or channels";
        case kConvertFailed:
            return std::string("the samples couldn't be converted (") + SDL_GetError() + ")";
        default:
            return "Vorbis error " + std::to_string(code);
    }
}

bool StartsWith(const std::vector<uint8_t>& bytes, size_t at, const char* tag) {
    const size_t n = std::strlen(tag);
    return bytes.size() >= at + n && std::memcmp(bytes.data() + at, tag, n) == 0;
}

}  // namespace

StreamDecoder::StreamDecoder(std::unique_ptr<Source> source, SDL_AudioStream* convert)
    : source_(std::move(source)), convert_(convert) {}

StreamDecoder::~StreamDecoder() {
    SDL_FreeAudioStream(convert_);
}

std::unique_ptr<StreamDecoder> StreamDecoder::Open(std::vector<uint8_t> bytes, std::string& why) {
    std::unique_ptr<Source> source;
    if (StartsWith(bytes, 0, "RIFF") && StartsWith(bytes, 8, "WAVE")) {
        // A data chunk shorter than its header says is a cut-off file, not a shorter sound.
        SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "strict");
        auto wav = std::make_unique<WavSource>();
        SDL_AudioSpec spec{};
        SDL_RWops* in = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        if (!SDL_LoadWAV_RW(in, 1, &spec, &wav->data, &wav->size)) {
            why = std::string("not a readable WAV file (") + SDL_GetError() + ")";
            return nullptr;
        }
        wav->format = spec.format;
        wav->channels = spec.channels;
        wav->rate = spec.freq;
        wav->frameBytes = std::max(1, SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels);
        source = std::move(wav);
    } else if (StartsWith(bytes, 0, "OggS")) {
        auto ogg = std::make_unique<VorbisSource>();
        ogg->bytes = std::move(bytes);
        const ov_callbacks io{&VorbisSource::ReadBytes, &VorbisSource::Seek, nullptr,
                              &VorbisSource::Tell};
        const int code = ov_open_callbacks(ogg.get(), &ogg->file, nullptr, 0, io);
        if (code != 0) {
            why = "not a readable OGG Vorbis file (" + VorbisWhy(code) + ")";
            return nullptr;
        }
        ogg->open = true;
        ogg->lastGranule = VorbisSource::LastGranule(ogg->bytes);
        const vorbis_info* info = ov_info(&ogg->file, -1);
        ogg->channels = info ? info->channels : 0;
        ogg->rate = info ? static_cast<int>(info->rate) : 0;
        source = std::move(ogg);
    } else {
        why = "not a WAV or OGG Vorbis file";
        return nullptr;
    }
    // Mono 16-bit sound (every shipped clip) is widened to stereo here, exactly; SDL's channel
    // mapping goes through floats and loses a bit.
    const bool widen = source->channels == 1 && source->format == AUDIO_S16SYS;
    SDL_AudioStream* convert =
        SDL_NewAudioStream(source->format, static_cast<Uint8>(widen ? 2 : source->channels),
                           source->rate, AUDIO_S16SYS, kDeviceChannels, kDeviceRate);
    if (!convert) {
        why = std::string("an unplayable sample format (") + SDL_GetError() + ")";
        return nullptr;
    }
    auto decoder = std::unique_ptr<StreamDecoder>(new StreamDecoder(std::move(source), convert));
    decoder->widen_ = widen;
    return decoder;
}

double StreamDecoder::length() const {
    return source_->Length();
}

bool StreamDecoder::Rewind() {
    SDL_AudioStreamClear(convert_);
    drained_ = false;
    inFrames_ = 0;
    outFrames_ = 0;
    failed_ = false;
    errorCode_ = 0;
    return source_->Rewind();
}

int StreamDecoder::Read(int16_t* out, int frames, bool loop) {
    int written = 0;
    bool rewound = false;  // a rewind that brings no sound means there is none to loop
    while (written < frames && !failed_) {
        int ready = SDL_AudioStreamAvailable(convert_) / kFrameBytes;
        if (drained_) {
            const int64_t owed =
                inFrames_ * kDeviceRate / std::max(source_->rate, 1) - outFrames_ - written;
            ready = static_cast<int>(std::clamp<int64_t>(owed, 0, ready));
        }
        if (ready > 0) {
            const int want = std::min(ready, frames - written) * kFrameBytes;
            const int got = SDL_AudioStreamGet(convert_, out + written * kDeviceChannels, want);
            if (got <= 0) {
                failed_ = true;
                errorCode_ = kConvertFailed;
                break;
            }
            written += got / kFrameBytes;
            continue;
        }
        if (drained_) break;
        const int room = static_cast<int>(raw_.size()) / (widen_ ? 2 : 1);
        int got = source_->Read(raw_.data(), room);
        if (got > 0) inFrames_ += got / SourceFrameBytes();
        if (got > 0 && widen_) got = Widen(got);
        if (got < 0) {
            failed_ = true;
            errorCode_ = got;
        } else if (got > 0) {
            rewound = false;
            if (SDL_AudioStreamPut(convert_, raw_.data(), got) != 0) {
                failed_ = true;
                errorCode_ = kConvertFailed;
            }
        } else if (loop && !rewound) {
            // The converter keeps the end's last samples and runs them on into the start's
            // first ones, so the loop has no seam.
            rewound = true;
            if (!source_->Rewind()) {
                failed_ = true;
                errorCode_ = OV_EREAD;
            }
        } else {
            if (source_->rate != kDeviceRate) {
                // SDL's resampler holds back its last block even when flushed: push it out
                // with silence and cut the output at the length the input makes.
                std::fill(raw_.begin(), raw_.end(), source_->format == AUDIO_U8 ? 0x80 : 0);
                SDL_AudioStreamPut(convert_, raw_.data(), static_cast<int>(raw_.size()));
                SDL_AudioStreamPut(convert_, raw_.data(), static_cast<int>(raw_.size()));
            }
            SDL_AudioStreamFlush(convert_);
            drained_ = true;
        }
    }
    outFrames_ += written;
    return written;
}

int StreamDecoder::Widen(int bytes) {
    // In place, from the end, so no sample is overwritten before it is copied.
    auto* samples = reinterpret_cast<int16_t*>(raw_.data());
    for (int i = bytes / 2; i-- > 0;) samples[2 * i] = samples[2 * i + 1] = samples[i];
    return bytes * 2;
}

int StreamDecoder::SourceFrameBytes() const {
    return std::max(1, SDL_AUDIO_BITSIZE(source_->format) / 8 * source_->channels);
}

std::string StreamDecoder::error() const {
    return VorbisWhy(errorCode_);
}

bool DecodeWhole(std::vector<uint8_t> bytes, Pcm& out, std::string& why) {
    auto decoder = StreamDecoder::Open(std::move(bytes), why);
    if (!decoder) return false;
    constexpr int kPiece = 4096;
    // The length is what the file's last page claims, and nothing has checked that claim yet:
    // a damaged or hostile file may claim years. Room for a minute is taken ahead at most (a
    // decoded clip is a short effect); a longer clip grows the buffer as it decodes.
    constexpr double kReservedSeconds = 60;
    const double seconds = std::min(decoder->length(), kReservedSeconds);
    out.clear();
    out.reserve(static_cast<size_t>(seconds * kDeviceRate + kPiece) * kDeviceChannels);
    std::vector<int16_t> piece(static_cast<size_t>(kPiece) * kDeviceChannels);
    for (;;) {
        const int got = decoder->Read(piece.data(), kPiece, /*loop=*/false);
        out.insert(out.end(), piece.begin(), piece.begin() + got * kDeviceChannels);
        if (got < kPiece) break;
    }
    if (decoder->failed()) {
        why = decoder->error();
        out.clear();
        return false;
    }
    out.shrink_to_fit();
    return true;
}

// ---------------------------------------------------------------------------------------------

float Mixer::Level(float volume) {
    return volume > 0 ? std::min(volume, 1.0f) : 0.0f;  // NaN falls to silence too
}

void Mixer::Play(int voice, const Pcm* samples, bool loop, float volume) {
    if (voice < 0 || voice >= kVoices) return;
    voices_[static_cast<size_t>(voice)] = {samples, 0, loop, false, Level(volume)};
}

void Mixer::Stop(int voice) {
    if (voice >= 0 && voice < kVoices) voices_[static_cast<size_t>(voice)] = {};
}

void Mixer::SetVolume(int voice, float volume) {
    if (voice >= 0 && voice < kVoices) voices_[static_cast<size_t>(voice)].volume = Level(volume);
}

void Mixer::SetPaused(int voice, bool paused) {
    if (voice >= 0 && voice < kVoices) voices_[static_cast<size_t>(voice)].paused = paused;
}

bool Mixer::playing(int voice) const {
    return voice >= 0 && voice < kVoices && voices_[static_cast<size_t>(voice)].samples;
}

void Mixer::PlayStream(StreamDecoder* decoder, bool loop, float volume) {
    stream_ = {decoder, loop, false, false, Level(volume)};
    streamFailed_ = false;
}

void Mixer::StopStream() {
    stream_ = {};
}

void Mixer::Forget(const Pcm* samples, const StreamDecoder* decoder) {
    for (Voice& v : voices_)
        if (samples && v.samples == samples) v = {};
    if (decoder && stream_.decoder == decoder) stream_ = {};
}

void Mixer::Mix(int16_t* out, int frames) {
    while (frames > 0) {
        const int n = std::min(frames, kBlock);
        const size_t count = static_cast<size_t>(n) * kDeviceChannels;
        std::fill_n(sum_.begin(), count, 0.0f);
        for (Voice& v : voices_) {
            if (!v.samples || v.paused) continue;
            const size_t total = v.samples->size() / kDeviceChannels;
            size_t done = 0;
            while (done < static_cast<size_t>(n)) {
                if (v.frame >= total) {
                    if (v.loop && total > 0) {
                        v.frame = 0;
                        continue;
                    }
                    v.samples = nullptr;  // a one-shot ran out
                    break;
                }
                const size_t take = std::min(total - v.frame, static_cast<size_t>(n) - done);
                const int16_t* from = v.samples->data() + v.frame * kDeviceChannels;
                float* to = sum_.data() + done * kDeviceChannels;
                for (size_t i = 0; i < take * kDeviceChannels; ++i) to[i] += from[i] * v.volume;
                v.frame += take;
                done += take;
                if (v.frame >= total && !v.loop) {
                    v.samples = nullptr;
                    break;
                }
            }
        }
        if (stream_.decoder && !stream_.paused && !stream_.ended) {
            const int got = stream_.decoder->Read(piece_.data(), n, stream_.loop);
            for (size_t i = 0; i < static_cast<size_t>(got) * kDeviceChannels; ++i)
                sum_[i] += piece_[i] * stream_.volume;
            if (got < n) {
                stream_.ended = true;
                if (stream_.decoder->failed()) streamFailed_ = true;
            }
        }
        for (size_t i = 0; i < count; ++i)
            out[i] = static_cast<int16_t>(std::clamp(std::lrint(sum_[i]), -32768L, 32767L));
        out += count;
        frames -= n;
    }
}

}  // namespace engine::audio
