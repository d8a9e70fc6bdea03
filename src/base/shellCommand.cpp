/*
 * Splits command lines into program and arguments by testing ever shorter prefixes with a file
 * test the caller supplies, and judges from a path's text alone whether it is local. commandParts
 * takes any line: it cuts a quoted program itself, hands an unquoted line to explicitProgram and
 * falls back to the first blank. explicitProgram passes absolute lines to longestFileReading,
 * which walks the ends that programReadingEnds lists.
 */
#include "base/shellCommand.h"

#include "base/textRules.h"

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

std::vector<size_t> programReadingEnds(std::string_view line)
{
    std::vector<size_t> ends;
    // Counting down gives the longest reading first and stops before an empty one. A run of blanks
    // gives one end, at its first blank: "a  b" gives 4 and 1. Testing for the line's end first
    // keeps line[end] in range.
    for (size_t end = line.size(); end > 0; --end)
        if (end == line.size() || (isBlank(line[end]) && !isBlank(line[end - 1]))) ends.push_back(end);
    return ends;
}

std::optional<CommandParts> longestFileReading(std::string_view line, const FileTest& isFile)
{
    for (const size_t end : programReadingEnds(line)) {
        const std::string prefix(line.substr(0, end));
        const std::string_view arguments = trimBlanks(line.substr(end));
        if (isFile(prefix)) return CommandParts{prefix, std::string(arguments), true};
        if (!hasExtension(prefix) && isFile(prefix + ".exe"))
            return CommandParts{prefix + ".exe", std::string(arguments), true};
    }
    return std::nullopt;
}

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
        // Without a closing quote, all the text after the opening one is the program and there are
        // no arguments.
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

bool isLocalFilePath(std::string_view path)
{
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    if (path.size() >= 2 && separator(path[0]) && separator(path[1])) return false;
    if (path.starts_with("\\??\\") || path.starts_with("/\?\?/")) return false;

    // The name of the last component, before any extension or stream name.
    std::string_view name = path.substr(path.find_last_of("\\/") + 1);
    // The drive must go first: the cut at the colon below would otherwise leave "C" and let the
    // device through.
    if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2); // "C:NUL"
    // "nul .txt" becomes "nul " here and "nul" once its trailing blanks are gone, so it is
    // refused.
    name = name.substr(0, name.find_first_of(".:"));
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    const std::string lower = asciiLower(name);
    for (const char* device : {"con", "prn", "aux", "nul", "conin$", "conout$", "clock$"})
        if (lower == device) return false;
    // "com" and "com10" are ordinary names; one digit must follow, and a superscript one is two
    // bytes in UTF-8.
    if (lower.size() >= 4 && (lower.starts_with("com") || lower.starts_with("lpt"))) {
        const std::string_view number = std::string_view(lower).substr(3);
        // A digit, or a superscript one, two or three.
        if ((number.size() == 1 && number[0] >= '0' && number[0] <= '9') ||
            number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3")
            return false;
    }
    return true;
}
