#include <gtest/gtest.h>

#include "engine/audio/Audio.h"
#include "engine/core/App.h"
#include "engine/resources/Resources.h"
#include "support/PlatformTestKit.h"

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

}  // namespace
