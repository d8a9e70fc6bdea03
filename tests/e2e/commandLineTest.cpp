// The command line of the real program beside its window: it answers while
// the window is open, hands nothing over to it, never makes a window of its
// own, and its changes show in the open window's list. Its output and the
// CSV and JSON formats are read back by tests/e2e/cli_test.py.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "../win32/testRegistry.h"
#include "programFixture.h"

using namespace e2e;
using namespace testreg;
using namespace testwait;

namespace {

struct WindowsOf {
    DWORD process;
    std::vector<HWND> found;
};

BOOL CALLBACK collectWindowOf(HWND window, LPARAM lparam)
{
    auto& search = *reinterpret_cast<WindowsOf*>(lparam);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search.process) search.found.push_back(window);
    return TRUE;
}

// Every top-level window of the process, shown or hidden, message-only ones too.
std::vector<HWND> windowsOf(DWORD process)
{
    WindowsOf search{process, {}};
    EnumWindows(collectWindowOf, reinterpret_cast<LPARAM>(&search));
    HWND messageOnly = nullptr;
    while ((messageOnly = FindWindowExW(HWND_MESSAGE, messageOnly, nullptr, nullptr)))
        collectWindowOf(messageOnly, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool listShows(HWND list, const std::wstring& name)
{
    for (const auto& row : rows(list))
        if (row == name) return true;
    return false;
}

} // namespace

using CommandLineTest = ProgramTest;

TEST_F(CommandLineTest, RunsBesideTheOpenWindowAndItsChangesShowThere)
{
    addEntry(L"Contoso", L"Contoso Studio", L"C:\\Contoso\\uninstall.exe");
    addEntry(L"Fabrikam", L"Fabrikam Reader", L"C:\\Fabrikam\\uninstall.exe");
    const PROCESS_INFORMATION window = start();
    HWND main = waitForMainWindow();
    ASSERT_TRUE(main);
    HWND list = child(main, L"ListBox");
    ASSERT_TRUE(listShows(list, L"Contoso Studio"));

    // Answered by this process, not handed over to the running one.
    const CommandLineRun listed = runCommandLine(L"/list /format:csv /filter:contoso");
    EXPECT_EQ(listed.exitCode, 0u) << listed.err;
    EXPECT_EQ(listed.err, "");
    EXPECT_NE(listed.out.find("\r\nHKLM64\\Contoso,Contoso Studio,"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("Fabrikam"), std::string::npos) << listed.out;
    EXPECT_EQ(exitCodeNow(window), STILL_ACTIVE);
    EXPECT_EQ(mainWindows().size(), 1u);
    EXPECT_FALSE(windowsOf(window.dwProcessId).empty()); // the search finds a program's windows

    // A removal from the command line: the open window's list follows.
    const CommandLineRun removed = runCommandLine(L"/remove HKLM64\\Contoso");
    EXPECT_EQ(removed.exitCode, 0u) << removed.err;
    EXPECT_EQ(removed.out, "");
    EXPECT_NE(removed.err.find("removed; its backup is "), std::string::npos) << removed.err;
    EXPECT_TRUE(waitUntil([&] { return !listShows(list, L"Contoso Studio"); }, "the window's list to lose the entry"));
    EXPECT_TRUE(listShows(list, L"Fabrikam Reader"));
}

TEST_F(CommandLineTest, MakesNoWindowWhileItWaitsAndGivesUpAtItsTimeout)
{
    // An uninstaller that leaves its entry in place.
    addEntry(L"Stays", L"Stays Installed", L"\"" + windowsPath(VARNOLET_WITNESS) + L"\" /busy 100");
    const auto started = GetTickCount64();
    const CommandLineProcess waiting = startCommandLine(L"/uninstall HKLM64\\Stays /timeout:3");
    ASSERT_TRUE(waiting.process.hProcess);
    // Looked at all through its wait: no window, not even a hidden one.
    std::vector<HWND> seen;
    while (WaitForSingleObject(waiting.process.hProcess, 50) == WAIT_TIMEOUT && GetTickCount64() - started < 30000) {
        const auto windows = windowsOf(waiting.process.dwProcessId);
        seen.insert(seen.end(), windows.begin(), windows.end());
    }
    const CommandLineRun run = finishCommandLine(waiting);
    EXPECT_TRUE(seen.empty()) << seen.size() << " window(s) seen";
    EXPECT_EQ(run.exitCode, 1603u) << run.err;
    EXPECT_GE(GetTickCount64() - started, 3000u);
    EXPECT_NE(run.err.find("still there after 3 s"), std::string::npos) << run.err;
    EXPECT_TRUE(keyExists(entryPath(L"Stays")));
}
