#include "programBench.h"

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/sideBySide.h"
#include "registry/appList.h"
#include "registry/registryAccessor.h"
#include "seedEntries.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Long enough for the slowest start measured (tens of seconds at 50,000
// entries before the list was read behind the window).
constexpr auto patience = std::chrono::minutes(3);
// How often the window is asked whether it has shown a snapshot: often
// enough for the figures, seldom enough not to slow what they time.
constexpr DWORD pollMilliseconds = 5;

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what);
}

// The process's shown top-level window of the class, or null. Few calls
// to the server: the polling weighs little on the start it times.
HWND shownWindow(DWORD processId, const wchar_t* className)
{
    for (HWND window = FindWindowExW(nullptr, nullptr, className, nullptr); window;
         window = FindWindowExW(nullptr, window, className, nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId && IsWindowVisible(window)) return window;
    }
    return nullptr;
}

UINT snapshotsShownMessage()
{
    static const UINT message = RegisterWindowMessageW(L"VarnoletSnapshotsShown");
    return message;
}

// One start of a program from a folder of its own (a copy of the program,
// with the language files for Varnolet), so that no run finds another's
// settings file. Ends with the process: closed, and waited for, so that
// the single-instance guard of the next start finds nothing.
class ProgramRun {
public:
    ProgramRun(const std::wstring& exe, const std::wstring& languages, const std::wstring& runs,
               const wchar_t* windowClass)
    {
        static int number = 0;
        folder_ = std::filesystem::path(runs) / ("run" + std::to_string(++number));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        const auto program = folder_ / std::filesystem::path(exe).filename();
        std::filesystem::copy_file(exe, program);
        if (!languages.empty()) std::filesystem::copy(languages, folder_ / "languages");

        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring commandLine = L"\"" + program.wstring() + L"\"";
        start_ = Clock::now();
        if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            folder_.c_str(), &startup, &process_))
            fail("cannot start " + program.string());
        // The window, once it shows; then the first message it answers.
        while (!(window_ = shownWindow(process_.dwProcessId, windowClass))) {
            if (WaitForSingleObject(process_.hProcess, 1) == WAIT_OBJECT_0) fail("the program ended at its start");
            if (Clock::now() - start_ > patience) fail("no window shown");
        }
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &answer))
            fail("the window does not answer");
        answered_ = millisecondsSince(start_);
    }

    ~ProgramRun()
    {
        if (process_.hProcess) {
            PostMessageW(window_, WM_CLOSE, 0, 0);
            if (WaitForSingleObject(process_.hProcess, timeoutMs) != WAIT_OBJECT_0) {
                std::fprintf(stderr, "a program run did not end after WM_CLOSE: ended by force\n");
                TerminateProcess(process_.hProcess, 1);
                WaitForSingleObject(process_.hProcess, INFINITE);
            }
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    HWND window() const { return window_; }
    HANDLE process() const { return process_.hProcess; }
    // The name of the run's own folder.
    std::string folderName() const { return folder_.filename().string(); }
    // From CreateProcess to the first answered message.
    double answeredMs() const { return answered_; }

    // The number of snapshots the window has shown.
    unsigned snapshotsShown() const
    {
        DWORD_PTR shown = 0;
        if (!SendMessageTimeoutW(window_, snapshotsShownMessage(), 0, 0, SMTO_NORMAL, timeoutMs, &shown))
            fail("the window does not answer");
        return static_cast<unsigned>(shown);
    }
    // Waits until the window has shown more than `shown` snapshots; answers
    // the milliseconds from `since` until it answered so.
    double waitForSnapshot(unsigned shown, Clock::time_point since) const
    {
        for (;;) {
            if (snapshotsShown() > shown) return millisecondsSince(since);
            if (Clock::now() - since > patience) fail("no snapshot shown");
            Sleep(pollMilliseconds);
        }
    }
    // From CreateProcess to the first snapshot shown.
    double listedMs() const { return waitForSnapshot(0, start_); }

private:
    static constexpr UINT timeoutMs = 180000;
    std::filesystem::path folder_;
    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
    Clock::time_point start_;
    double answered_ = 0;
};

// Sends WM_NULL to the window again and again from a thread of its own, and
// keeps the longest wait for an answer.
class Pinger {
public:
    explicit Pinger(HWND window)
        : thread_([this, window] {
              while (!stop_) {
                  const auto start = Clock::now();
                  DWORD_PTR answer = 0;
                  SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 180000, &answer);
                  longest_ = std::max(longest_, millisecondsSince(start));
              }
          })
    {
    }
    // The longest wait, the one under way included.
    double finish()
    {
        stop_ = true;
        thread_.join();
        return longest_;
    }

private:
    std::atomic<bool> stop_{false};
    double longest_ = 0;
    std::thread thread_;
};

HWND listBoxOf(HWND window)
{
    HWND list = FindWindowExW(window, nullptr, L"ListBox", nullptr);
    if (!list) fail("no list box in the window");
    return list;
}

bool listHolds(HWND list, const std::wstring& name)
{
    DWORD_PTR row = static_cast<DWORD_PTR>(LB_ERR);
    SendMessageTimeoutW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str()),
                        SMTO_NORMAL, 180000, &row);
    return static_cast<LRESULT>(row) != LB_ERR;
}

// Waits for snapshots until the list holds (or no longer holds) the name;
// answers the milliseconds from `since` until the snapshot that did it
// was shown.
double waitForList(const ProgramRun& run, HWND list, const std::wstring& name, bool held,
                   Clock::time_point since = Clock::now())
{
    auto seen = since;
    for (;;) {
        const unsigned shown = run.snapshotsShown();
        if (listHolds(list, name) == held) return std::chrono::duration<double, std::milli>(seen - since).count();
        run.waitForSnapshot(shown, since);
        seen = Clock::now();
    }
}

void setText(HKEY key, const wchar_t* name, const std::wstring& text)
{
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// An ordinary seeded entry (its own name shown, listed) near the middle.
SeededEntry entryToChange(int count)
{
    for (int i = count / 2;; ++i)
        if (i % 10 == 0) return seededEntry(i);
}

std::wstring burstName(int k)
{
    wchar_t name[64];
    swprintf(name, 64, L"Burst entry %03d", k);
    return name;
}

int rowCount(HWND list)
{
    DWORD_PTR count = 0;
    SendMessageTimeoutW(list, LB_GETCOUNT, 0, 0, SMTO_NORMAL, 180000, &count);
    return static_cast<int>(count);
}

// Waits until the list has this many rows. Unlike a search of the rows,
// asking for their number costs the window nothing: the figures taken
// meanwhile are the program's own.
void waitForRows(HWND list, int rows)
{
    const auto start = Clock::now();
    while (rowCount(list) != rows) {
        if (Clock::now() - start > patience) fail("the list never showed the burst");
        Sleep(pollMilliseconds);
    }
}

// 100 new entries written from this process as fast as it can, until the
// window lists them all; then removed again, until it no longer does.
double burstStall(const ProgramRun& run, HWND list)
{
    HKEY root = openUninstallKey(seedPlaces[0]);
    if (!root) fail("cannot open the Uninstall key");
    constexpr int burst = 100;
    const int rows = rowCount(list);
    Pinger pinger(run.window());
    for (int k = 0; k < burst; ++k) {
        HKEY entry;
        RegCreateKeyExW(root, (L"BurstEntry_" + std::to_wstring(k)).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &entry, nullptr);
        setText(entry, L"DisplayName", burstName(k));
        setText(entry, L"UninstallString", L"\"C:\\Program Files\\Burst\\uninstall.exe\" " + std::to_wstring(k));
        RegCloseKey(entry);
    }
    waitForRows(list, rows + burst);
    const double longest = pinger.finish();
    if (!listHolds(list, burstName(0)) || !listHolds(list, burstName(burst - 1))) fail("the burst is not listed");
    for (int k = 0; k < burst; ++k) RegDeleteTreeW(root, (L"BurstEntry_" + std::to_wstring(k)).c_str());
    RegCloseKey(root);
    waitForRows(list, rows);
    return longest;
}

// The registry calls of the incremental reading after one entry's name
// changed, read in this process as the program's worker reads (the changed
// entry's place gone through again, the others taken from the cache), and
// the time it takes, sorted.
struct OneChange {
    std::uint64_t calls = 0;
    size_t listed = 0;
    double readMs = 0;
};
OneChange readOneChange(const SeededEntry& entry, const std::wstring& name)
{
    AppListCache cache;
    readAppSnapshot(cache, SnapshotRead{});
    HKEY root = openUninstallKey(*entry.place), key;
    if (!root || RegOpenKeyExW(root, entry.keyName.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        fail("cannot open the entry to change");
    setText(key, L"DisplayName", name);
    RegCloseKey(key);
    OneChange change;
    const auto before = RegistryAccessor::callCount();
    auto start = Clock::now();
    const auto placeBit = 1u << static_cast<unsigned>(entry.place - seedPlaces);
    AppSnapshot snapshot = readAppSnapshot(cache, SnapshotRead{.full = false, .places = placeBit});
    change.readMs = millisecondsSince(start);
    change.calls = RegistryAccessor::callCount() - before;
    change.listed = snapshot.entries.size();
    if (RegOpenKeyExW(root, entry.keyName.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        setText(key, L"DisplayName", entry.name);
        RegCloseKey(key);
    }
    RegCloseKey(root);
    return change;
}

// The stalls and the change shown, timed on the running program, and its
// peak working set when asked for.
void timeProgramRun(const ProgramRun& run, const SeededEntry& entry, int count, int repetitions, bool memory,
                    ProgramFigures& figures)
{
    run.listedMs();
    const HWND list = listBoxOf(run.window());

    // F5 in the list, as typed: the list's shortcut asks for a full reading.
    {
        const unsigned shown = run.snapshotsShown();
        Pinger pinger(run.window());
        const auto start = Clock::now();
        PostMessageW(list, WM_KEYDOWN, VK_F5, 0x003F0001);
        PostMessageW(list, WM_KEYUP, VK_F5, static_cast<LPARAM>(0xC03F0001u));
        run.waitForSnapshot(shown, start);
        figures.stallRefresh = pinger.finish();
    }
    figures.stallBurst = burstStall(run, list);
    std::printf("stall N=%d: longest unanswered %.0f ms during F5, %.0f ms during a 100-key burst from another "
                "process\n",
                count, figures.stallRefresh, figures.stallBurst);
    std::fflush(stdout);

    // One entry renamed by another process, until the window lists the new name.
    HKEY root = openUninstallKey(*entry.place), key;
    if (!root || RegOpenKeyExW(root, entry.keyName.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        fail("cannot open the entry to change");
    std::vector<double> times;
    for (int r = 0; r < repetitions; ++r) {
        const std::wstring name = entry.name + L" renamed " + std::to_wstring(r);
        const auto start = Clock::now();
        setText(key, L"DisplayName", name);
        times.push_back(waitForList(run, list, name, true, start));
    }
    setText(key, L"DisplayName", entry.name);
    RegCloseKey(key);
    RegCloseKey(root);
    waitForList(run, list, entry.name, true);
    figures.live = median(times);

    if (memory) {
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof counters;
        if (GetProcessMemoryInfo(run.process(), &counters, sizeof counters))
            figures.peakWorkingSetMB = static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
    }
}

} // namespace

namespace {

// The whole file, read through Wine's drive Z: (the Unix root).
std::string unixFile(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

// The Unix process that runs the program of a run, found by its command
// line (the program's Unix path, in the run's own folder); its /proc entry.
std::wstring unixProcessOf(const ProgramRun& run)
{
    // Started from here, it shows its Windows path; from a shell, its Unix one.
    std::string wanted(1, '\\'), unixWanted(1, '/');
    wanted.append(run.folderName()).append("\\varnolet.exe");
    unixWanted.append(run.folderName()).append("/varnolet.exe");
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(L"Z:\\proc\\*", &found);
    if (search == INVALID_HANDLE_VALUE) return {};
    std::wstring process;
    do {
        const std::wstring name = found.cFileName;
        if (name.empty() || name.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
        const std::string commandLine = unixFile(L"Z:\\proc\\" + name + L"\\cmdline");
        if (commandLine.find(wanted) != std::string::npos || commandLine.find(unixWanted) != std::string::npos)
            process = L"Z:\\proc\\" + name;
    } while (process.empty() && FindNextFileW(search, &found));
    FindClose(search);
    return process;
}

// The Unix process's CPU time so far, user and system, every thread's
// (Wine's GetProcessTimes of another process leaves out the threads that
// have ended); -1 when it cannot be read.
double cpuMilliseconds(const std::wstring& process)
{
    const std::string stat = unixFile(process + L"\\stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    // After the name: state, then fields 4 to 13, then utime and stime.
    std::vector<std::string> fields;
    size_t at = close + 2;
    while (at < stat.size() && fields.size() < 13) {
        const auto end = stat.find(' ', at);
        fields.push_back(stat.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    if (fields.size() < 13) return -1;
    constexpr double ticksPerSecond = 100; // the kernel's USER_HZ
    return (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) * 1000.0 / ticksPerSecond;
}

// One attribute query per path, the paths shared among the checks' threads.
double floorProbe(const std::vector<std::wstring>& paths)
{
    const auto start = Clock::now();
    std::atomic<size_t> found{0};
    sideBySide(paths.size(), registryThreads, [&](size_t, size_t first, size_t last) {
        size_t here = 0;
        for (size_t at = first; at < last; ++at)
            if (GetFileAttributesW(paths[at].c_str()) != INVALID_FILE_ATTRIBUTES) ++here;
        found += here;
    });
    return millisecondsSince(start);
}

} // namespace

ChecksFigures printChecks(const Programs& programs, int count, int repetitions)
{
    static const UINT readingNow = RegisterWindowMessageW(L"VarnoletReading");
    const std::vector<std::wstring> paths = seededPaths(count);
    floorProbe(paths); // the file system's caches warmed, as the program's warm-up does
    std::vector<double> floors, marks, cpus;
    std::wstring status;
    for (int r = 0; r < repetitions; ++r) {
        floors.push_back(floorProbe(paths));
        const ProgramRun run(programs.program, programs.languages, programs.runs, L"VarnoletForm");
        const std::wstring process = unixProcessOf(run);
        run.listedMs();
        const auto listed = Clock::now();
        const double cpuListed = cpuMilliseconds(process);
        for (;;) {
            DWORD_PTR reading = 1;
            if (!SendMessageTimeoutW(run.window(), readingNow, 0, 0, SMTO_NORMAL, 180000, &reading))
                fail("the window does not answer");
            if (reading == 0) break;
            if (Clock::now() - listed > patience) fail("the checks never ended");
            Sleep(pollMilliseconds);
        }
        marks.push_back(millisecondsSince(listed));
        const double cpuMarked = cpuMilliseconds(process);
        cpus.push_back(cpuListed < 0 || cpuMarked < 0 ? -1 : cpuMarked - cpuListed);
        HWND bar = FindWindowExW(run.window(), nullptr, L"msctls_statusbar32", nullptr);
        wchar_t text[256] = {};
        if (bar) SendMessageTimeoutW(bar, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, nullptr);
        status = text;
    }
    const auto best = [](const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); };
    const ChecksFigures figures{best(marks), best(cpus), best(floors)};
    std::printf("checks N=%d: marks shown %.0f ms, CPU %.0f ms, floor %.0f ms, ratio %.2f  [from the list shown to "
                "the marks shown, the real program from outside; %zu paths, %zu threads; medians %.0f, %.0f, %.0f ms; "
                "%ls]\n",
                count, figures.marksShown, figures.cpu, figures.floor, figures.marksShown / figures.floor, paths.size(),
                registryThreads, median(marks), median(cpus), median(floors), status.c_str());
    std::fflush(stdout);
    return figures;
}

void warmUp(const Programs& programs)
{
    const ProgramRun empty(programs.emptyWindow, {}, programs.runs, L"BenchEmptyWindow");
    const ProgramRun program(programs.program, programs.languages, programs.runs, L"VarnoletForm");
    program.listedMs();
}

StartFigures printStart(const Programs& programs, int count, int repetitions)
{
    std::vector<double> answers, listed, empty;
    // Taken in turns, so that whatever else the machine does weighs on both.
    for (int r = 0; r < repetitions; ++r) {
        {
            const ProgramRun run(programs.emptyWindow, {}, programs.runs, L"BenchEmptyWindow");
            empty.push_back(run.answeredMs());
        }
        const ProgramRun run(programs.program, programs.languages, programs.runs, L"VarnoletForm");
        answers.push_back(run.answeredMs());
        listed.push_back(run.listedMs());
    }
    const StartFigures figures{median(answers), median(listed), median(empty)};
    // The best of each too: on a machine shared with other work, the
    // medians move with it.
    const auto best = [](const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); };
    std::printf("start N=%d: answers %.0f ms, listed %.0f ms, empty window %.0f ms, ratio %.2f  [best: %.0f, %.0f, "
                "%.0f ms]\n",
                count, figures.answers, figures.listed, figures.emptyWindow, figures.answers / figures.emptyWindow,
                best(answers), best(listed), best(empty));
    std::fflush(stdout);
    return figures;
}

ProgramFigures printStallAndLive(const Programs& programs, int count, int repetitions, bool memory)
{
    ProgramFigures figures;
    const SeededEntry entry = entryToChange(count);
    {
        const ProgramRun run(programs.program, programs.languages, programs.runs, L"VarnoletForm");
        timeProgramRun(run, entry, count, repetitions, memory, figures);
    }
    // Counted once the program has ended, so that its own reading of the
    // change does not share the machine with this one.
    const OneChange change = readOneChange(entry, entry.name + L" counted");
    figures.callsPerEntry =
        static_cast<double>(change.calls) / static_cast<double>(std::max<size_t>(change.listed, 1));
    std::printf("live N=%d: one changed key shown in %.0f ms, %llu registry calls  [%.2f per listed entry, %zu "
                "listed; in this process the reading, sorted, takes %.0f ms]\n",
                count, figures.live, static_cast<unsigned long long>(change.calls), figures.callsPerEntry,
                change.listed, change.readMs);
    std::fflush(stdout);
    if (memory) {
        if (figures.peakWorkingSetMB > 0)
            std::printf("memory N=%d: peak working set %.1f MB\n", count, figures.peakWorkingSetMB);
        else
            std::printf("memory N=%d: not measured (GetProcessMemoryInfo failed)\n", count);
        std::fflush(stdout);
    }
    return figures;
}

} // namespace bench
