#include "actions/launchRules.h"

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

} // namespace

std::optional<CommandParts> explicitProgram(std::string_view commandLine, const FileTest& isFile)
{
    const std::string_view line = trimBlanks(commandLine);
    if (line.empty() || line.front() == '"' || !isAbsolutePath(line)) return std::nullopt;
    // Candidate ends, longest first: the end of the line, then every blank
    // that follows a character that is not one.
    for (size_t end = line.size(); end > 0; --end) {
        if (end < line.size() && !(isBlank(line[end]) && !isBlank(line[end - 1]))) continue;
        const std::string prefix(line.substr(0, end));
        const std::string_view arguments = trimBlanks(line.substr(end));
        if (isFile(prefix)) return CommandParts{prefix, std::string(arguments), true};
        if (!hasExtension(prefix) && isFile(prefix + ".exe"))
            return CommandParts{prefix + ".exe", std::string(arguments), true};
    }
    return std::nullopt;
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
