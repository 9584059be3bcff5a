#pragma once

// Path, command-line and e-mail utilities for tools; the game does not use them at run time.

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace BaseFramework {

struct FileUtil {
    /// The part after the last "/" (the whole path when there is none or it is the first
    /// character).
    static std::string GetShortName(std::string_view path);
    /// The short name up to its last ".".
    static std::string GetShortNameNoSuffix(std::string_view path);
    /// The part after the last "." (the whole path when there is none; empty for an empty path).
    static std::string GetSuffix(std::string_view path);
    /// Adds full path -> file name for every regular file in the folder (and its sub-folders
    /// when `recursion`). A folder that cannot be read logs a warning and adds nothing.
    static void GetFiles(const std::string& path, std::map<std::string, std::string>& result,
                         bool recursion);
};

struct CommandUtil {
    struct CommandResult {
        int resultCode = 0;
        std::string output;
        std::string error;
    };
    /// Runs `/bin/bash -c command` (the command is one argument: no extra quoting layer), waits
    /// for it and returns its exit code, standard output and standard error. A process that
    /// cannot start gives code -1, output "execute error" and error "process is null"; a process
    /// ended by a signal gives 128 + the signal.
    static CommandResult ExecuteCommand(const std::string& command);
};

struct EmailUtil {
    /// "mailto:" + address + "?subject=" + subject + "&body=" + body, each part escaped so that
    /// spaces, "&", "?", "#" and non-ASCII text survive.
    static std::string BuildUrl(std::string_view toEmail, std::string_view subject,
                                std::string_view body);
    /// Opens the mail URL with the system's handler of links, the program the engine's URL
    /// opener uses (setting `device.urlOpener`, default xdg-open), or with the application's
    /// replacement opener when one is set. False, with a warning, when it cannot be started.
    static bool Send(std::string_view toEmail, std::string_view subject, std::string_view body);
    /// Replaces the system's handler of mail links for the current application (tests,
    /// automation); empty restores it.
    static void SetOpener(std::function<bool(const std::string& url)> opener);
};

}  // namespace BaseFramework
