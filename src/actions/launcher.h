// Starting an entry's command line, the one place where the program runs
// another program.
#pragma once

#include <cstdint>
#include <string>

#include "actions/launchRules.h"

// Starts the command line, shown normally, and returns at once: the
// started program's start-up is not awaited. An unquoted program path with
// blanks is named explicitly when a longer reading of it is an existing
// file (see explicitProgram); otherwise the system's own parsing applies.
// A program that needs elevation is started through the shell, which asks
// the user for consent. When the system finds no program, removal is offered
// only if it is really missing (see programNotFound).
LaunchResult launchCommandLine(const std::string& commandLine);

// The text with its %NAME% references to environment variables expanded, for
// commands stored as expandable strings.
std::string expandEnvironment(const std::string& text);

// The system's message for an error code, its "%1" replaced by subject.
std::string systemErrorText(std::uint32_t error, const std::string& subject);
