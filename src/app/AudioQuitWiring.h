#pragma once

namespace app {

/// Connects the player's sound and music switches to the audio channels, and quitting to the
/// player records: the switches mute the channels when the audio manager starts and whenever they
/// change; QuitUtil stores the network time as the last quit time and saves every record before
/// the application ends. Call once the records are loaded.
void WireAudioAndQuit();

}  // namespace app
