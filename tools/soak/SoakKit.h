#pragma once

// What the soak tools share: their options, the cash keys of their servers, `eggidle-server`
// processes started on a free port of their own, the operator's command line run as a process
// (as an operator would).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/services/json/Json.h"
#include "server/cash/Wire.h"

namespace soak {

/// The keys of the tools' servers (any 16/16/12 characters will do).
inline const server::cash::CashKeys kKeys{"0123456789abcdef", "fedcba9876543210", "saltsaltsalt"};

/// A settings document with those keys and `localServer` rules.
inline engine::json::Value Settings(engine::json::Value localServer) {
    return engine::json::Value{
        {"cash", {{"key", kKeys.key}, {"iv", kKeys.iv}, {"salt", kKeys.salt}}},
        {"localServer", std::move(localServer)}};
}

/// `--name N`; `fallback` when it is not given.
inline long long Arg(int argc, char** argv, const char* name, long long fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == name) return std::strtoll(argv[i + 1], nullptr, 10);
    return fallback;
}

inline std::string TextArg(int argc, char** argv, const char* name, std::string fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == name) return argv[i + 1];
    return fallback;
}

/// The "Idempotency-Key" of one operation, as the game sends with each (unique in the process,
/// and across processes by its pid): without one, two operations with the same body in the same
/// second are one operation sent twice.
inline std::string NewOperationKey() {
    static std::atomic<long long> next{0};
    return "soak-" + std::to_string(::getpid()) + "-" + std::to_string(++next);
}

inline std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

/// The folder of the running program (where the other binaries of the build are).
inline std::string OwnFolder() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
}

/// Runs a program and waits: its exit status and what it printed (standard output and error).
inline int RunCommand(const std::vector<std::string>& args, std::string& out) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

/// An `eggidle-server` process on a free loopback port.
struct ServerProcess {
    pid_t pid = -1;
    int port = 0;

    /// Starts `bin` with `args` (which should hold "--port 0"); false when it did not say it
    /// listens.
    bool Start(const std::string& bin, const std::vector<std::string>& args) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            std::vector<char*> argv{const_cast<char*>(bin.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(bin.c_str(), argv.data());
            _exit(127);
        }
        close(fds[1]);
        FILE* in = fdopen(fds[0], "r");
        char line[256] = {};
        const bool read = in && std::fgets(line, sizeof line, in);
        if (in) fclose(in);  // the server's later lines go nowhere; it writes few
        const std::string text = read ? line : "";
        const auto colon = text.rfind(':');
        if (text.find("listening on") == std::string::npos || colon == std::string::npos) {
            Kill();
            return false;
        }
        port = std::atoi(text.c_str() + colon + 1);
        return port > 0;
    }

    /// SIGKILL, as a crash would.
    void Kill() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

    /// SIGTERM and wait: the server's own stop.
    void Stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

/// Starts `processes.size()` servers on `store` with `settings` (written into `dir`) and
/// `threads` request threads each; false (all stopped, the reason on standard error) when one did
/// not start.
inline bool StartServers(std::vector<ServerProcess>& processes, const std::string& bin,
                         const std::string& store, const engine::json::Value& settings,
                         const std::filesystem::path& dir, long long threads, long long seed = 0) {
    const auto settingsFile = (dir / "settings.json").string();
    std::ofstream(settingsFile) << engine::json::Dump(settings);
    for (std::size_t i = 0; i < processes.size(); ++i) {
        std::vector<std::string> args{
            "--port",     "0",          "--db",      store,
            "--settings", settingsFile, "--threads", std::to_string(threads)};
        if (seed > 0)
            args.insert(args.end(), {"--seed", std::to_string(seed + static_cast<long long>(i))});
        if (!processes[i].Start(bin, args)) {
            std::fprintf(stderr, "%s did not start on the store\n", bin.c_str());
            for (auto& p : processes) p.Kill();
            return false;
        }
    }
    return true;
}

}  // namespace soak
