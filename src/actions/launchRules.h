// Rules of starting an entry's command that need no system: what a start
// attempt's answer leads to, and whether a program the system did not find
// is really missing. Where the program of a command line ends is in
// base/shellCommand.h.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/shellCommand.h"

// The system's error codes that the decision below tells apart.
inline constexpr std::uint32_t launchErrorFileNotFound = 2;
inline constexpr std::uint32_t launchErrorPathNotFound = 3;
inline constexpr std::uint32_t launchErrorInvalidName = 123; // ERROR_INVALID_NAME
inline constexpr std::uint32_t launchErrorBadExeFormat = 193; // ERROR_BAD_EXE_FORMAT
inline constexpr std::uint32_t launchErrorElevationRequired = 740; // ERROR_ELEVATION_REQUIRED
inline constexpr std::uint32_t launchErrorCancelled = 1223;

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

struct LaunchResult {
    // wait when the program was started; offerRemoval, showError or nothing when not.
    AfterLaunch next = AfterLaunch::wait;
    // The system's error code that tells why it was not started; 0 when started.
    std::uint32_t error = 0;
    // The program that was started or tried; the whole command line when
    // its quotes keep it from naming a program.
    std::string program;
    // What the failure is when the system's own words would mislead: a
    // folder where the program should be, a quote out of place.
    enum class Fault { none, folder, misplacedQuote };
    Fault fault = Fault::none;
};

// What is at a path; for a bare name (no folder in it), at what the system's
// search for a program to start finds (with ".exe" after a name without an
// extension).
using PathTest = std::function<PathKind(const std::string& path)>;

// What follows when the system answered "file not found" or "path not
// found" (error) to the command line. Removal is offered only when the
// program is really missing. Otherwise the error box says what is wrong:
// - the program is there: the system's own answer;
// - the program is a folder (for an unquoted absolute line, its longest
//   reading that is one): launchErrorBadExeFormat, it is no program;
// - a quote is out of place (an opening one never closed, or one in an
//   unquoted line) and the line without its quotes names an existing file:
//   launchErrorInvalidName, with the whole line as the program.
LaunchResult programNotFound(std::string_view commandLine, std::uint32_t error, const PathTest& pathKind);
