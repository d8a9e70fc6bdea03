// Backups, undo and restore with the real program, started as a process on
// the test registry and driven from outside through its windows, menus and
// the system's dialogs and message boxes.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../win32/testRegTree.h"
#include "../win32/testRegistry.h"
#include "programFixture.h"

using namespace e2e;
using namespace testreg;

namespace {

// ----------------------------------------------- waits and the program's windows

// Waits for a condition with a generous deadline; true when it came.
bool waitFor(const std::function<bool()>& condition, int seconds = 30)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Sleep(20);
    }
    return true;
}

// A visible top-level window of the program's own class or a system dialog.
HWND findShown(const wchar_t* windowClass, const wchar_t* title)
{
    for (HWND window = FindWindowExW(nullptr, nullptr, windowClass, title); window;
         window = FindWindowExW(nullptr, window, windowClass, title))
        if (IsWindowVisible(window)) return window;
    return nullptr;
}

HWND waitForShown(const wchar_t* windowClass, const wchar_t* title)
{
    HWND found = nullptr;
    waitFor([&] { return (found = findShown(windowClass, title)) != nullptr; });
    return found;
}

// The text of a message box: its static control.
std::wstring messageOf(HWND box)
{
    wchar_t text[4096] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 4096);
    return text;
}

std::string utf8(const std::wstring& text)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                           nullptr);
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr, nullptr);
    return out;
}

void writeFile(const std::wstring& path, const std::string& bytes)
{
    std::ofstream file(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The program's own view of the Uninstall key, as the registry editor shows it.
const std::wstring uninstallRegPath = machinePathAsShown(uninstallPath) + L"\\";

// The program in the end-to-end folder, with a backups folder emptied for each test.
class BackupProgramTest : public RegistryTest {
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
        backups_ = folder_ + L"backups\\";
        removeTree(backups_);
        DeleteFileW((folder_ + L"backups").c_str());
        wchar_t local[MAX_PATH] = {};
        ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local), S_OK);
        localVarnolet_ = std::wstring(local) + L"\\Varnolet";
    }
    void TearDown() override
    {
        for (HWND window : mainWindows()) PostMessageW(window, WM_CLOSE, 0, 0);
        for (auto& process : processes_) {
            // A program left running would answer for the next test's, and
            // its file could not be replaced.
            if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) {
                ADD_FAILURE() << "the program (process " << process.dwProcessId
                              << ") did not end after WM_CLOSE; ended by force";
                TerminateProcess(process.hProcess, 1);
                WaitForSingleObject(process.hProcess, 20000);
            }
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
        DeleteFileW((folder_ + L"backups").c_str());
        DeleteFileW(localVarnolet_.c_str());
    }

    PROCESS_INFORMATION start()
    {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        std::wstring commandLine = L"\"" + program_ + L"\"";
        EXPECT_TRUE(CreateProcessW(program_.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   folder_.c_str(), &startup, &process));
        processes_.push_back(process);
        return process;
    }

    // The main window once it shows its list.
    HWND startAndWait()
    {
        start();
        HWND window = nullptr;
        waitFor([&] {
            const auto windows = mainWindows();
            window = windows.empty() ? nullptr : windows[0];
            return window && IsWindowVisible(window) && snapshotsShown(window) >= 1;
        });
        list_ = window ? child(window, L"ListBox") : nullptr;
        return window;
    }

    void closeAndWait(HWND window)
    {
        PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_TRUE(waitFor([] { return mainWindows().empty(); }));
        for (auto& process : processes_) EXPECT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
    }

    bool listed(const std::wstring& text)
    {
        const auto all = rows(list_);
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    std::wstring selectedRow()
    {
        const auto index = SendMessageW(list_, LB_GETCURSEL, 0, 0);
        return index < 0 ? L"" : rows(list_).at(static_cast<size_t>(index));
    }
    bool selectRow(HWND window, const std::wstring& text)
    {
        return e2e::selectRow(window, list_, text);
    }
    static void press(HWND owner, const wchar_t* caption)
    {
        HWND button = childWithText(owner, caption);
        ASSERT_NE(button, nullptr) << utf8(caption);
        PostMessageW(button, BM_CLICK, 0, 0);
    }

    // A command of the File menu, chosen with the keyboard as a person
    // would: Alt+F, then the item's access key.
    static void choose(HWND window, WORD accessKey)
    {
        // On a loaded machine a keystroke can reach the window before it is
        // really in front and be lost: the person presses again.
        bool opened = false;
        for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
            SetForegroundWindow(window);
            ASSERT_TRUE(waitFor([&] { return GetForegroundWindow() == window; })) << "the window did not come forward";
            pressKeys({{VK_MENU, false}, {'F', false}, {'F', true}, {VK_MENU, true}});
            opened = waitFor([] { return findShown(L"#32768", nullptr) != nullptr; }, 10);
            if (!opened) pressKeys({{VK_ESCAPE, false}, {VK_ESCAPE, true}, {VK_ESCAPE, false}, {VK_ESCAPE, true}});
        }
        ASSERT_TRUE(opened) << "the File menu did not open";
        pressKeys({{accessKey, false}, {accessKey, true}});
        EXPECT_TRUE(waitFor([] { return findShown(L"#32768", nullptr) == nullptr; })) << "the menu stayed open";
    }

    // The program's message box: its text, answered with the button.
    std::wstring answerMessageBox(int button)
    {
        HWND box = waitForShown(L"#32770", L"Varnolet");
        if (!box) return L"<no message box>";
        const std::wstring text = messageOf(box);
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        waitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); });
        return text;
    }

    // Restore from backup: the system's open dialog gets the path typed in.
    void restoreFrom(HWND window, const std::wstring& path)
    {
        choose(window, 'R');
        HWND dialog = waitForShown(L"#32770", L"Restore from backup");
        ASSERT_NE(dialog, nullptr) << "no open dialog";
        EXPECT_EQ(GetWindow(dialog, GW_OWNER), window);
        SetDlgItemTextW(dialog, 1148, path.c_str()); // the file name box
        SetDlgItemTextW(dialog, 1152, path.c_str());
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(waitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }));
    }

    // Rename: the edit dialog gets the new name and OK.
    void renameEntry(HWND window, const std::wstring& row, const wchar_t* name)
    {
        ASSERT_TRUE(selectRow(window, row));
        press(window, L"&Rename");
        HWND edit = waitForShown(L"VarnoletForm", L"Edit key value");
        ASSERT_NE(edit, nullptr);
        SendMessageW(child(edit, L"Edit"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name));
        press(edit, L"&OK");
    }

    void removeEntry(HWND window, const std::wstring& row)
    {
        ASSERT_TRUE(selectRow(window, row));
        press(window, L"Remove &entry");
        HWND confirm = waitForShown(L"VarnoletForm", L"Remove key");
        ASSERT_NE(confirm, nullptr);
        press(confirm, L"&Yes");
    }

    std::wstring folder_, program_, backups_, localVarnolet_;
    HWND list_ = nullptr;
    std::vector<PROCESS_INFORMATION> processes_;
};

} // namespace

TEST_F(BackupProgramTest, ARemovalAndARenameAreUndoneByteForByte)
{
    regtree::seedEveryType(HKEY_LOCAL_MACHINE, entryPath(L"Every"));
    regtree::seedOddValues(HKEY_LOCAL_MACHINE, entryPath(L"Every") + L"\\Odd");
    addEntry(L"{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}", L"Entry name", L"MsiExec.exe /X{1A2B3C4D}");
    setString(productPath(L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D"), L"DisplayName", L"Zeta Suite");
    addEntry(L"Contoso", L"Contoso Studio", L"C:\\Contoso\\uninst.exe");
    const regtree::Snapshot every = regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Every"));
    const regtree::Snapshot product = regtree::snapshot(HKEY_LOCAL_MACHINE, productPath(L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D"));

    HWND window = startAndWait();
    ASSERT_NE(window, nullptr) << "the main window never showed its list";

    // Removed: gone from the registry and the list, with its backup file.
    removeEntry(window, L"Every \"type\" \\ entry");
    ASSERT_TRUE(waitFor([&] { return !keyExists(entryPath(L"Every")) && !listed(L"Every \"type\" \\ entry"); }));
    ASSERT_EQ(filesIn(backups_).size(), 1u);
    EXPECT_EQ(filesIn(backups_)[0].substr(19), L" remove Every.reg");

    // Undone: back byte for byte, listed and selected.
    choose(window, 'U');
    ASSERT_TRUE(waitFor([&] { return selectedRow() == L"Every \"type\" \\ entry"; }));
    EXPECT_EQ(regtree::difference(every, regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Every"))), "");

    // Renamed in its product key, then undone.
    renameEntry(window, L"Zeta Suite", L"Alpha Suite");
    ASSERT_TRUE(waitFor([&] { return listed(L"Alpha Suite"); }));
    EXPECT_EQ(readString(productPath(L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D"), L"DisplayName"), L"Alpha Suite");
    choose(window, 'U');
    ASSERT_TRUE(waitFor([&] { return listed(L"Zeta Suite") && selectedRow() == L"Zeta Suite"; }));
    EXPECT_EQ(regtree::difference(product, regtree::snapshot(HKEY_LOCAL_MACHINE,
                                                             productPath(L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D"))),
              "");
    EXPECT_FALSE(listed(L"Alpha Suite"));
    const auto files = filesIn(backups_);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[1].substr(19), L" rename {1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}.reg");
    EXPECT_EQ(files[2].substr(19), L" undo {1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}.reg");
}

TEST_F(BackupProgramTest, AfterARestartABackupIsRestoredAndHostileFilesAreRefused)
{
    regtree::seedEveryType(HKEY_LOCAL_MACHINE, entryPath(L"Every"));
    addEntry(L"Contoso", L"Contoso Studio", L"C:\\Contoso\\uninst.exe");
    const regtree::Snapshot every = regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Every"));

    HWND window = startAndWait();
    ASSERT_NE(window, nullptr);
    removeEntry(window, L"Every \"type\" \\ entry");
    ASSERT_TRUE(waitFor([&] { return !keyExists(entryPath(L"Every")); }));
    closeAndWait(window);
    ASSERT_EQ(filesIn(backups_).size(), 1u);
    const std::wstring backup = backups_ + filesIn(backups_)[0];

    window = startAndWait();
    ASSERT_NE(window, nullptr);
    restoreFrom(window, backup);
    EXPECT_EQ(answerMessageBox(IDYES), L"Restore the entry \"Every \"type\" \\ entry\" (" + uninstallRegPath +
                                           L"Every) from this backup?");
    ASSERT_TRUE(waitFor([&] { return selectedRow() == L"Every \"type\" \\ entry"; }));
    EXPECT_EQ(regtree::difference(every, regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Every"))), "");

    // Files that reach out, are cut short or carry a line of 10 MB: refused
    // whole with the reason, and nothing written.
    const std::string head = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Planted]\r\n"
                             "\"DisplayName\"=\"Planted\"\r\n\"UninstallString\"=\"C:\\\\evil.exe\"\r\n";
    const struct {
        const wchar_t* what;
        std::string text;
        std::wstring reason;
    } hostile[] = {
        {L"outside", head + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n\"Planted\"=\"evil.exe\"\r\n",
         L"line 6 writes outside the uninstall entries: HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run."},
        // ".." climbs nowhere: it is the entry of that name, another one.
        {L"dots", head + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\..\\Run]\r\n",
         L"line 6 holds another entry than the first key: "
         L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\..\\Run."},
        {L"truncated", head + "\"Publisher\"=\"Cut sh", L"line 6 is not valid registry file text, or the file is cut short."},
        {L"long line", head + "\"Publisher\"=\"" + std::string(10u << 20, 'x') + "\"\r\n",
         L"line 6 is longer than 1048576 characters."},
    };
    for (const auto& file : hostile) {
        SCOPED_TRACE(utf8(file.what));
        const std::wstring path = folder_ + file.what + L".reg";
        writeFile(path, file.text);
        restoreFrom(window, path);
        EXPECT_EQ(answerMessageBox(IDOK), L"Nothing was restored from \"" + path + L"\":\r\n" + file.reason);
        EXPECT_FALSE(keyExists(entryPath(L"Planted")));
        EXPECT_FALSE(valueExists(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", L"Planted"));
        DeleteFileW(path.c_str());
    }
    EXPECT_EQ(regtree::difference(every, regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Every"))), "");
    EXPECT_EQ(filesIn(backups_).size(), 1u);
}

TEST_F(BackupProgramTest, WithoutABackupNothingChanges)
{
    addEntry(L"Contoso", L"Contoso Studio", L"C:\\Contoso\\uninst.exe");
    setString(entryPath(L"Contoso"), L"Publisher", L"Contoso Ltd.");
    const regtree::Snapshot contoso = regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Contoso"));
    // "backups" is a file, and so is the fallback folder's parent.
    writeFile(folder_ + L"backups", "not a folder");
    removeTree(localVarnolet_ + L"\\");
    writeFile(localVarnolet_, "not a folder either");

    HWND window = startAndWait();
    ASSERT_NE(window, nullptr);
    removeEntry(window, L"Contoso Studio");
    const std::wstring error = answerMessageBox(IDOK);
    EXPECT_EQ(error.find(L"No backup could be written, so nothing was changed.\r\n" + backups_), 0u) << utf8(error);
    EXPECT_NE(error.find(L" remove Contoso.reg: "), std::wstring::npos) << utf8(error);
    EXPECT_NE(error.find(L"\r\n" + localVarnolet_ + L"\\backups\\"), std::wstring::npos) << utf8(error);
    EXPECT_TRUE(waitFor([] { return !findShown(L"VarnoletForm", L"Remove key"); }));
    EXPECT_TRUE(listed(L"Contoso Studio"));

    // A rename is refused the same way; the dialog stays open for Cancel.
    ASSERT_TRUE(selectRow(window, L"Contoso Studio"));
    press(window, L"&Rename");
    HWND edit = waitForShown(L"VarnoletForm", L"Edit key value");
    ASSERT_NE(edit, nullptr);
    SendMessageW(child(edit, L"Edit"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Renamed"));
    press(edit, L"&OK");
    EXPECT_EQ(answerMessageBox(IDOK).find(L"No backup could be written"), 0u);
    EXPECT_TRUE(IsWindowVisible(edit));
    press(edit, L"&Cancel");
    EXPECT_TRUE(waitFor([&] { return !IsWindowVisible(edit); }));

    EXPECT_EQ(regtree::difference(contoso, regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Contoso"))), "");
    EXPECT_EQ(GetFileAttributesW((folder_ + L"backups").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

namespace {

// A version 5 registry file: UTF-16LE with its byte-order mark.
std::string utf16File(const std::u16string& text)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// The status bar's text while it says that the program waits.
bool waiting(HWND window)
{
    return windowText(child(window, L"msctls_statusbar32")).rfind(L"Waiting for ", 0) == 0;
}

} // namespace

// A NUL in a key or value name of a restore file would end the path that the
// system's calls see: at the Uninstall key itself for a leading one. Such a
// file is refused whole, and every entry stays as it was.
TEST_F(BackupProgramTest, ANulInARestoreFileNeverReachesAnotherKey)
{
    addEntry(L"AppC", L"AppC", L"C:\\AppC\\uninst.exe");
    setString(entryPath(L"AppC"), L"Publisher", L"AppC Ltd.");
    addEntry(L"Contoso", L"Contoso Studio", L"C:\\Contoso\\uninst.exe");
    const regtree::Snapshot before = regtree::snapshot(HKEY_LOCAL_MACHINE, uninstallPath);

    HWND window = startAndWait();
    ASSERT_NE(window, nullptr);
    const std::u16string head = u"Windows Registry Editor Version 5.00\r\n\r\n[";
    const std::u16string uninstall = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    const std::u16string values = u"]\r\n\"DisplayName\"=\"Planted\"\r\n\"UninstallString\"=\"C:\\\\evil.exe\"\r\n\r\n";
    const struct {
        const wchar_t* what;
        std::u16string text;
        const wchar_t* line;
    } files[] = {
        {L"leading", head + uninstall + std::u16string(u"\0x", 2) + values, L"line 3 "},
        {L"inside", head + uninstall + std::u16string(u"AppC\0zzz", 8) + values, L"line 3 "},
        {L"value", head + uninstall + u"AppC]\r\n" + std::u16string(u"\"Publisher\0evil\"=\"Planted\"\r\n", 28),
         L"line 4 "},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(utf8(file.what));
        const std::wstring path = folder_ + L"nul-" + file.what + L".reg";
        writeFile(path, utf16File(file.text));
        restoreFrom(window, path);
        const std::wstring message = answerMessageBox(IDOK);
        EXPECT_EQ(message.find(L"Nothing was restored from \"" + path + L"\":\r\n" + file.line +
                               L"names a key or a value with a NUL character in it"),
                  0u)
            << utf8(message);
        EXPECT_EQ(regtree::difference(before, regtree::snapshot(HKEY_LOCAL_MACHINE, uninstallPath)), "");
        DeleteFileW(path.c_str());
    }
    EXPECT_TRUE(listed(L"AppC"));
    EXPECT_TRUE(filesIn(backups_).empty());
}

// Undo and every confirmation act only on the entry as this program left it
// or showed it; what another program wrote meanwhile stays unless the user
// says otherwise, and an entry removed since a rename is not brought back.
TEST_F(BackupProgramTest, WhatAnotherProgramWroteMeanwhileIsKept)
{
    addEntry(L"AppB", L"AppB", L"C:\\AppB\\uninst.exe");
    addEntry(L"AppA", L"AppA", L"C:\\AppA\\uninst.exe");
    HWND window = startAndWait();
    ASSERT_NE(window, nullptr);

    // "Remove key" is open while another program replaces the entry: Yes
    // removes nothing and says why.
    ASSERT_TRUE(selectRow(window, L"AppB"));
    press(window, L"Remove &entry");
    HWND confirm = waitForShown(L"VarnoletForm", L"Remove key");
    ASSERT_NE(confirm, nullptr);
    testreg::deleteTree(entryPath(L"AppB"));
    addEntry(L"AppB", L"AppB", L"C:\\AppB 2\\uninst.exe");
    // The list behind the open dialog follows another program's changes.
    addEntry(L"Arrived", L"Arrived during the question", L"C:\\Arrived\\uninst.exe");
    EXPECT_TRUE(waitFor([&] { return listed(L"Arrived during the question"); })) << "the list froze behind the dialog";
    EXPECT_TRUE(IsWindowVisible(confirm));
    press(confirm, L"&Yes");
    const std::wstring changed = answerMessageBox(IDOK);
    EXPECT_EQ(changed.find(L"The entry \"AppB\" has changed since it was shown (UninstallString): nothing was done."),
              0u) << utf8(changed);
    EXPECT_EQ(readString(entryPath(L"AppB"), L"UninstallString"), L"C:\\AppB 2\\uninst.exe");
    EXPECT_TRUE(filesIn(backups_).empty());

    // Removed here, then made again by another program: undo asks first.
    removeEntry(window, L"AppB");
    ASSERT_TRUE(waitFor([&] { return !keyExists(entryPath(L"AppB")) && !listed(L"AppB"); }));
    addEntry(L"AppB", L"AppB reinstalled", L"C:\\AppB 3\\uninst.exe");
    ASSERT_TRUE(waitFor([&] { return listed(L"AppB reinstalled"); })) << "the list follows another program's change";
    choose(window, 'U');
    const std::wstring question = answerMessageBox(IDNO);
    EXPECT_EQ(question.find(L"The entry \"AppB reinstalled\" has changed since this program changed it (it was "
                            L"created again)."),
              0u) << utf8(question);
    EXPECT_EQ(readString(entryPath(L"AppB"), L"UninstallString"), L"C:\\AppB 3\\uninst.exe");

    // Renamed here, then removed by its own uninstaller: undo does not bring it back.
    renameEntry(window, L"AppA", L"AppA renamed");
    ASSERT_TRUE(waitFor([&] { return listed(L"AppA renamed"); }));
    testreg::deleteTree(entryPath(L"AppA"));
    ASSERT_TRUE(waitFor([&] { return !listed(L"AppA renamed"); }));
    choose(window, 'U');
    const std::wstring gone = answerMessageBox(IDOK);
    EXPECT_EQ(gone.find(L"The entry \"AppA\" was removed after this program changed it"), 0u) << utf8(gone);
    Sleep(500);
    EXPECT_FALSE(keyExists(entryPath(L"AppA")));
    EXPECT_FALSE(listed(L"AppA"));
}

// During a real wait the list stays live, the wait watches the entry it
// launched whatever is selected, and that entry's going ends it.
TEST_F(BackupProgramTest, TheWaitWatchesItsEntryWithTheListLive)
{
    addEntry(L"Launched", L"Launched entry", L"C:\\windows\\system32\\cmd.exe /c exit 0");
    addEntry(L"Other", L"Other entry", L"C:\\Other\\uninst.exe");
    HWND window = startAndWait();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(selectRow(window, L"Launched entry"));
    press(window, L"&Uninstall");
    ASSERT_TRUE(waitFor([&] { return waiting(window); }));
    EXPECT_EQ(windowText(child(window, L"msctls_statusbar32")),
              L"Waiting for Launched entry to be uninstalled... (Esc to stop waiting)");

    // Another row selected, another program's setup adds an entry: both show
    // while the wait goes on, and the status still names the launched entry.
    ASSERT_TRUE(selectRow(window, L"Other entry"));
    addEntry(L"Arrived", L"Arrived meanwhile", L"C:\\Arrived\\uninst.exe");
    ASSERT_TRUE(waitFor([&] { return listed(L"Arrived meanwhile"); })) << "the list froze during the wait";
    EXPECT_TRUE(waiting(window));
    EXPECT_EQ(windowText(child(window, L"msctls_statusbar32")),
              L"Waiting for Launched entry to be uninstalled... (Esc to stop waiting)");
    EXPECT_EQ(valueBeside(window, L"Registry key :"), L"Other");

    // The launched entry goes: the wait ends by itself and its row goes.
    testreg::deleteTree(entryPath(L"Launched"));
    ASSERT_TRUE(waitFor([&] { return !waiting(window) && !listed(L"Launched entry"); }));
    EXPECT_TRUE(listed(L"Other entry"));
    EXPECT_TRUE(keyExists(entryPath(L"Other")));
}
