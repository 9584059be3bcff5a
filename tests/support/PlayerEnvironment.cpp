// Part of every test executable (test_support): before any test runs, the process looks like a
// player's with no locale of their own and no settings override, so the game a test starts, in
// its own process or as a child, shows the Chinese it is written in and the shipped settings,
// whatever the developer's machine says. A test of a language or an override sets its own
// (testkit::ScopedEnv) and puts these back.

#include <cstdlib>

namespace {

const bool kPlayerEnvironment = [] {
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("XDG_CONFIG_HOME", EGGIDLE_BINARY_DIR "/no-config", 1);
    return true;
}();

}  // namespace
