/*
 * Drives the audio manager and its two channels through a real engine application instead of
 * mocks. A manager is obtained either by PlacedManager(), which builds the child objects first, or
 * by AudioManager::instance(), which creates one on demand. The static accessors then hand out the
 * channels, and the tests look at the audio source behind them. Changes such as a scene load, a
 * pointer event or a component's destruction are checked after app.Step().
 */
#include "_Base/audio/AudioManager.h"

#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/input/EventSystem.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

using namespace BaseFramework;
using engine::audio::AudioSource;

namespace {

class AudioManagerTest : public ::testing::Test {
  protected:
    // Built before SetUp() runs, because Resources::Current() is used there. Quiet() is static, so
    // it can be called while the fixture itself is still being constructed.
    engine::App app{Quiet()};

    static engine::AppConfig Quiet() {
        engine::AppConfig c;
        c.echoConsole = false;
        return c;
    }
    void SetUp() override {
        engine::resources::Resources::Current().SetRoot(EGGIDLE_SOURCE_DIR "/assets");
    }

    /// The manager as a scene places it: channels as child objects.
    AudioManager* PlacedManager() {
        auto* root = engine::GameObject::Create("Audio");
        for (const char* name : {"Sound", "Music"}) {
            auto* child = engine::GameObject::Create(name, &root->transform());
            child->AddComponent<AudioSource>();
            // The first letter picks the channel type: "Sound" gets AudioSound and "Music" gets
            // AudioMusic. A new name in the list that does not start with S would become a music
            // channel.
            if (name[0] == 'S') {
                child->AddComponent<AudioSound>();
            } else {
                child->AddComponent<AudioMusic>();
            }
        }
        // Added last, when both channel children already exist under the root.
        return root->AddComponent<AudioManager>();
    }
};

}  // namespace

TEST_F(AudioManagerTest, PublishesItsChildChannelsAndSurvivesSceneChanges) {
    app.scenes().Register("Other", [](engine::Scene&) {});
    AudioManager* m = PlacedManager();
    EXPECT_EQ(AudioManager::instance(), m);
    ASSERT_NE(AudioManager::audioSound(), nullptr);
    EXPECT_EQ(AudioManager::audioSound()->name(), "Sound");
    EXPECT_EQ(AudioManager::audioMusic()->name(), "Music");

    app.scenes().LoadScene("Other");
    app.Step();
    // TryInstance() is asked here rather than instance(), which would make a new manager if the
    // old one had gone.
    EXPECT_EQ(AudioManager::TryInstance(), m);
    EXPECT_EQ(AudioManager::audioSound()->name(), "Sound");
}

TEST(AudioManagerSwitches, MuteTheChannelsAtStart) {
    struct Case {
        bool sound, music;
    } cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    // Each case gets its own application, so no manager or switch result carries over. The
    // switches are set before instance() creates the manager, and one frame runs before mute() is
    // read. With {false, true} the sound channel must be muted and the music channel not.
    for (const auto& c : cases) {
        engine::AppConfig quiet;
        quiet.echoConsole = false;
        engine::App fresh{quiet};
        AudioManager::SetSwitches({[&] { return c.sound; }, [&] { return c.music; }});
        AudioManager* m = AudioManager::instance();
        fresh.Step();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(AudioManager::audioSound()->mute(), !c.sound);
        EXPECT_EQ(AudioManager::audioMusic()->mute(), !c.music);
    }
}

TEST_F(AudioManagerTest, ABareManagerMakesItsChannelsAndPlays) {
    AudioManager* m = AudioManager::instance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->gameObject()->name(), "AudioManager_Singleton");
    AudioSound* sound = AudioManager::audioSound();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->gameObject()->parentObject(), m->gameObject());
    // Asking again returns the same channel, so the accessor does not add a second one.
    EXPECT_EQ(AudioManager::audioSound(), sound);
    sound->Play("test_beep");
    EXPECT_TRUE(sound->_audioSource->isPlaying());
    app.Step();
    EXPECT_FALSE(AudioManager::audioMusic()->mute());
}

TEST_F(AudioManagerTest, NoManagerNoChannels) {
    EXPECT_EQ(AudioManager::audioSound(), nullptr);
    EXPECT_EQ(AudioManager::audioMusic(), nullptr);
}

TEST_F(AudioManagerTest, ButtonsPlayTheClickSound) {
    PlacedManager();
    auto* canvas = engine::GameObject::Create("Canvas");
    engine::ui::RectTransform::Ensure(canvas);
    canvas->AddComponent<engine::ui::Canvas>();
    auto* o = engine::GameObject::Create("Button", &canvas->transform());
    engine::ui::RectTransform::Ensure(o)->SetSize({100, 100});
    o->transform().SetPosition({360, 640, 0});
    o->AddComponent<engine::ui::Image>();
    auto* button = o->AddComponent<engine::ui::Button>();
    o->AddComponent<ButtonAudio>();
    // One frame passes before the pointer events, so the new objects have been through an update
    // when the press arrives. Down and up both land on the button's own position, which makes them
    // one click.
    app.Step();

    auto& events = engine::input::EventSystem::Current();
    events.InjectPointerDown({360, 640});
    events.InjectPointerUp({360, 640});
    app.Step();
    AudioSource& source = *AudioManager::audioSound()->_audioSource;
    ASSERT_NE(source.clip, nullptr);
    EXPECT_EQ(source.clip->name(), "sound_button_click");
    EXPECT_TRUE(source.isPlaying());
    EXPECT_FALSE(source.loop);

    // Without its ButtonAudio the button clicks silently.
    source.Stop();
    engine::GameObject::Destroy(o->GetComponent<ButtonAudio>());
    app.Step();
    button->Press();
    EXPECT_FALSE(source.isPlaying());
}
