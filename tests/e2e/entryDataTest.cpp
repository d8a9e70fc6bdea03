// The real program on registry data that is not what a well-behaved
// installer leaves: the selection has to stay with its entry through every
// rebuild, and values of the wrong type must neither hide entries nor raise
// error boxes. Started as a process and read back from outside.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "../win32/testRegistry.h"
#include "programFixture.h"
#include "../win32/testWait.h"

using namespace e2e;
using namespace testreg;

namespace {

int rowOf(HWND list, const std::wstring& text)
{
    const auto all = rows(list);
    const auto at = std::find(all.begin(), all.end(), text);
    return at == all.end() ? -1 : static_cast<int>(at - all.begin());
}

// Polls until the condition holds or 30 seconds have passed.
bool waitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Sleep(20);
    }
    return true;
}

HWND visibleWindow(const wchar_t* windowClass, const wchar_t* title)
{
    HWND window = FindWindowW(windowClass, title);
    return window && IsWindowVisible(window) ? window : nullptr;
}

// The application's error box: a message box with the program's title.
bool errorBoxShown()
{
    return visibleWindow(L"#32770", L"Varnolet") != nullptr;
}

class EntryDataTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        if (IsSkipped()) return;
        folder_ = windowsPath(VARNOLET_E2E_FOLDER) + L"\\";
        CreateDirectoryW(folder_.c_str(), nullptr);
        program_ = folder_ + L"varnolet.exe";
        ASSERT_TRUE(CopyFileW(windowsPath(VARNOLET_EXE).c_str(), program_.c_str(), FALSE));
        DeleteFileW((folder_ + L"varnolet.settings").c_str());
    }
    void TearDown() override
    {
        if (HWND box = visibleWindow(L"#32770", L"Varnolet")) PostMessageW(box, WM_CLOSE, 0, 0);
        if (window_) PostMessageW(window_, WM_CLOSE, 0, 0);
        if (process_.hProcess) {
            if (WaitForSingleObject(process_.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(process_.hProcess, 1);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
    }

    // Starts the program and waits for its main window with the list built.
    void start()
    {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring commandLine = L"\"" + program_ + L"\"";
        ASSERT_TRUE(CreateProcessW(program_.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   folder_.c_str(), &startup, &process_));
        ASSERT_TRUE(waitUntil([&] {
            window_ = visibleWindow(L"VarnoletForm", L"Varnolet");
            return window_ && snapshotsShown(window_) >= 1;
        })) << "the main window never showed its list";
        ASSERT_TRUE(waitForListRead(window_));
        list_ = child(window_, L"ListBox");
        for (HWND c : children(window_))
            if (className(c) == L"Edit" && IsWindowVisible(c)) filter_ = c; // not the hidden memo
        ASSERT_NE(list_, nullptr);
        ASSERT_NE(filter_, nullptr);
    }

    void selectRow(const std::wstring& text)
    {
        const int row = rowOf(list_, text);
        ASSERT_GE(row, 0) << "no row " << std::string(text.begin(), text.end());
        SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
        SendMessageW(window_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list_), LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list_));
    }

    // Characters typed into the filter box, each followed by its key release,
    // which rebuilds the list.
    void typeInFilter(const std::wstring& text)
    {
        for (wchar_t c : text) {
            PostMessageW(filter_, WM_CHAR, c, 1);
            PostMessageW(filter_, WM_KEYUP, c == L'\x1B' ? VK_ESCAPE : static_cast<WPARAM>(towupper(c)), 0xC0000001);
        }
    }

    void press(HWND owner, const wchar_t* caption)
    {
        HWND button = childWithText(owner, caption);
        ASSERT_NE(button, nullptr) << "no button " << std::string(caption, caption + wcslen(caption));
        PostMessageW(button, BM_CLICK, 0, 0);
    }

    bool enabled(const wchar_t* caption) { return IsWindowEnabled(childWithText(window_, caption)) != FALSE; }

    // The status once the list shown is read and checked.
    std::wstring status()
    {
        waitForListRead(window_);
        return windowText(child(window_, L"msctls_statusbar32"));
    }

    std::wstring folder_, program_;
    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr, list_ = nullptr, filter_ = nullptr;
};

} // namespace

TEST_F(EntryDataTest, TheSelectionStaysWithItsEntryThroughRebuilds)
{
    addEntry(L"Alpha", L"Alpha Tool", L"C:\\Alpha\\uninstall.exe");
    addEntry(L"Beta", L"Beta Tool", L"C:\\Beta\\uninstall.exe");
    addEntry(L"Gamma", L"Gamma Tool", L"C:\\Gamma\\uninstall.exe");
    start();
    ASSERT_EQ(rows(list_), (std::vector<std::wstring>{L"Alpha Tool", L"Beta Tool", L"Gamma Tool"}));

    // A filter that hides the selected entry: no row, no details, no commands.
    selectRow(L"Alpha Tool");
    ASSERT_EQ(valueBeside(window_, L"Registry key :"), L"Alpha");
    typeInFilter(L"beta");
    ASSERT_TRUE(waitUntil([&] { return rows(list_) == std::vector<std::wstring>{L"Beta Tool"}; }));
    EXPECT_EQ(SendMessageW(list_, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(valueBeside(window_, L"Registry key :"), L"");
    for (const wchar_t* command : {L"&Uninstall", L"&Modify", L"&Rename", L"Remove &entry"})
        EXPECT_FALSE(enabled(command)) << std::string(command, command + wcslen(command));

    // Back to every row: the hidden entry does not come back selected.
    typeInFilter(L"\x1B");
    ASSERT_TRUE(waitUntil([&] { return rows(list_).size() == 3; }));
    EXPECT_EQ(SendMessageW(list_, LB_GETCURSEL, 0, 0), LB_ERR);

    // A rename that moves the entry to the end: the highlight moves with it.
    selectRow(L"Beta Tool");
    press(window_, L"&Rename");
    HWND edit = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (edit = visibleWindow(L"VarnoletForm", L"Edit key value")) != nullptr; }));
    SendMessageW(child(edit, L"Edit"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Zeta Tool"));
    press(edit, L"&OK");
    ASSERT_TRUE(waitUntil([&] { return rowOf(list_, L"Zeta Tool") == 2; }));
    EXPECT_EQ(SendMessageW(list_, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(valueBeside(window_, L"Registry key :"), L"Beta");

    // Removal takes that entry, and no other.
    press(window_, L"Remove &entry");
    HWND confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = visibleWindow(L"VarnoletForm", L"Remove key")) != nullptr; }));
    press(confirm, L"&Yes");
    ASSERT_TRUE(waitUntil([&] { return rows(list_).size() == 2; }));
    EXPECT_FALSE(keyExists(entryPath(L"Beta")));
    EXPECT_TRUE(keyExists(entryPath(L"Alpha")));
    EXPECT_TRUE(keyExists(entryPath(L"Gamma")));
    EXPECT_EQ(rows(list_), (std::vector<std::wstring>{L"Alpha Tool", L"Gamma Tool"}));
    EXPECT_FALSE(errorBoxShown());
}

TEST_F(EntryDataTest, ValuesOfTheWrongTypeNeitherHideEntriesNorRaiseErrors)
{
    // The registry enumerates these in name order: the odd ones stand between good ones.
    addEntry(L"a-first", L"First Program", L"C:\\First\\uninstall.exe");
    addEntry(L"b-dword", L"", L"C:\\Dword\\uninstall.exe");
    setDword(entryPath(L"b-dword"), L"DisplayName", 42);
    addEntry(L"c-multi", L"Multi Command", L"");
    setBytes(entryPath(L"c-multi"), L"UninstallString", REG_MULTI_SZ, {'u', 0, 0, 0, 0, 0});
    addEntry(L"d-qword", L"Quiet Qword", L"");
    setBytes(entryPath(L"d-qword"), L"QuietUninstallString", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0});
    addEntry(L"e-details", L"Odd Details", L"C:\\Odd\\uninstall.exe");
    setString(entryPath(L"e-details"), L"Publisher", L"Odd Publisher");
    setBytes(entryPath(L"e-details"), L"EstimatedSize", REG_DWORD, {1, 0, 0, 0, 0, 0, 0, 0});
    setString(entryPath(L"e-details"), L"DisplayIcon", L"C:\\windows\\notepad.exe,x");
    addEntry(std::wstring(256, L'L'), L"Long Key Name", L"C:\\Long\\uninstall.exe");
    addEntry(L"z-last", L"Last Program", L"C:\\Last\\uninstall.exe");
    setDword(entryPath(L"z-last"), L"EstimatedSize", 0xFFFFFFFFu);

    start();
    EXPECT_EQ(rows(list_), (std::vector<std::wstring>{L"b-dword", L"First Program", L"Last Program", L"Long Key Name",
                                                      L"Multi Command", L"Odd Details", L"Quiet Qword"}));
    // The entries whose commands name programs that are not there are broken too.
    EXPECT_EQ(status(), L"7 items (with 5 broken) - 3 with unreadable values");
    EXPECT_FALSE(errorBoxShown());

    // Typing in the filter and moving through the rows raise no error box.
    typeInFilter(L"d");
    ASSERT_TRUE(waitUntil([&] { return rows(list_).size() == 4; }));
    EXPECT_EQ(rows(list_), (std::vector<std::wstring>{L"b-dword", L"Multi Command", L"Odd Details", L"Quiet Qword"}));
    EXPECT_EQ(status(), L"4 items (with 5 broken) - 3 with unreadable values");
    selectRow(L"Odd Details");
    EXPECT_EQ(valueBeside(window_, L"Registry key :"), L"e-details");
    EXPECT_EQ(valueBeside(window_, L"Publisher :"), L"Odd Publisher");
    EXPECT_EQ(valueBeside(window_, L"Estimated size :"), L"");
    typeInFilter(L"\x1B");
    ASSERT_TRUE(waitUntil([&] { return rows(list_).size() == 7; }));
    selectRow(L"Last Program");
    EXPECT_EQ(valueBeside(window_, L"Estimated size :"), L"4,194,304.00 Mo"); // an unsigned number of kilobytes
    EXPECT_FALSE(errorBoxShown());

    // The entry listed under its key name can be removed.
    selectRow(L"b-dword");
    press(window_, L"Remove &entry");
    HWND confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = visibleWindow(L"VarnoletForm", L"Remove key")) != nullptr; }));
    press(confirm, L"&Yes");
    ASSERT_TRUE(waitUntil([&] { return rows(list_).size() == 6; }));
    EXPECT_FALSE(keyExists(entryPath(L"b-dword")));
    EXPECT_EQ(status(), L"6 items (with 4 broken) - 2 with unreadable values");
    EXPECT_FALSE(errorBoxShown());
}

// The registry calls the program has made since it started, as its main
// window tells them.
LRESULT registryCallsOf(HWND window)
{
    static const UINT message = RegisterWindowMessageW(L"VarnoletRegistryCalls");
    return SendMessageW(window, message, 0, 0);
}

TEST_F(EntryDataTest, ChangesByAnotherProcessShowWithoutARefresh)
{
    addEntry(L"Alpha", L"Alpha Tool", L"C:\\Alpha\\uninstall.exe");
    addEntry(L"Beta", L"Beta Tool", L"C:\\Beta\\uninstall.exe");
    addEntry(L"Gamma", L"Gamma Tool", L"C:\\Gamma\\uninstall.exe");
    start();
    selectRow(L"Beta Tool");
    ASSERT_EQ(valueBeside(window_, L"Registry key :"), L"Beta");

    struct Change {
        const char* what;
        std::function<void()> make;
        std::vector<std::wstring> rows;
    };
    const Change changes[] = {
        {"a key added", [] { addEntry(L"Delta", L"Delta Tool", L"d.exe"); },
         {L"Alpha Tool", L"Beta Tool", L"Delta Tool", L"Gamma Tool"}},
        {"a name changed", [] { setString(entryPath(L"Gamma"), L"DisplayName", L"Aardvark"); },
         {L"Aardvark", L"Alpha Tool", L"Beta Tool", L"Delta Tool"}},
        {"a key removed",
         [] { EXPECT_EQ(RegDeleteKeyExW(HKEY_LOCAL_MACHINE, entryPath(L"Alpha").c_str(), KEY_WOW64_64KEY, 0), 0); },
         {L"Aardvark", L"Beta Tool", L"Delta Tool"}},
        {"a per-user entry added", [] { addEntryAt(currentUser, L"Mine", L"Mine Tool", L"m.exe"); },
         {L"Aardvark", L"Beta Tool", L"Delta Tool", L"Mine Tool"}},
        // An installer writes dozens of values, its name and command last.
        {"an installer's burst of writes",
         [] {
             for (int i = 0; i < 40; ++i) setDword(entryPath(L"Epsilon"), (L"Value" + std::to_wstring(i)).c_str(), i);
             addEntry(L"Epsilon", L"Epsilon Tool", L"e.exe");
         },
         {L"Aardvark", L"Beta Tool", L"Delta Tool", L"Epsilon Tool", L"Mine Tool"}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const auto changed = std::chrono::steady_clock::now();
        change.make();
        ASSERT_TRUE(waitUntil([&] { return rows(list_) == change.rows; }));
        const auto shownAfter = std::chrono::steady_clock::now() - changed;
        EXPECT_LT(shownAfter, std::chrono::seconds(1))
            << std::chrono::duration_cast<std::chrono::milliseconds>(shownAfter).count() << " ms";
        // The selected entry stays selected, and the pane keeps showing it.
        EXPECT_EQ(SendMessageW(list_, LB_GETCURSEL, 0, 0), rowOf(list_, L"Beta Tool"));
        EXPECT_EQ(valueBeside(window_, L"Registry key :"), L"Beta");
    }
    EXPECT_FALSE(errorBoxShown());
}

TEST_F(EntryDataTest, TypingInTheFilterReadsNothingFromTheRegistry)
{
    addEntry(L"Alpha", L"Alpha Tool", L"C:\\Alpha\\uninstall.exe");
    addEntry(L"Beta", L"Beta Tool", L"C:\\Beta\\uninstall.exe");
    addEntry(L"Gamma", L"Gamma Tool", L"C:\\Gamma\\uninstall.exe");
    start();
    ASSERT_TRUE(testwait::waitForIdle(process_.hProcess, window_));
    const LRESULT atStart = registryCallsOf(window_);
    ASSERT_GT(atStart, 0) << "the first refresh's registry calls";

    typeInFilter(L"ta");
    ASSERT_TRUE(waitUntil([&] { return rows(list_) == std::vector<std::wstring>{L"Beta Tool"}; }));
    typeInFilter(L"\x1B");
    ASSERT_TRUE(waitUntil([&] { return rows(list_).size() == 3; }));
    typeInFilter(L"zzz");
    ASSERT_TRUE(waitUntil([&] { return rows(list_).empty(); }));
    EXPECT_EQ(status(), L"0 items (with 3 broken)");
    ASSERT_TRUE(testwait::waitForIdle(process_.hProcess, window_));
    EXPECT_EQ(registryCallsOf(window_), atStart) << "registry calls while typing";

    // A change in the registry is read again, and the filter applies to it.
    addEntry(L"Zzzap", L"Zzzap Tool", L"z.exe");
    ASSERT_TRUE(waitUntil([&] { return rows(list_) == std::vector<std::wstring>{L"Zzzap Tool"}; }));
    EXPECT_GT(registryCallsOf(window_), atStart);
}

