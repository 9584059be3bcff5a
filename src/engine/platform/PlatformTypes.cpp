/*
 * Makes the audio source component known to templates by name: four properties bind straight to
 * its fields, while mute goes through SetMute, so that method runs on assignment.
 */
#include "engine/platform/PlatformTypes.h"

#include "engine/audio/Audio.h"
#include "engine/resources/Template.h"

namespace engine::platform {

void RegisterPlatformTypes(resources::TypeRegistry& registry) {
    using audio::AudioSource;
    registry.Register<AudioSource>("AudioSource")
        .Member("clip", &AudioSource::clip)
        .Member("loop", &AudioSource::loop)
        .Member("volume", &AudioSource::volume)
        .Member("playOnAwake", &AudioSource::playOnAwake)
        .Setter<bool>("mute", [](AudioSource& s, bool m) { s.SetMute(m); });
}

}  // namespace engine::platform
