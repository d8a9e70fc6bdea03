#include "actions/launchRules.h"

#include <algorithm>
#include <vector>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// A drive letter with a colon and a separator, or a UNC path.
bool isAbsolutePath(std::string_view path)
{
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    if (path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
        path[1] == ':' && separator(path[2]))
        return true;
    return path.size() >= 2 && separator(path[0]) && separator(path[1]);
}

bool hasExtension(std::string_view path)
{
    const auto name = path.find_last_of("\\/");
    const std::string_view fileName = name == std::string_view::npos ? path : path.substr(name + 1);
    return fileName.find('.') != std::string_view::npos;
}

// Where the readings of a trimmed line as a program end, longest first: the
// end of the line, then every blank that follows a character that is not one.
std::vector<size_t> readingEnds(std::string_view line)
{
    std::vector<size_t> ends;
    for (size_t end = line.size(); end > 0; --end)
        if (end == line.size() || (isBlank(line[end]) && !isBlank(line[end - 1]))) ends.push_back(end);
    return ends;
}

// The longest reading of the trimmed line that is a file, itself or with
// ".exe" after a name without an extension.
std::optional<CommandParts> longestFileReading(std::string_view line, const FileTest& isFile)
{
    for (const size_t end : readingEnds(line)) {
        const std::string prefix(line.substr(0, end));
        const std::string_view arguments = trimBlanks(line.substr(end));
        if (isFile(prefix)) return CommandParts{prefix, std::string(arguments), true};
        if (!hasExtension(prefix) && isFile(prefix + ".exe"))
            return CommandParts{prefix + ".exe", std::string(arguments), true};
    }
    return std::nullopt;
}

// For an unquoted absolute line that names no file: its longest reading
// that is a folder, unless the word after it goes on as a path ("C:\Apps\Old"
// of "C:\Apps\Old Tool\un.exe", whose folder may be gone while a sibling of
// that name is not).
std::optional<std::string> longestFolderReading(std::string_view line, const PathTest& pathKind)
{
    for (const size_t end : readingEnds(line)) {
        const std::string prefix(line.substr(0, end));
        if (pathKind(prefix) != PathKind::folder) continue;
        const std::string_view rest = trimBlanks(line.substr(end));
        const std::string_view nextWord = rest.substr(0, std::min(rest.find_first_of(" \t"), rest.size()));
        if (nextWord.find('\\') != std::string_view::npos) return std::nullopt;
        return prefix;
    }
    return std::nullopt;
}

} // namespace

std::optional<CommandParts> explicitProgram(std::string_view commandLine, const FileTest& isFile)
{
    const std::string_view line = trimBlanks(commandLine);
    if (line.empty() || line.front() == '"' || !isAbsolutePath(line)) return std::nullopt;
    return longestFileReading(line, isFile);
}

CommandParts commandParts(std::string_view commandLine, const FileTest& isFile)
{
    const std::string_view line = trimBlanks(commandLine);
    if (!line.empty() && line.front() == '"') {
        const auto close = line.find('"', 1);
        if (close == std::string_view::npos) return {std::string(line.substr(1)), {}};
        return {std::string(line.substr(1, close - 1)), std::string(trimBlanks(line.substr(close + 1)))};
    }
    if (auto named = explicitProgram(line, isFile)) return *named;
    size_t blank = 0;
    while (blank < line.size() && !isBlank(line[blank])) ++blank;
    return {std::string(line.substr(0, blank)), std::string(trimBlanks(line.substr(blank)))};
}

std::string quotedCommandLine(const CommandParts& parts)
{
    std::string line = "\"" + parts.program + "\"";
    if (!parts.arguments.empty()) line += " " + parts.arguments;
    return line;
}

AfterLaunch afterLaunch(std::uint32_t error, bool throughShell)
{
    switch (error) {
    case 0: return AfterLaunch::wait;
    case launchErrorFileNotFound:
    case launchErrorPathNotFound: return AfterLaunch::offerRemoval;
    case launchErrorElevationRequired: return throughShell ? AfterLaunch::showError : AfterLaunch::startThroughShell;
    case launchErrorCancelled: return throughShell ? AfterLaunch::nothing : AfterLaunch::showError;
    default: return AfterLaunch::showError;
    }
}

LaunchResult programNotFound(std::string_view commandLine, std::uint32_t error, const PathTest& pathKind)
{
    const FileTest isFile = [&](const std::string& path) { return pathKind(path) == PathKind::file; };
    const std::string_view line = trimBlanks(commandLine);
    const CommandParts parts = commandParts(line, isFile);
    const LaunchResult missing{AfterLaunch::offerRemoval, error, parts.program};
    if (parts.program.empty()) return missing;

    // A quote out of place: the system reads another program than the file
    // that the line names once its quotes are gone.
    const bool opensQuoted = line.front() == '"';
    const bool neverClosed = opensQuoted && line.find('"', 1) == std::string_view::npos;
    const bool strayQuote = neverClosed || (!opensQuoted && line.find('"') != std::string_view::npos);
    const auto namesAFile = [&] {
        std::string unquoted;
        for (char c : line)
            if (c != '"') unquoted += c;
        return longestFileReading(trimBlanks(unquoted), isFile).has_value();
    };
    const LaunchResult unreadable{AfterLaunch::showError, launchErrorInvalidName, std::string(line),
                                  LaunchResult::Fault::misplacedQuote};
    // Never closed, the quote makes the program all the rest of the line,
    // which may well be a file: the system did not take it so.
    if (neverClosed && namesAFile()) return unreadable;

    const auto notAProgram = [&](std::string folder) {
        return LaunchResult{AfterLaunch::showError, launchErrorBadExeFormat, std::move(folder),
                            LaunchResult::Fault::folder};
    };
    if (parts.named || opensQuoted || !isAbsolutePath(line)) {
        switch (pathKind(parts.program)) {
        case PathKind::file: return {AfterLaunch::showError, error, parts.program};
        case PathKind::folder: return notAProgram(parts.program);
        case PathKind::none: break;
        }
    } else if (const auto folder = longestFolderReading(line, pathKind)) {
        return notAProgram(*folder);
    }
    if (strayQuote && namesAFile()) return unreadable;
    return missing;
}
