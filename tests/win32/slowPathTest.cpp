// The checks when one path takes long to look at, against the real registry
// and disk under Wine: the test runs under the slow-path preload library
// (e2e/shims/slowPath.c), which makes every file call on a path holding
// $VARNOLET_SLOW_MARKER wait $VARNOLET_SLOW_MS first.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/winText.h"
#include "registry/appList.h"
#include "registry/snapshotReader.h"
#include "testRegistry.h"

using namespace testreg;

namespace {

using Clock = std::chrono::steady_clock;

std::wstring slowMarker()
{
    wchar_t marker[128] = {};
    GetEnvironmentVariableW(L"VARNOLET_SLOW_MARKER", marker, 128);
    return marker;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// What the checks found of each entry: "broken", "not known" or "".
std::map<std::string, std::string> marks(const AppSnapshot& snapshot)
{
    std::map<std::string, std::string> found;
    for (const ListedEntry& entry : snapshot.entries)
        found[entry.name] = isBroken(entry) ? "broken" : entryNotKnown(entry).empty() ? "" : "not known";
    return found;
}

class SlowPathTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        if (IsSkipped()) return;
        marker_ = slowMarker();
        ASSERT_FALSE(marker_.empty()) << "run under the slow-path preload library (ctest slow_path_tests)";
        slowPath_ = L"C:\\" + marker_ + L"\\uninstall.exe";
    }
    std::wstring marker_, slowPath_;
};

} // namespace

// One uninstaller that takes 20 s to look at among 18 entries: the list is
// handed over at once, the others' marks follow within the bound of one
// probe (not after the slow one), and the slow entry is not known (not
// broken). Read again while that probe still waits, it is answered at once.
TEST_F(SlowPathTest, OneSlowPathHoldsUpNeitherTheListNorTheOtherMarks)
{
    std::map<std::string, std::string> expected;
    for (int i = 0; i < 17; ++i) {
        const std::wstring name = L"Entry " + std::to_wstring(10 + i);
        const bool gone = i % 3 == 0;
        addEntry(L"Key" + std::to_wstring(i), name, gone ? L"\"C:\\Gone\\u" + std::to_wstring(i) + L".exe\"" : L"notepad.exe");
        expected[toUtf8(name)] = gone ? "broken" : "";
    }
    // Sorted among the others, not first nor last.
    addEntry(L"Slow", L"Entry 15 slow", L"\"" + slowPath_ + L"\" /S");
    expected["Entry 15 slow"] = "not known";

    std::mutex mutex;
    std::condition_variable ready;
    std::vector<std::pair<double, AppSnapshot>> offered;
    SnapshotReader* readerOf = nullptr;
    Clock::time_point start;
    SnapshotReader reader([&] {
        std::lock_guard lock(mutex);
        if (auto snapshot = readerOf->take()) offered.emplace_back(secondsSince(start), std::move(*snapshot));
        ready.notify_all();
    });
    const auto untilChecked = [&] {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(ready.wait_for(lock, std::chrono::seconds(60),
                                   [&] { return !offered.empty() && offered.back().second.checked; }));
        return std::exchange(offered, {});
    };
    {
        std::lock_guard lock(mutex);
        readerOf = &reader;
        start = Clock::now();
    }
    reader.request(SnapshotRead{});
    const auto first = untilChecked();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_FALSE(first[0].second.checked);
    EXPECT_EQ(first[0].second.entries.size(), 18u);
    EXPECT_LT(first[0].first, 1.0) << "the list waited for the checks";
    const AppSnapshot& checked = first[1].second;
    EXPECT_EQ(marks(checked), expected);
    EXPECT_EQ(checked.brokenCount, 6);
    // The bound of one probe (2 s) and the watch's step, not the slow path's 20 s.
    EXPECT_LT(first[1].first, 5.0) << "the other marks waited for the slow path";
    EXPECT_GE(first[1].first, 1.9) << "the slow path was not waited for at all";
    for (const ListedEntry& entry : checked.entries)
        if (entry.name == "Entry 15 slow") {
            const auto unknown = entryNotKnown(entry);
            ASSERT_EQ(unknown.size(), 1u);
            EXPECT_EQ(unknown[0].kind, EntryProblem::Kind::pathTooSlow);
            EXPECT_EQ(unknown[0].subject, toUtf8(slowPath_));
        }

    // Read again, nothing written: the slow entry is looked at again, and
    // while the probe given up still waits, answered at once.
    {
        std::lock_guard lock(mutex);
        start = Clock::now();
    }
    reader.request(SnapshotRead{.full = false});
    const auto again = untilChecked();
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(marks(again.back().second), expected);
    EXPECT_LT(again.back().first, 1.0) << "the path still waited for was looked at again";
}
