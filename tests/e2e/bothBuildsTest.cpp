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
    // its details show for it, and closes it again.
    std::vector<Row> shownRows(const std::wstring& program, bool wow64)
    {
        std::vector<Row> shown;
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
        }
        status_ = windowText(child(window, L"msctls_statusbar32"));
        PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(exitCodeOf(process), 0u);
        return shown;
    }

    std::wstring program64_, program32_, status_;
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
