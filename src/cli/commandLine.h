// The command line: its switches read into one request, the help text and
// the exit codes. Window-free; what runs a request is in cliRunner.h.
//
// Switches are case-insensitive and take their value as /name:value,
// /name=value or --name=value; /?, -?, /help and --help ask for the help.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/exportRules.h"
#include "registry/entryId.h"

// The exit codes scripts already know from setup programs.
namespace exitCode {
inline constexpr int success = 0;
inline constexpr int badArguments = 1;
inline constexpr int registryUnreadable = 2;
inline constexpr int cancelled = 1223;
inline constexpr int failed = 1603;
inline constexpr int noSuchEntry = 1605;
} // namespace exitCode

// The exit code of a batch that ended with both: the worse one, in the order
// success < no such entry < cancelled < failed < registry unreadable < bad
// arguments.
int worseExitCode(int a, int b);

enum class CliCommand { help, list, uninstall, modify, remove, restore };

struct CliRequest {
    CliCommand command = CliCommand::help;

    // /list: the format, the file (else standard output), the filter and
    // hotfix option as in the window, the places (none given: all of them).
    ExportFormat format = ExportFormat::text;
    std::optional<std::string> outFile;
    std::string filter;
    bool hideHotfixes = false;
    // Only the broken entries, as the window's option shows them.
    bool onlyBroken = false;
    std::vector<EntryPlace> places;
    char separator = ',';

    // /uninstall, /modify and /remove act on entries, one after the other;
    // /restore on backup files.
    std::vector<EntryId> entries;
    std::vector<std::string> files;
    // /uninstall: the quiet command instead of the uninstall command, and
    // leave to run an entry marked NoRemove.
    bool quiet = false;
    bool force = false;
    // /uninstall and /modify: how long to wait for the entry's key to go;
    // nothing: as long as it takes.
    std::optional<unsigned> timeoutSeconds;
    // Say what would run or change, and do nothing.
    bool dryRun = false;
};

struct CliParse {
    // Set when the arguments make a request.
    std::optional<CliRequest> request;
    // Why they do not.
    std::string error;
};

// Whether the process's whole command line holds anything after the
// program's own name, read as the system splits a command line into
// arguments reads it: up to the next quote when it starts with one, else up
// to the first blank. Without arguments the window starts, and the system's
// split (a library the window does not need) is not called.
bool hasArguments(std::string_view commandLine);

// Reads the arguments (without the program's own name), UTF-8.
CliParse parseCommandLine(const std::vector<std::string>& arguments);

// The help: every switch with its values, the identities and the exit codes.
std::string helpText();
