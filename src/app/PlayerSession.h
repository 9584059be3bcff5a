#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/Options.h"

namespace app {

/// How the session's last save went, filled when the application ends.
struct SessionEnd {
    /// Why the last flush did not reach the disk; empty when it did.
    std::optional<std::string> saveError;
};

/// Opens the engine services on the data directory and settings of the command line, takes the
/// data directory's lock, hands the economy its settings and loads the player records (writing
/// the missing ones). When the application goes away every record is saved, the store flushed
/// to disk and `end` told how that went. Returns 0, or the exit code after a message on
/// standard error: 2 when the data directory cannot be used, when another game holds it, or
/// when its save exists but cannot be read now (left untouched).
int StartPlayerSession(const Options& options, std::shared_ptr<SessionEnd> end);

/// The part of StartPlayerSession that can run before the window opens: the services on the
/// data directory and settings, the directory's lock, and the embedded server's start on a
/// worker thread (it then comes up while the window opens), and the player's language (the
/// window's title is in it). StartPlayerSession begins it
/// itself when it was not; a refusal here is returned again there. Returns as it does.
int BeginPlayerSession(const Options& options);

}  // namespace app
