#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/audio/Audio.h"
#include "engine/core/App.h"
#include "engine/resources/Resources.h"
#include "support/TestKit.h"

using namespace engine;
using engine::audio::AudioSource;

namespace {

class AudioSourceTest : public ::testing::Test {
  protected:
    App app;
    testkit::TempDir dir;
    AudioSource* source = nullptr;
    void SetUp() override {
        audio::AudioSystem::Current().Open(/*silent=*/true);
        resources::Resources::Current().SetRoot(dir.path());
        testkit::WriteWav(dir / "Audio/one.wav", 1.0);
        testkit::WriteWav(dir / "Audio/two.wav", 2.0);
        source = GameObject::Create("Speaker")->AddComponent<AudioSource>();
    }
    std::shared_ptr<audio::AudioClip> Clip(const std::string& name) {
        return resources::Resources::Current().LoadAudioClip("Audio/" + name);
    }
};

TEST_F(AudioSourceTest, OneShotEndsAfterItsLengthAndLoopsDoNot) {
    source->clip = Clip("one");
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    app.Advance(0.5);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.5, 0.02);
    app.Advance(0.6);
    EXPECT_FALSE(source->isPlaying());
    source->loop = true;
    source->Play();
    app.Advance(3.3);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.3, 0.05);
}

TEST_F(AudioSourceTest, PlayRestartsStopEndsPauseHolds) {
    source->clip = Clip("two");
    source->Play();
    app.Advance(1.5);
    source->Play();  // a new play cuts the old one off and starts over
    EXPECT_NEAR(source->time(), 0, 1e-6);
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(source->isPaused());
    app.Advance(5);
    source->UnPause();
    EXPECT_TRUE(source->isPlaying());
    app.Advance(1);
    EXPECT_NEAR(source->time(), 1, 0.05);
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0);
}

TEST_F(AudioSourceTest, MuteKeepsPlayingAndNoClipDoesNothing) {
    source->Play();
    EXPECT_FALSE(source->isPlaying());
    source->clip = Clip("two");
    source->SetMute(true);
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_TRUE(source->mute());
    source->SetMute(false);
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioSourceTest, DeactivatingTheObjectStopsTheSource) {
    source->clip = Clip("two");
    source->loop = true;
    source->Play();
    source->gameObject()->SetActive(false);
    EXPECT_FALSE(source->isPlaying());
}

// The real mixer on SDL's dummy device (it takes sound on its own thread and plays it to
// nowhere). Every clip here holds one steady level, so what Render hears tells which sources
// sound, whatever the device took meanwhile.
class DeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        sys = &audio::AudioSystem::Current();
        sys->Open(/*silent=*/false);
        if (sys->silent()) GTEST_SKIP() << "SDL's dummy audio driver did not open";
        resources::Resources::Current().SetRoot(dir.path());
        Level("song", 1000);
        Level("other", 3000);
        Level("next", 5000);
    }
    void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
    void Level(const std::string& name, int16_t level) {
        testkit::WriteWavSamples(dir / ("Audio/" + name + ".wav"),
                                 std::vector<int16_t>(2 * 44100 * 2, level), 44100, 2);
    }
    AudioSource* Speaker(const std::string& name, const std::string& clip, audio::ClipLoad load) {
        auto* s = GameObject::Create(name)->AddComponent<AudioSource>();
        s->clip = resources::Resources::Current().LoadAudioClip("Audio/" + clip, load);
        s->loop = true;
        return s;
    }
    /// The level of what plays now; -1 when it is not one steady level.
    int Heard() {
        std::vector<int16_t> out(2 * 256);
        sys->Render(out.data(), 256);
        for (int16_t s : out)
            if (s != out[0]) return -1;
        return out[0];
    }
    App app;
    testkit::TempDir dir;
    audio::AudioSystem* sys = nullptr;
};

TEST_F(DeviceTest, StreamedClipsShareTheOneMusicStream) {
    auto streamed =
        resources::Resources::Current().LoadAudioClip("Audio/song", audio::ClipLoad::Streamed);
    ASSERT_NE(streamed, nullptr);
    EXPECT_TRUE(streamed->streamed());
    EXPECT_EQ(streamed->samples(), nullptr);  // nothing decoded ahead
    EXPECT_NEAR(streamed->length(), 2.0, 0.05);
    // The same file decoded is another clip, cached apart.
    auto decoded = resources::Resources::Current().LoadAudioClip("Audio/song");
    EXPECT_NE(decoded, streamed);
    EXPECT_FALSE(decoded->streamed());
    EXPECT_NEAR(decoded->length(), 2.0, 0.001);

    AudioSource* music = Speaker("Music", "song", audio::ClipLoad::Streamed);
    music->Play();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(Heard(), 1000);
    music->SetMute(true);
    EXPECT_EQ(Heard(), 0);
    music->SetMute(false);
    EXPECT_EQ(Heard(), 1000);
    music->Pause();
    EXPECT_EQ(Heard(), 0);
    music->UnPause();
    EXPECT_EQ(Heard(), 1000);

    // An effect sounds over the stream and does not touch it.
    AudioSource* effect = Speaker("Effect", "other", audio::ClipLoad::Decoded);
    effect->volume = 0.5f;
    effect->Play();
    EXPECT_TRUE(effect->isPlaying());
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(Heard(), 2500);

    // A second streamed clip takes the stream over; the first has stopped, and stopping it
    // again leaves the new one playing.
    AudioSource* next = Speaker("Next", "next", audio::ClipLoad::Streamed);
    next->SetMute(true);
    next->Play();
    EXPECT_FALSE(music->isPlaying());
    EXPECT_TRUE(next->isPlaying());
    EXPECT_EQ(Heard(), 1500);  // the new owner's volume
    music->Stop();
    next->SetMute(false);
    EXPECT_EQ(Heard(), 6500);
    // The owner going away ends the stream.
    GameObject::Destroy(next->gameObject());
    app.Step();
    EXPECT_EQ(Heard(), 1500);
    effect->Stop();
    EXPECT_EQ(Heard(), 0);
}

TEST_F(DeviceTest, AFreedOrCorruptStreamStopsAndBadFilesGiveNoClip) {
    testkit::LogCapture log;
    // A streamed clip freed while it plays stops there.
    auto* music = GameObject::Create("Music")->AddComponent<AudioSource>();
    music->clip = audio::AudioClip::LoadFile((dir / "Audio/song.wav").string(), "song",
                                             audio::ClipLoad::Streamed);
    music->loop = true;
    music->Play();
    EXPECT_EQ(Heard(), 1000);
    music->clip.reset();
    EXPECT_EQ(Heard(), 0);

    // A corrupt page met while playing stops the music with a log line.
    const auto ogg = dir / "Audio/bad.ogg";
    ASSERT_EQ(std::system(("sox -q -n -r 44100 -c 2 '" + ogg.string() +
                           "' synth 2 whitenoise >/dev/null 2>&1")
                              .c_str()),
              0);
    {
        std::fstream f(ogg, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(std::filesystem::file_size(ogg) / 2));
        f.write(std::string(64, 'x').data(), 64);
    }
    music->clip =
        resources::Resources::Current().LoadAudioClip("Audio/bad", audio::ClipLoad::Streamed);
    ASSERT_NE(music->clip, nullptr);  // its headers are sound
    music->Play();
    std::vector<int16_t> second(2 * 44100);
    sys->Render(second.data(), 44100);
    sys->Render(second.data(), 44100);
    app.Step();
    EXPECT_FALSE(music->isPlaying());
    EXPECT_EQ(log.Count("Audio clip 'bad' stopped: "), 1);
    EXPECT_EQ(Heard(), 0);
    app.Step();
    EXPECT_EQ(log.Count("Audio clip 'bad' stopped: "), 1);
    // Decoded, the same file is refused whole; so are files that are no sound at all.
    std::ofstream(dir / "Audio/text.wav") << "RIFF but not really";
    std::ofstream(dir / "Audio/empty.ogg");
    for (const char* name : {"bad", "text", "empty"}) {
        EXPECT_EQ(resources::Resources::Current().LoadAudioClip(std::string("Audio/") + name),
                  nullptr)
            << name;
        EXPECT_EQ(log.Count(std::string("Audio/") + name), 1) << name;
    }
    EXPECT_EQ(log.Count("couldn't be decoded"), 3);
}

}  // namespace
