// The command line's commands, run by cliRunner: data goes to standard
// output, messages to standard error, each command returns its exit code.
#pragma once

#include <string>
#include <string_view>

#include "cli/cliStreams.h"
#include "cli/commandLine.h"
#include "registry/entryId.h"

struct CliOutput {
    CliStream out{STD_OUTPUT_HANDLE};
    CliStream err{STD_ERROR_HANDLE};

    // A line of data; false when standard output did not take it.
    bool data(std::string_view text) { return out.write(text); }
    // A message on standard error, one or more lines.
    void message(std::string_view text)
    {
        std::string line(text);
        line += "\r\n";
        err.write(line);
    }
};

int runList(const CliRequest& request, CliOutput& output);
// /uninstall or /modify of one entry, then the wait for its key to go.
int runLaunch(const CliRequest& request, const EntryId& entry, CliOutput& output);
int runRemove(const CliRequest& request, const EntryId& entry, CliOutput& output);
int runRestore(const CliRequest& request, const std::string& file, CliOutput& output);

// Set once the user pressed Ctrl+C (or Ctrl+Break) in the console this
// program is attached to; the waits and the batch end then.
bool interrupted();
// A handle that is signalled at that moment, to wait on.
HANDLE interruptEvent();
