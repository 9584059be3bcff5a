#pragma once

namespace BaseFramework {

/// Registers with the templates the gesture triggers, the two-image button, the audio channels
/// and their manager, the sound player, the button click sound and the localized label, each with
/// its settings as named fields (a leading underscore dropped: templates read such keys as
/// comments, so `_needClickCount` is "needClickCount"). Safe to call again.
void RegisterTriggerTypes();

}  // namespace BaseFramework
