#pragma once

// What the soak tools share: their options, the cash keys of their servers, `eggidle-server`
// processes started on a free port of their own, the operator's command line run as a process
// (as an operator would).

#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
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

/// Every child the tools started and have not waited for yet, so that a tool giving up (its
/// deadline passed) can end them rather than leave them running.
class Children {
  public:
    static Children& Own() {
        static Children children;
        return children;
    }
    void Add(pid_t pid) {
        std::lock_guard lock(mutex_);
        pids_.insert(pid);
    }
    void Remove(pid_t pid) {
        std::lock_guard lock(mutex_);
        pids_.erase(pid);
    }
    /// SIGKILL to each (no wait: for a tool about to exit).
    void KillAll() {
        std::lock_guard lock(mutex_);
        for (pid_t pid : pids_) kill(pid, SIGKILL);
    }

  private:
    std::mutex mutex_;
    std::set<pid_t> pids_;
};

/// Starts `args` (args[0] the program's path) with its standard output, and its standard error
/// when `withStderr`, on the write end of a new pipe; the child's pid and the read end in `fd`,
/// or -1. posix_spawn, not fork: the tools fork from many threads at once, and a forked child of
/// a threaded process may not allocate before exec (a lock another thread held at the fork stays
/// held in the child for ever). The pipe is close-on-exec, so a child started at the same moment
/// by another thread does not keep this one's pipe open.
inline pid_t Spawn(const std::vector<std::string>& args, bool withStderr, int& fd) {
    fd = -1;
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    if (withStderr) posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (failed != 0) {
        close(fds[0]);
        return -1;
    }
    Children::Own().Add(pid);
    fd = fds[0];
    return pid;
}

/// waitpid for a child of Spawn: its exit status, 128 + the signal that ended it.
inline int Reap(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    Children::Own().Remove(pid);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 128;
}

/// Reads `fd` into `out` until its end or `deadline`: false when the deadline came first.
inline bool ReadUntil(int fd, std::string& out, std::chrono::steady_clock::time_point deadline,
                      bool oneLine = false) {
    char buf[512];
    for (;;) {
        if (oneLine && out.find('\n') != std::string::npos) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready < 0 && errno != EINTR) return true;
        if (ready <= 0) continue;
        const ssize_t n = read(fd, buf, oneLine ? 1 : sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return true;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

/// The exit status of a command that did not end within its time (as timeout(1) has it).
constexpr int kTimedOut = 124;

/// Runs a program and waits at most `seconds`: its exit status and what it printed (standard
/// output and error). One still running then is killed, and the status is kTimedOut with a line
/// saying so in `out`: a command that hangs is a clear failure, never a wait for ever.
inline int RunCommand(const std::vector<std::string>& args, std::string& out, int seconds = 60) {
    int fd = -1;
    const pid_t pid = Spawn(args, true, fd);
    if (pid < 0) {
        out = "could not start " + args.front() + ": " + std::strerror(errno);
        return 127;
    }
    const bool ended =
        ReadUntil(fd, out, std::chrono::steady_clock::now() + std::chrono::seconds(seconds));
    close(fd);
    if (!ended) kill(pid, SIGKILL);
    const int status = Reap(pid);
    if (ended) return status;
    out += "\n(killed: still running after " + std::to_string(seconds) + " s)";
    return kTimedOut;
}

/// An `eggidle-server` process on a free loopback port.
struct ServerProcess {
    pid_t pid = -1;
    int port = 0;

    /// Starts `bin` with `args` (which should hold "--port 0"); false when it did not say it
    /// listens within `seconds` (a store that does not answer, say).
    bool Start(const std::string& bin, const std::vector<std::string>& args, int seconds = 60) {
        std::vector<std::string> all{bin};
        all.insert(all.end(), args.begin(), args.end());
        int fd = -1;
        pid = Spawn(all, false, fd);
        if (pid < 0) return false;
        std::string text;
        ReadUntil(fd, text, std::chrono::steady_clock::now() + std::chrono::seconds(seconds), true);
        close(fd);  // the server's later lines go nowhere; it writes few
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
        Reap(pid);
        pid = -1;
    }

    /// SIGTERM and wait `seconds` for the server's own stop, then SIGKILL: false when it did not
    /// stop by itself.
    bool Stop(int seconds = 30) {
        if (pid <= 0) return true;
        kill(pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        bool stopped = false;
        while (!(stopped = waitpid(pid, nullptr, WNOHANG) == pid) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (stopped) {
            Children::Own().Remove(pid);
        } else {
            kill(pid, SIGKILL);
            Reap(pid);
        }
        pid = -1;
        return stopped;
    }
};

/// Starts `processes.size()` servers on `store` with `settings` (written into `dir`) and
/// `threads` request threads each, and `extra[i]` further arguments for process i; false (all
/// stopped, the reason on standard error) when one did not start.
inline bool StartServers(std::vector<ServerProcess>& processes, const std::string& bin,
                         const std::string& store, const engine::json::Value& settings,
                         const std::filesystem::path& dir, long long threads, long long seed = 0,
                         const std::vector<std::vector<std::string>>& extra = {}) {
    const auto settingsFile = (dir / "settings.json").string();
    std::ofstream(settingsFile) << engine::json::Dump(settings);
    for (std::size_t i = 0; i < processes.size(); ++i) {
        std::vector<std::string> args{
            "--port",     "0",          "--db",      store,
            "--settings", settingsFile, "--threads", std::to_string(threads)};
        if (seed > 0)
            args.insert(args.end(), {"--seed", std::to_string(seed + static_cast<long long>(i))});
        if (i < extra.size()) args.insert(args.end(), extra[i].begin(), extra[i].end());
        if (!processes[i].Start(bin, args)) {
            std::fprintf(stderr, "%s did not start on the store\n", bin.c_str());
            for (auto& p : processes) p.Kill();
            return false;
        }
    }
    return true;
}

/// What a sealed cash request came back with.
struct Answer {
    /// The envelope's code; -1 without an answer (`error` says why), -500 for an HTTP error or a
    /// body that is not the envelope (500 in the envelope is the server's own store failure).
    int code = -1;
    engine::json::Value data;
    std::string error;
};

/// One cash request as the game sends it: the account's token, the operation's Idempotency-Key
/// (none when empty: the plain protocol) and the sealed form.
inline Answer PostSealed(httplib::Client& http, const std::string& path, const std::string& token,
                         const std::string& key, const server::cash::SealedRequest& sealed) {
    httplib::Headers headers{{"Authorization", token}};
    if (!key.empty()) headers.emplace("Idempotency-Key", key);
    auto r = http.Post(path, headers,
                       httplib::Params{{"data", sealed.data},
                                       {"signature", sealed.signature},
                                       {"timestamp", sealed.timestamp}});
    Answer a;
    if (!r) {
        a.error = httplib::to_string(r.error());
        return a;
    }
    a.code = -500;
    if (r->status != 200) return a;
    auto doc = engine::json::Parse(r->body);
    if (!doc || !doc->is_object() || !(*doc)["code"].is_number_integer()) return a;
    a.code = (*doc)["code"].get<int>();
    a.data = (*doc)["data"];
    return a;
}

}  // namespace soak
