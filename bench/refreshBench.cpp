// Times one full refresh of the application list against a floor: the
// least registry work that reads the same entries, the checks that follow
// the list on its worker, and a keystroke in the main window's filter; then
// the real program from outside (programBench.h). Seeds the registry of a
// throwaway Wine prefix with realistic entries first (and the disk with their
// uninstallers but for one in ten), and ends with the goals each figure meets
// or misses.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <vector>

#include "app/messageTable.h"
#include "app/settings.h"
#include "base/winText.h"
#include "forms/forms.h"
#include "ui/mainUnit.h"
#include "ui/listBoxRows.h"
#include "registry/appList.h"
#include "registry/entryPlace.h"
#include "registry/registryAccessor.h"
#include "cleanUpBench.h"
#include "programBench.h"
#include "seedEntries.h"

namespace {

using namespace bench;

// Per place, enumerate once with read rights; per entry one relative open and
// one query each of the three values into a stack buffer.
size_t floorRead()
{
    size_t bytes = 0;
    for (const SeedPlace& place : seedPlaces) {
        HKEY root;
        if (RegOpenKeyExW(place.root, uninstallPath, 0, KEY_READ | place.view, &root) != ERROR_SUCCESS) continue;
        wchar_t name[256];
        for (DWORD index = 0;; ++index) {
            DWORD length = 256;
            if (RegEnumKeyExW(root, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            HKEY entry;
            if (RegOpenKeyExW(root, name, 0, KEY_READ, &entry) != ERROR_SUCCESS) continue;
            for (const wchar_t* value : {L"DisplayName", L"UninstallString", L"QuietUninstallString"}) {
                BYTE buffer[512];
                DWORD size = sizeof buffer, type;
                if (RegQueryValueExW(entry, value, nullptr, &type, buffer, &size) == ERROR_SUCCESS) bytes += size;
            }
            RegCloseKey(entry);
        }
        RegCloseKey(root);
    }
    return bytes;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class F> double millisecondsOf(F&& action)
{
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The goals the figures are held to, each said met or missed at the end.
class Goals {
public:
    void check(const std::string& goal, bool met) { goals_.push_back({goal, met}); }
    void print() const
    {
        int missed = 0;
        for (const auto& [goal, met] : goals_) {
            std::printf("goal %s: %s\n", goal.c_str(), met ? "met" : "MISSED");
            missed += met ? 0 : 1;
        }
        std::printf("goals: %d of %d met\n", static_cast<int>(goals_.size()) - missed, static_cast<int>(goals_.size()));
        std::fflush(stdout);
    }

private:
    std::vector<std::pair<std::string, bool>> goals_;
};

// The build gives the programs' Unix paths; Wine sees them on drive Z:.
std::wstring windowsPath(const char* unixPath)
{
    std::wstring path = L"Z:" + toWide(unixPath);
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

// Each program start is timed this many times.
constexpr int programRepetitions = 5;

double percentile95(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * 95 / 100)];
}

// A keystroke in the real main window's filter box: the character is in the
// box, then the key release is timed from its dispatch until the program
// has filled the list and shown the status; the repaint that follows is
// timed too, on its own.
void timeFilter(int count, int repetitions)
{
    DeleteFileW(toWide(settingsFilePath()).c_str());
    TmainForm form;
    form.show();
    forms::Application& application = forms::Application::instance();
    application.processMessages();
    // The list is read behind the window: the filter acts once it is shown.
    while (form.reading()) {
        application.waitForWork();
        application.processMessages();
    }
    HWND edit = form.component("editFilter").handle();
    SetFocus(edit);
    application.processMessages();
    double repaint = 0;
    auto keystroke = [&](const wchar_t* text, WORD key) {
        SetWindowTextW(edit, text);
        application.processMessages();
        MSG release{edit, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u), GetTickCount(), {}};
        const double handled = millisecondsOf([&] {
            if (!application.translate(release)) DispatchMessageW(&release);
        });
        repaint = millisecondsOf([&] {
            UpdateWindow(form.handle());
            application.processMessages();
        });
        return handled;
    };
    struct Kind {
        const char* what;
        const wchar_t* text;
    } kinds[] = {{"one letter", L"e"}, {"three letters", L"ont"}, {"no match", L"zqx"}};
    const int samples = std::max(41, repetitions * 6);
    for (const Kind& kind : kinds) {
        std::vector<double> times, repaints;
        for (int i = 0; i < samples; ++i) {
            times.push_back(keystroke(kind.text, static_cast<WORD>(towupper(kind.text[wcslen(kind.text) - 1]))));
            repaints.push_back(repaint);
            keystroke(L"", VK_BACK);
        }
        keystroke(kind.text, 'X');
        std::printf("filter N=%d: median %.1f ms, p95 %.1f ms  [%s \"%ls\": %d rows, %s; repaint after it: median "
                    "%.1f ms]\n",
                    count, median(times), percentile95(times), kind.what, kind.text, form.rows().count(),
                    form.component("statusBar").caption().c_str(), median(repaints));
        std::fflush(stdout);
    }
    keystroke(L"", VK_BACK);
}

// The program's lines at this count: its start, and from 10,000 entries
// (unless only the start is asked for) its stalls, a change shown and, at
// 50,000, its memory. A run that goes wrong is said, and misses its goals.
void timeProgram(const Programs& programs, int count, bool stallAndLive, double refreshAt10000, Goals& goals)
{
    const std::string n = " N=" + std::to_string(count);
    try {
        const StartFigures start = printStart(programs, count, programRepetitions);
        goals.check("start" + n + " answers/empty window <= 1.3", start.answers / start.emptyWindow <= 1.3);
        if (count == 10000 && refreshAt10000 > 0) {
            const double bound = 1.2 * (refreshAt10000 + start.emptyWindow);
            char text[128];
            std::snprintf(text, sizeof text, "start N=10000 listed <= 1.2 x (refresh + empty window) = %.0f ms",
                          bound);
            goals.check(text, start.listed <= bound);
        }
        if (count < 10000 || !stallAndLive) return;
        const ProgramFigures program = printStallAndLive(programs, count, programRepetitions, count == 50000);
        goals.check("stall" + n + " during F5 < 50 ms", program.stallRefresh < 50);
        goals.check("stall" + n + " during a burst < 50 ms", program.stallBurst < 50);
        goals.check("live" + n + " calls per listed entry < 2", program.callsPerEntry < 2);
        if (count == 50000) goals.check("live N=50000 shown <= 500 ms", program.live <= 500);
    } catch (const std::exception& error) {
        std::printf("program N=%d: not measured: %s\n", count, error.what());
        std::fflush(stdout);
        goals.check("program" + n + " measured", false);
    }
}

// The clean-up of 20,000 broken entries in the real program: the window
// answers throughout, and the removal costs little more than its backups
// and deletions.
void timeCleanUp(const Programs& programs, Goals& goals, int count = 20000)
{
    const std::string n = " N=" + std::to_string(count);
    try {
        const CleanUpFigures figures = printCleanUp(programs, count);
        goals.check("cleanup" + n + " longest unanswered < 100 ms", figures.longest < 100);
        goals.check("cleanup" + n + " removal <= 1.5 x floor", figures.removal <= 1.5 * figures.floor);
    } catch (const std::exception& error) {
        std::printf("cleanup N=%d: not measured: %s\n", count, error.what());
        std::fflush(stdout);
        goals.check("cleanup" + n + " measured", false);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const char* flag = std::getenv("VARNOLET_THROWAWAY_REGISTRY");
    if (flag == nullptr || std::string(flag) != "1") {
        std::fprintf(stderr, "refresh_bench rewrites the Uninstall key: run it through scripts/bench\n");
        return 2;
    }
    const int repetitions = argc > 1 ? std::max(5, std::atoi(argv[1])) : 7;
    HWND listBox = CreateWindowExW(0, L"LISTBOX", L"", WS_POPUP | LBS_HASSTRINGS | LBS_NOTIFY, 0, 0, 300, 400,
                                   nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (listBox == nullptr) {
        std::fprintf(stderr, "cannot create a list box (no display?)\n");
        return 1;
    }
    ListBoxRows rows(listBox);
    MessageTable messages;
    std::string status;
    AppListInputs inputs;
    // As the main window refreshes: read, sort, pick the shown entries, fill the list box.
    const auto refresh = [&] {
        AppSnapshot snapshot = readAppSnapshot();
        const std::vector<size_t> shown = shownEntries(snapshot, inputs);
        std::vector<const std::wstring*> names;
        names.reserve(shown.size());
        for (size_t at : shown) names.push_back(&snapshot.entries[at].shownName);
        rows.show(names, -1);
        status = appListStatusText(messages, rows.count(), inputs.hideHotfixes, snapshot.hotfixCount,
                                   snapshot.unreadableCount);
    };

    const Programs programs{windowsPath(VARNOLET_EXE), windowsPath(VARNOLET_LANGUAGES),
                            windowsPath(BENCH_EMPTY_WINDOW_EXE), windowsPath(BENCH_RUNS_FOLDER)};
    Goals goals;
    double refreshAt10000 = 0;
    try {
        warmUp(programs);
    } catch (const std::exception& error) {
        std::printf("program: the warm-up run failed: %s\n", error.what());
    }
    // After the repetitions: the entry counts (all four unless named), and
    // --start-only to time only the program's start (where starting a
    // process is slow: the 32-bit build under an emulator).
    // --checks to time only the checks (at 10,000 and 50,000 unless named),
    // --cleanup-only only the clean-up of many broken entries.
    std::vector<int> counts;
    bool startOnly = false, checksOnly = false, cleanUpOnly = false;
    for (int a = 2; a < argc; ++a) {
        if (std::string(argv[a]) == "--start-only") startOnly = true;
        else if (std::string(argv[a]) == "--checks") checksOnly = true;
        else if (std::string(argv[a]) == "--cleanup-only") cleanUpOnly = true;
        else counts.push_back(std::atoi(argv[a]));
    }
    if (cleanUpOnly) {
        timeCleanUp(programs, goals, counts.empty() ? 20000 : counts.front());
        goals.print();
        DestroyWindow(listBox);
        return 0;
    }
    if (counts.empty()) counts = checksOnly ? std::vector<int>{10000, 50000} : std::vector<int>{0, 1000, 10000, 50000};
    // The checks of the real program, held to their floor.
    const auto timeChecks = [&](int count) {
        const std::string n = "checks N=" + std::to_string(count);
        try {
            const ChecksFigures checks = printChecks(programs, count, 3);
            goals.check(n + " marks shown <= 1.5 x floor", checks.marksShown <= 1.5 * checks.floor);
        } catch (const std::exception& error) {
            std::printf("%s: not measured: %s\n", n.c_str(), error.what());
            std::fflush(stdout);
            goals.check(n + " measured", false);
        }
    };
    if (checksOnly) {
        for (int count : counts) {
            seed(count);
            timeChecks(count);
        }
        goals.print();
        DestroyWindow(listBox);
        return 0;
    }
    for (int count : counts) {
        seed(count);
        if (count == 1000 || count == 10000) {
            refresh(); // warm-up
            floorRead();
            std::vector<double> refreshTimes, floorTimes;
            std::uint64_t calls = 0;
            for (int r = 0; r < repetitions; ++r) {
                const auto before = RegistryAccessor::callCount();
                refreshTimes.push_back(millisecondsOf(refresh));
                calls = RegistryAccessor::callCount() - before;
                floorTimes.push_back(millisecondsOf([] { floorRead(); }));
            }
            const double refreshMs = median(refreshTimes), floorMs = median(floorTimes);
            const double callsPerEntry = static_cast<double>(calls) / count;
            std::printf("refresh N=%d: %.1f ms, floor %.1f ms, ratio %.2f, calls/entry %.2f  [%d rows; %s]\n", count,
                        refreshMs, floorMs, refreshMs / floorMs, callsPerEntry, rows.count(), status.c_str());
            std::fflush(stdout);
            goals.check("refresh N=" + std::to_string(count) + " ratio <= 1.15", refreshMs / floorMs <= 1.15);
            goals.check("refresh N=" + std::to_string(count) + " calls/entry <= 6.5", callsPerEntry <= 6.5);

            // The checks, as the worker runs them once it has handed the list
            // over: the list shows without them, the marks follow.
            std::vector<double> checkTimes;
            int broken = 0;
            std::uint64_t checkCalls = 0;
            for (int r = 0; r < repetitions; ++r) {
                AppListCache cache;
                AppSnapshot snapshot = readAppSnapshot(cache, SnapshotRead{});
                const auto before = RegistryAccessor::callCount();
                checkTimes.push_back(millisecondsOf([&] { checkAppSnapshot(cache, snapshot, nullptr); }));
                checkCalls = RegistryAccessor::callCount() - before;
                broken = snapshot.brokenCount;
            }
            const double checkMs = median(checkTimes);
            std::printf("checks in this process N=%d: %.1f ms, %.3f ms per entry, calls/entry %.2f  [%d "
                        "broken; the refresh line does not include them]\n",
                        count, checkMs, checkMs / count, static_cast<double>(checkCalls) / count, broken);
            std::fflush(stdout);
            if (count == 10000) {
                refreshAt10000 = refreshMs;
                timeFilter(count, repetitions);
            }
        }
        timeProgram(programs, count, !startOnly, refreshAt10000, goals);
        if (!startOnly && (count == 10000 || count == 50000)) timeChecks(count);
    }
    if (!startOnly) timeCleanUp(programs, goals);
    goals.print();
    DestroyWindow(listBox);
    return 0;
}
