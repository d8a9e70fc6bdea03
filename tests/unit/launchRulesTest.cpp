#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "actions/launchRules.h"

namespace {

// The files of a made-up disk, with a program planted where a shorter
// reading of an unquoted path would find it.
const std::set<std::string> files = {
    "C:\\Program Files\\App\\uninstall.exe",
    "C:\\Program.exe", // planted
    "C:\\Program Files\\Tool\\setup",
    "C:\\Apps\\My Tool\\run.exe",
    "C:\\Apps\\My.exe", // planted
    "C:\\Apps\\Dotted.Name.exe",
    "C:\\x\\un.exe",
    "\\\\host\\share\\un.exe",
    "uninstall.exe",
};

bool onDisk(const std::string& path)
{
    return files.count(path) > 0;
}

} // namespace

TEST(ExplicitProgram, TakesTheLongestReadingThatIsAFile)
{
    const struct {
        const char* line;
        std::optional<std::pair<std::string, std::string>> parts; // program, arguments
    } cases[] = {
        {"C:\\Program Files\\App\\uninstall.exe /S", {{"C:\\Program Files\\App\\uninstall.exe", "/S"}}},
        {"C:\\Program Files\\App\\uninstall.exe", {{"C:\\Program Files\\App\\uninstall.exe", ""}}},
        {"C:\\Apps\\My Tool\\run.exe  --all  x", {{"C:\\Apps\\My Tool\\run.exe", "--all  x"}}},
        // ".exe" appended to a name without an extension, as the system does.
        {"C:\\Program Files\\App\\uninstall /S", {{"C:\\Program Files\\App\\uninstall.exe", "/S"}}},
        {"C:\\Apps\\My Tool\\run", {{"C:\\Apps\\My Tool\\run.exe", ""}}},
        // A file without extension that exists as it is.
        {"C:\\Program Files\\Tool\\setup /remove", {{"C:\\Program Files\\Tool\\setup", "/remove"}}},
        // Blanks around the line, tabs, a UNC path.
        {"  C:\\x\\un.exe\t/x  ", {{"C:\\x\\un.exe", "/x"}}},
        {"\\\\host\\share\\un.exe /q", {{"\\\\host\\share\\un.exe", "/q"}}},
        // Only the planted reading exists: it is what the system would run too.
        {"C:\\Program Files\\Missing\\uninstall.exe /S", {{"C:\\Program.exe", "Files\\Missing\\uninstall.exe /S"}}},
        // A name with an extension gets no ".exe": "C:\Apps\Dotted.Name" is no reading of the file.
        {"C:\\Apps\\Dotted.Name /x", std::nullopt},
        // Left to the system: quoted, relative, nothing found, empty.
        {"\"C:\\Program Files\\App\\uninstall.exe\" /S", std::nullopt},
        {"uninstall.exe /S", std::nullopt},
        {"MsiExec.exe /X{1A2B3C4D}", std::nullopt},
        {"D:\\Nothing Here\\at all.exe", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parts = explicitProgram(c.line, onDisk);
        ASSERT_EQ(parts.has_value(), c.parts.has_value()) << c.line;
        if (!parts) continue;
        EXPECT_EQ(parts->program, c.parts->first) << c.line;
        EXPECT_EQ(parts->arguments, c.parts->second) << c.line;
        EXPECT_TRUE(parts->named) << c.line;
    }
}

TEST(ExplicitProgram, LooksNoFurtherThanTheLongestFile)
{
    std::vector<std::string> asked;
    const auto parts = explicitProgram("C:\\Program Files\\App\\uninstall.exe /S", [&](const std::string& path) {
        asked.push_back(path);
        return onDisk(path);
    });
    ASSERT_TRUE(parts);
    // The whole line first (with ".exe", its last name having no dot), then
    // the longest prefix, which is the file: the planted C:\Program.exe is never looked at.
    EXPECT_EQ(asked, (std::vector<std::string>{"C:\\Program Files\\App\\uninstall.exe /S",
                                               "C:\\Program Files\\App\\uninstall.exe /S.exe",
                                               "C:\\Program Files\\App\\uninstall.exe"}));
}

TEST(CommandParts, SplitsTheWayTheShellTakesThem)
{
    const struct {
        const char* line;
        const char* program;
        const char* arguments;
        bool named;
    } cases[] = {
        {"\"C:\\Program Files\\App\\uninstall.exe\" /S /x", "C:\\Program Files\\App\\uninstall.exe", "/S /x", false},
        {"\"C:\\Program Files\\App\\uninstall.exe\"", "C:\\Program Files\\App\\uninstall.exe", "", false},
        {"\"C:\\never closed\\un.exe /S", "C:\\never closed\\un.exe /S", "", false},
        {"C:\\Program Files\\App\\uninstall.exe /S", "C:\\Program Files\\App\\uninstall.exe", "/S", true},
        {"MsiExec.exe /X{1A2B3C4D}", "MsiExec.exe", "/X{1A2B3C4D}", false},
        {"D:\\Nothing Here\\at all.exe /q", "D:\\Nothing", "Here\\at all.exe /q", false},
        {"", "", "", false},
    };
    for (const auto& c : cases) {
        const CommandParts parts = commandParts(c.line, onDisk);
        EXPECT_EQ(parts.program, c.program) << c.line;
        EXPECT_EQ(parts.arguments, c.arguments) << c.line;
        EXPECT_EQ(parts.named, c.named) << c.line;
    }
    EXPECT_EQ(quotedCommandLine({"C:\\Program Files\\App\\uninstall.exe", "/S"}),
              "\"C:\\Program Files\\App\\uninstall.exe\" /S");
    EXPECT_EQ(quotedCommandLine({"C:\\x\\un.exe", ""}), "\"C:\\x\\un.exe\"");
}

TEST(AfterLaunch, OnlyAMissingFileOffersRemovalAndElevationGoesThroughTheShell)
{
    const struct {
        std::uint32_t error;
        bool throughShell;
        AfterLaunch next;
    } cases[] = {
        {0, false, AfterLaunch::wait},
        {0, true, AfterLaunch::wait},
        {launchErrorFileNotFound, false, AfterLaunch::offerRemoval},
        {launchErrorPathNotFound, false, AfterLaunch::offerRemoval},
        {launchErrorFileNotFound, true, AfterLaunch::offerRemoval},
        {5, false, AfterLaunch::showError},   // access denied, or a folder
        {193, false, AfterLaunch::showError}, // not a program
        {launchErrorElevationRequired, false, AfterLaunch::startThroughShell},
        {launchErrorElevationRequired, true, AfterLaunch::showError}, // never round again
        {launchErrorCancelled, true, AfterLaunch::nothing},           // the user said no to the consent
        {launchErrorCancelled, false, AfterLaunch::showError},
        {1455, false, AfterLaunch::showError},
    };
    for (const auto& c : cases)
        EXPECT_EQ(afterLaunch(c.error, c.throughShell), c.next) << c.error << (c.throughShell ? " (shell)" : "");
}

namespace {

// What another made-up disk holds at a path, with folders and no planted
// program; bare names stand for what the system's search finds.
PathKind onDiskWithFolders(const std::string& path)
{
    static const std::set<std::string> folders = {
        "C:\\windows", "C:\\windows\\", "C:\\Program Files", "C:\\Program Files\\App", "C:\\Apps", "C:\\Apps\\Old",
    };
    static const std::set<std::string> files = {
        "C:\\windows\\notepad.exe", "C:\\Program Files\\App\\uninstall.exe",
        "C:\\Apps\\uninst.exe",       "C:\\Apps\\My Tool\\run.exe",
        "notepad.exe",                 "uninstall.exe",
    };
    if (folders.count(path)) return PathKind::folder;
    return files.count(path) ? PathKind::file : PathKind::none;
}

} // namespace

TEST(ProgramNotFound, OffersRemovalOnlyWhenTheProgramIsMissing)
{
    const std::uint32_t notFound = launchErrorFileNotFound, noPath = launchErrorPathNotFound;
    const struct {
        const char* line;
        std::uint32_t error; // the system's answer
        AfterLaunch next;
        std::uint32_t shownError;
        const char* program;
    } cases[] = {
        // Missing: the file, its folder, a name the search does not find.
        {"C:\\Apps\\Gone\\un.exe /S", notFound, AfterLaunch::offerRemoval, notFound, "C:\\Apps\\Gone\\un.exe"},
        {"\"C:\\No Such Folder\\un.exe\" /S", noPath, AfterLaunch::offerRemoval, noPath, "C:\\No Such Folder\\un.exe"},
        {"C:\\Program Files\\Missing Demo\\uninstall.exe /S", notFound, AfterLaunch::offerRemoval, notFound,
         "C:\\Program"},
        {"nosuch.exe /x", notFound, AfterLaunch::offerRemoval, notFound, "nosuch.exe"},
        {"", notFound, AfterLaunch::offerRemoval, notFound, ""},
        // A folder where the program should be: no program at all.
        {"C:\\windows", notFound, AfterLaunch::showError, launchErrorBadExeFormat, "C:\\windows"},
        {"C:\\windows /x", notFound, AfterLaunch::showError, launchErrorBadExeFormat, "C:\\windows"},
        {"C:\\windows\\ /x", notFound, AfterLaunch::showError, launchErrorBadExeFormat, "C:\\windows\\"},
        {"\"C:\\Program Files\"", noPath, AfterLaunch::showError, launchErrorBadExeFormat, "C:\\Program Files"},
        {"  C:\\Program Files  ", notFound, AfterLaunch::showError, launchErrorBadExeFormat, "C:\\Program Files"},
        {"C:\\Program Files\\App /S", notFound, AfterLaunch::showError, launchErrorBadExeFormat,
         "C:\\Program Files\\App"},
        // A folder that is only the start of a longer path is no reading of the program.
        {"C:\\Apps\\Old Tool\\un.exe /S", notFound, AfterLaunch::offerRemoval, notFound, "C:\\Apps\\Old"},
        // A quote out of place before an existing file: the line as written is shown.
        {"\"C:\\windows\\notepad.exe", notFound, AfterLaunch::showError, launchErrorInvalidName,
         "\"C:\\windows\\notepad.exe"},
        {"\"C:\\windows\\notepad", notFound, AfterLaunch::showError, launchErrorInvalidName, "\"C:\\windows\\notepad"},
        {"\"C:\\Program Files\\App\\uninstall.exe /S", notFound, AfterLaunch::showError, launchErrorInvalidName,
         "\"C:\\Program Files\\App\\uninstall.exe /S"},
        {"C:\\Apps\\uninst.exe\" /S", notFound, AfterLaunch::showError, launchErrorInvalidName,
         "C:\\Apps\\uninst.exe\" /S"},
        {"C:\\Program Files\\App\\uninstall.exe\" /S", noPath, AfterLaunch::showError, launchErrorInvalidName,
         "C:\\Program Files\\App\\uninstall.exe\" /S"},
        {"notepad.exe\" /p", notFound, AfterLaunch::showError, launchErrorInvalidName, "notepad.exe\" /p"},
        // ... and before a missing one, or a quote in the arguments of a missing one.
        {"\"C:\\Apps\\Gone\\un.exe /S", notFound, AfterLaunch::offerRemoval, notFound, "C:\\Apps\\Gone\\un.exe /S"},
        {"C:\\Apps\\Gone\\un.exe\" /S", notFound, AfterLaunch::offerRemoval, notFound, "C:\\Apps\\Gone\\un.exe\""},
        {"\"C:\\Apps\\Gone\\un.exe\" /name=\"a b", notFound, AfterLaunch::offerRemoval, notFound,
         "C:\\Apps\\Gone\\un.exe"},
        // The program is there: the system's own answer is shown.
        {"\"C:\\Program Files\\App\\uninstall.exe\" /S", notFound, AfterLaunch::showError, notFound,
         "C:\\Program Files\\App\\uninstall.exe"},
        {"C:\\Apps\\My Tool\\run /x", noPath, AfterLaunch::showError, noPath, "C:\\Apps\\My Tool\\run.exe"},
        {"uninstall.exe /S", notFound, AfterLaunch::showError, notFound, "uninstall.exe"},
    };
    for (const auto& c : cases) {
        const LaunchResult result = programNotFound(c.line, c.error, onDiskWithFolders);
        EXPECT_EQ(result.next, c.next) << c.line;
        EXPECT_EQ(result.error, c.shownError) << c.line;
        EXPECT_EQ(result.program, c.program) << c.line;
        // The two faults that get words of their own, by the code they carry.
        const auto fault = c.next != AfterLaunch::showError ? LaunchResult::Fault::none
                           : c.shownError == launchErrorBadExeFormat ? LaunchResult::Fault::folder
                           : c.shownError == launchErrorInvalidName ? LaunchResult::Fault::misplacedQuote
                                                                    : LaunchResult::Fault::none;
        EXPECT_EQ(result.fault, fault) << c.line;
    }
}
