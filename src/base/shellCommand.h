// Command lines of programs and paths as the system reads them, without the
// system: where the program of a command line ends, and which paths may be
// looked at on this machine. What is on the disk comes from the caller. (The
// program's own arguments are cli/commandLine's.)
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CommandParts {
    // The program's file, without quotes.
    std::string program;
    // What follows it, without the blanks in between.
    std::string arguments;
    // The program was found as an existing file by explicitProgram.
    bool named = false;
};

using FileTest = std::function<bool(const std::string& path)>;

enum class PathKind { none, file, folder };

bool isBlank(char c);
std::string_view trimBlanks(std::string_view text);
// A drive letter with a colon and a separator, or a UNC path.
bool isAbsolutePath(std::string_view path);
// The path's file name (after its last separator) holds a dot.
bool hasExtension(std::string_view path);

// Where the readings of a trimmed line as a program end, longest first: the
// end of the line, then every blank that follows a character that is not one.
std::vector<size_t> programReadingEnds(std::string_view line);
// The longest reading of the trimmed line that is a file, itself or with
// ".exe" after a name without an extension.
std::optional<CommandParts> longestFileReading(std::string_view line, const FileTest& isFile);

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

// Whether a path may be looked at: a path on this machine's file system.
// Network paths (\\host\share), the system's raw namespaces (\\?\, \\.\,
// \??\) and device names (CON, NUL, COM1, ... in any folder and with any
// extension) are not: looking at them would reach out to another host or
// open a device.
bool isLocalFilePath(std::string_view path);
