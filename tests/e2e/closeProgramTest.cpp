// The window closed while the checks are stuck on a path that takes 30 s
// to look at (the preload library slows every file call on a path that
// holds the marker this test runs with): the process ends within a second
// or two, its settings written before, and a start that follows shows its
// own window instead of waiting for the one that is ending.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "programFixture.h"

using namespace e2e;
using namespace testreg;
using namespace testwait;

namespace {

using Clock = std::chrono::steady_clock;

// The path's Unix form holds the marker that the test's environment names.
const wchar_t* const stuckUninstaller = L"C:\\VarnoletSlowPath\\uninstall.exe";

bool reading(HWND window)
{
    static const UINT readingNow = RegisterWindowMessageW(L"VarnoletReading");
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(window, readingNow, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer) && answer != 0;
}

bool fileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

TEST_F(ProgramTest, ClosingWhileACheckIsStuckEndsAtOnceAndTheNextStartShows)
{
    // More entries than a reading checks before it shows its list, one of
    // them on the stuck path.
    for (int i = 0; i < 17; ++i) addEntry(L"Entry" + std::to_wstring(i), L"Program " + std::to_wstring(i), L"notepad.exe");
    addEntry(L"Stuck", L"Stuck program", stuckUninstaller);
    const std::wstring settings = folder_ + L"varnolet.settings";

    const auto first = start();
    HWND window = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto windows = mainWindows();
            window = windows.empty() || !IsWindowVisible(windows[0]) ? nullptr : windows[0];
            return window && snapshotsShown(window) >= 1;
        },
        "the list to show"));
    // The checks are under way, and after a moment held in the stuck path.
    ASSERT_TRUE(reading(window));
    Sleep(500);
    ASSERT_TRUE(reading(window));
    ASSERT_FALSE(fileExists(settings));

    const auto closed = Clock::now();
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return !IsWindowVisible(window); }, "the window to close"));
    const DWORD ended = WaitForSingleObject(first.hProcess, 15000);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - closed).count();
    std::printf("process ended %lld ms after its window was closed during a stuck check\n", took);
    EXPECT_EQ(ended, WAIT_OBJECT_0);
    EXPECT_LT(took, 2500);
    EXPECT_EQ(exitCodeNow(first), 0u);
    // Written as the window closed, not when the stuck look returns.
    EXPECT_TRUE(fileExists(settings));

    // A start 1.5 s after a window closed during a stuck check shows its
    // own window; so does one started while the former is still ending.
    for (const int after : {1500, 50}) {
        SCOPED_TRACE("started " + std::to_string(after) + " ms after the close");
        const auto running = start();
        window = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto windows = mainWindows();
                window = windows.size() == 1 && IsWindowVisible(windows[0]) ? windows[0] : nullptr;
                return window && snapshotsShown(window) >= 1;
            },
            "the list to show"));
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        EXPECT_EQ(owner, running.dwProcessId);
        ASSERT_TRUE(reading(window));
        Sleep(500);
        PostMessageW(window, WM_CLOSE, 0, 0);
        ASSERT_TRUE(waitUntil([&] { return !IsWindowVisible(window); }, "the window to close"));
        Sleep(static_cast<DWORD>(after));
        const auto next = start();
        HWND shown = nullptr;
        EXPECT_TRUE(waitUntil(
            [&] {
                for (HWND candidate : mainWindows()) {
                    DWORD id = 0;
                    GetWindowThreadProcessId(candidate, &id);
                    if (id == next.dwProcessId && IsWindowVisible(candidate)) shown = candidate;
                }
                return shown != nullptr;
            },
            "the next start's window to show", std::chrono::milliseconds(15000)));
        EXPECT_EQ(WaitForSingleObject(running.hProcess, 5000), WAIT_OBJECT_0);
        if (shown) PostMessageW(shown, WM_CLOSE, 0, 0);
        EXPECT_EQ(WaitForSingleObject(next.hProcess, 15000), WAIT_OBJECT_0);
    }
}
