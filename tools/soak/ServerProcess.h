#pragma once

// The soak tools' server processes: `eggidle-server` started on a free port of its own, the
// operator's command line run as a process, as an operator would.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace soak {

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

}  // namespace soak
