/*
 * Plays short clips through a sound and a music channel and checks both the state of the
 * AudioSource beneath and the log. The fixture gives each channel its own object and sorts the
 * console messages that start with "[AudioBase]" into errors and other lines. Time moves only by
 * app.Advance, so the clip lengths named in the tests can be checked without waiting.
 */
#include "_Base/audio/AudioBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/resources/Resources.h"

using BaseFramework::AudioBase;
using BaseFramework::AudioMusic;
using BaseFramework::AudioSound;
using engine::audio::AudioSource;

namespace {

class AudioChannels : public ::testing::Test {
  protected:
    engine::App app;
    std::vector<std::string> errors, lines;
    int listener = 0;
    AudioSound* sound = nullptr;
    AudioMusic* music = nullptr;

    void SetUp() override {
        engine::resources::Resources::Current().SetRoot(EGGIDLE_SOURCE_DIR "/assets");
        app.console().SetEcho(false);
        listener = app.console().AddListener(
            [this](const std::string& m, const std::string&, engine::LogType t) {
                // Messages from elsewhere are dropped, since the tests compare the complete lists.
                if (m.rfind("[AudioBase]", 0) != 0) return;
                (t == engine::LogType::Error ? errors : lines).push_back(m);
            });
        sound = MakeChannel<AudioSound>("AudioSound");
        music = MakeChannel<AudioMusic>("AudioMusic");
    }
    template <class T>
    T* MakeChannel(const char* name) {
        // The source goes on before the channel, so it is there however early the channel looks
        // for it.
        auto* o = engine::GameObject::Create(name);
        o->AddComponent<AudioSource>();
        return o->AddComponent<T>();
    }
    // Dereferences the channel's source, so it suits only channels that have one.
    AudioSource& Source(AudioBase* channel) { return *channel->_audioSource; }
};

}  // namespace

TEST_F(AudioChannels, ANewEffectCutsOffTheOneStillPlaying) {
    sound->Play("test_tone");
    ASSERT_TRUE(Source(sound).isPlaying());
    // The tone lasts 0.5 s, so the second Play meets a source that is still busy.
    app.Advance(0.1);
    sound->Play("test_beep");
    EXPECT_EQ(Source(sound).clip->name(), "test_beep");
    EXPECT_TRUE(Source(sound).isPlaying());
    EXPECT_FALSE(Source(sound).loop);
    // The beep restarted the source: after the beep's 0.3 s nothing plays, although the tone
    // would have lasted until 0.5 s.
    app.Advance(0.32);
    // The time is now 0.1 + 0.32 = 0.42 s, past the beep's end at 0.4 s and before the tone's at
    // 0.5 s.
    EXPECT_FALSE(Source(sound).isPlaying());
    EXPECT_EQ(lines, (std::vector<std::string>{"[AudioBase] Play test_tone",
                                               "[AudioBase] Play test_beep"}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(AudioChannels, AMissingClipLogsOnceAndStaysSilent) {
    sound->Play("no_such_clip");
    sound->Play("no_such_clip");
    music->Play("no_such_clip", true);
    // Three failed plays on two channels leave one error, so the memory of a missing name has to
    // be shared between channels.
    EXPECT_EQ(errors,
              (std::vector<std::string>{"[AudioBase] Play Audio No AudioClip-no_such_clip"}));
    EXPECT_FALSE(Source(sound).isPlaying());
    EXPECT_FALSE(Source(music).isPlaying());
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(sound->GetAudioClip("no_such_clip"), nullptr);
}

TEST_F(AudioChannels, ClipsAreLoadedOnceForEveryChannel) {
    auto a = sound->GetAudioClip("test_beep");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(music->GetAudioClip("test_beep"), a);
    // Two look-ups through different channels leave one entry; the exact count needs a table that
    // starts empty in each test.
    EXPECT_EQ(AudioBase::_audioClips().clips.size(), 1u);
}

TEST_F(AudioChannels, AMutedChannelStillRunsAndUnmutingDoesNotReplay) {
    sound->SetMute(true);
    EXPECT_TRUE(sound->mute());
    sound->Play("test_beep");
    EXPECT_TRUE(Source(sound).isPlaying());
    EXPECT_EQ(Source(sound).clip->name(), "test_beep");
    // The beep's 0.3 s run out while muted. The clip stays assigned, but unmuting must not start
    // it again.
    app.Advance(0.4);
    sound->SetMute(false);
    EXPECT_FALSE(sound->mute());
    EXPECT_FALSE(Source(sound).isPlaying());
    EXPECT_EQ(Source(sound).clip->name(), "test_beep");
}

TEST_F(AudioChannels, MusicLoopsAndPauses) {
    music->Play("test_beep", true);
    // One second is over three lengths of the beep, so only looping keeps the source playing.
    app.Advance(1.0);
    EXPECT_TRUE(Source(music).isPlaying());
    EXPECT_FALSE(music->pause());
    music->SetPause(true);
    EXPECT_TRUE(music->pause());
    music->SetPause(false);
    EXPECT_FALSE(music->pause());
    music->Stop();
    // A stopped channel reports itself as paused too, so pause() alone cannot tell Stop() from
    // SetPause(true).
    EXPECT_TRUE(music->pause());
}

TEST_F(AudioChannels, AChannelWithoutASourceIsMutedPausedAndSilent) {
    auto* bare = engine::GameObject::Create("Bare")->AddComponent<AudioSound>();
    EXPECT_TRUE(bare->mute());
    EXPECT_TRUE(bare->pause());
    // With no source to act on, the four calls must return normally and together log a single
    // line, which is not an error.
    bare->Play("test_beep");
    bare->SetMute(false);
    bare->SetPause(false);
    bare->Stop();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("has no audio source"), std::string::npos);
}
