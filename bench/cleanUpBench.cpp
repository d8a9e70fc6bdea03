/*
 * Times the clean-up of many broken entries by driving the running program through its windows,
 * menu keys and registry, as a user and a second process would. printCleanUp seeds the entries,
 * starts the program in a Run, and polls with waitFor until the dialog, the removal and the undo
 * are each done, while a Pinger measures how long the main window leaves a message unanswered. The
 * order matters: the undo puts the entries back, and floorOf then deletes those same entries in
 * this process once the program has ended. A step that fails or takes too long throws, and the
 * destructors stop the ping thread and close the program.
 */
#include "cleanUpBench.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <commctrl.h>

#include "actions/backups.h"
#include "registry/entryPlace.h"
#include "registry/entryStore.h"
#include "seedEntries.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

constexpr auto patience = std::chrono::minutes(10);
// The same ten minutes as patience, in milliseconds (10 * 60 * 1000), for SendMessageTimeoutW.
constexpr UINT answerMs = 600000;

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what);
}

// The size is in bytes and counts the closing null, as REG_SZ asks: "0.1" is 3 characters, so (3 +
// 1) * 2 = 8 bytes.
void setText(HKEY key, const wchar_t* name, const std::wstring& text)
{
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// The one source of the key names: floorOf must find the keys that seedBroken made. The number is
// padded to five digits, so 7 gives BrokenEntry_00007.
std::wstring brokenKey(int i)
{
    wchar_t name[32];
    swprintf(name, 32, L"BrokenEntry_%05d", i);
    return name;
}

// Every place emptied, then that many entries in the 64-bit place whose
// uninstaller is gone, each with a few values and a subkey of its own.
void seedBroken(int count)
{
    // The waits in printCleanUp compare the number of subkeys with 0 and with count, so a key left
    // from before would keep them from ending.
    seed(0);
    HKEY root = openUninstallKey(seedPlaces[0]);
    if (!root) fail("cannot open the Uninstall key");
    for (int i = 0; i < count; ++i) {
        HKEY entry, details;
        RegCreateKeyExW(root, brokenKey(i).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &entry, nullptr);
        wchar_t name[48];
        swprintf(name, 48, L"Broken entry %05d", i);
        setText(entry, L"DisplayName", name);
        setText(entry, L"DisplayVersion", std::to_wstring(i % 9) + L".1");
        setText(entry, L"Publisher", L"Gone Software");
        // Quoted because the path has spaces, and numbered so that each entry names a path of its
        // own.
        setText(entry, L"UninstallString", L"\"C:\\Program Files\\Gone " + std::to_wstring(i) + L"\\uninstall.exe\"");
        RegCreateKeyExW(entry, L"Details", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &details, nullptr);
        setText(details, L"Kept", L"a value in a subkey");
        RegCloseKey(details);
        RegCloseKey(entry);
    }
    RegCloseKey(root);
}

// Counts direct children only, so the Details subkeys do not add to it. The key is opened anew at
// each call, and one that cannot be opened gives 0, like an empty one.
DWORD subKeyCount()
{
    HKEY root = openUninstallKey(seedPlaces[0]);
    DWORD count = 0;
    if (root) {
        RegQueryInfoKeyW(root, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr);
        RegCloseKey(root);
    }
    return count;
}

// Sends WM_NULL to the window again and again from a thread of its own,
// and keeps the longest wait for an answer.
class Pinger {
public:
    explicit Pinger(HWND window)
        : thread_([this, window] {
              while (!stop_) {
                  const auto start = Clock::now();
                  DWORD_PTR answer = 0;
                  // WM_NULL asks for no work, so the time until the answer is the time the
                  // window's thread was busy elsewhere.
                  SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, answerMs, &answer);
                  const double waited = millisecondsSince(start);
                  // Compared and stored in two steps, which is enough because only this thread
                  // writes; the atomics are for the readers in other threads.
                  if (waited > longest_) {
                      longest_ = waited;
                      longestAt_ = std::chrono::duration<double, std::milli>(start - begun_).count();
                  }
                  Sleep(1);
              }
          })
    {
    }
    ~Pinger()
    {
        // After an explicit finish the thread is no longer joinable. Without one, as when a wait
        // throws, it must be joined here, since destroying a joinable std::thread ends the
        // process.
        if (thread_.joinable()) finish();
    }
    // Joins only after the ping under way has returned, so that wait counts too. To be called
    // once: a second join would throw.
    double finish()
    {
        stop_ = true;
        thread_.join();
        return longest_;
    }
    // When the longest wait began, from the first ping.
    double longestAt() const { return longestAt_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<double> longest_{0}, longestAt_{0};
    Clock::time_point begun_ = Clock::now();
    // Declared last, so that the flag, the figures and the starting time are initialised before
    // the thread that uses them begins.
    std::thread thread_;
};

// Asks by message because GetWindowTextW does not read a control of another process. The buffer
// starts zeroed, so no answer gives an empty text; a longer text is cut to 511 characters.
std::wstring textOf(HWND window)
{
    wchar_t text[512] = {};
    DWORD_PTR length = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, answerMs, &length);
    return text;
}

// The process's shown top-level window with that title, or null.
HWND shownWindowTitled(DWORD processId, const std::wstring& title)
{
    for (HWND window = GetTopWindow(nullptr); window; window = GetWindow(window, GW_HWNDNEXT)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        // The text is asked for last, so that only this process's visible windows are sent a
        // message.
        if (owner == processId && IsWindowVisible(window) && textOf(window) == title) return window;
    }
    return nullptr;
}

// Each pair is a key and whether it goes up. One SendInput call keeps other input from falling
// between the events, which go to whichever window has the focus.
void pressKeys(std::initializer_list<std::pair<WORD, bool>> keys)
{
    std::vector<INPUT> inputs;
    for (const auto& [key, up] : keys) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// #32768 is the system's window class for popup menus.
HWND openMenu()
{
    HWND menu = FindWindowW(L"#32768", nullptr);
    return menu && IsWindowVisible(menu) ? menu : nullptr;
}

// The condition is tried before the clock is looked at, so one already met costs no sleep. The
// sleep makes a timed figure up to about 5 ms late, and a condition that blocks is not
// interrupted.
template <typename Condition> void waitFor(Condition condition, const char* what)
{
    const auto start = Clock::now();
    while (!condition()) {
        if (Clock::now() - start > patience) fail(std::string("gave up waiting for ") + what);

        Sleep(5);
    }
}

// Starts the program from a folder of its own and closes it at the end.
class Run {
public:
    explicit Run(const Programs& programs)
    {
        folder_ = std::filesystem::path(programs.runs) / "cleanup";
        // A folder left by an earlier run would make copy_file fail on the existing program.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        const auto program = folder_ / std::filesystem::path(programs.program).filename();
        std::filesystem::copy_file(programs.program, program);
        std::filesystem::copy(programs.languages, folder_ / "languages");
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // Kept in a string of its own because CreateProcessW may write to the command line it is
        // given.
        std::wstring commandLine = L"\"" + program.wstring() + L"\"";
        if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            folder_.c_str(), &startup, &process_))
            fail("cannot start the program");
        // The main window: the program's shown window with a menu bar.
        waitFor([&] {
            for (HWND window = FindWindowExW(nullptr, nullptr, L"VarnoletForm", nullptr); window;
                 window = FindWindowExW(nullptr, window, L"VarnoletForm", nullptr)) {
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                if (owner == process_.dwProcessId && IsWindowVisible(window) && GetMenu(window)) window_ = window;
            }
            return window_ != nullptr;
        }, "the window");
    }
    ~Run()
    {
        PostMessageW(window_, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process_.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(process_.hProcess, 1);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
        // With an error code remove_all reports a failure instead of throwing, which a destructor
        // must not do.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    HWND window() const { return window_; }
    DWORD processId() const { return process_.dwProcessId; }
    // A command of the File menu, as typed: Alt+F, then its access key.
    void choose(WORD accessKey) const
    {
        SetForegroundWindow(window_);
        waitFor([&] { return GetForegroundWindow() == window_; }, "the window to come forward");
        pressKeys({{VK_MENU, false}, {'F', false}, {'F', true}, {VK_MENU, true}});
        // The access key means a menu command only once the menu is up; sent sooner, it could
        // reach the window instead.
        waitFor([] { return openMenu() != nullptr; }, "the File menu");
        pressKeys({{accessKey, false}, {accessKey, true}});
        waitFor([] { return openMenu() == nullptr; }, "the menu to close");
    }
    std::filesystem::path folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
};

// The same backups and deletions as the clean-up's, one after the other in
// this process: what the removal cannot go below.
double floorOf(int count)
{
    const auto folder = std::filesystem::temp_directory_path() / "varnolet-cleanup-floor";
    std::filesystem::remove_all(folder);
    const BackupFolders folders{folder.string() + "\\", {}};
    const EntryPlace place{EntryRoot::localMachine, false};
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        const EntryId entry{brokenKey(i), place};
        // The backup comes first, because after removeKey there is nothing left to read.
        backUpBeforeChange(folders, u"remove", ChangeTarget{entryLocation(entry), entry.keyName, {}, {}});
        removeKey(entry);
    }
    // Taken before the folder is deleted, so that tidying up is not part of the floor.
    const double elapsed = millisecondsSince(start);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return elapsed;
}

} // namespace

CleanUpFigures printCleanUp(const Programs& programs, int count)
{
    CleanUpFigures figures;
    const std::wstring all = std::to_wstring(count);
    seedBroken(count);
    // Declared outside the block because they are printed after the program has been closed.
    double undoMs = 0, undoLongest = 0, longestAt = 0, undoLongestAt = 0;
    {
        Run run(programs);
        HWND status = FindWindowExW(run.window(), nullptr, STATUSCLASSNAMEW, nullptr);
        if (!status) fail("no status bar");
        // Every entry checked and found broken.
        waitFor([&] { return textOf(status).find(L"with " + all + L" broken") != std::wstring::npos; },
                "the broken marks");
        // Started only once the marks are shown, so the start-up does not count. It runs through
        // both the dialog and the removal, and the longest wait may come from either.
        Pinger pinger(run.window());
        auto start = Clock::now();
        run.choose('B');
        HWND dialog = nullptr, list = nullptr;
        // The dialog counts as built when its list has all the rows. Both handles are set by
        // reference and used again below.
        waitFor([&] {
            dialog = shownWindowTitled(run.processId(), L"Remove broken entries");
            list = dialog ? FindWindowExW(dialog, nullptr, WC_LISTVIEWW, nullptr) : nullptr;
            DWORD_PTR rows = 0;
            return list && SendMessageTimeoutW(list, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, answerMs, &rows) &&
                   rows == static_cast<DWORD_PTR>(count);
        }, "the dialog");
        figures.dialog = millisecondsSince(start);
        HWND remove = FindWindowExW(dialog, nullptr, L"BUTTON", L"&Remove");
        if (!remove) fail("no Remove button");
        start = Clock::now();
        // Posted, not sent: a sent click would return only when its handler does, which could hold
        // up this thread for the whole removal.
        PostMessageW(remove, BM_CLICK, 0, 0);
        // An empty registry key is not the end: the progress window and the dialog must be gone
        // too. The count comes first, so the program's windows are asked only once it is 0.
        waitFor([&] { return subKeyCount() == 0 && !shownWindowTitled(run.processId(), L"Removing broken entries") &&
                             !IsWindow(dialog); },
                "the removal");
        // Read before finish, which may still have to wait for a ping.
        figures.removal = millisecondsSince(start);
        figures.longest = pinger.finish();
        longestAt = pinger.longestAt();

        // The undo of it all, the same way.
        Pinger undoPinger(run.window());
        start = Clock::now();
        run.choose('U');
        waitFor([&] { return subKeyCount() == static_cast<DWORD>(count) &&
                             !shownWindowTitled(run.processId(), L"Undoing the clean-up"); },
                "the undo");
        undoMs = millisecondsSince(start);
        undoLongest = undoPinger.finish();
        undoLongestAt = undoPinger.longestAt();
    }
    // With BENCH_NO_FLOOR set the floor is 1, so the ratio printed is simply the removal time: 840
    // ms gives 840.00.
    figures.floor = std::getenv("BENCH_NO_FLOOR") ? 1 : floorOf(count);
    figures.measured = true;
    std::printf("cleanup N=%d: dialog %.0f ms, removal %.0f ms, longest unanswered %.0f ms  [floor: the same backups "
                "and deletions in a loop %.0f ms, ratio %.2f; the longest wait began %.0f ms after the command; undo "
                "%.0f ms, longest unanswered %.0f ms, %.0f ms after the command]\n",
                count, figures.dialog, figures.removal, figures.longest, figures.floor,
                figures.removal / figures.floor, longestAt, undoMs, undoLongest, undoLongestAt);
    std::fflush(stdout);
    return figures;
}

} // namespace bench
