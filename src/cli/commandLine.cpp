/*
 * Turns the arguments into one checked request, or into one message that says why it cannot. Each
 * argument is split into a name and a value, options are stored as they come, and only after the
 * last one are they checked against the command, so the command may stand before or after its
 * options. The first error ends the reading and leaves the request unset. The ranking of exit
 * codes, the help text and the test of a raw command line stand beside this and share no state
 * with it.
 */
#include "cli/commandLine.h"

#include <algorithm>

#include "base/textRules.h"
#include "registry/entryIdentity.h"

namespace {

struct Argument {
    bool isSwitch = false;
    // The switch's name, ASCII-lower-cased; or the argument itself.
    std::string name;
    // None and empty differ: /filter has no value, while /filter: has an empty one, which counts
    // as given.
    std::optional<std::string> value;
    std::string text; // as given, for the messages
};

// Apart from the help forms, only -- and / open a switch. A lone / or --, or a word with one dash
// such as -quiet, comes back as a plain argument with its letter case kept.
Argument readArgument(const std::string& text)
{
    if (text == "/?" || text == "-?") return Argument{true, "help", std::nullopt, text};
    Argument argument;
    argument.text = text;
    std::string_view body;
    if (text.size() > 2 && text.starts_with("--")) body = std::string_view(text).substr(2);
    else if (text.size() > 1 && text[0] == '/') body = std::string_view(text).substr(1);
    else {
        argument.name = text;
        return argument;
    }
    argument.isSwitch = true;
    // The first : or = splits and later ones stay in the value: /out:C:\a=b.csv gives out and
    // C:\a=b.csv. Without one, substr(0, npos) takes the whole body as the name.
    const size_t separator = body.find_first_of(":=");
    argument.name = asciiLower(body.substr(0, separator));
    if (separator != std::string_view::npos) argument.value = std::string(body.substr(separator + 1));
    return argument;
}

std::optional<CliCommand> commandNamed(std::string_view name)
{
    if (name == "list") return CliCommand::list;
    if (name == "uninstall") return CliCommand::uninstall;
    if (name == "modify") return CliCommand::modify;
    if (name == "remove") return CliCommand::remove;
    if (name == "restore") return CliCommand::restore;
    return std::nullopt;
}

// A name added here also needs a branch in parseCommandLine, or it is accepted and has no effect.
bool isListOption(std::string_view name)
{
    return name == "format" || name == "out" || name == "filter" || name == "hotfixes" || name == "place" ||
           name == "sep" || name == "broken";
}

// The commands an action option goes with.
std::vector<CliCommand> commandsOfOption(std::string_view name)
{
    if (name == "quiet" || name == "force") return {CliCommand::uninstall};
    if (name == "timeout") return {CliCommand::uninstall, CliCommand::modify};
    // Both spellings are listed because the name is looked up before it is folded into dry-run.
    if (name == "dry-run" || name == "dryrun")
        return {CliCommand::uninstall, CliCommand::modify, CliCommand::remove, CliCommand::restore};
    // An empty list also tells parseCommandLine that the name is no action option.
    return {};
}

// The commands other than list are left out because their value is a first target, as in
// /uninstall:HKCU\App. An option that is not named here must come with a value.
bool takesNoValue(std::string_view name)
{
    return name == "list" || name == "quiet" || name == "force" || name == "dry-run" || name == "dryrun" ||
           name == "help" || name == "broken";
}

// Whole seconds from 1 to 9999999, digits only, so signs, blanks and units are refused. Seven
// characters at most keep the sum far below the range of unsigned; leading zeros count too, so
// 0000010 is 10 but 00000010 is refused.
std::optional<unsigned> secondsOf(std::string_view text)
{
    if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    unsigned seconds = 0;
    for (const char c : text) seconds = seconds * 10 + static_cast<unsigned>(c - '0');
    if (seconds == 0) return std::nullopt;
    return seconds;
}

// A byte from 0x80 up is only a part of a UTF-8 character, so it cannot be a separator by itself;
// a quote or a line break would clash with the marks CSV uses for itself.
std::optional<char> separatorOf(std::string_view text)
{
    if (equalIgnoringAsciiCase(text, "tab") || text == "\\t") return '\t';
    if (text.size() != 1 || text[0] == '"' || text[0] == '\r' || text[0] == '\n' ||
        static_cast<unsigned char>(text[0]) >= 0x80)
        return std::nullopt;
    return text[0];
}

const char* switchText(CliCommand command)
{
    switch (command) {
    case CliCommand::list: return "/list";
    case CliCommand::uninstall: return "/uninstall";
    case CliCommand::modify: return "/modify";
    case CliCommand::remove: return "/remove";
    case CliCommand::restore: return "/restore";
    default: return "/?";
    }
}

// The codes do not grow with their weight: badArguments is 1 but ranks highest, noSuchEntry is
// 1605 but ranks just above success. An unknown code ranks with failed.
int severity(int code)
{
    switch (code) {
    case exitCode::success: return 0;
    case exitCode::noSuchEntry: return 1;
    case exitCode::cancelled: return 2;
    case exitCode::failed: return 3;
    case exitCode::registryUnreadable: return 4;
    case exitCode::badArguments: return 5;
    default: return 3;
    }
}

} // namespace

// On equal rank a is kept. With 1605 and 1223 the ranks are 1 and 2, so 1223 is returned.
int worseExitCode(int a, int b)
{
    return severity(b) > severity(a) ? b : a;
}

// Goes over the arguments first for the help alone, then again to fill the request. Repeats and
// values are judged during the second pass, the fit between options and command after it.
CliParse parseCommandLine(const std::vector<std::string>& arguments)
{
    CliParse parse;
    // Returns a copy of parse with only the message set, so a caller can tell failure by the
    // missing request.
    auto fail = [&](std::string message) {
        parse.error = std::move(message);
        return parse;
    };
    CliRequest request;
    std::optional<CliCommand> command;
    std::vector<std::string> targets; // in order, from /command:<target> and plain arguments
    std::vector<std::string> seen;    // options given, to refuse a second one
    std::vector<std::string> actionOptions;
    std::vector<std::string> listOptions;

    // The help is given whatever else the line holds.
    for (const std::string& text : arguments) {
        const Argument argument = readArgument(text);
        if (argument.isSwitch && argument.name == "help") {
            request.command = CliCommand::help;
            parse.request = request;
            return parse;
        }
    }
    for (const std::string& text : arguments) {
        const Argument argument = readArgument(text);
        if (!argument.isSwitch) {
            targets.push_back(argument.name);
            continue;
        }
        const std::string& name = argument.name;
        if (takesNoValue(name) && argument.value)
            return fail(argument.text + ": /" + name + " takes no value");
        if (const auto named = commandNamed(name)) {
            if (command) return fail(std::string("One command at a time: ") + switchText(*command) + " and /" + name);
            command = named;
            if (argument.value) targets.push_back(*argument.value);
            continue;
        }
        const bool listOption = isListOption(name);
        const bool actionOption = !commandsOfOption(name).empty();
        if (!listOption && !actionOption) return fail("Unknown switch: " + argument.text);
        // Only a missing value fails here. An empty one goes on to its own branch: /filter: stores
        // an empty filter, /out: is refused.
        if (!takesNoValue(name) && !argument.value)
            return fail(argument.text + ": /" + name + " needs a value (/" + name + ":<value>)");
        // Folded before the check for repeats, so /dryrun with /dry-run counts as given twice.
        const std::string key = name == "dryrun" ? "dry-run" : name;
        if (key != "place") {
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) return fail("/" + key + " is given twice");
            seen.push_back(key);
        }
        (listOption ? listOptions : actionOptions).push_back(key);
        const std::string value = argument.value.value_or("");
        if (key == "format") {
            if (equalIgnoringAsciiCase(value, "text")) request.format = ExportFormat::text;
            else if (equalIgnoringAsciiCase(value, "csv")) request.format = ExportFormat::csv;
            else if (equalIgnoringAsciiCase(value, "json")) request.format = ExportFormat::json;
            else return fail(argument.text + ": the format is text, csv or json");
        } else if (key == "out") {
            if (value.empty()) return fail(argument.text + ": /out needs a file name");
            request.outFile = value;
        } else if (key == "filter") {
            request.filter = value;
        } else if (key == "hotfixes") {
            if (equalIgnoringAsciiCase(value, "show")) request.hideHotfixes = false;
            else if (equalIgnoringAsciiCase(value, "hide")) request.hideHotfixes = true;
            else return fail(argument.text + ": hotfixes are show or hide");
        } else if (key == "place") {
            const auto place = placeOfName(value);
            if (!place) return fail(argument.text + ": the place is HKLM64, HKLM32 or HKCU");
            if (std::find(request.places.begin(), request.places.end(), *place) == request.places.end())
                request.places.push_back(*place);
        } else if (key == "sep") {
            const auto separator = separatorOf(value);
            if (!separator) return fail(argument.text + ": the separator is one character, such as , or ; (or tab)");
            request.separator = *separator;
        } else if (key == "timeout") {
            const auto seconds = secondsOf(value);
            if (!seconds) return fail(argument.text + ": the timeout is a number of seconds from 1 to 9999999");
            request.timeoutSeconds = seconds;
        } else if (key == "broken") {
            request.onlyBroken = true;
        } else if (key == "quiet") {
            request.quiet = true;
        } else if (key == "force") {
            request.force = true;
        } else if (key == "dry-run") {
            request.dryRun = true;
        }
    }

    if (!command) {
        if (!targets.empty()) return fail("Unexpected argument: " + targets.front() + " (no command given)");
        return fail("No command given: /list, /uninstall, /modify, /remove or /restore");
    }
    request.command = *command;
    const char* commandText = switchText(*command);
    if (*command == CliCommand::list) {
        if (!actionOptions.empty()) return fail("/" + actionOptions.front() + " does not go with /list");
        if (!targets.empty()) return fail("Unexpected argument: " + targets.front() + " (/list takes none)");
        // Looks for the option itself, not the separator's value: /sep:, gives the same character
        // as the default. The format is final by now, so /sep may come before /format.
        if (std::find(listOptions.begin(), listOptions.end(), "sep") != listOptions.end() &&
            request.format != ExportFormat::csv)
            return fail("/sep goes with /format:csv");
    } else {
        if (!listOptions.empty()) return fail("/" + listOptions.front() + " goes with /list only");
        // With /modify /quiet the list for quiet holds uninstall alone, so the request is refused
        // instead of the option being ignored.
        for (const auto& option : actionOptions) {
            const auto commands = commandsOfOption(option);
            if (std::find(commands.begin(), commands.end(), *command) == commands.end())
                return fail("/" + option + " does not go with " + commandText);
        }
        if (targets.empty())
            return fail(std::string(commandText) +
                        (*command == CliCommand::restore ? " needs a backup file" : " needs an entry, such as HKLM64\\<key name>"));
        for (const auto& target : targets) {
            if (*command == CliCommand::restore) {
                request.files.push_back(target);
                continue;
            }
            // One target that cannot be read refuses the whole request, entries before it
            // included, so nothing is run for a part of the list.
            const auto entry = parseIdentity(target);
            if (!entry)
                return fail("Not an entry: " + target + " (HKLM64\\<key name>, HKLM32\\<key name> or HKCU\\<key name>)");
            request.entries.push_back(*entry);
        }
    }
    parse.request = request;
    return parse;
}

// The switches, defaults, limits and exit codes are plain text here, not taken from the parser or
// the constants, so a change there needs the same change in these lines. Each line ends in CR LF,
// the last one too.
std::string helpText()
{
    static const char* const lines[] = {
        "Varnolet: the installed applications, from the command line.",
        "",
        "  varnolet /list [/format:text|csv|json] [/out:<file>] [/filter:<text>]",
        "                 [/hotfixes:show|hide] [/place:HKLM64|HKLM32|HKCU] [/broken] [/sep:<c>]",
        "  varnolet /uninstall <entry>... [/quiet] [/force] [/timeout:<seconds>] [/dry-run]",
        "  varnolet /modify <entry>... [/timeout:<seconds>] [/dry-run]",
        "  varnolet /remove <entry>... [/dry-run]",
        "  varnolet /restore <backup file>... [/dry-run]",
        "",
        "/list        every listed entry with every field: id, name, version, publisher,",
        "             sizeKB, installDate, installLocation, uninstallString,",
        "             quietUninstallString, modifyPath, windowsInstaller, systemComponent,",
        "             noModify, noRemove, hotfix, broken. Text is the names, as the window exports",
        "             them; CSV is UTF-8 with a byte-order mark; JSON is UTF-8.",
        "  /format    text (the default), csv or json",
        "  /out       writes the file instead of the standard output",
        "  /filter    only the names that hold the text, letter case ignored",
        "  /hotfixes  show (the default) or hide the entries whose name holds \"KB\"",
        "  /place     only the entries of that place (may be given more than once)",
        "  /broken    only the broken entries: the uninstaller or the install folder is",
        "             gone, or the Installer no longer knows the product",
        "  /sep       the CSV separator: , (the default), ; or tab",
        "/uninstall   runs the entry's uninstall command and waits until its key is gone",
        "  /quiet     runs its quiet uninstall command instead",
        "  /force     runs it also when the entry is marked NoRemove",
        "  /timeout   gives up waiting after so many seconds (exit code 1603)",
        "/modify      runs the entry's modify command (not for entries marked NoModify)",
        "/remove      removes the entry's key, after a backup of it",
        "/restore     puts an entry back from a backup file, after a backup of what is there",
        "/dry-run     says what would run or change, and changes nothing",
        "",
        "An entry is its place and key name, as /list writes it: HKLM64\\<key name>,",
        "HKLM32\\<key name> (32-bit programs on 64-bit Windows) or HKCU\\<key name>.",
        "In a key name, \\uXXXX stands for a character that cannot be written plainly.",
        "",
        "Switches are written /name:value, /name=value or --name=value, in any case.",
        "Data goes to the standard output, messages to the standard error, in UTF-8.",
        "",
        "Exit codes (several entries: the worst): 0 done, 1 bad arguments, 2 the registry",
        "could not be read, 1223 cancelled, 1603 the command failed or the wait timed out,",
        "1605 no such entry.",
    };
    std::string text;
    for (const char* line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// Finds the end of the program's name, then looks for anything but blanks after it. "C:\a b\v.exe"
// /list gives true; v.exe followed by blanks gives false, as does an empty line.
bool hasArguments(std::string_view commandLine)
{
    size_t end = 0;
    if (!commandLine.empty() && commandLine[0] == '"') {
        end = commandLine.find('"', 1);
        // Without a closing quote the name runs to the end of the line, which leaves no arguments;
        // otherwise end is just past the quote.
        end = end == std::string_view::npos ? commandLine.size() : end + 1;
    } else {
        end = commandLine.find_first_of(" \t");
        if (end == std::string_view::npos) end = commandLine.size();
    }
    return commandLine.find_first_not_of(" \t", end) != std::string_view::npos;
}
