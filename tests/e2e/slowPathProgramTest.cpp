// The real program when one uninstaller path takes 20 s to look at: the test
// runs under the slow-path preload library (e2e/shims/slowPath.c), which the
// program started from it inherits, so that its file calls on a path holding
// $VARNOLET_SLOW_MARKER wait $VARNOLET_SLOW_MS first.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <map>

#include "../win32/testRegistry.h"
#include "programFixture.h"

using namespace e2e;
using namespace testreg;
using namespace testwait;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::wstring slowMarker()
{
    wchar_t marker[128] = {};
    GetEnvironmentVariableW(L"VARNOLET_SLOW_MARKER", marker, 128);
    return marker;
}

} // namespace

// 18 entries, one of them on a slow path: the window lists them at once and
// shows the others' marks within seconds, the slow one's Problem row says
// that it is not known; the command line's broken list is done as soon and
// leaves it out.
TEST_F(ProgramTest, OneSlowPathHoldsUpNeitherTheListNorTheOtherMarks)
{
    const std::wstring marker = slowMarker();
    ASSERT_FALSE(marker.empty()) << "run under the slow-path preload library (ctest slow_path_tests)";
    const std::wstring slowPath = L"C:\\" + marker + L"\\uninstall.exe";
    std::map<std::wstring, std::wstring> expected;
    for (int i = 0; i < 17; ++i) {
        const std::wstring name = L"Entry " + std::to_wstring(10 + i);
        const std::wstring gone = L"C:\\Gone\\u" + std::to_wstring(i) + L".exe";
        addEntry(L"Key" + std::to_wstring(i), name, i % 3 == 0 ? L"\"" + gone + L"\"" : L"notepad.exe");
        if (i % 3 == 0) expected[name] = L"Uninstaller missing: " + gone;
    }
    addEntry(L"Slow", L"Entry 15 slow", L"\"" + slowPath + L"\" /S");
    expected[L"Entry 15 slow"] = L"Not known: looking at " + slowPath + L" took too long";

    const auto started = Clock::now();
    start();
    HWND window = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (HWND shown : mainWindows())
            if (snapshotsShown(shown) > 0) window = shown;
        return window != nullptr;
    }, "the first list"));
    const double listed = secondsSince(started);
    ASSERT_TRUE(waitForListRead(window));
    const double checked = secondsSince(started);
    EXPECT_LT(listed, 5.0) << "the list waited for the slow path";
    EXPECT_LT(checked, 8.0) << "the other marks waited for the slow path";
    EXPECT_EQ(windowText(child(window, L"msctls_statusbar32")), L"18 items (with 6 broken)");
    HWND list = child(window, L"ListBox");
    ASSERT_NE(list, nullptr);
    std::map<std::wstring, std::wstring> found;
    for (const std::wstring& row : rows(list)) {
        EXPECT_TRUE(selectRow(window, list, row));
        const std::wstring problem = valueBeside(window, L"Problem :");
        if (!problem.empty()) found[row] = problem;
    }
    EXPECT_EQ(found, expected);

    const auto before = Clock::now();
    const CommandLineRun run = runCommandLine(L"/list /broken");
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.out, "Entry 10\r\nEntry 13\r\nEntry 16\r\nEntry 19\r\nEntry 22\r\nEntry 25\r\n");
    EXPECT_LT(secondsSince(before), 8.0) << "the command line waited for the slow path";
}
