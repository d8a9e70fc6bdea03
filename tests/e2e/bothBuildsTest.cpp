// The 64-bit and the 32-bit program, each started on the same seeded prefix,
// show the same list: the entries of all three places (HKLM in its 64-bit
// view, HKLM in its 32-bit view under WOW6432Node, and HKCU), whichever view
// the program itself sees. Both are the real executables of the two builds:
// this one's, and the i686 build's from its build folder. They run one after
// the other, since a second start hands over to the running instance.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../win32/testRegTree.h"
#include "programFixture.h"

using namespace e2e;
using namespace testreg;
using namespace testwait;

namespace {

// Each entry has a publisher of its own, so that the row it shows can be told
// from the others of the same name.
struct Seeded {
    const Place& place;
    const wchar_t* keyName;
    const wchar_t* displayName;
    const wchar_t* publisher;
};
const Seeded seeded[] = {
    {machine64, L"Contoso", L"Contoso Studio", L"Contoso Ltd."},
    {machine64, L"Litware", L"Litware Runtime", L"Litware (64-bit view)"},
    {machine32, L"Fabrikam", L"Fabrikam Reader", L"Fabrikam Inc."},
    // The same key name and display name as in the 64-bit view: a second row.
    {machine32, L"Litware", L"Litware Runtime", L"Litware (32-bit view)"},
    {currentUser, L"Northwind", L"Northwind Notes", L"Northwind Traders"},
};

// A row as the program shows it: its text, and the publisher that the
// details show when it is selected.
using Row = std::pair<std::wstring, std::wstring>;

class BothBuildsTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        program64_ = program_;
        const std::wstring built32 = windowsPath(VARNOLET_EXE32);
        if (GetFileAttributesW(built32.c_str()) == INVALID_FILE_ATTRIBUTES) {
            if (!thirtyTwoBitCodeStarts()) GTEST_SKIP() << "no i686 build, and 32-bit code does not start here";
            FAIL() << "no i686 build at " << VARNOLET_EXE32 << " (scripts/test builds it before the tests)";
        }
        // A folder of its own, so that each program keeps its own settings.
        const std::wstring folder32 = folder_ + L"i686\\";
        CreateDirectoryW(folder32.c_str(), nullptr);
        program32_ = folder32 + L"varnolet.exe";
        ASSERT_TRUE(CopyFileW(built32.c_str(), program32_.c_str(), FALSE));
        DeleteFileW((folder32 + L"varnolet.settings").c_str());
    }

    static void seed(const Seeded& entry)
    {
        addEntryAt(entry.place, entry.keyName, entry.displayName,
                   std::wstring(L"C:\\") + entry.keyName + L"\\uninstall.exe");
        regtree::setValue(entry.place.root, entry.place.entryPath(entry.keyName), L"Publisher", REG_SZ,
                          regtree::utf16(entry.publisher), entry.place.view);
    }

    // Whether a 32-bit program starts here: the prefix's own 32-bit command
    // interpreter runs and says so by its exit code.
    static bool thirtyTwoBitCodeStarts()
    {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        std::wstring commandLine = L"cmd.exe /c exit 7";
        if (!CreateProcessW(L"C:\\windows\\syswow64\\cmd.exe", commandLine.data(), nullptr, nullptr, FALSE,
                            CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process))
            return false;
        DWORD code = 0;
        if (!waitForExit(process.hProcess, "the 32-bit command interpreter to end")) TerminateProcess(process.hProcess, 1);
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        return code == 7;
    }

    // Starts the program, reads every row of its list with the publisher
    // its details show for it (and in problems_ what they say is wrong), and
    // closes it again.
    std::vector<Row> shownRows(const std::wstring& program, bool wow64)
    {
        std::vector<Row> shown;
        problems_.clear();
        program_ = program;
        const PROCESS_INFORMATION process = start();
        BOOL isWow64 = FALSE;
        EXPECT_TRUE(IsWow64Process(process.hProcess, &isWow64));
        EXPECT_EQ(isWow64 != FALSE, wow64) << (wow64 ? "the i686 build runs as a 32-bit process"
                                                     : "this build runs as a 64-bit process");
        HWND window = waitForMainWindow();
        if (!window) return shown;
        HWND list = child(window, L"ListBox");
        const std::vector<std::wstring> texts = rows(list);
        for (size_t i = 0; i < texts.size(); ++i) {
            SendMessageW(list, LB_SETCURSEL, i, 0);
            SendMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(list));
            shown.emplace_back(texts[i], valueBeside(window, L"Publisher :"));
            problems_.push_back(valueBeside(window, L"Problem :"));
        }
        status_ = windowText(child(window, L"msctls_statusbar32"));
        PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(exitCodeOf(process), 0u);
        return shown;
    }

    std::wstring program64_, program32_, status_;
    std::vector<std::wstring> problems_;
};

std::string text(const std::vector<Row>& rows)
{
    std::string out;
    for (const auto& [name, publisher] : rows) {
        out += "\n  ";
        for (wchar_t c : name + L" / " + publisher) out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

} // namespace

TEST_F(BothBuildsTest, BothProgramsShowTheEntriesOfAllThreePlaces)
{
    for (const auto& entry : seeded) seed(entry);
    std::vector<Row> expected;
    for (const auto& entry : seeded) expected.emplace_back(entry.displayName, entry.publisher);
    std::sort(expected.begin(), expected.end());

    const std::vector<Row> rows64 = shownRows(program64_, false);
    const std::wstring status64 = status_;
    const std::vector<Row> rows32 = shownRows(program32_, true);

    // The same rows, in the same order, and the same count under the list.
    auto namesOf = [](const std::vector<Row>& rows) {
        std::vector<std::wstring> names;
        for (const auto& row : rows) names.push_back(row.first);
        return names;
    };
    EXPECT_EQ(namesOf(rows32), namesOf(rows64)) << "64-bit program:" << text(rows64) << "\n32-bit program:"
                                                << text(rows32);
    EXPECT_EQ(status_, status64);
    // Each seeded entry once, in whichever build: all three places.
    for (auto [rows, what] : {std::pair{rows64, "64-bit program"}, std::pair{rows32, "32-bit program"}}) {
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, expected) << what << " shows:" << text(rows) << "\nseeded:" << text(expected);
    }
}

TEST_F(BothBuildsTest, BothProgramsListTheSameOnTheCommandLine)
{
    for (const auto& entry : seeded) seed(entry);
    addEntryAt(currentUser, L"Caf\u00e9, \u65e5\u672c", L"Caf\u00e9, \"\u65e5\u672c\"\r\nTwo", L"C:\\cafe\\un.exe");

    // The same bytes but for the time a JSON list was made.
    auto withoutTime = [](std::string json) {
        const size_t at = json.find("\"createdUtc\": \"");
        if (at != std::string::npos) json.erase(at, json.find('"', at + 15) + 1 - at);
        return json;
    };
    for (const wchar_t* arguments : {L"/list /format:csv", L"/list /format:json", L"/list", L"/list /place:HKLM32"}) {
        SCOPED_TRACE(std::string(arguments, arguments + wcslen(arguments)));
        const CommandLineRun run64 = runCommandLine(arguments, program64_);
        const CommandLineRun run32 = runCommandLine(arguments, program32_);
        EXPECT_EQ(run64.exitCode, 0u) << run64.err;
        EXPECT_EQ(run32.exitCode, 0u) << run32.err;
        EXPECT_FALSE(run64.out.empty());
        EXPECT_EQ(withoutTime(run32.out), withoutTime(run64.out));
    }
    const std::string csv = runCommandLine(L"/list /format:csv", program32_).out;
    for (const char* id : {"HKLM64\\Contoso,", "HKLM64\\Litware,", "HKLM32\\Fabrikam,", "HKLM32\\Litware,",
                           "HKCU\\Northwind,", "\"HKCU\\Caf\xC3\xA9, \xE6\x97\xA5\xE6\x9C\xAC\","})
        EXPECT_NE(csv.find(std::string("\r\n") + id), std::string::npos) << id << " in\n" << csv;
}

// Both builds look at the same disk the same way: the 32-bit program is not
// redirected to SysWOW64, and a %ProgramFiles% expands as a program of the
// entry's own view sees it.
TEST_F(BothBuildsTest, BothProgramsMarkTheSameEntries)
{
    const std::wstring x86 = L"C:\\Program Files (x86)\\Varnolet Both";
    CreateDirectoryW(x86.c_str(), nullptr);
    CloseHandle(CreateFileW((x86 + L"\\un.exe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    const std::wstring expanded = L"%ProgramFiles%\\Varnolet Both\\un.exe";
    for (const Place* place : {&machine64, &machine32}) {
        const std::wstring name = place == &machine64 ? L"Expanded (64-bit view)" : L"Expanded (32-bit view)";
        addEntryAt(*place, L"Expanded", name, L"");
        regtree::setValue(place->root, place->entryPath(L"Expanded"), L"UninstallString", REG_EXPAND_SZ,
                          regtree::utf16(expanded), place->view);
    }
    addEntryAt(machine64, L"System", L"System Tool", L"C:\\windows\\system32\\notepad.exe /uninstall");
    addEntryAt(currentUser, L"Gone", L"Gone Tool", L"\"C:\\Gone\\uninstall.exe\"");
    addEntryAt(machine32, L"Product", L"Stale Product", L"MsiExec.exe /X{99999999-5E6F-7A8B-9C0D-E1F2A3B4C5D6}");

    shownRows(program64_, false);
    const std::vector<std::wstring> problems64 = problems_;
    const std::wstring status64 = status_;
    shownRows(program32_, true);
    EXPECT_EQ(problems_, problems64);
    EXPECT_EQ(status_, status64);
    EXPECT_EQ(status64, L"5 items (with 3 broken)");
    // In the order of the rows: the 32-bit view's, the 64-bit view's, Gone, Stale, System.
    EXPECT_EQ(problems64, (std::vector<std::wstring>{
                              L"", L"Uninstaller missing: C:\\Program Files\\Varnolet Both\\un.exe",
                              L"Uninstaller missing: C:\\Gone\\uninstall.exe",
                              L"Product unknown to Windows Installer: {99999999-5E6F-7A8B-9C0D-E1F2A3B4C5D6}", L""}));
    DeleteFileW((x86 + L"\\un.exe").c_str());
    RemoveDirectoryW(x86.c_str());
}
