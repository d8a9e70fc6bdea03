#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>

#include "registry/entryChecks.h"
#include "registry/entryRules.h"

// GoogleTest finds this overload through the namespace of its argument, so it stays outside the
// unnamed namespace below. With it, a failed comparison shows the kind as a number and the subject
// as text.
void PrintTo(const EntryProblem& problem, std::ostream* out)
{
    *out << "{kind " << static_cast<int>(problem.kind) << ", \"" << problem.subject << "\"}";
}

namespace {

using Kind = EntryProblem::Kind;

// A made-up machine: its files and folders, what the program search finds,
// the Installer's products and the environment. Every path the checks look
// at is noted, so that a test can tell what was (never) looked at.
struct Machine {
    std::set<std::string> files = {
        "C:\\Program Files\\App\\uninstall.exe",
        "C:\\Program Files\\Tool\\setup",
        "C:\\Apps\\My Tool\\run.exe",
        "C:\\Windows\\System32\\msiexec.exe",
        "C:\\Windows\\System32\\rundll32.exe",
        "C:\\Common\\Setup Helper.dll",
        "C:\\Common\\helper.dll",
        "C:\\Program Files (x86)\\Old\\un.exe",
    };
    std::set<std::string> folders = {"C:\\", "C:\\Program Files", "C:\\Program Files\\App", "C:\\Apps\\My Tool",
                                      "C:\\Windows\\System32", "C:\\Common"};
    std::set<std::string> searchable = {"msiexec.exe", "rundll32.exe", "shell32.dll", "cmd.exe"};
    std::set<std::string> products = {packProductCode(std::string_view("{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}"))};
    std::map<std::string, std::string> environment = {{"ProgramFiles", "C:\\Program Files"},
                                                      {"SystemRoot", "C:\\Windows"},
                                                      {"Remote", "\\\\server\\share"}};
    bool installerKnowable = true;
    // Drives that are not local ones; a drive asked about is noted.
    std::map<char, DriveState> drives = {{'N', DriveState::network},
                                         {'D', DriveState::notReady},
                                         {'Q', DriveState::missing},
                                         {'S', DriveState::tooSlow}};
    std::vector<char> drivesAsked;
    // Paths and names that take too long to look at.
    std::set<std::string> slow;
    std::vector<std::string> looked;

    CheckSystem system()
    {
        CheckSystem check;
        check.pathKind = [this](const std::string& path) -> std::optional<PathKind> {
            looked.push_back(path);
            if (slow.count(path)) return std::nullopt;
            if (files.count(path)) return PathKind::file;
            return folders.count(path) ? PathKind::folder : PathKind::none;
        };
        check.onSearchPath = [this](const std::string& name, std::string_view extension) -> std::optional<bool> {
            if (slow.count(name)) return std::nullopt;
            const std::string lower = asciiLower(name);
            return searchable.count(lower) > 0 ||
                   (lower.find('.') == std::string::npos && searchable.count(lower + std::string(extension)) > 0);
        };
        check.productKnown = [this](const std::string& packed) -> std::optional<bool> {
            if (!installerKnowable) return std::nullopt;
            return products.count(asciiUpper(packed)) > 0; // key names compare without case
        };
        check.drive = [this](char letter) {
            drivesAsked.push_back(letter);
            const auto found = drives.find(letter);
            return found == drives.end() ? DriveState::local : found->second;
        };
        check.environment = [this](const std::string& name) -> std::optional<std::string> {
            const auto found = environment.find(name);
            if (found == environment.end()) return std::nullopt;
            return found->second;
        };
        return check;
    }
};

} // namespace

// For "%Unset%SystemRoot%" the first name is not set, so its opening "%" stays as plain text and
// the search goes on behind it. The second "%" then opens "%SystemRoot%", which gives
// "%UnsetC:\Windows".
TEST(ExpandReferences, ReplacesTheVariablesThatAreSet)
{
    Machine machine;
    // Copied out of a temporary CheckSystem. The copy stays usable because it points to the
    // machine, which lives until the end of the test.
    const EnvironmentLookup lookup = machine.system().environment;
    const struct {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"%ProgramFiles%\\App\\un.exe", "C:\\Program Files\\App\\un.exe"},
        {"%SystemRoot%\\%ProgramFiles%", "C:\\Windows\\C:\\Program Files"},
        {"%Unset%\\x", "%Unset%\\x"},
        // The closing "%" of an unset reference may open the next one.
        {"%Unset%SystemRoot%", "%UnsetC:\\Windows"},
        {"100% sure", "100% sure"},
        {"%%", "%%"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(expandReferences(c.text, lookup), c.expanded) << c.text;
}

TEST(CheckUninstallCommand, FindsTheMissingProgramInEachForm)
{
    // The column "expandable" tells REG_EXPAND_SZ from REG_SZ. The same text can give different
    // results: with it, "%ProgramFiles%" becomes a path that is checked; without it, the "%" stays
    // and nothing is checked. An unset variable leaves its "%" behind as well, so that row also
    // expects no problem.
    const struct {
        const char* line;
        bool expandable;
        Kind kind;
        const char* subject;
    } cases[] = {
        // Quoted paths.
        {"\"C:\\Program Files\\App\\uninstall.exe\" /S", false, Kind::none, ""},
        {"\"C:\\Program Files\\Gone\\uninstall.exe\" /S", false, Kind::programMissing,
         "C:\\Program Files\\Gone\\uninstall.exe"},
        {"  \"C:\\Program Files\\Tool\\setup\"", false, Kind::none, ""},
        // ".exe" added to a name without an extension, as the system does.
        {"\"C:\\Program Files\\App\\uninstall\"", false, Kind::none, ""},
        // A folder is no program.
        {"\"C:\\Program Files\\App\"", false, Kind::programMissing, "C:\\Program Files\\App"},
        // Unquoted paths with blanks: any reading that is a file will do.
        {"C:\\Program Files\\App\\uninstall.exe /S", false, Kind::none, ""},
        {"C:\\Apps\\My Tool\\run.exe --remove", false, Kind::none, ""},
        {"C:\\Program Files\\Tool\\setup /remove", false, Kind::none, ""},
        {"C:\\Program Files\\Gone\\un.exe /S /log C:\\x.log", false, Kind::programMissing,
         "C:\\Program Files\\Gone\\un.exe"},
        {"C:\\Program Files\\Gone\\uninstall", false, Kind::programMissing, "C:\\Program Files\\Gone\\uninstall"},
        {"C:\\Program Files (x86)\\Old\\un.exe", false, Kind::none, ""},
        // REG_EXPAND_SZ: expanded first; REG_SZ: taken as it is.
        {"\"%ProgramFiles%\\App\\uninstall.exe\"", true, Kind::none, ""},
        {"%ProgramFiles%\\Gone\\uninstall.exe /S", true, Kind::programMissing, "C:\\Program Files\\Gone\\uninstall.exe"},
        {"\"%ProgramFiles%\\App\\uninstall.exe\"", false, Kind::none, ""}, // not checked: the "%" stays
        {"\"%Unset%\\uninstall.exe\"", true, Kind::none, ""},
        // Bare names are looked for where the system searches for programs.
        {"cmd /c del x", false, Kind::none, ""},
        {"cmd.exe /c del x", false, Kind::none, ""},
        {"falcon.exe /uninstall", false, Kind::programMissing, "falcon.exe"},
        {"\"falcon.exe\"", false, Kind::programMissing, "falcon.exe"},
        // rundll32: the library before the first comma must be there too.
        {"rundll32.exe C:\\Common\\helper.dll,Uninstall", false, Kind::none, ""},
        {"rundll32 \"C:\\Common\\Setup Helper.dll\",Remove /q", false, Kind::none, ""},
        {"C:\\Windows\\System32\\rundll32.exe C:\\Common\\Setup Helper.dll,Remove", false, Kind::none, ""},
        {"RunDll32.exe shell32.dll,Control_RunDLL", false, Kind::none, ""},
        {"rundll32.exe shell32,Control_RunDLL", false, Kind::none, ""},
        {"rundll32.exe C:\\Gone\\helper.dll,Uninstall", false, Kind::programMissing, "C:\\Gone\\helper.dll"},
        {"rundll32.exe \"C:\\Gone\\Setup Helper.dll\",Remove", false, Kind::programMissing,
         "C:\\Gone\\Setup Helper.dll"},
        {"rundll32.exe gone.dll,Remove", false, Kind::programMissing, "gone.dll"},
        {"\"%SystemRoot%\\System32\\rundll32.exe\" %SystemRoot%\\gone.dll,X", true, Kind::programMissing,
         "C:\\Windows\\gone.dll"},
        // MsiExec: the Installer must know the product.
        {"MsiExec.exe /X{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}", false, Kind::none, ""},
        {"MsiExec.exe /I{1a2b3c4d-5e6f-7a8b-9c0d-e1f2a3b4c5d6}", false, Kind::none, ""},
        {"MsiExec.exe /X{99999999-5E6F-7A8B-9C0D-E1F2A3B4C5D6}", false, Kind::productUnknown,
         "{99999999-5E6F-7A8B-9C0D-E1F2A3B4C5D6}"},
        {"msiexec /qn /x {99999999-5E6F-7A8B-9C0D-E1F2A3B4C5D6} /norestart", false, Kind::productUnknown,
         "{99999999-5E6F-7A8B-9C0D-E1F2A3B4C5D6}"},
        {"C:\\Windows\\System32\\msiexec.exe -i{99999999-5E6F-7A8B-9C0D-E1F2A3B4C5D6}", false,
         Kind::productUnknown, "{99999999-5E6F-7A8B-9C0D-E1F2A3B4C5D6}"},
        {"MsiExec.exe /uninstall \"{99999999-5E6F-7A8B-9C0D-E1F2A3B4C5D6}\"", false, Kind::productUnknown,
         "{99999999-5E6F-7A8B-9C0D-E1F2A3B4C5D6}"},
        // A package file, or no code at all: nothing to ask the Installer.
        {"MsiExec.exe /x C:\\Windows\\Installer\\1a2b.msi", false, Kind::none, ""},
        {"MsiExec.exe /qn", false, Kind::none, ""},
        {"MsiExec.exe /X{not a code}", false, Kind::none, ""},
        // Not checked: relative paths with a folder, network paths, devices, stray quotes.
        {"sub\\uninstall.exe", false, Kind::none, ""},
        {"\\\\server\\share\\un.exe /S", false, Kind::none, ""},
        {"\"\\\\server\\share\\un.exe\"", false, Kind::none, ""},
        {"%Remote%\\un.exe", true, Kind::none, ""},
        {"\\\\.\\C:\\un.exe", false, Kind::none, ""},
        {"\\\\?\\C:\\Program Files\\Gone\\un.exe", false, Kind::none, ""},
        {"\"C:\\Gone\\NUL\"", false, Kind::none, ""},
        {"C:\\Gone\\COM1", false, Kind::none, ""},
        {"\"C:\\Program Files\\Gone\\un.exe", false, Kind::none, ""},
        {"C:\\Program Files\\Gone\\un.exe\" /S", false, Kind::none, ""},
        {"", false, Kind::none, ""},
        {"   ", false, Kind::none, ""},
    };
    for (const auto& c : cases) {
        // A new machine for each row keeps the rows independent, and it outlives the CheckSystem,
        // which lasts only for the call.
        Machine machine;
        const EntryProblem problem = checkUninstallCommand(c.line, c.expandable, machine.system());
        EXPECT_EQ(problem, (EntryProblem{c.kind, c.subject})) << c.line;
    }
}

// One machine serves all the calls, so its list gathers the paths of every one. The results are
// dropped on purpose, as Kind::none would not show whether a path had been asked about. In the
// last command the program is local and only an argument names a server, so local paths may well
// appear on the list.
TEST(CheckUninstallCommand, NeverLooksAtANetworkPathOrADevice)
{
    Machine machine;
    for (const char* line : {"\\\\server\\share\\un.exe", "\"\\\\server\\share\\un.exe\" /S", "%Remote%\\un.exe /S",
                             "\\\\.\\pipe\\un", "\\\\?\\UNC\\server\\share\\un.exe", "\"C:\\Gone\\CON\"",
                             "C:\\Gone\\LPT1.txt", "\\??\\C:\\un.exe", "rundll32.exe \\\\server\\x.dll,Go",
                             "rundll32.exe \\\\.\\x.dll,Go", "C:\\Program Files\\x.exe /log \\\\server\\log"})
        checkUninstallCommand(line, true, machine.system());
    // Install locations follow the same rule in three forms: a network path written out, one that
    // appears only after expansion, and a device name inside a local folder.
    checkInstallLocation("\\\\server\\share\\App", false, machine.system());
    checkInstallLocation("%Remote%\\App", true, machine.system());
    checkInstallLocation("C:\\Apps\\AUX", false, machine.system());
    for (const std::string& path : machine.looked) {
        EXPECT_TRUE(isLocalFilePath(path)) << path;
        // Looks at the prefix directly, so that the test does not rest on isLocalFilePath alone.
        EXPECT_FALSE(path.starts_with("\\\\")) << path;
    }
}

// A network drive letter is a network path: never looked at, never broken.
// A drive without its medium, a letter that no drive has and a path too slow
// to look at leave the check not known (not broken); a reading of the line
// that is found still counts.
TEST(CheckUninstallCommand, DrivesThatCannotTellAndSlowPathsAreNotKnown)
{
    const struct {
        const char* line;
        const char* location;
        Kind command;
        const char* commandSubject;
        Kind folder;
        const char* folderSubject;
    } cases[] = {
        // A network drive, in every form and in lower case: nothing to say.
        {"\"N:\\Apps\\un.exe\" /S", "N:\\Apps", Kind::none, "", Kind::none, ""},
        {"n:\\Apps\\My Tool\\un.exe /S", "\"n:\\Apps\\\"", Kind::none, "", Kind::none, ""},
        {"rundll32.exe N:\\lib\\x.dll,Remove", "", Kind::none, "", Kind::none, ""},
        {"%Share%\\un.exe", "%Share%\\App", Kind::none, "", Kind::none, ""},
        // No medium: not known, whatever the form.
        {"\"D:\\Setup\\setup.exe\"", "D:\\Setup", Kind::driveNotReady, "D:\\Setup\\setup.exe", Kind::driveNotReady,
         "D:\\Setup"},
        {"d:\\Setup Files\\setup.exe /x", "", Kind::driveNotReady, "d:\\Setup Files\\setup.exe", Kind::none, ""},
        {"rundll32.exe \"D:\\lib\\x.dll\",Remove", "", Kind::driveNotReady, "D:\\lib\\x.dll", Kind::none, ""},
        // No such drive.
        {"\"Q:\\App\\un.exe\"", "Q:\\App", Kind::driveMissing, "Q:\\App\\un.exe", Kind::driveMissing, "Q:\\App"},
        // A drive too slow to tell, a path too slow to look at, a bare name
        // too slow to search for.
        {"\"S:\\App\\un.exe\"", "", Kind::pathTooSlow, "S:\\App\\un.exe", Kind::none, ""},
        {"\"C:\\Slow\\un.exe\"", "C:\\Slow", Kind::pathTooSlow, "C:\\Slow\\un.exe", Kind::pathTooSlow, "C:\\Slow"},
        {"C:\\Slow\\un.exe /S", "", Kind::pathTooSlow, "C:\\Slow\\un.exe /S", Kind::none, ""},
        {"slowtool.exe /S", "", Kind::pathTooSlow, "slowtool.exe", Kind::none, ""},
        // A local drive's answer is kept: present, or missing (broken).
        {"\"C:\\Program Files\\App\\uninstall.exe\"", "C:\\Program Files\\App", Kind::none, "", Kind::none, ""},
        {"\"C:\\Gone\\un.exe\"", "C:\\Gone", Kind::programMissing, "C:\\Gone\\un.exe", Kind::folderMissing,
         "C:\\Gone"},
    };
    for (const auto& c : cases) {
        Machine machine;
        machine.environment["Share"] = "N:\\Share";
        machine.slow = {"C:\\Slow\\un.exe", "C:\\Slow", "C:\\Slow\\un.exe /S", "slowtool.exe"};
        const EntryProblem command = checkUninstallCommand(c.line, true, machine.system());
        EXPECT_EQ(command, (EntryProblem{c.command, c.commandSubject})) << c.line;
        EXPECT_FALSE(command.found() && command.notKnown()) << c.line;
        EXPECT_EQ(command.notKnown(), c.command == Kind::driveNotReady || c.command == Kind::driveMissing ||
                                          c.command == Kind::pathTooSlow)
            << c.line;
        const EntryProblem folder = checkInstallLocation(c.location, true, machine.system());
        EXPECT_EQ(folder, (EntryProblem{c.folder, c.folderSubject})) << c.location;
        for (const std::string& path : machine.looked) {
            EXPECT_FALSE(path.size() > 1 && (path[0] == 'N' || path[0] == 'n' || path[0] == 'D' || path[0] == 'd' ||
                                             path[0] == 'Q' || path[0] == 'S') && path[1] == ':')
                << path << " was looked at, for " << c.line;
        }
        // Each drive is asked about by its upper-case letter.
        for (char letter : machine.drivesAsked) EXPECT_TRUE(letter >= 'A' && letter <= 'Z') << letter;
    }
}

// The machine does not have this product, and the same command gives productUnknown when the
// Installer can answer. Taking "cannot tell" for "unknown" would mark working entries as broken.
TEST(CheckUninstallCommand, AnInstallerThatCannotTellMarksNothing)
{
    Machine machine;
    machine.installerKnowable = false;
    EXPECT_FALSE(checkUninstallCommand("MsiExec.exe /X{99999999-5E6F-7A8B-9C0D-E1F2A3B4C5D6}", false,
                                       machine.system())
                     .found());
}

TEST(CheckInstallLocation, FindsAFolderThatIsGone)
{
    const struct {
        const char* location;
        bool expandable;
        Kind kind;
        const char* subject;
    } cases[] = {
        {"C:\\Program Files\\App", false, Kind::none, ""},
        {"C:\\Program Files\\App\\", false, Kind::none, ""},
        {"\"C:\\Program Files\\App\"", false, Kind::none, ""},
        {"C:\\", false, Kind::none, ""},
        // A file where the folder should be is still something there.
        {"C:\\Program Files\\App\\uninstall.exe", false, Kind::none, ""},
        {"C:\\Program Files\\Gone", false, Kind::folderMissing, "C:\\Program Files\\Gone"},
        {"  C:\\Program Files\\Gone\\\\  ", false, Kind::folderMissing, "C:\\Program Files\\Gone"},
        {"\"C:\\Program Files\\Gone\\\"", false, Kind::folderMissing, "C:\\Program Files\\Gone"},
        {"%ProgramFiles%\\Gone", true, Kind::folderMissing, "C:\\Program Files\\Gone"},
        {"%ProgramFiles%\\App", true, Kind::none, ""},
        {"%ProgramFiles%\\Gone", false, Kind::none, ""},
        // Not checked.
        {"", false, Kind::none, ""},
        {"Gone", false, Kind::none, ""},
        {"\\\\server\\share\\Gone", false, Kind::none, ""},
    };
    for (const auto& c : cases) {
        Machine machine;
        EXPECT_EQ(checkInstallLocation(c.location, c.expandable, machine.system()), (EntryProblem{c.kind, c.subject}))
            << c.location;
    }
}
