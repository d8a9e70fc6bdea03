// Launching an entry's command with the real program: the wait that the user
// can always leave, the window that stays responsive while the launched
// program starts up, and launch failures told as they are. The program is
// started as a process under Wine and driven from outside.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "../win32/testRegistry.h"
#include "programFixture.h"

using namespace e2e;
using namespace testreg;

namespace {

// Polls the condition until it holds, for at most 30 seconds.
bool waitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Sleep(25);
    }
    return true;
}

HWND visibleWindow(const wchar_t* windowClass, const wchar_t* title)
{
    HWND window = FindWindowW(windowClass, title);
    return window && IsWindowVisible(window) ? window : nullptr;
}

// A key typed into the window that has the focus, as a person would.
void typeKey(WORD key)
{
    INPUT inputs[2] = {};
    for (auto& input : inputs) {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
    }
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof(INPUT));
}

// A left click in the middle of the window, as a person would.
void clickInto(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    INPUT inputs[2] = {};
    for (auto& input : inputs) input.type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, inputs, sizeof(INPUT));
}

const std::wstring uninstallKey = L"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The real program in a folder of its own, with the stand-in uninstaller
// beside it. The witness notes every start in a log that the program and
// the programs it starts inherit through the environment.
class LaunchTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        if (IsSkipped()) return;
        folder_ = windowsPath(VARNOLET_E2E_FOLDER) + L"\\launch\\";
        CreateDirectoryW(windowsPath(VARNOLET_E2E_FOLDER).c_str(), nullptr);
        CreateDirectoryW(folder_.c_str(), nullptr);
        program_ = folder_ + L"varnolet.exe";
        ASSERT_TRUE(CopyFileW(windowsPath(VARNOLET_EXE).c_str(), program_.c_str(), FALSE));
        DeleteFileW((folder_ + L"varnolet.settings").c_str());
        witness_ = windowsPath(VARNOLET_WITNESS);
        log_ = folder_ + L"starts.log";
        DeleteFileW(log_.c_str());
        SetEnvironmentVariableW(L"VARNOLET_WITNESS_LOG", log_.c_str());
    }
    void TearDown() override
    {
        for (HWND window : mainWindows()) PostMessageW(window, WM_CLOSE, 0, 0);
        if (process_.hProcess) {
            // A program that does not end would hold its file for the next test.
            if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(process_.hProcess, 1);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        for (DWORD id : runningWitnesses())
            if (HANDLE witness = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id)) {
                TerminateProcess(witness, 0);
                WaitForSingleObject(witness, 10000);
                CloseHandle(witness);
            }
        SetEnvironmentVariableW(L"VARNOLET_WITNESS_LOG", nullptr);
    }

    // Starts the program and answers its main window once its list is built.
    HWND start()
    {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring commandLine = L"\"" + program_ + L"\"";
        EXPECT_TRUE(CreateProcessW(program_.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   folder_.c_str(), &startup, &process_));
        HWND found = nullptr;
        waitUntil([&] {
            const auto windows = mainWindows();
            if (windows.empty() || !IsWindowVisible(windows[0]) || snapshotsShown(windows[0]) < 1) return false;
            found = windows[0];
            return true;
        });
        // The status the tests come back to is the one with the checks in.
        if (found && !waitForListRead(found)) found = nullptr;
        window_ = found;
        list_ = found ? child(found, L"ListBox") : nullptr;
        return found;
    }

    std::wstring statusText(HWND window, UINT timeout = 5000)
    {
        return windowText(child(window, L"msctls_statusbar32"), timeout);
    }

    std::vector<std::wstring> rows() { return e2e::rows(list_); }

    bool selectRow(const std::wstring& text)
    {
        return e2e::selectRow(window_, list_, text);
    }

    bool listed(const std::wstring& text)
    {
        for (const auto& row : rows())
            if (row == text) return true;
        return false;
    }

    static void press(HWND owner, const std::wstring& caption)
    {
        HWND button = childWithText(owner, caption);
        EXPECT_NE(button, nullptr) << "no button " << std::string(caption.begin(), caption.end());
        PostMessageW(button, BM_CLICK, 0, 0);
    }

    // The programs that the witnesses were started as, one a start.
    std::vector<std::wstring> started()
    {
        std::ifstream file(std::filesystem::path(log_), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::vector<std::wstring> paths;
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find("\r\n", at);
            const std::string line = text.substr(at, end - at);
            paths.push_back(wide(line.substr(0, line.find('\t'))));
            if (end == std::string::npos) break;
            at = end + 2;
        }
        return paths;
    }

    // Process ids of the witnesses running now, whatever their file is called.
    static std::vector<DWORD> runningWitnesses()
    {
        std::vector<DWORD> ids;
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
            for (const wchar_t* name : {L"launch_witness.exe", L"uninstall.exe", L"App.exe"})
                if (_wcsicmp(entry.szExeFile, name) == 0) ids.push_back(entry.th32ProcessID);
        CloseHandle(snapshot);
        return ids;
    }

    std::wstring folder_, program_, witness_, log_;
    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr, list_ = nullptr;
};

} // namespace

TEST_F(LaunchTest, AQuietUninstallThatLeavesItsEntryLeavesTheWindowFree)
{
    addEntry(L"QuietStays", L"Quiet stays", L"", witness_ + L" /busy 60000");
    ASSERT_NE(start(), nullptr) << "the main window never showed its list";
    const std::wstring listStatus = statusText(window_);
    const std::wstring waiting = L"Waiting for Quiet stays to be uninstalled... (Esc to stop waiting)";
    HWND uninstall = childWithText(window_, L"&Uninstall");
    ASSERT_NE(uninstall, nullptr);

    auto confirmQuietly = [&] {
        press(window_, L"&Uninstall");
        HWND dialog = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (dialog = visibleWindow(L"VarnoletForm", L"Quiet uninstall")) != nullptr; }));
        if (!dialog) return false;
        press(dialog, L"&Yes");
        // The confirmation is gone while the program waits, and the window is free.
        std::wstring status;
        EXPECT_TRUE(waitUntil([&] { return !IsWindowVisible(dialog) && (status = statusText(window_)) == waiting; }))
            << "status: " << std::string(status.begin(), status.end());
        EXPECT_TRUE(IsWindowEnabled(window_));
        return true;
    };

    ASSERT_TRUE(selectRow(L"Quiet stays"));
    ASSERT_TRUE(confirmQuietly());
    ASSERT_TRUE(waitUntil([&] { return runningWitnesses().size() == 1; }));
    // Uninstall again while waiting: handled at once, nothing asked, nothing started.
    DWORD_PTR result = 0;
    EXPECT_NE(SendMessageTimeoutW(uninstall, BM_CLICK, 0, 0, SMTO_NORMAL, 10000, &result), 0);
    EXPECT_EQ(visibleWindow(L"VarnoletForm", L"Quiet uninstall"), nullptr);
    EXPECT_EQ(runningWitnesses().size(), 1u);

    // Esc in the main window stops waiting; the list's status text comes back.
    SetForegroundWindow(window_);
    EXPECT_TRUE(waitUntil([&] { return GetForegroundWindow() == window_; }));
    typeKey(VK_ESCAPE);
    EXPECT_TRUE(waitUntil([&] { return statusText(window_) == listStatus; }));

    // Once more, and a click into the main window stops waiting.
    ASSERT_TRUE(confirmQuietly());
    clickInto(child(window_, L"msctls_statusbar32"));
    EXPECT_TRUE(waitUntil([&] { return statusText(window_) == listStatus; }));
    EXPECT_TRUE(waitUntil([&] { return started().size() == 2; }));
    EXPECT_TRUE(listed(L"Quiet stays"));
}

TEST_F(LaunchTest, TheWaitBeginsWhileTheLaunchedProgramStillStartsUp)
{
    // The witness never reads its messages, so its start-up never ends.
    addEntry(L"Busy", L"Busy starter", witness_ + L" /busy 60000");
    ASSERT_NE(start(), nullptr);
    const std::wstring listStatus = statusText(window_);
    ASSERT_TRUE(selectRow(L"Busy starter"));
    press(window_, L"&Uninstall");
    ASSERT_TRUE(waitUntil([&] { return started().size() == 1; }));
    // Within seconds the program waits for the entry, not for the start-up,
    // and takes input: Esc ends the wait.
    const std::wstring waiting = L"Waiting for Busy starter to be uninstalled... (Esc to stop waiting)";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::wstring status;
    while ((status = statusText(window_)) != waiting && std::chrono::steady_clock::now() < deadline) Sleep(25);
    EXPECT_EQ(status, waiting);
    PostMessageW(list_, WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_TRUE(waitUntil([&] { return statusText(window_) == listStatus; }));
    EXPECT_EQ(runningWitnesses().size(), 1u); // still starting up
}

TEST_F(LaunchTest, FailuresAreToldAsTheyAreAndCommandsRunAsMeant)
{
    // An unquoted path with blanks, and a program planted at its shorter reading.
    const std::wstring root = folder_ + L"Launch Test\\";
    CreateDirectoryW(root.c_str(), nullptr);
    CreateDirectoryW((root + L"App Folder").c_str(), nullptr);
    const std::wstring genuine = root + L"App Folder\\uninstall.exe", planted = root + L"App.exe";
    ASSERT_TRUE(CopyFileW(witness_.c_str(), genuine.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(witness_.c_str(), planted.c_str(), FALSE));
    addEntry(L"Unquoted", L"Unquoted path", genuine + L" /remove Unquoted");
    addEntry(L"NotAProgram", L"Not a program", L"C:\\windows\\win.ini");
    addEntry(L"Expandable", L"Expandable command", L"");
    setString(entryPath(L"Expandable"), L"UninstallString",
              L"%SystemRoot%\\system32\\reg.exe delete \"" + uninstallKey + L"Expandable\" /f /reg:64", REG_EXPAND_SZ);
    ASSERT_NE(start(), nullptr);

    // A file that is no program: the system's reason, and no offer to remove the entry.
    ASSERT_TRUE(selectRow(L"Not a program"));
    press(window_, L"&Uninstall");
    HWND box = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (box = visibleWindow(L"#32770", L"Varnolet")) != nullptr; }));
    std::wstring message;
    for (HWND c : children(box))
        if (windowText(c).starts_with(L"Cannot start")) message = windowText(c);
    EXPECT_TRUE(message.starts_with(L"Cannot start C:\\windows\\win.ini: ")) << std::string(message.begin(), message.end());
    EXPECT_EQ(message.find(L"%1"), std::wstring::npos);
    EXPECT_GT(message.size(), std::wstring(L"Cannot start C:\\windows\\win.ini: ").size() + 3);
    EXPECT_EQ(visibleWindow(L"VarnoletForm", L"File not found"), nullptr);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(waitUntil([&] { return !IsWindowVisible(box); }));
    EXPECT_TRUE(keyExists(entryPath(L"NotAProgram")));

    // Stored as an expandable string: expanded, started, and its entry goes.
    ASSERT_TRUE(selectRow(L"Expandable command"));
    press(window_, L"&Uninstall");
    EXPECT_TRUE(waitUntil([&] { return !keyExists(entryPath(L"Expandable")) && !listed(L"Expandable command"); }));
    EXPECT_EQ(visibleWindow(L"VarnoletForm", L"File not found"), nullptr);

    // The unquoted path runs the program it names, not the planted one.
    ASSERT_TRUE(selectRow(L"Unquoted path"));
    press(window_, L"&Uninstall");
    EXPECT_TRUE(waitUntil([&] { return !keyExists(entryPath(L"Unquoted")) && !listed(L"Unquoted path"); }));
    ASSERT_TRUE(waitUntil([&] { return !started().empty(); }));
    EXPECT_EQ(started(), std::vector<std::wstring>{genuine});
}
