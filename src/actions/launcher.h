// Starting an entry's command line, the one place where the program runs
// another program.
#pragma once

#include <string>

// Starts the command line exactly as given, shown normally, the way the
// system's own command launcher does: the program is found by the same
// parsing (an unquoted path with blanks is tried piece by piece), and its
// start-up is awaited (input idle, up to 30 seconds). Answers launchSucceeded
// when the program was started and another value when not: 2 file not found,
// 3 path not found, 11 bad format, 0 for anything else.
int launchCommandLine(const std::string& commandLine);

// The answer for a started program (any value above 31, as the system's
// own launcher answers).
inline constexpr int launchSucceeded = 33;
