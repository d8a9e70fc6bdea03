// The real program's life: the list and details at start, one instance at a
// time, the settings written at the end, the start-up time with many entries,
// and closing during the wait for an uninstaller.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "programFixture.h"

using namespace e2e;
using namespace testreg;
using namespace testwait;

TEST_F(ProgramTest, ShowsTheListAndDetailsRunsOnceAndSavesItsSettings)
{
    addEntry(L"Contoso", L"Contoso Studio", L"C:\\Contoso\\uninst.exe");
    setString(entryPath(L"Contoso"), L"DisplayVersion", L"4.2.1");
    setString(entryPath(L"Contoso"), L"Publisher", L"Contoso Ltd.");
    setDword(entryPath(L"Contoso"), L"EstimatedSize", 76800);
    setString(entryPath(L"Contoso"), L"DisplayIcon", L"C:\\windows\\notepad.exe,0");
    addEntry(L"{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}", L"Entry name", L"MsiExec.exe /X{1A2B3C4D}");
    setString(productPath(L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D"), L"DisplayName", L"Northwind Suite");
    addEntry(L"KB5001234", L"Security Update for Windows (KB5001234)", L"wusa.exe");
    addEntry(L"Quiet", L"Tailspin Quiet", L"", L"tailspin.exe /S");

    const auto first = start();
    HWND window = waitForMainWindow();
    ASSERT_NE(window, nullptr) << "the main window never showed its list";
    HWND list = child(window, L"ListBox");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(rows(list), (std::vector<std::wstring>{L"Contoso Studio", L"Northwind Suite", L"Tailspin Quiet"}));
    // Contoso's and Tailspin's uninstallers are not on this disk.
    EXPECT_EQ(windowText(child(window, L"msctls_statusbar32")), L"3 items (with 2 broken)");

    SendMessageW(list, LB_SETCURSEL, 0, 0);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(valueBeside(window, L"Registry key :"), L"Contoso");
    EXPECT_EQ(valueBeside(window, L"Version :"), L"4.2.1");
    EXPECT_EQ(valueBeside(window, L"Publisher :"), L"Contoso Ltd.");
    EXPECT_EQ(valueBeside(window, L"Estimated size :"), L"75.00 Mo");
    saveScreenshot(window, L"e2e-main-window.bmp");

    // A second start brings the first one forward and ends at once.
    ShowWindow(window, SW_MINIMIZE);
    const auto second = start();
    EXPECT_EQ(exitCodeOf(second), 0u);
    EXPECT_EQ(mainWindows().size(), 1u);
    EXPECT_TRUE(waitUntil([&] { return !IsIconic(window); }, "the first program's window to be restored"));
    EXPECT_FALSE(IsIconic(window));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(exitCodeNow(first), static_cast<DWORD>(STILL_ACTIVE));

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(exitCodeOf(first), 0u);
    std::ifstream settings(std::filesystem::path(folder_ + L"varnolet.settings"));
    std::stringstream text;
    text << settings.rdbuf();
    EXPECT_NE(text.str().find("[options]"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("language=english.lng"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("hideHotfixes=1"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("left=-1"), std::string::npos) << text.str();
}

TEST_F(ProgramTest, StartsWithAThousandEntries)
{
    for (int i = 0; i < 1000; ++i)
        addEntry(L"Entry" + std::to_wstring(i), L"Program " + std::to_wstring(i), L"uninstall.exe");
    const auto started = std::chrono::steady_clock::now();
    const auto process = start();
    HWND window = waitForMainWindow();
    const auto elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    ASSERT_NE(window, nullptr);
    // No "uninstall.exe" where the system searches: every one is broken,
    // which the window says once the checks have followed the list.
    EXPECT_EQ(windowText(child(window, L"msctls_statusbar32")), L"1000 items (with 1000 broken)");
    std::printf("start-up to a shown, filled and checked window with 1,000 entries: %.0f ms\n", elapsed);
    RecordProperty("startupMilliseconds", static_cast<int>(elapsed));
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(exitCodeOf(process), 0u);
}

TEST_F(ProgramTest, ClosingDuringAWaitEndsTheProgramAndSavesTheSettings)
{
    // The uninstaller leaves its entry, and a file that tells it has run.
    const std::wstring ran = folder_ + L"uninstaller-ran.txt";
    DeleteFileW(ran.c_str());
    addEntry(L"Stays", L"Stays installed", L"C:\\windows\\system32\\cmd.exe /c echo ran>\"" + ran + L"\"");
    const auto process = start();
    HWND window = waitForMainWindow();
    ASSERT_NE(window, nullptr);
    HWND list = child(window, L"ListBox");
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    PostMessageW(childWithText(window, L"&Uninstall"), BM_CLICK, 0, 0);
    // The uninstaller has run (its file is written and closed) and its entry
    // stays: the program keeps waiting, and answers its messages meanwhile.
    std::string written;
    ASSERT_TRUE(waitForClosedFile(ran, written)) << "the uninstaller never ran";
    ASSERT_TRUE(roundTrip(window));
    EXPECT_EQ(exitCodeNow(process), static_cast<DWORD>(STILL_ACTIVE));
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(exitCodeOf(process), 0u);
    EXPECT_NE(GetFileAttributesW((folder_ + L"varnolet.settings").c_str()), INVALID_FILE_ATTRIBUTES);
}
