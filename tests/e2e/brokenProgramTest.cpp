// Broken entries with the real program on a registry whose entries point at
// real files of the prefix (or at files that are gone): which rows it marks,
// the clean-up through its menu and dialog with a backup file per entry, and
// the one undo that puts the registry back as the system's reg.exe exports it.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "../win32/testRegistry.h"
#include "programFixture.h"

using namespace e2e;
using namespace testreg;
using namespace testwait;

namespace {

// The product code that the test makes known to Windows Installer, by writing a product key for it
// before the program starts.
const std::wstring knownCode = L"{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}";
// The same code in the packed form Windows Installer uses in key names: the first three groups
// reversed, then the two digits of each later byte swapped. So 1A2B3C4D becomes D4C3B2A1, 5E6F
// becomes F6E5, and 9C0D becomes C9D0. It must be changed together with knownCode.
const std::wstring knownPacked = L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D";
// No product key is ever written for this one, which is what makes its entry broken.
const std::wstring unknownCode = L"{99999999-5E6F-7A8B-9C0D-E1F2A3B4C5D6}";

// Replaces the file if it is there; its folder must exist already. A failed assertion leaves only
// this function, not the caller.
void makeFile(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "MZ", 2, &written, nullptr);
    CloseHandle(file);
}

// Binary mode keeps line ends and every other byte as they are, which the byte-for-byte comparison
// needs. A file that cannot be opened gives an empty string.
std::string bytesOf(const std::wstring& path)
{
    std::ifstream file(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The system's reg.exe exports a key (in the 64-bit view, which the
// machine's entries of the fixtures are in) to a file; its bytes.
std::string regExport(const std::wstring& key, const std::wstring& file)
{
    // An export left by an earlier run must not be read as the result of this one.
    DeleteFileW(file.c_str());
    std::wstring commandLine = L"C:\\windows\\system32\\reg.exe export \"" + key + L"\" \"" + file + L"\" /y /reg:64";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer. Failures
    // are returned as text that begins with "<"; for the machine's first export the test's check
    // for the byte 0xFF catches them.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process))
        return "<reg.exe did not start>";
    // If reg.exe is still running after 60 seconds, its exit code reads as STILL_ACTIVE (259), so
    // the function returns the error text and not a half-written file.
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    if (code != 0) return "<reg.exe exited with " + std::to_string(code) + ">";
    return bytesOf(file);
}

// The first call only measures, the second converts. The length is passed explicitly, so no
// terminating null is counted or written. Used to make failure messages readable.
std::string utf8(const std::wstring& text)
{
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr, nullptr);
    return out;
}

class BrokenProgramTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // A skip or a fatal failure in the base only returns from the base's SetUp, so it has to
        // be asked for here.
        if (IsSkipped() || HasFatalFailure()) return;
        backups_ = folder_ + L"backups\\";
        // Leftovers would spoil the test, which compares the complete list of backup files.
        removeTree(backups_);
        files_ = folder_ + L"checked\\";
        removeTree(files_);
        CreateDirectoryW(files_.c_str(), nullptr);
        // CreateDirectoryW makes one level at a time, hence files_ first. Installed stays empty:
        // it serves only as an install folder that exists.
        for (const wchar_t* sub : {L"App", L"Tool Dir", L"lib", L"Installed"})
            CreateDirectoryW((files_ + sub).c_str(), nullptr);
        for (const wchar_t* file : {L"App\\uninstall.exe", L"Tool Dir\\run.exe", L"lib\\helper.dll"})
            makeFile(files_ + file);
        // The program inherits the variable that a REG_EXPAND_SZ names.
        SetEnvironmentVariableW(L"VARNOLET_CHECKED", files_.substr(0, files_.size() - 1).c_str());
    }
    void TearDown() override
    {
        ProgramTest::TearDown();
        removeTree(files_);
        removeTree(backups_);
    }

    // A command of the File menu, chosen with the keyboard as a person would:
    // Alt+F, then the item's access key.
    static void choose(HWND window, WORD accessKey)
    {
        SetForegroundWindow(window);
        // Simulated keys go to whichever window is in front, so none are sent before this one is.
        ASSERT_TRUE(waitUntil([&] { return GetForegroundWindow() == window; }, "the window to come forward"));
        // Each pair is a key and whether it is released: F goes down and up while Alt is held.
        pressKeys({{VK_MENU, false}, {'F', false}, {'F', true}, {VK_MENU, true}});
        // #32768 is the window class of menus. The access key is sent only once the menu is there
        // to take it.
        ASSERT_TRUE(waitUntil([] { return FindWindowW(L"#32768", nullptr) != nullptr; }, "the File menu to open"));
        pressKeys({{accessKey, false}, {accessKey, true}});
        // A menu window that still exists but is hidden counts as closed.
        EXPECT_TRUE(waitUntil([] { return FindWindowW(L"#32768", nullptr) == nullptr ||
                                          !IsWindowVisible(FindWindowW(L"#32768", nullptr)); },
                              "the menu to close"));
    }

    // What the details pane says is wrong with each row's entry, for the
    // rows where it says something.
    std::map<std::wstring, std::wstring> marked(HWND window, HWND list)
    {
        // Keyed by the row's text, so the display names in a test must differ or one row would
        // replace another. The details follow the selection, so each row is selected in turn, and
        // the last one stays selected.
        std::map<std::wstring, std::wstring> found;
        for (const std::wstring& row : rows(list)) {
            EXPECT_TRUE(selectRow(window, list, row));
            const std::wstring problem = valueBeside(window, L"Problem :");
            if (!problem.empty()) found[row] = problem;
        }
        return found;
    }

    // Both end in a backslash, so names are appended directly.
    std::wstring backups_, files_;
};

} // namespace

// Seven sound entries and seven broken ones are written and exported before the program starts.
// The counts 14 and 7 further down follow from these, so an added entry changes them too.
TEST_F(BrokenProgramTest, MarksExactlyTheBrokenEntriesAndItsCleanUpIsUndoneByteForByte)
{
    // Present, in each form the checks read.
    addEntry(L"Quoted", L"Quoted Tool", L"\"" + files_ + L"App\\uninstall.exe\" /S");
    setString(entryPath(L"Quoted"), L"InstallLocation", files_ + L"Installed");
    // Unquoted with a blank in the folder name: cutting at the first blank would leave a path
    // ending in "Tool", which does not exist.
    addEntry(L"Blanks", L"Blanks Tool", files_ + L"Tool Dir\\run.exe /remove");
    addEntry(L"Expanded", L"Expanded Tool", L"");
    // Replaces the empty command with one of type REG_EXPAND_SZ, as the variable is to be
    // expanded.
    setString(entryPath(L"Expanded"), L"UninstallString", L"%VARNOLET_CHECKED%\\App\\uninstall.exe", REG_EXPAND_SZ);
    // Here the file that counts is the DLL, without the ",Remove" that names its function.
    addEntry(L"Library", L"Library Tool", L"rundll32.exe " + files_ + L"lib\\helper.dll,Remove");
    addEntry(knownCode, L"Known Product", L"MsiExec.exe /X" + knownCode);
    setString(productPath(knownPacked), L"DisplayName", L"Known Product");
    // A bare name without a folder must not be marked.
    addEntry(L"Searched", L"Searched Tool", L"notepad.exe");
    // Nor must a path on a network share, although the test sets up no such server.
    addEntry(L"Network", L"Network Tool", L"\\\\server\\share\\uninstall.exe");
    // Gone, in the same forms.
    addEntry(L"GoneQuoted", L"Gone Quoted", L"\"" + files_ + L"Gone\\uninstall.exe\" /S");
    addEntry(L"GoneBlanks", L"Gone Blanks", files_ + L"Gone Dir\\run.exe /S");
    addEntry(L"GoneExpanded", L"Gone Expanded", L"");
    setString(entryPath(L"GoneExpanded"), L"UninstallString", L"%VARNOLET_CHECKED%\\Gone\\un.exe", REG_EXPAND_SZ);
    addEntry(L"GoneLibrary", L"Gone Library", L"rundll32.exe \"" + files_ + L"lib\\gone.dll\",Remove");
    addEntry(unknownCode, L"Unknown Product", L"MsiExec.exe /X" + unknownCode);
    // The uninstaller exists, so the missing install folder is the only thing wrong.
    addEntry(L"GoneFolder", L"Gone Folder", L"\"" + files_ + L"App\\uninstall.exe\"");
    setString(entryPath(L"GoneFolder"), L"InstallLocation", files_ + L"Removed");
    // A subkey, so that backup and undo are tested on more than the entry's own values.
    setString(entryPath(L"GoneFolder") + L"\\Details", L"Kept", L"every value of every subkey");
    addEntryAt(currentUser, L"GoneForMe", L"Gone For Me", L"\"" + files_ + L"Mine\\uninstall.exe\"");

    const std::wstring machineKey = L"HKLM\\" + std::wstring(uninstallPath);
    const std::wstring userKey = L"HKCU\\" + std::wstring(currentUser.uninstall);
    const std::string machineBefore = regExport(machineKey, folder_ + L"machine-before.reg");
    const std::string userBefore = regExport(userKey, folder_ + L"user-before.reg");
    ASSERT_EQ(machineBefore.substr(0, 1), "\xFF") << machineBefore; // UTF-16 with its byte-order mark

    start();
    HWND window = waitForMainWindow();
    ASSERT_NE(window, nullptr) << "the main window never showed its list";
    HWND list = child(window, L"ListBox");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(windowText(child(window, L"msctls_statusbar32")), L"14 items (with 7 broken)");
    const std::map<std::wstring, std::wstring> expected = {
        {L"Gone Quoted", L"Uninstaller missing: " + files_ + L"Gone\\uninstall.exe"},
        {L"Gone Blanks", L"Uninstaller missing: " + files_ + L"Gone Dir\\run.exe"},
        {L"Gone Expanded", L"Uninstaller missing: " + files_ + L"Gone\\un.exe"},
        {L"Gone Library", L"Uninstaller missing: " + files_ + L"lib\\gone.dll"},
        {L"Unknown Product", L"Product unknown to Windows Installer: " + unknownCode},
        {L"Gone Folder", L"Install folder missing: " + files_ + L"Removed"},
        {L"Gone For Me", L"Uninstaller missing: " + files_ + L"Mine\\uninstall.exe"},
    };
    const auto found = marked(window, list);
    // Together with the lookups below, the equal size shows that no sound entry is marked.
    EXPECT_EQ(found.size(), expected.size());
    for (const auto& [row, problem] : expected) {
        const auto at = found.find(row);
        ASSERT_NE(at, found.end()) << utf8(row) << " is not marked";
        EXPECT_EQ(utf8(at->second), utf8(problem)) << utf8(row);
    }
    ASSERT_TRUE(selectRow(window, list, L"Gone Folder"));
    saveScreenshot(window, L"e2e-broken-entries.bmp");

    // The clean-up: every broken entry listed and ticked, removed on Remove.
    choose(window, 'B');
    HWND dialog = waitForDialog(L"Remove broken entries");
    ASSERT_NE(dialog, nullptr);
    HWND checkList = child(dialog, L"SysListView32");
    ASSERT_NE(checkList, nullptr);
    EXPECT_EQ(SendMessageW(checkList, LVM_GETITEMCOUNT, 0, 0), 7);
    saveScreenshot(dialog, L"e2e-cleanup-dialog.bmp");
    HWND remove = childWithText(dialog, L"&Remove");
    ASSERT_NE(remove, nullptr);
    // Posted, not sent: SendMessage would return only after the click had been handled, while the
    // wait below has a limit and a message.
    PostMessageW(remove, BM_CLICK, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return !IsWindowVisible(dialog) && rows(list).size() == 7; }, "the clean-up"));
    ASSERT_TRUE(waitForListRead(window));
    EXPECT_EQ(windowText(child(window, L"msctls_statusbar32")), L"7 items");
    for (const auto& key : {L"GoneQuoted", L"GoneBlanks", L"GoneExpanded", L"GoneLibrary", L"GoneFolder"})
        EXPECT_FALSE(keyExists(entryPath(key))) << utf8(key);
    EXPECT_FALSE(keyExists(entryPath(unknownCode)));
    EXPECT_FALSE(keyExistsAt(currentUser, currentUser.entryPath(L"GoneForMe")));
    // One backup file for each entry.
    std::vector<std::wstring> backups;
    // Drops the first 20 characters of the file name, leaving for example "remove GoneBlanks.reg".
    // The comparison covers the order as well.
    for (const auto& name : filesIn(backups_)) backups.push_back(name.substr(20));
    EXPECT_EQ(backups, (std::vector<std::wstring>{L"remove GoneBlanks.reg", L"remove GoneExpanded.reg",
                                                  L"remove GoneFolder.reg", L"remove GoneForMe.reg",
                                                  L"remove GoneLibrary.reg", L"remove GoneQuoted.reg",
                                                  L"remove " + unknownCode + L".reg"}));

    // One undo: the registry exports as it did before, byte for byte.
    choose(window, 'U');
    ASSERT_TRUE(waitUntil([&] { return rows(list).size() == 14; }, "the undo"));
    ASSERT_TRUE(waitForListRead(window));
    EXPECT_EQ(windowText(child(window, L"msctls_statusbar32")), L"14 items (with 7 broken)");
    // Compared inside EXPECT_TRUE, so that a difference does not print two whole exports.
    EXPECT_TRUE(regExport(machineKey, folder_ + L"machine-after.reg") == machineBefore)
        << "the machine's entries differ from before the clean-up";
    EXPECT_TRUE(regExport(userKey, folder_ + L"user-after.reg") == userBefore)
        << "the user's entries differ from before the clean-up";
    // #32770 is the class of dialogs and message boxes. One that exists but is hidden is accepted.
    HWND box = FindWindowW(L"#32770", L"Varnolet");
    EXPECT_FALSE(box && IsWindowVisible(box)) << "an error box showed";
}
