#include "engine/audio/Mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/TestKit.h"

using namespace engine::audio;

namespace {

std::vector<uint8_t> Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Pcm Decode(const std::filesystem::path& file) {
    Pcm out;
    std::string why;
    EXPECT_TRUE(DecodeWhole(Bytes(file), out, why)) << file << ": " << why;
    return out;
}

/// `frames` stereo frames of a ramp that never repeats a value nor sits at zero.
Pcm Ramp(int frames, int16_t from = 100) {
    Pcm p;
    for (int i = 0; i < frames; ++i) {
        p.push_back(static_cast<int16_t>(from + i));
        p.push_back(static_cast<int16_t>(-from - i));
    }
    return p;
}

Pcm Constant(int frames, int16_t value) {
    return Pcm(static_cast<size_t>(frames) * kDeviceChannels, value);
}

Pcm Mixed(Mixer& mixer, int frames) {
    Pcm out(static_cast<size_t>(frames) * kDeviceChannels, 12345);
    mixer.Mix(out.data(), frames);
    return out;
}

class MixerTest : public ::testing::Test {
  protected:
    testkit::TempDir dir;
    Mixer mixer;

    /// An OGG Vorbis file made by sox: a tone unless `sound` says otherwise.
    std::filesystem::path Ogg(const std::string& name, const std::string& args,
                              const std::string& sound = "0.3 sine 440 vol 0.5") {
        const auto file = dir / name;
        const std::string command =
            "sox -q -n " + args + " '" + file.string() + "' synth " + sound + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return file;
    }
};

TEST_F(MixerTest, WavSamplesComeOutAtTheSetVolume) {
    const Pcm ramp = Ramp(3000);
    testkit::WriteWavSamples(dir / "stereo.wav", ramp, kDeviceRate, 2);
    const Pcm decoded = Decode(dir / "stereo.wav");
    ASSERT_EQ(decoded, ramp);  // the device's own format passes through untouched

    struct Case {
        float volume;
        float applied;
    };
    for (const Case c : {Case{1, 1}, Case{0.5f, 0.5f}, Case{0.2f, 0.2f}, Case{0, 0}, Case{1.5f, 1},
                         Case{-1, 0}, Case{NAN, 0}}) {
        mixer.Play(3, &decoded, /*loop=*/false, c.volume);
        const Pcm out = Mixed(mixer, 3000);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], std::lrint(ramp[i] * c.applied))
                << "volume " << c.volume << " at " << i;
    }
    // A one-shot that ran out is silence and frees its voice.
    EXPECT_FALSE(mixer.playing(3));
    EXPECT_EQ(Mixed(mixer, 64), Constant(64, 0));
}

TEST_F(MixerTest, OtherWavFormatsAreConvertedToTheDevicesFormat) {
    // Mono at the device's rate: both channels carry the sample.
    testkit::WriteWavSamples(dir / "mono.wav", {7, -7, 300, -32768}, kDeviceRate, 1);
    EXPECT_EQ(Decode(dir / "mono.wav"), (Pcm{7, 7, -7, -7, 300, 300, -32768, -32768}));
    // Half the rate: twice the frames, and a steady level stays steady.
    testkit::WriteWavSamples(dir / "slow.wav", std::vector<int16_t>(11025, 4000), 22050, 1);
    const Pcm slow = Decode(dir / "slow.wav");
    EXPECT_NEAR(static_cast<double>(slow.size()) / kDeviceChannels, 22050, 64);
    EXPECT_NEAR(slow[slow.size() / 2], 4000, 40);  // SDL's filter passes 99.8 %
}

TEST_F(MixerTest, VoicesSumAndSaturateAtTheInt16Limits) {
    struct Case {
        int16_t a, b, sum;
    };
    for (const Case c : {Case{20000, -5000, 15000}, Case{20000, 20000, 32767},
                         Case{-20000, -20000, -32768}, Case{32767, 32767, 32767}}) {
        const Pcm a = Constant(500, c.a), b = Constant(500, c.b);
        mixer.Play(0, &a, false, 1);
        mixer.Play(31, &b, false, 1);
        EXPECT_EQ(Mixed(mixer, 500), Constant(500, c.sum)) << c.a << " + " << c.b;
        mixer.Forget(&a, nullptr);
        mixer.Forget(&b, nullptr);
    }
    // Beyond the voices there is nothing to play on.
    const Pcm loud = Constant(10, 1000);
    mixer.Play(Mixer::kVoices, &loud, false, 1);
    mixer.Play(-1, &loud, false, 1);
    EXPECT_EQ(Mixed(mixer, 10), Constant(10, 0));
}

TEST_F(MixerTest, StopPauseAndForgetSilenceAVoice) {
    const Pcm ramp = Ramp(1000);
    mixer.Play(5, &ramp, /*loop=*/true, 1);
    Pcm out = Mixed(mixer, 100);
    EXPECT_EQ(out.front(), 100);
    mixer.SetPaused(5, true);
    EXPECT_EQ(Mixed(mixer, 100), Constant(100, 0));
    mixer.SetPaused(5, false);  // on from where it was held
    EXPECT_EQ(Mixed(mixer, 1)[0], 200);
    // A looping voice runs past its end into its start.
    out = Mixed(mixer, 1000);
    EXPECT_EQ(out[2 * 898], 1099);
    EXPECT_EQ(out[2 * 899], 100);
    mixer.Stop(5);
    EXPECT_EQ(Mixed(mixer, 100), Constant(100, 0));
    mixer.Play(5, &ramp, true, 1);
    mixer.Play(6, &ramp, true, 1);
    mixer.Forget(&ramp, nullptr);  // the clip is going away
    EXPECT_EQ(Mixed(mixer, 100), Constant(100, 0));
}

TEST_F(MixerTest, ALoopingStreamWrapsWithoutAGap) {
    const auto file = Ogg("tone.ogg", "-r 44100 -c 2");
    const Pcm whole = Decode(file);
    ASSERT_NEAR(static_cast<double>(whole.size()) / kDeviceChannels, 0.3 * kDeviceRate, 2);

    std::string why;
    auto stream = StreamDecoder::Open(Bytes(file), why);
    ASSERT_TRUE(stream) << why;
    EXPECT_NEAR(stream->length(), 0.3, 0.001);
    mixer.PlayStream(stream.get(), /*loop=*/true, 1);
    // Pieces of an odd size, so the wraps fall inside them.
    const size_t frames = whole.size() / kDeviceChannels;
    Pcm heard;
    while (heard.size() < 3 * whole.size()) {
        const Pcm piece = Mixed(mixer, 777);
        heard.insert(heard.end(), piece.begin(), piece.end());
    }
    for (size_t i = 0; i < 3 * whole.size(); ++i)
        ASSERT_EQ(heard[i], whole[i % whole.size()]) << "frame " << i / 2 << " of " << frames;

    // Once through without the loop, then silence.
    ASSERT_TRUE(stream->Rewind());
    mixer.PlayStream(stream.get(), /*loop=*/false, 0.5f);
    heard = Mixed(mixer, static_cast<int>(frames) + 300);
    for (size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(heard[i], std::lrint(whole[i] * 0.5f));
    EXPECT_EQ(Pcm(heard.begin() + static_cast<long>(whole.size()), heard.end()), Constant(300, 0));
    EXPECT_FALSE(mixer.streamPlaying());
    EXPECT_FALSE(mixer.TakeStreamFailure());

    // A stream at another rate and channel count comes out at the device's, about as long.
    auto mono = StreamDecoder::Open(Bytes(Ogg("mono.ogg", "-r 22050 -c 1")), why);
    ASSERT_TRUE(mono) << why;
    mixer.PlayStream(mono.get(), false, 1);
    heard = Mixed(mixer, kDeviceRate);
    size_t last = 0;
    for (size_t i = 0; i < heard.size(); i += 2) {
        ASSERT_EQ(heard[i], heard[i + 1]);
        if (heard[i] != 0) last = i / 2;
    }
    EXPECT_NEAR(static_cast<double>(last), 0.3 * kDeviceRate, 100);
}

TEST_F(MixerTest, BadFilesAreRefusedAndACorruptStreamStops) {
    // Noise, so that the sound's pages fill most of the file after the headers.
    const std::vector<uint8_t> good = Bytes(Ogg("noise.ogg", "-r 44100 -c 2", "1 whitenoise"));
    testkit::WriteWavSamples(dir / "w.wav", Ramp(2000), kDeviceRate, 2);
    const std::vector<uint8_t> wav = Bytes(dir / "w.wav");
    std::vector<uint8_t> damaged = good;
    for (size_t i = good.size() / 2; i < good.size() / 2 + 64; ++i) damaged[i] ^= 0x5a;
    const std::string text = "this is not a sound";

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool opens;  // as a stream: only the headers are read
    };
    const Case cases[] = {
        {"empty", {}, false},
        {"text", {text.begin(), text.end()}, false},
        {"wav header cut", {wav.begin(), wav.begin() + 30}, false},
        {"wav data cut", {wav.begin(), wav.begin() + 3000}, false},
        {"ogg header cut", {good.begin(), good.begin() + 40}, false},
        {"ogg data cut",
         {good.begin(), good.begin() + static_cast<long>(good.size() * 2 / 3)},
         true},
        {"ogg damaged", damaged, true},
    };
    for (const Case& c : cases) {
        Pcm out;
        std::string why;
        EXPECT_FALSE(DecodeWhole(c.bytes, out, why)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
        EXPECT_TRUE(out.empty()) << c.name;

        auto stream = StreamDecoder::Open(c.bytes, why);
        EXPECT_EQ(stream != nullptr, c.opens) << c.name << ": " << why;
        if (!stream) continue;
        // Played, it stops where the data goes bad, says so once, and stays stopped.
        mixer.PlayStream(stream.get(), /*loop=*/true, 1);
        Mixed(mixer, kDeviceRate);
        EXPECT_FALSE(mixer.streamPlaying()) << c.name;
        EXPECT_TRUE(stream->failed()) << c.name;
        EXPECT_FALSE(stream->error().empty()) << c.name;
        EXPECT_TRUE(mixer.TakeStreamFailure()) << c.name;
        EXPECT_FALSE(mixer.TakeStreamFailure()) << c.name;
        EXPECT_EQ(Mixed(mixer, 64), Constant(64, 0)) << c.name;
        mixer.StopStream();
    }
}

// What a file claims of its length decides no memory before its sound is decoded and checked:
// a last page claiming 2^40 frames (nine months of sound) is refused as damaged, not a crash.
TEST_F(MixerTest, AClaimedLengthTakesNoMemoryAheadOfTheDecode) {
    std::vector<uint8_t> bytes = Bytes(Ogg("short.ogg", "-r 44100 -c 2"));
    // A page header after the real pages: "OggS", version 0, flags, then the granule position
    // (little-endian, 1 << 40), the rest zero.
    uint8_t page[27] = {'O', 'g', 'g', 'S'};
    page[6 + 5] = 1;
    bytes.insert(bytes.end(), page, page + sizeof page);
    Pcm out;
    std::string why;
    EXPECT_FALSE(DecodeWhole(bytes, out, why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(out.empty());
}

}  // namespace
