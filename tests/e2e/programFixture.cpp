/*
 * Runs the real program as a separate process and steers it from outside, with window messages and
 * simulated keys. SetUp puts a fresh copy of the program in the test folder; a test then calls
 * start and waitForMainWindow before it reads rows or selects one. The processes begun by start
 * are kept in processes_, where settle and bringToFront look up a window's process and where
 * TearDown ends them and closes their handles. Command-line runs are kept apart: startCommandLine
 * sends their output to files, and finishCommandLine has to follow to collect it and close the
 * handles.
 */
#include "programFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace testreg;
using namespace testwait;

namespace e2e {

namespace {

BOOL CALLBACK collectChild(HWND child, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

std::string narrow(const wchar_t* text)
{
    std::string result;
    for (; *text; ++text) result.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    return result;
}

} // namespace

// Wine by default maps drive Z: to the Unix root, so /home/demo becomes Z:\home\demo. The path
// must be absolute: without the leading slash the result would depend on the drive's current
// folder.
std::wstring windowsPath(const std::string& unixPath)
{
    std::wstring path = L"Z:" + wide(unixPath);
    for (auto& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

// Sends WM_GETTEXT itself, because GetWindowTextW cannot read a control of another process. The
// timeout keeps a stalled program from blocking the test; the text is then empty. Longer texts are
// cut at 511 characters.
std::wstring windowText(HWND window, UINT timeout)
{
    wchar_t text[512] = {};
    DWORD_PTR length = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, timeout, &length);
    return text;
}

std::wstring className(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::vector<HWND> children(HWND parent)
{
    std::vector<HWND> found;
    EnumChildWindows(parent, collectChild, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The program's dialogs share this window class, so the title tells the main window apart. Hidden
// windows and those of any running copy are found too, which is why callers check visibility.
std::vector<HWND> mainWindows()
{
    std::vector<HWND> found;
    for (HWND window = FindWindowExW(nullptr, nullptr, L"VarnoletForm", L"Varnolet"); window;
         window = FindWindowExW(nullptr, window, L"VarnoletForm", L"Varnolet"))
        found.push_back(window);
    return found;
}

HWND childWithText(HWND window, const std::wstring& text)
{
    for (HWND c : children(window))
        if (windowText(c) == text) return c;
    return nullptr;
}

// The folder must end with a backslash, since the pattern is appended directly. Subfolders are
// listed like files, and a folder that cannot be searched gives an empty list.
std::vector<std::wstring> filesIn(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        // removeTree descends into the folders named here; with these two it would go round in the
        // same folder and climb into its parent.
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

void removeTree(const std::wstring& folder)
{
    for (const auto& name : filesIn(folder)) {
        const std::wstring path = folder + name;
        if (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
            removeTree(path + L"\\");
        } else {
            // DeleteFileW refuses a read-only file, so the attribute is cleared first.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(path.c_str());
        }
    }
    RemoveDirectoryW(folder.c_str());
}

// A registered message has the same number in each process that registers its name, so test and
// program agree on it. No answer within 5 seconds gives -1, which callers that wait for at least 1
// take as not yet.
int snapshotsShown(HWND window)
{
    static const UINT message = RegisterWindowMessageW(L"VarnoletSnapshotsShown");
    DWORD_PTR count = 0;
    if (!SendMessageTimeoutW(window, message, 0, 0, SMTO_NORMAL, 5000, &count)) return -1;
    return static_cast<int>(count);
}

HWND waitForDialog(const wchar_t* title)
{
    HWND dialog = nullptr;
    EXPECT_TRUE(waitUntil(
        [&] {
            dialog = FindWindowW(L"VarnoletForm", title);
            return dialog && IsWindowVisible(dialog);
        },
        "the window \"" + narrow(title) + "\" to show"));
    // After a missed deadline, dialog may still hold a window that was built but never shown, so
    // visibility is checked again before it is handed out.
    return dialog && IsWindowVisible(dialog) ? dialog : nullptr;
}

// Here the flag means release, whereas in typeKeys it means that Alt is held. The caller lists
// each press and release itself, and nothing waits for the program afterwards.
void pressKeys(const std::vector<std::pair<WORD, bool>>& keys)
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

bool waitForListRead(HWND mainWindow)
{
    static const UINT readingNow = RegisterWindowMessageW(L"VarnoletReading");
    return waitUntil(
        [&] {
            DWORD_PTR reading = 1;
            return SendMessageTimeoutW(mainWindow, readingNow, 0, 0, SMTO_NORMAL, 5000, &reading) && reading == 0;
        },
        "the list to be read and checked");
}

void ProgramTest::SetUp()
{
    RegistryTest::SetUp();
    // A skip in the base SetUp returns from that function alone, so this one has to stop by
    // itself.
    if (IsSkipped()) return;
    folder_ = windowsPath(VARNOLET_E2E_FOLDER) + L"\\";
    CreateDirectoryW(folder_.c_str(), nullptr);
    program_ = folder_ + L"varnolet.exe";
    ASSERT_TRUE(CopyFileW(windowsPath(VARNOLET_EXE).c_str(), program_.c_str(), FALSE));
    DeleteFileW((folder_ + L"varnolet.settings").c_str());
}

void ProgramTest::TearDown()
{
    for (HWND window : mainWindows()) PostMessageW(window, WM_CLOSE, 0, 0);
    for (auto& process : processes_) {
        // A program left running would answer for the next test's.
        if (!waitForExit(process.hProcess, "the program to end after WM_CLOSE")) {
            ADD_FAILURE() << "the program (process " << process.dwProcessId
                          << ") did not end by the deadline; ended by force";
            TerminateProcess(process.hProcess, 1);
            // TerminateProcess does not wait for the end. The program file stays in use until
            // then, and the next SetUp has to overwrite it.
            WaitForSingleObject(process.hProcess, static_cast<DWORD>(deadline.count()));
        }
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
}

PROCESS_INFORMATION ProgramTest::start()
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets a modifiable string. The quotes
    // keep a path with spaces together.
    std::wstring commandLine = L"\"" + program_ + L"\"";
    EXPECT_TRUE(CreateProcessW(program_.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               folder_.c_str(), &startup, &process));
    processes_.push_back(process);
    return process;
}

ProgramTest::CommandLineProcess ProgramTest::startCommandLine(const std::wstring& arguments,
                                                             const std::wstring& program)
{
    // Numbers the output files, so that runs started side by side in one test process do not share
    // them.
    static unsigned serial = 0;
    CommandLineProcess started;
    const std::wstring run = std::to_wstring(++serial);
    started.outPath = folder_ + L"command-line-" + run + L".out";
    started.errPath = folder_ + L"command-line-" + run + L".err";
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    auto create = [&](const std::wstring& path) {
        return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = create(started.outPath);
    startup.hStdError = create(started.errPath);
    const std::wstring& exe = program.empty() ? program_ : program;
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    EXPECT_TRUE(CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, folder_.c_str(),
                               &startup, &started.process))
        << "error " << GetLastError();
    // The child has its own inherited handles. If these stayed open, the files would never count
    // as closed for finishCommandLine.
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
    return started;
}

// Call it once for each started run: it closes the process handles and deletes both output files
// after reading them. If the process was never created, the result is a run with its default
// values.
ProgramTest::CommandLineRun ProgramTest::finishCommandLine(const CommandLineProcess& started)
{
    CommandLineRun run;
    if (!started.process.hProcess) return run;
    if (waitForExit(started.process.hProcess, "the command line to end")) {
        GetExitCodeProcess(started.process.hProcess, &run.exitCode);
    } else {
        ADD_FAILURE() << "the command line did not end by the deadline; ended by force";
        TerminateProcess(started.process.hProcess, 1);
        WaitForSingleObject(started.process.hProcess, static_cast<DWORD>(deadline.count()));
    }
    CloseHandle(started.process.hProcess);
    CloseHandle(started.process.hThread);
    auto read = [](const std::wstring& path) {
        std::string bytes;
        EXPECT_TRUE(waitForClosedFile(path, bytes));
        DeleteFileW(path.c_str());
        return bytes;
    };
    run.out = read(started.outPath);
    run.err = read(started.errPath);
    return run;
}

// Waits in two stages: first until the window is visible and has shown a list, then until reading
// and checking are over. Null means that one of the two missed its deadline.
HWND ProgramTest::waitForMainWindow()
{
    HWND shown = nullptr;
    EXPECT_TRUE(waitUntil(
        [&] {
            auto windows = mainWindows();
            if (windows.empty() || !IsWindowVisible(windows[0])) return false;
            if (snapshotsShown(windows[0]) < 1) return false;
            shown = windows[0];
            return true;
        },
        "the main window to show with its list built"));
    if (shown && !waitForListRead(shown)) return nullptr;
    return shown;
}

// The handle stays owned by processes_, so callers must not close it. Command-line runs are not in
// that list and give null.
HANDLE ProgramTest::processOf(HWND window) const
{
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    for (const auto& process : processes_)
        if (process.dwProcessId == id) return process.hProcess;
    return nullptr;
}

::testing::AssertionResult ProgramTest::settle(HWND window)
{
    HANDLE process = processOf(window);
    if (!process) return ::testing::AssertionFailure() << "the window belongs to no program that this test started";
    return waitForIdle(process, window);
}

::testing::AssertionResult ProgramTest::bringToFront(HWND window)
{
    HANDLE process = processOf(window);
    if (!process) return ::testing::AssertionFailure() << "the window belongs to no program that this test started";
    return waitForForeground(process, window);
}

// Sends each key in a call of its own and waits for the program before the next, so that a menu or
// dialog opened by one key can take the following one. {'O', true} becomes Alt down, O down, O up,
// Alt up.
void ProgramTest::typeKeys(HWND window, const std::vector<std::pair<WORD, bool>>& keys)
{
    for (const auto& [key, alt] : keys) {
        std::vector<INPUT> inputs;
        auto add = [&](WORD virtualKey, bool up) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = virtualKey;
            input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
            inputs.push_back(input);
        };
        if (alt) add(VK_MENU, false);
        add(key, false);
        add(key, true);
        if (alt) add(VK_MENU, true);
        SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
        EXPECT_TRUE(settle(window)) << "after the key " << key;
    }
}

DWORD ProgramTest::exitCodeOf(const PROCESS_INFORMATION& process)
{
    if (!waitForExit(process.hProcess, "")) {
        ADD_FAILURE() << "the program (process " << process.dwProcessId << ") did not end within "
                      << deadline.count() / 1000 << " s";
        // Not a normal exit code, so a test that expects 0 fails here as well.
        return STILL_ACTIVE;
    }
    return exitCodeNow(process);
}

DWORD ProgramTest::exitCodeNow(const PROCESS_INFORMATION& process)
{
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0) return STILL_ACTIVE;
    GetExitCodeProcess(process.hProcess, &code);
    return code;
}

HWND child(HWND window, const wchar_t* wantedClass)
{
    for (HWND c : children(window))
        if (_wcsicmp(className(c).c_str(), wantedClass) == 0) return c;
    return nullptr;
}

// Finds the value by position: a Static whose top equals the caption's and which starts to the
// right of it. With a caption from 10 to 110 at top 200, a Static at left 120 and top 200 matches,
// but not one at top 201.
std::wstring valueBeside(HWND window, const wchar_t* rowCaption)
{
    RECT row{};
    for (HWND c : children(window))
        if (windowText(c) == rowCaption) GetWindowRect(c, &row);
    for (HWND c : children(window)) {
        RECT rect;
        GetWindowRect(c, &rect);
        if (rect.top == row.top && rect.left > row.right && className(c) == L"Static") return windowText(c);
    }
    return L"<none>";
}

std::vector<std::wstring> rows(HWND list)
{
    std::vector<std::wstring> texts;
    const auto count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t text[512] = {};
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    return texts;
}

bool selectRow(HWND window, HWND list, const std::wstring& text)
{
    const auto all = rows(list);
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == text) {
            SendMessageW(list, LB_SETCURSEL, i, 0);
            // Sent, not posted, so the window has handled the new selection when this returns.
            SendMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
            return true;
        }
    return false;
}

namespace {

// The screen under the rectangle, as 24-bit rows padded to 4 bytes.
std::vector<char> capture(const RECT& rect, BITMAPINFOHEADER& header)
{
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Made for the screen, not for the memory context, which starts out monochrome and would give
    // a bitmap without colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    // The negative height puts the top row first in memory.
    header = BITMAPINFOHEADER{sizeof header, width, -height, 1, 24, BI_RGB};
    // Rounds up to a multiple of 4: a width of 5 needs 15 bytes and gets 16.
    const int stride = (width * 3 + 3) & ~3;
    std::vector<char> pixels(static_cast<size_t>(stride * height));
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), reinterpret_cast<BITMAPINFO*>(&header),
              DIB_RGB_COLORS);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

} // namespace

void ProgramTest::saveScreenshot(HWND window, const std::wstring& name)
{
    // Drawn anew, whole, while the test waits, rather than when the X
    // server's exposure events come back to the program: the program has
    // drawn every part of the window and handed its pixels to the X server
    // when it waits for input again.
    EXPECT_TRUE(settle(window));
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_TRUE(settle(window));
    // The X server serves its clients in turn: the screen is taken once two
    // captures in a row agree, so that it shows what the program drew.
    RECT rect;
    GetWindowRect(window, &rect);
    BITMAPINFOHEADER header{};
    std::vector<char> pixels = capture(rect, header);
    EXPECT_TRUE(waitUntil(
        [&] {
            std::vector<char> again = capture(rect, header);
            const bool same = again == pixels;
            // Keeps the newer capture, so each round compares neighbours in time and the last one
            // is what gets saved.
            pixels = std::move(again);
            return same;
        },
        "the screen to show the window as it stays"));

    const std::wstring folder = windowsPath(VARNOLET_SCREENSHOT_FOLDER);
    CreateDirectoryW(folder.c_str(), nullptr);
    std::ofstream file(std::filesystem::path(folder + L"\\" + name), std::ios::binary);
    // The pixels follow the two headers of 14 and 40 bytes, so they start at 54. A window of 100
    // by 50 has 15000 bytes of pixels and a file of 15054.
    BITMAPFILEHEADER fileHeader{0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof header + pixels.size()),
                                0, 0, sizeof(BITMAPFILEHEADER) + sizeof header};
    file.write(reinterpret_cast<const char*>(&fileHeader), sizeof fileHeader);
    file.write(reinterpret_cast<const char*>(&header), sizeof header);
    file.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
}

} // namespace e2e
