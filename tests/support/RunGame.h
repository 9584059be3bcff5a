#pragma once

// Runs the built game as a separate process, for tests of its commands.

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace testkit {

struct GameRun {
    int exitCode = -1;
    std::string out;
};

/// Runs the game ($EGGIDLE_BIN, else the build tree's) with `args`, capturing standard output
/// and, with `mergeErr`, its errors too.
inline GameRun RunGame(const std::string& args, bool mergeErr = false) {
    const char* bin = std::getenv("EGGIDLE_BIN");
    const std::string command = std::string(bin ? bin : EGGIDLE_BINARY_DIR "/bin/eggidle") + " " +
                                args + (mergeErr ? " 2>&1" : " 2>/dev/null");
    GameRun r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) r.out.append(buf, n);
    const int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace testkit
