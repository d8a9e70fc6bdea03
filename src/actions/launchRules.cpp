#include "actions/launchRules.h"

#include <algorithm>
#include <vector>

namespace {

// For an unquoted absolute line that names no file: its longest reading
// that is a folder, unless the word after it goes on as a path ("C:\Apps\Old"
// of "C:\Apps\Old Tool\un.exe", whose folder may be gone while a sibling of
// that name is not).
std::optional<std::string> longestFolderReading(std::string_view line, const PathTest& pathKind)
{
    for (const size_t end : programReadingEnds(line)) {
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
