/*
 * Checks how the program's arguments become a request, or an error text when they make no sense,
 * and how the exit codes of a batch are combined. Most tests are tables of argument lists:
 * accepted ones go through parsed, which reports an unexpected error and hands back the request,
 * while refused ones call parseCommandLine directly and look for a part of the error. The
 * remaining tests look at the help text, at worseExitCode and at hasArguments, which works on the
 * raw command line before it is split.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/commandLine.h"

namespace {

// The second field is the 32-bit view. On the command line these three places are written HKLM64,
// HKLM32 and HKCU, in either case.
const EntryPlace machine64{EntryRoot::localMachine, false};
const EntryPlace machine32{EntryRoot::localMachine, true};
const EntryPlace user{EntryRoot::currentUser, false};

CliRequest parsed(const std::vector<std::string>& arguments)
{
    // A function that returns a value cannot use ASSERT, so a refusal is recorded and the test
    // goes on with a default request. That avoids reading an empty optional, but further checks of
    // the same case may then fail as well.
    const CliParse parse = parseCommandLine(arguments);
    EXPECT_TRUE(parse.request.has_value()) << parse.error;
    return parse.request.value_or(CliRequest{});
}

// The brackets show where each argument starts and ends, so "/filter:Visual C++" is seen to be one
// argument: [/list][/filter:Visual C++].
std::string joined(const std::vector<std::string>& arguments)
{
    std::string text;
    for (const auto& argument : arguments) text += "[" + argument + "]";
    return text;
}

} // namespace

TEST(CommandLine, TheListSwitchesInEveryWriting)
{
    // Rows that leave a switch out expect its default: text, standard output, no filter, hotfixes
    // shown, no places and a comma. An empty /filter: is accepted and equals no filter. Places
    // keep the order of their first mention and lose repeats, so HKLM32, HKLM64, hklm32 gives two.
    const struct {
        std::vector<std::string> arguments;
        ExportFormat format;
        const char* outFile; // null: standard output
        const char* filter;
        bool hideHotfixes;
        std::vector<EntryPlace> places;
        char separator;
    } cases[] = {
        {{"/list"}, ExportFormat::text, nullptr, "", false, {}, ','},
        {{"/LIST"}, ExportFormat::text, nullptr, "", false, {}, ','},
        {{"--list"}, ExportFormat::text, nullptr, "", false, {}, ','},
        {{"/list", "/format:csv"}, ExportFormat::csv, nullptr, "", false, {}, ','},
        {{"/list", "/Format=JSON"}, ExportFormat::json, nullptr, "", false, {}, ','},
        {{"/list", "--format=text"}, ExportFormat::text, nullptr, "", false, {}, ','},
        {{"/format:csv", "/sep:;", "/list"}, ExportFormat::csv, nullptr, "", false, {}, ';'},
        {{"/list", "/format:csv", "--sep=tab"}, ExportFormat::csv, nullptr, "", false, {}, '\t'},
        // The value is everything after the first ":" or "=".
        {{"/list", "/out:C:\\lists\\a=b.txt"}, ExportFormat::text, "C:\\lists\\a=b.txt", "", false, {}, ','},
        {{"/list", "--out=C:\\x:y"}, ExportFormat::text, "C:\\x:y", "", false, {}, ','},
        {{"/list", "/filter:Visual C++"}, ExportFormat::text, nullptr, "Visual C++", false, {}, ','},
        {{"/list", "/filter:"}, ExportFormat::text, nullptr, "", false, {}, ','},
        {{"/list", "/hotfixes:hide"}, ExportFormat::text, nullptr, "", true, {}, ','},
        {{"/list", "/hotfixes=Show"}, ExportFormat::text, nullptr, "", false, {}, ','},
        {{"/list", "/place:hkcu"}, ExportFormat::text, nullptr, "", false, {user}, ','},
        {{"/list", "/place:HKLM32", "/place:HKLM64", "/place:hklm32"},
         ExportFormat::text, nullptr, "", false, {machine32, machine64}, ','},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        const CliRequest request = parsed(c.arguments);
        EXPECT_EQ(request.command, CliCommand::list);
        EXPECT_EQ(request.format, c.format);
        // Compares presence first, so that a missing file name is not mistaken for an empty one.
        // The next check reads the name only if both sides have it.
        EXPECT_EQ(request.outFile.has_value(), c.outFile != nullptr);
        if (c.outFile && request.outFile) {
            EXPECT_EQ(*request.outFile, c.outFile);
        }
        EXPECT_EQ(request.filter, c.filter);
        EXPECT_EQ(request.hideHotfixes, c.hideHotfixes);
        EXPECT_EQ(request.places, c.places);
        EXPECT_EQ(request.separator, c.separator);
    }
}

TEST(CommandLine, EntryCommandsTakeTheirEntriesInOrder)
{
    const CliRequest uninstall =
        parsed({"/uninstall", "HKLM64\\{1A2B}", "hkcu\\Same Name", "/quiet", "/timeout:30", "/dry-run"});
    EXPECT_EQ(uninstall.command, CliCommand::uninstall);
    // The name comes first in an EntryId, although the argument has the place first. The
    // parentheses around the vector keep the macro from splitting it at the commas inside its
    // braces.
    EXPECT_EQ(uninstall.entries, (std::vector<EntryId>{{L"{1A2B}", machine64}, {L"Same Name", user}}));
    EXPECT_TRUE(uninstall.quiet);
    EXPECT_FALSE(uninstall.force);
    EXPECT_EQ(uninstall.timeoutSeconds, 30u);
    EXPECT_TRUE(uninstall.dryRun);

    // The command switch can carry an entry as its own value, here instead of a separate argument.
    const CliRequest plain = parsed({"/Uninstall:HKLM32\\App", "/force"});
    EXPECT_EQ(plain.entries, (std::vector<EntryId>{{L"App", machine32}}));
    EXPECT_FALSE(plain.quiet);
    EXPECT_TRUE(plain.force);
    // No time limit is an empty optional rather than 0, which /timeout refuses as a value.
    EXPECT_FALSE(plain.timeoutSeconds.has_value());
    EXPECT_FALSE(plain.dryRun);

    const CliRequest modify = parsed({"--modify=HKLM64\\a\\u0000b", "--timeout=5"});
    EXPECT_EQ(modify.command, CliCommand::modify);
    EXPECT_EQ(modify.entries, (std::vector<EntryId>{{std::wstring(L"a\0b", 3), machine64}}));
    EXPECT_EQ(modify.timeoutSeconds, 5u);

    // Entries are taken from both sides of the command and keep their order. /dryrun works like
    // /dry-run.
    const CliRequest remove = parsed({"HKLM64\\A", "/remove", "HKLM64\\B", "/dryrun"});
    EXPECT_EQ(remove.command, CliCommand::remove);
    EXPECT_EQ(remove.entries, (std::vector<EntryId>{{L"A", machine64}, {L"B", machine64}}));
    EXPECT_TRUE(remove.dryRun);

    const CliRequest restore = parsed({"/restore", "C:\\backups\\one.reg", "two.reg", "/dry-run"});
    EXPECT_EQ(restore.command, CliCommand::restore);
    // After /restore the plain arguments are files, so "two.reg" passes without the place that an
    // entry would need.
    EXPECT_EQ(restore.files, (std::vector<std::string>{"C:\\backups\\one.reg", "two.reg"}));
    EXPECT_TRUE(restore.entries.empty());
}

TEST(CommandLine, HelpWinsOverEverythingElse)
{
    // Help is chosen even next to an unknown switch, which would be an error without it. "-?"
    // works although other switches with a single dash, such as "-list", are refused.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"/?"}, {"-?"}, {"/help"}, {"--help"}, {"/HELP"}, {"/list", "/?"}, {"/bogus", "/?"}})
        EXPECT_EQ(parsed(arguments).command, CliCommand::help) << joined(arguments);
    // The search is case-sensitive and exact, so a switch or number renamed in the help text must
    // be changed here too.
    const std::string help = helpText();
    for (const char* word : {"/list", "/format", "/out", "/filter", "/hotfixes", "/place", "/sep", "/uninstall", "/quiet",
                             "/timeout", "/modify", "/remove", "/restore", "/dry-run", "/force", "1605", "1603", "1223"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

TEST(CommandLine, RefusesWhatItCannotRunAndSaysWhy)
{
    // Only a fragment of each message is compared, so its wording can change around that part.
    // /place:HKLM is refused because it does not say which of the two views is meant, and "-list"
    // counts as a stray argument, not as an unknown switch.
    const struct {
        std::vector<std::string> arguments;
        const char* said; // a part of the error
    } cases[] = {
        {{}, "No command"},
        {{"/format:csv"}, "No command"},
        {{"HKLM64\\App"}, "Unexpected argument"},
        {{"/lsit"}, "Unknown switch: /lsit"},
        {{"-list"}, "Unexpected argument"},
        {{"/list", "/uninstall", "HKLM64\\A"}, "One command at a time"},
        {{"/list:x"}, "takes no value"},
        {{"/list", "/format"}, "needs a value"},
        {{"/list", "/format:xml"}, "text, csv or json"},
        {{"/list", "/format:csv", "/format:json"}, "given twice"},
        {{"/list", "/out:"}, "needs a file name"},
        {{"/list", "/hotfixes:maybe"}, "show or hide"},
        {{"/list", "/place:HKLM"}, "HKLM64, HKLM32 or HKCU"},
        {{"/list", "/sep:;"}, "/sep goes with /format:csv"},
        {{"/list", "/format:csv", "/sep:;;"}, "one character"},
        {{"/list", "/format:csv", "/sep:\""}, "one character"},
        {{"/list", "/quiet"}, "/quiet does not go with /list"},
        {{"/list", "HKLM64\\A"}, "/list takes none"},
        {{"/uninstall"}, "needs an entry"},
        {{"/uninstall", "App"}, "Not an entry: App"},
        {{"/uninstall", "HKLM\\App"}, "Not an entry"},
        {{"/uninstall", "HKLM64\\A", "/format:csv"}, "goes with /list only"},
        {{"/uninstall", "HKLM64\\A", "/timeout:0"}, "number of seconds"},
        {{"/uninstall", "HKLM64\\A", "/timeout:ten"}, "number of seconds"},
        {{"/uninstall", "HKLM64\\A", "/timeout:-1"}, "number of seconds"},
        {{"/uninstall", "HKLM64\\A", "/quiet:yes"}, "takes no value"},
        {{"/modify", "HKLM64\\A", "/quiet"}, "/quiet does not go with /modify"},
        {{"/remove", "HKLM64\\A", "/timeout:5"}, "/timeout does not go with /remove"},
        {{"/remove", "HKLM64\\A", "/force"}, "/force does not go with /remove"},
        {{"/restore"}, "needs a backup file"},
        {{"/restore", "a.reg", "/quiet"}, "/quiet does not go with /restore"},
    };
    for (const auto& c : cases) {
        const CliParse parse = parseCommandLine(c.arguments);
        EXPECT_FALSE(parse.request.has_value()) << joined(c.arguments);
        EXPECT_NE(parse.error.find(c.said), std::string::npos) << joined(c.arguments) << ": " << parse.error;
    }
}

// The rows link the codes into one ranking, from success through noSuchEntry, cancelled, failed
// and registryUnreadable up to badArguments.
TEST(CommandLine, ABatchEndsWithItsWorstCode)
{
    using namespace exitCode;
    const struct {
        std::vector<int> codes;
        int worst;
    } cases[] = {
        {{success}, success},
        {{success, noSuchEntry, success}, noSuchEntry},
        {{noSuchEntry, cancelled}, cancelled},
        {{failed, cancelled, noSuchEntry}, failed},
        {{success, registryUnreadable, failed}, registryUnreadable},
        {{badArguments, registryUnreadable}, badArguments},
    };
    for (const auto& c : cases) {
        // Starts from success, the lowest rank, and keeps the worse code at each step. With
        // failed, cancelled, noSuchEntry the first one has to last to the end, so the latest code
        // must not simply win.
        int code = success;
        for (int one : c.codes) code = worseExitCode(code, one);
        EXPECT_EQ(code, c.worst);
    }
}

TEST(CommandLine, ArgumentsAfterTheProgramsOwnName)
{
    // The program's own name is skipped first: up to the closing quote if it is quoted, otherwise
    // up to a blank or tab. Whatever is left counts as an argument unless it is only blanks and
    // tabs.
    const struct {
        const char* commandLine;
        bool arguments;
    } cases[] = {
        {"varnolet.exe", false},
        {"varnolet.exe  \t ", false},
        {"\"C:\\Program Files\\Varnolet\\varnolet.exe\"", false},
        {"\"C:\\Program Files\\Varnolet\\varnolet.exe\" ", false},
        {"", false},
        {"varnolet.exe --list", true},
        {"varnolet.exe\t/?", true},
        {"\"C:\\Program Files\\varnolet.exe\" --list", true},
        {"\"C:\\Program Files\\varnolet.exe\"--list", true}, // the name ends at its closing quote
        {"varnolet.exe \"\"", true},                         // an empty argument is one
        {"\"unclosed name --list", false},                  // the name runs to the end
    };
    for (const auto& c : cases) EXPECT_EQ(hasArguments(c.commandLine), c.arguments) << c.commandLine;
}
