// Rules of starting an entry's command that need no system: where the
// program of an unquoted command line ends, and what a start attempt's
// answer leads to.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The system's error codes that the decision below tells apart.
inline constexpr std::uint32_t launchErrorFileNotFound = 2;
inline constexpr std::uint32_t launchErrorPathNotFound = 3;
inline constexpr std::uint32_t launchErrorElevationRequired = 740; // ERROR_ELEVATION_REQUIRED
inline constexpr std::uint32_t launchErrorCancelled = 1223;

struct CommandParts {
    // The program's file, without quotes.
    std::string program;
    // What follows it, without the blanks in between.
    std::string arguments;
    // The program was found as an existing file by explicitProgram.
    bool named = false;
};

using FileTest = std::function<bool(const std::string& path)>;

// For an unquoted command line that starts with an absolute path: the
// longest prefix ending at a blank (or at the end) that is an existing
// file, itself or, when its name has no extension, with ".exe" appended.
// Naming that file explicitly keeps a shorter reading ("C:\Program.exe" for
// "C:\Program Files\App\uninstall.exe") from running in its place. Nothing
// for a quoted line, a relative one (the system's search applies) or when
// no prefix is an existing file.
std::optional<CommandParts> explicitProgram(std::string_view commandLine, const FileTest& isFile);

// The program and its arguments as the shell takes them apart: a quoted
// program up to its closing quote, else the explicit program above, else
// the text up to the first blank.
CommandParts commandParts(std::string_view commandLine, const FileTest& isFile);

// The command line that names the program unmistakably: the program in
// quotes, then a blank and the arguments.
std::string quotedCommandLine(const CommandParts& parts);

enum class AfterLaunch {
    wait,              // started: wait for the entry to go
    offerRemoval,      // the file or path is not there: offer to remove the entry
    startThroughShell, // the program needs elevation: let the shell start it, asking for consent
    showError,         // any other failure: show the system's message
    nothing,           // the user declined the consent: nothing more
};

// What follows an attempt to start a command, from the system's error code
// (0 when it started). throughShell tells the second attempt, made through
// the shell, from the first.
AfterLaunch afterLaunch(std::uint32_t error, bool throughShell);
