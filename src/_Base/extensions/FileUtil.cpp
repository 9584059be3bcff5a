/*
 * Splits paths, lists folders, runs shell commands and hands mail links to an opener. The path
 * functions work on the text alone, while GetFiles reads the disk and fills the caller's map.
 * ExecuteCommand blocks until both output streams are closed and the shell has ended, whereas a
 * mail handler is started and left running. Send builds the URL first, then prefers the opener
 * kept in the current application's state and falls back to spawning the configured program.
 */
#include "_Base/extensions/FileUtil.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "_Base/log/Log.h"
#include "engine/core/App.h"
#include "engine/services/settings/Settings.h"

extern char** environ;

namespace BaseFramework {

// "/a/b" gives "b" and "a/" gives an empty name, while "/a" comes back whole because its only
// slash is the first character.
std::string FileUtil::GetShortName(std::string_view path) {
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || slash == 0) return std::string(path);
    return std::string(path.substr(slash + 1));
}

// The folder is cut off first, so a dot in a folder name does not count. "x/a.tar.gz" gives
// "a.tar", and a name whose only dot comes first gives an empty text.
std::string FileUtil::GetShortNameNoSuffix(std::string_view path) {
    std::string name = GetShortName(path);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string FileUtil::GetSuffix(std::string_view path) {
    size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return std::string(path);
    return std::string(path.substr(dot + 1));
}

// Entries already in `result` stay, so several folders can be gathered into one map; the same path
// met again just overwrites its entry.
void FileUtil::GetFiles(const std::string& path, std::map<std::string, std::string>& result,
                        bool recursion) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(path, ec)) {
        Log::W("FileUtil", "GetFiles: [{0}] is not a readable folder", path);
        return;
    }
    // The type check has its own error code, so one entry that cannot be examined is left out
    // without ending the walk, which stops on `ec`.
    auto add = [&](const fs::directory_entry& e) {
        std::error_code fec;
        if (e.is_regular_file(fec)) result[e.path().string()] = e.path().filename().string();
    };
    if (recursion) {
        for (fs::recursive_directory_iterator
                 it(path, fs::directory_options::skip_permission_denied, ec),
             end;
             !ec && it != end; it.increment(ec))
            add(*it);
    } else {
        for (fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, ec),
             end;
             !ec && it != end; it.increment(ec))
            add(*it);
    }
    // A walk that breaks off midway keeps the files added before the error.
    if (ec) Log::W("FileUtil", "GetFiles: [{0}] could not be read: {1}", path, ec.message());
}

CommandUtil::CommandResult CommandUtil::ExecuteCommand(const std::string& command) {
    CommandResult failed{-1, "execute error", "process is null"};
    int out[2], err[2];
    // Close-on-exec keeps the child from inheriting the raw pipe ends; the duplicates made below
    // on descriptors 1 and 2 do survive the exec.
    if (pipe2(out, O_CLOEXEC) != 0) return failed;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return failed;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // With its input on /dev/null, a command that reads standard input sees the end at once
    // instead of waiting on the caller's terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const char* argv[] = {"/bin/bash", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, "/bin/bash", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write ends before reading: a pipe reports its end only when no
    // writer is left, so the loop below would otherwise never finish.
    close(out[1]);
    close(err[1]);
    if (rc != 0) {
        close(out[0]);
        close(err[0]);
        return failed;
    }
    // Both streams are drained together so a chatty command never blocks on a full pipe.
    CommandResult result;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.output, &result.error};
    int open = 2;
    char buf[4096];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A closed stream is marked with descriptor -1, which poll ignores. Hang-up and error
            // count as readable too, because the read is what delivers the remaining bytes and
            // then the end.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit with 3 gives 3; an end by signal 9 gives 128 + 9 = 137, as shells report it.
    result.resultCode = WIFEXITED(status)     ? WEXITSTATUS(status)
                        : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                              : -1;
    return result;
}

namespace {

// A replacement of the system's handler for mail links (tests, automation); per application.
struct MailOpener {
    std::function<bool(const std::string&)> opener;
};

// The engine's URL opener takes only web links, so mail links go to the same configured
// handler program here, started the same way: without a shell, the URL as its one argument
// (every part of it is escaped, so it holds no space, quote or control character).
bool SpawnMailOpener(const std::string& url) {
    std::string command = engine::Settings::Current().GetString("device.urlOpener", "xdg-open");
    if (command.empty()) command = "xdg-open";
    std::vector<char*> argv{command.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // The p variant looks the program up in PATH, so a bare name such as xdg-open works. Success
    // means only that the handler was started, not that a mail was sent.
    int rc = posix_spawnp(&pid, command.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        Log::W("EmailUtil", "cannot start the URL opener {0}: {1}", command, std::strerror(rc));
        return false;
    }
    // The handler may live as long as the mail program; reap it whenever it ends.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

// Percent-encodes byte by byte, except for letters, digits, "-_.~" and the characters in `keep`. A
// space (0x20) becomes "%20", and a UTF-8 "é" becomes "%C3%A9". The loop variable is unsigned so
// that bytes above 127 shift to a table index within 0..15.
std::string Escape(std::string_view text, std::string_view keep) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_' || c == '.' || c == '~' ||
                     keep.find(static_cast<char>(c)) != std::string_view::npos;
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

}  // namespace

// "@" and "+" stay readable in the address but are escaped in the other parts: the subject "a+b &
// c" becomes "a%2Bb%20%26%20c", so its "&" cannot start a new field.
std::string EmailUtil::BuildUrl(std::string_view toEmail, std::string_view subject,
                                std::string_view body) {
    return "mailto:" + Escape(toEmail, "@+") + "?subject=" + Escape(subject, "") +
           "&body=" + Escape(body, "");
}

bool EmailUtil::Send(std::string_view toEmail, std::string_view subject, std::string_view body) {
    std::string url = BuildUrl(toEmail, subject, body);
    engine::App* app = engine::App::TryCurrent();
    if (!app) {
        Log::W("EmailUtil", "no application to open mail links; not sent");
        return false;
    }
    // A copy: the opener may replace itself.
    auto opener = app->State<MailOpener>().opener;
    if (opener) return opener(url);
    return SpawnMailOpener(url);
}

// The opener is stored in the current application's state, so call this once an application
// exists; Send then uses it in place of the spawned program.
void EmailUtil::SetOpener(std::function<bool(const std::string& url)> opener) {
    engine::App::Current().State<MailOpener>().opener = std::move(opener);
}

}  // namespace BaseFramework
