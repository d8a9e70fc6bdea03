// The real program on drives of every kind, in the prefix that
// cmake/drives-prefix.sh makes with Wine's drive settings: a network drive
// is never looked at, a drive without its medium and a letter without a
// drive leave their entries not known, and the pane says why; neither is
// listed as broken.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>

#include "../win32/testRegistry.h"
#include "programFixture.h"

using namespace e2e;
using namespace testreg;
using namespace testwait;

TEST_F(ProgramTest, EntriesOnANetworkDriveOrADriveWithoutItsMediumAreNotBroken)
{
    addEntry(L"Network", L"On network", L"\"N:\\Tools\\uninstall.exe\" /S");
    setString(entryPath(L"Network"), L"InstallLocation", L"N:\\Tools");
    addEntry(L"NoDisc", L"No disc", L"\"D:\\Setup\\setup.exe\"");
    addEntry(L"DiscFolder", L"Disc folder", L"notepad.exe");
    setString(entryPath(L"DiscFolder"), L"InstallLocation", L"E:\\Setup");
    addEntry(L"NoDrive", L"No drive", L"\"Q:\\App\\u.exe\"");
    addEntry(L"DiscIn", L"Disc in", L"\"F:\\Setup\\setup.exe\"");
    addEntry(L"DiscInGone", L"Disc in, gone", L"\"F:\\Gone\\u.exe\"");

    const CommandLineRun run = runCommandLine(L"/list /broken");
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.out, "Disc in, gone\r\n");

    start();
    HWND window = waitForMainWindow();
    ASSERT_NE(window, nullptr) << "the main window never showed its list";
    EXPECT_EQ(windowText(child(window, L"msctls_statusbar32")), L"6 items (with 1 broken)");
    HWND list = child(window, L"ListBox");
    ASSERT_NE(list, nullptr);
    std::map<std::wstring, std::wstring> found;
    for (const std::wstring& row : rows(list)) {
        EXPECT_TRUE(selectRow(window, list, row));
        const std::wstring problem = valueBeside(window, L"Problem :");
        if (!problem.empty()) found[row] = problem;
    }
    const std::map<std::wstring, std::wstring> expected = {
        {L"No disc", L"Not known: drive D: holds no medium (D:\\Setup\\setup.exe)"},
        {L"Disc folder", L"Not known: drive E: holds no medium (E:\\Setup)"},
        {L"No drive", L"Not known: there is no drive Q: (Q:\\App\\u.exe)"},
        {L"Disc in, gone", L"Uninstaller missing: F:\\Gone\\u.exe"},
    };
    EXPECT_EQ(found, expected);
}
