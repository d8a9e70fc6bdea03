// The window never waits for the registry: it shows and answers while a
// large list is read behind it, and while another process writes a burst of
// entries; the selection and the details stay on their entry when a list
// read in the background replaces the shown one.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "programFixture.h"

using namespace e2e;
using namespace testreg;
using namespace testwait;

namespace {

using Clock = std::chrono::steady_clock;

// Pings the window from a thread of its own, round trip after round trip,
// and keeps the longest one: how long the window's thread left a message
// unanswered at most.
class Pinger {
public:
    explicit Pinger(HWND window)
        : thread_([this, window] {
              while (!stop_) {
                  const auto sent = Clock::now();
                  DWORD_PTR ignored = 0;
                  SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored);
                  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
                  longest_ = std::max<long long>(longest_, took.count());
                  ++answers_;
                  Sleep(1);
              }
          })
    {
    }
    ~Pinger() { stopNow(); }
    // The longest round trip in milliseconds, once stopped.
    long long stopNow()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return longest_;
    }
    int answers() const { return answers_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<long long> longest_{0};
    std::atomic<int> answers_{0};
    std::thread thread_;
};

std::wstring selectedRow(HWND list)
{
    const auto index = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (index < 0) return L"<none>";
    wchar_t text[512] = {};
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

// Generous: a window that waits for the registry stalls for seconds here;
// the benchmark holds the tight bound.
constexpr long long longestAllowedMilliseconds = 1000;

} // namespace

TEST_F(ProgramTest, TheWindowAnswersWhileALargeListIsReadBehindIt)
{
    const int count = 20000;
    for (int i = 0; i < count; ++i)
        addEntry(L"Entry" + std::to_wstring(i), L"Program " + std::to_wstring(i), L"uninstall.exe");
    const auto process = start();
    HWND window = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            auto windows = mainWindows();
            window = windows.empty() || !IsWindowVisible(windows[0]) ? nullptr : windows[0];
            return window != nullptr;
        },
        "the main window to show"));
    HWND status = child(window, L"msctls_statusbar32");
    Pinger pinger(window);
    bool sawReading = false;
    int answeredWhileReading = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            if (snapshotsShown(window) >= 1) return true;
            sawReading = sawReading || windowText(status) == L"Reading the list of installed applications...";
            answeredWhileReading = pinger.answers();
            return false;
        },
        "the list to be read"));
    const long long longest = pinger.stopNow();
    std::printf("longest unanswered while %d entries were read: %lld ms (%d answers meanwhile)\n", count, longest,
                answeredWhileReading);
    EXPECT_TRUE(sawReading);
    EXPECT_GT(answeredWhileReading, 0);
    EXPECT_LT(longest, longestAllowedMilliseconds);
    EXPECT_EQ(windowText(status), std::to_wstring(count) + L" items");
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(exitCodeOf(process), 0u);
}

TEST_F(ProgramTest, ABurstFromAnotherProcessNeitherFreezesTheWindowNorMovesTheSelection)
{
    for (int i = 0; i < 2000; ++i)
        addEntry(L"Entry" + std::to_wstring(i), L"Program " + std::to_wstring(i), L"uninstall.exe");
    const auto process = start();
    HWND window = waitForMainWindow();
    ASSERT_NE(window, nullptr);
    HWND list = child(window, L"ListBox");
    ASSERT_TRUE(selectRow(window, list, L"Program 1500"));
    ASSERT_EQ(valueBeside(window, L"Registry key :"), L"Entry1500");
    const int shownBefore = snapshotsShown(window);

    // A setup program's burst: a hundred entries that sort before the
    // selected one, each written as a setup writes it, value by value.
    Pinger pinger(window);
    for (int i = 0; i < 100; ++i) {
        const std::wstring key = L"Burst" + std::to_wstring(i);
        addEntry(key, L"Added " + std::to_wstring(i), L"uninstall.exe");
        setString(entryPath(key), L"DisplayVersion", L"1.0");
    }
    EXPECT_TRUE(waitUntil([&] { return rows(list).size() == 2100; }, "the burst's entries to be listed"));
    ASSERT_TRUE(settle(window));
    const long long longest = pinger.stopNow();
    std::printf("longest unanswered during a burst of 100 entries on 2,000: %lld ms, %d lists shown\n", longest,
                snapshotsShown(window) - shownBefore);
    EXPECT_LT(longest, longestAllowedMilliseconds);
    EXPECT_GT(snapshotsShown(window), shownBefore);
    // The rows moved; the selection and the details followed their entry.
    EXPECT_EQ(selectedRow(list), L"Program 1500");
    EXPECT_EQ(valueBeside(window, L"Registry key :"), L"Entry1500");

    // The selected entry renamed by another process: still selected, with
    // its new name, and its details.
    setString(entryPath(L"Entry1500"), L"DisplayName", L"AAA renamed");
    EXPECT_TRUE(waitUntil([&] { return selectedRow(list) == L"AAA renamed"; }, "the renamed entry to stay selected"));
    EXPECT_EQ(valueBeside(window, L"Registry key :"), L"Entry1500");
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(exitCodeOf(process), 0u);
}

namespace {

// Deletes a place's Uninstall key with everything in it.
void deleteUninstallKey(const Place& place)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(place.root, place.uninstall, 0, KEY_ALL_ACCESS | place.view, &key) != ERROR_SUCCESS) return;
    RegDeleteTreeW(key, nullptr);
    RegCloseKey(key);
    RegDeleteKeyExW(place.root, place.uninstall, place.view, 0);
}

} // namespace

// A place whose Uninstall key is missing when the window opens (the user's,
// as before a first per-user install; the 32-bit view's), or is deleted and
// made again while it is open, shows its entries as they come, without F5.
TEST_F(ProgramTest, APlaceWhoseKeyIsMissingOrMadeAgainShowsItsChanges)
{
    addEntry(L"Machine", L"Machine tool", L"uninstall.exe");
    const bool wow = places().size() == 3;
    deleteUninstallKey(currentUser);
    if (wow) deleteUninstallKey(machine32);
    ASSERT_FALSE(keyExistsAt(currentUser, currentUser.uninstall));
    const auto process = start();
    HWND window = waitForMainWindow();
    ASSERT_NE(window, nullptr);
    HWND list = child(window, L"ListBox");
    ASSERT_TRUE(waitForListRead(window));
    EXPECT_EQ(rows(list), std::vector<std::wstring>{L"Machine tool"});
    const auto listShows = [&](const std::vector<std::wstring>& expected, const std::string& what) {
        return waitUntil([&] { return rows(list) == expected; }, what);
    };

    addEntryAt(currentUser, L"User", L"User tool", L"uninstall.exe");
    EXPECT_TRUE(listShows({L"Machine tool", L"User tool"}, "the user's first entry to show"));
    if (wow) {
        addEntryAt(machine32, L"Wow", L"Wow tool", L"uninstall.exe");
        EXPECT_TRUE(listShows({L"Machine tool", L"User tool", L"Wow tool"}, "the 32-bit view's first entry to show"));
        deleteUninstallKey(machine32);
        EXPECT_TRUE(listShows({L"Machine tool", L"User tool"}, "the 32-bit view's key to go"));
    }

    deleteUninstallKey(currentUser);
    EXPECT_TRUE(listShows({L"Machine tool"}, "the user's key to go"));
    addEntryAt(currentUser, L"Again", L"User tool again", L"uninstall.exe");
    EXPECT_TRUE(listShows({L"Machine tool", L"User tool again"}, "the entry of the key made again to show"));
    addEntryAt(currentUser, L"Again", L"User tool renamed", L"uninstall.exe");
    EXPECT_TRUE(listShows({L"Machine tool", L"User tool renamed"}, "a change in the key made again to show"));
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(exitCodeOf(process), 0u);
}
