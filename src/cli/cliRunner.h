// Runs the command line: the list as text, CSV or JSON, and the entry
// commands (uninstall, modify, remove, restore) without any window. It
// needs nothing of a running window and waits for none.
#pragma once

#include <string>
#include <vector>

// The program's arguments after its own name, UTF-8.
std::vector<std::string> commandLineArguments();

// Reads and runs the arguments; returns the exit code (commandLine.h).
int runCommandLine(const std::vector<std::string>& arguments);
