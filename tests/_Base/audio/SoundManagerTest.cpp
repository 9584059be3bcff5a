/*
 * Checks volumes, background music, one-shot effects and positional effects of the sound manager
 * against simulated time. The fixture creates the manager and runs one frame, after which it can
 * be found in DataHub. Pass() then moves the engine clock and TimerManager together, since clips
 * end on the first and repeats or delayed restarts fire on the second. Effects are observed as
 * child objects of the manager, music through its own audio source.
 */
#include "_Base/audio/SoundManager.h"

#include <gtest/gtest.h>

#include "_Base/dialogs/DataHub.h"
#include "_Base/timers/TimerManager.h"
#include "engine/core/App.h"
#include "engine/resources/Resources.h"
#include "engine/services/Services.h"
#include "engine/services/prefs/PrefsStore.h"

using BaseFramework::DataHub;
using BaseFramework::TimerManager;
using BaseFramework::Client::SoundManager;

namespace {

constexpr const char* kBeep = "Audio/test_beep";  // 0.3 s
constexpr const char* kTone = "Audio/test_tone";  // 0.5 s

class SoundManagerTest : public ::testing::Test {
  protected:
    // The lambda is called on the spot, so the application is configured as it is constructed and
    // exists before SetUp() needs it.
    engine::App app{[] {
        engine::AppConfig c;
        c.echoConsole = false;
        return c;
    }()};
    SoundManager* sm = nullptr;

    void SetUp() override {
        engine::resources::Resources::Current().SetRoot(EGGIDLE_SOURCE_DIR "/assets");
        sm = engine::GameObject::Create("Sound")->AddComponent<SoundManager>();
        app.Step();
    }
    // Counts the manager's children named "OneShot". Those already marked for destruction are left
    // out, as they can still be in the child list until the frame ends.
    int OneShots() const {
        int n = 0;
        for (auto& c : sm->gameObject()->children())
            if (c->name() == "OneShot" && !c->IsDestroying()) ++n;
        return n;
    }
    /// Game time and the timers, as the game's frame drives both.
    void Pass(double seconds) {
        // Adding 0.5 rounds to the nearest frame, so a product just below a whole number does not
        // lose one: 0.4 s gives 24 frames and 29.9 s gives 1794.
        const int frames = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < frames; ++i) {
            app.Step(1.0 / 60);
            TimerManager::OnUpdate(1.0f / 60);
        }
    }
};

}  // namespace

TEST_F(SoundManagerTest, RegistersAndKeepsItsVolumes) {
    EXPECT_EQ(DataHub::Get<SoundManager>(), sm);
    ASSERT_TRUE(sm->GetSoundSource());
    EXPECT_FLOAT_EQ(sm->BGM_Vol, 1);
    EXPECT_FLOAT_EQ(sm->Effect_Vol, 1);

    sm->SetBGMVol(0.25f);
    sm->SetEffectVol(1.5f);  // out of range: ignored
    sm->SetEffectVol(0.75f);
    auto& prefs = engine::Services::Prefs();
    // The default of -1 lies outside the values set here, so a key that was never written would
    // fail the check.
    EXPECT_FLOAT_EQ(prefs.GetFloat("IdleBackSound", -1), 0.25f);
    EXPECT_FLOAT_EQ(prefs.GetFloat("IdleSoundEffect", -1), 0.75f);

    // A new manager reads them back.
    engine::GameObject::Destroy(sm->gameObject());
    // The old manager has to be gone before the next one is created, because DataHub refuses a
    // second live instance of a class.
    app.Step();
    auto* again = engine::GameObject::Create("Sound2")->AddComponent<SoundManager>();
    app.Step();
    EXPECT_FLOAT_EQ(again->BGM_Vol, 0.25f);
    EXPECT_FLOAT_EQ(again->Effect_Vol, 0.75f);
    EXPECT_EQ(DataHub::Get<SoundManager>(), again);
}

TEST_F(SoundManagerTest, BackgroundMusicRepeatsAfterItsGap) {
    sm->PlayBacksound(kBeep, 1);
    auto* back = sm->GetSoundSource();
    ASSERT_TRUE(back->isPlaying());
    EXPECT_EQ(back->clip->name(), "test_beep");
    ASSERT_TRUE(TimerManager::Find(SoundManager::BACK_TIMER));
    // The timer's first firing comes its delay (0.3 s of clip + 1 s) and one spacing (1 s) on.
    Pass(2.0);
    // At 2.0 s the 0.3 s clip has long ended and the timer is not due until 2.3 s. At 2.4 s the
    // repeat is 0.1 s into the clip.
    EXPECT_FALSE(back->isPlaying());
    Pass(0.4);
    EXPECT_TRUE(back->isPlaying());
    // From then on the gap is 30 s: the next start is 31.3 s after this one.
    Pass(1);
    EXPECT_FALSE(back->isPlaying());
    // The second start was at 2.3 s, so the third is due at 33.6 s. This step ends at 33.3 s,
    // still silent, and the next at 33.8 s, 0.2 s into the clip.
    Pass(29.9);
    EXPECT_FALSE(back->isPlaying());
    Pass(0.5);
    EXPECT_TRUE(back->isPlaying());

    engine::GameObject::Destroy(sm->gameObject());
    app.Step();
    // Either outcome is accepted: the timer is no longer found, or it is found but not running.
    EXPECT_FALSE(TimerManager::Find(SoundManager::BACK_TIMER) &&
                 TimerManager::Find(SoundManager::BACK_TIMER)->running);
}

TEST_F(SoundManagerTest, EffectsHonourTheLimitAndTheSpacing) {
    sm->PlayEffect(std::string(kBeep));
    EXPECT_EQ(OneShots(), 1);
    sm->PlayEffect(std::string(""));
    EXPECT_EQ(OneShots(), 1);

    sm->PauseMainSenceSound();
    sm->PlayEffect(std::string(kBeep));
    EXPECT_EQ(OneShots(), 1);
    // The third argument lets an effect through while play is limited. PlaySingleEffect() below
    // has no such argument here and adds nothing.
    sm->PlayEffect(std::string(kBeep), -1, true);
    EXPECT_EQ(OneShots(), 2);
    sm->PlaySingleEffect(kTone);
    EXPECT_EQ(OneShots(), 2);
    sm->ResumeOrRestartMainSenceSound(true);
    EXPECT_FALSE(sm->playIsLimited);

    Pass(1);  // the one-shots are gone once played
    EXPECT_EQ(OneShots(), 0);
    sm->PlaySingleEffect(kTone);
    // The second call in the same frame is dropped, leaving one. After 0.1 s another is let
    // through, and as the tone lasts 0.5 s the first still exists, which makes two.
    sm->PlaySingleEffect(kTone);
    EXPECT_EQ(OneShots(), 1);
    Pass(0.1);
    sm->PlaySingleEffect(kTone);
    EXPECT_EQ(OneShots(), 2);
}

TEST_F(SoundManagerTest, PositionalEffectsStopWhenTheSceneSoundPauses) {
    auto* target = engine::GameObject::Create("Coal");
    sm->Play3DEffect(kTone, target, true);
    auto* source = target->GetComponent<engine::audio::AudioSource>();
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->volume, sm->ThreeD_Vol);
    sm->PauseMainSenceSound();
    EXPECT_FALSE(source->isPlaying());
    // The pause does more than stop the running source: while it lasts, a new request on the same
    // target stays silent too.
    sm->Play3DEffect(kTone, target, true);
    EXPECT_FALSE(source->isPlaying());

    // Restarting brings the main sounds back after the 1.5 s timer, play unlimited again.
    sm->ResumeOrRestartMainSenceSound(false);
    // 84 frames pass here and 12 more below, so the checks fall on either side of the 90 frames
    // that 1.5 s takes.
    Pass(1.4);
    EXPECT_TRUE(sm->playIsLimited);
    Pass(0.2);
    EXPECT_FALSE(sm->playIsLimited);
}

TEST_F(SoundManagerTest, AMissingClipPlaysNothing) {
    sm->PlayBacksound("sounds/none", 0);
    EXPECT_FALSE(sm->GetSoundSource()->isPlaying());
    // No repeat timer may be left for a clip that could not be loaded.
    EXPECT_FALSE(TimerManager::Find(SoundManager::BACK_TIMER));
    sm->PlayEnvsound("sounds/none");
    sm->PlaySceneBacksound("sounds/none");
    sm->PlayEffect(std::nullopt);  // the beat, which this build does not ship
    EXPECT_EQ(OneShots(), 0);
}
