#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>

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

// A real mixer on SDL's dummy device (it consumes audio on its own thread and plays to nowhere):
// streamed clips go to the mixer's one music stream, decoded clips to its channels.
class MixerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        sys = &audio::AudioSystem::Current();
        sys->Open(/*silent=*/false);
        if (sys->silent()) GTEST_SKIP() << "SDL's dummy audio driver did not open";
        resources::Resources::Current().SetRoot(dir.path());
        testkit::WriteWav(dir / "Audio/song.wav", 2.0);
        testkit::WriteWav(dir / "Audio/other.wav", 2.0);
    }
    void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
    AudioSource* Speaker(const std::string& name, const std::string& clip, audio::ClipLoad load) {
        auto* s = GameObject::Create(name)->AddComponent<AudioSource>();
        s->clip = resources::Resources::Current().LoadAudioClip("Audio/" + clip, load);
        return s;
    }
    App app;
    testkit::TempDir dir;
    audio::AudioSystem* sys = nullptr;
};

TEST_F(MixerTest, StreamedClipsShareTheOneMusicStream) {
    auto streamed =
        resources::Resources::Current().LoadAudioClip("Audio/song", audio::ClipLoad::Streamed);
    ASSERT_NE(streamed, nullptr);
    EXPECT_TRUE(streamed->streamed());
    EXPECT_EQ(streamed->chunk(), nullptr);  // nothing decoded ahead
    EXPECT_NEAR(streamed->length(), 2.0, 0.05);
    // The same file decoded is another clip, cached apart.
    auto decoded = resources::Resources::Current().LoadAudioClip("Audio/song");
    EXPECT_NE(decoded, streamed);
    EXPECT_FALSE(decoded->streamed());

    AudioSource* music = Speaker("Music", "song", audio::ClipLoad::Streamed);
    music->loop = true;
    music->Play();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    music->SetMute(true);
    EXPECT_EQ(Mix_VolumeMusic(-1), 0);
    music->SetMute(false);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME);
    music->Pause();
    EXPECT_EQ(Mix_PausedMusic(), 1);
    music->UnPause();
    EXPECT_EQ(Mix_PausedMusic(), 0);

    // An effect does not touch the stream.
    AudioSource* effect = Speaker("Effect", "other", audio::ClipLoad::Decoded);
    effect->Play();
    EXPECT_TRUE(effect->isPlaying());
    EXPECT_TRUE(music->isPlaying());

    // A second streamed clip takes the stream over; the first has stopped, and stopping it
    // again leaves the new one playing.
    AudioSource* next = Speaker("Next", "other", audio::ClipLoad::Streamed);
    next->SetMute(true);
    next->Play();
    EXPECT_FALSE(music->isPlaying());
    EXPECT_TRUE(next->isPlaying());
    EXPECT_EQ(Mix_VolumeMusic(-1), 0);  // the new owner's volume
    music->Stop();
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    // The owner going away ends the stream.
    GameObject::Destroy(next->gameObject());
    app.Step();
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

}  // namespace
