// The list export and the Windows components command against real files in
// a folder of their own. Only the person at the save dialog is replaced,
// through the dialog hook, except where the real dialog is driven below.
#include "actions/exportList.h"

#include <windows.h>

#include <commdlg.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "actions/entryRecords.h"
#include "actions/exportRules.h"
#include "app/settings.h"
#include "app/shell.h"
#include "base/winText.h"
#include "testFiles.h"

namespace {

using testfiles::namesIn;
using testfiles::errorOf;
using testfiles::readBytes;
using testfiles::writeBytes;

// The system's text for an error, as the error message carries it.
std::string systemText(DWORD code)
{
    // Starts zeroed, so a code without a system text gives an empty string.
    wchar_t buffer[512] = {};
    // Some system messages hold placeholders such as %1. As no arguments are passed, they have to
    // be left as they are, which is what FORMAT_MESSAGE_IGNORE_INSERTS asks for.
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer, 512,
                   nullptr);
    std::wstring text = buffer;
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
    return toUtf8(text);
}

// The whole message expected for a failed export, with the full path in quotes and then the
// system's reason. The tests compare it exactly, so a change of the wording has to be made here
// too.
std::string cannotCreateText(const std::string& fullPath, DWORD code)
{
    std::string text = "Cannot create file \"";
    text.append(fullPath);
    text.append("\". ");
    text.append(systemText(code));
    return text;
}

// Builds the name with the rule that the export has for it, so the tests that use this check which
// time is taken, not how the name is spelled.
std::string nameNow()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return defaultExportFileName(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute);
}

const std::string eAcute = "\xC3\x89"; // "É" in UTF-8

// Rows of the list with these names, each the entry of that key name in the
// machine's 64-bit view (none of them is in the registry here).
std::vector<ListedEntry> listed(const std::vector<std::string>& names)
{
    std::vector<ListedEntry> rows;
    for (const auto& name : names) {
        // Only the name and the entry are set. The other fields keep their defaults, and the
        // export has to cope with rows like that.
        ListedEntry row;
        row.name = name;
        row.entry = EntryId{toWide(name), EntryPlace{}};
        rows.push_back(row);
    }
    return rows;
}

// Each test gets an empty folder under the temporary folder; the hooks are
// put back afterwards.
class ExportTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT as well. The hooks outlive the test, and a lambda left in one
    // would refer to local variables that are gone.
    void TearDown() override
    {
        setSaveDialogHook(nullptr);
        setShellOpenHook(nullptr);
    }

    std::string pathOf(const std::string& name) const { return temp_.pathOf(name); }

    testfiles::TempFolder temp_{"export"};
    // Must stay below temp_: members are initialised in the order of their declaration, and this
    // one asks temp_ for its path. The path ends in a backslash, which the dialog test cuts off.
    const std::string folder_ = temp_.path();
};

TEST_F(ExportTest, WritesTheRowsInTheAnsiCodePageWithCrLf)
{
    if (GetACP() != 1252) GTEST_SKIP() << "the expected bytes are those of code page 1252, this is " << GetACP();
    const std::vector<std::string> rows = {
        "Alpha",
        eAcute + "diteur de texte 2.0",
        "Prix \xE2\x82\xAC",     // the euro sign, 0x80 in 1252
        "Omega \xCE\xA9",        // no Greek in 1252: its default character
        "L\xC5\x82" "odz",       // no look-alike either: "ł" is not "l"
        "",
    };
    writeExportFile(pathOf("list.txt"), rows);
    // The literal is split after \xC9 because a hex escape takes every hex digit that follows, and
    // the "d" of "diteur" is one. In the expected bytes each row ends in CR LF, the last one and
    // the empty one too.
    EXPECT_EQ(readBytes(pathOf("list.txt")), "Alpha\r\n"
                                             "\xC9"
                                             "diteur de texte 2.0\r\n"
                                             "Prix \x80\r\n"
                                             "Omega ?\r\n"
                                             "L?odz\r\n"
                                             "\r\n");
    // The list is the only file left, so nothing temporary stays behind after a success.
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"list.txt"});
}

TEST_F(ExportTest, AnEmptyListGivesAnEmptyFile)
{
    writeExportFile(pathOf("empty.txt"), {});
    // An empty list gives no bytes, not a blank line. A file that was never made would read as
    // "<missing>", so this also shows that it exists.
    EXPECT_EQ(readBytes(pathOf("empty.txt")), "");
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"empty.txt"});
}

TEST_F(ExportTest, ReplacesAnExistingFileWhole)
{
    // Far longer than the new list: writing over the start without cutting the file would leave
    // x's and the old last line behind.
    writeBytes(pathOf("list.txt"), std::string(5000, 'x') + "\r\nend of the earlier list\r\n");
    writeExportFile(pathOf("list.txt"), {"Beta", "Gamma"});
    EXPECT_EQ(readBytes(pathOf("list.txt")), "Beta\r\nGamma\r\n");

    writeExportFile(pathOf("list.txt"), {});
    EXPECT_EQ(readBytes(pathOf("list.txt")), "");
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"list.txt"});
}

TEST_F(ExportTest, ARelativePathIsWrittenInTheCurrentFolder)
{
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    ASSERT_TRUE(SetCurrentDirectoryW(toWide(folder_).c_str()));
    writeExportFile("relative.txt", {"Delta"});
    // The current folder belongs to the whole process, and Windows does not remove a folder while
    // it is the current one. So it is put back before anything is checked.
    SetCurrentDirectoryW(current);
    EXPECT_EQ(readBytes(pathOf("relative.txt")), "Delta\r\n");
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"relative.txt"});
}

// Each failure names the target by its full path with the system's text,
// leaves what was there before as it was, and leaves no temporary file.
TEST_F(ExportTest, AFailureLeavesTheEarlierFileAsItWas)
{
    const std::string earlier = "earlier list\r\n";

    {
        SCOPED_TRACE("missing folder");
        const std::string target = pathOf("missing\\list.txt");
        EXPECT_EQ(errorOf([&] { writeExportFile(target, {"Alpha"}); }), cannotCreateText(target, ERROR_PATH_NOT_FOUND));
        EXPECT_TRUE(namesIn(folder_).empty());
    }
    {
        SCOPED_TRACE("missing folder, relative path");
        wchar_t current[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, current);
        ASSERT_TRUE(SetCurrentDirectoryW(toWide(folder_).c_str()));
        // The error is kept and checked only after the current folder is back. It has to name the
        // full path, although the caller gave a relative one.
        const std::string error = errorOf([] { writeExportFile("missing\\list.txt", {"Alpha"}); });
        SetCurrentDirectoryW(current);
        EXPECT_EQ(error, cannotCreateText(pathOf("missing\\list.txt"), ERROR_PATH_NOT_FOUND));
        EXPECT_TRUE(namesIn(folder_).empty());
    }
    {
        SCOPED_TRACE("target is a folder");
        // A folder with a file in it, so that a replace that removed the target first would show.
        // namesIn() marks a folder with a trailing backslash.
        ASSERT_TRUE(CreateDirectoryW(toWide(pathOf("folder.txt")).c_str(), nullptr));
        writeBytes(pathOf("folder.txt\\inside.txt"), earlier);
        const std::string error = errorOf([&] { writeExportFile(pathOf("folder.txt"), {"Alpha"}); });
        EXPECT_EQ(error, cannotCreateText(pathOf("folder.txt"), ERROR_ACCESS_DENIED));
        EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"folder.txt\\"});
        EXPECT_EQ(readBytes(pathOf("folder.txt\\inside.txt")), earlier);
    }
    {
        SCOPED_TRACE("target held open with no sharing");
        writeBytes(pathOf("held.txt"), earlier);
        // A share mode of 0 keeps everyone else from opening the file. The handle is closed before
        // the checks, since readBytes() could not open it either.
        HANDLE held = CreateFileW(toWide(pathOf("held.txt")).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        const std::string error = errorOf([&] { writeExportFile(pathOf("held.txt"), {"Alpha"}); });
        CloseHandle(held);
        // The replace is refused, as on Windows, with "access denied".
        EXPECT_EQ(error, cannotCreateText(pathOf("held.txt"), ERROR_ACCESS_DENIED));
        EXPECT_EQ(readBytes(pathOf("held.txt")), earlier);
        EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"folder.txt\\", "held.txt"}));
    }
    {
        SCOPED_TRACE("read-only target");
        writeBytes(pathOf("locked.txt"), earlier);
        const std::wstring locked = toWide(pathOf("locked.txt"));
        ASSERT_TRUE(SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
        const std::string error = errorOf([&] { writeExportFile(pathOf("locked.txt"), {"Alpha"}); });
        // Read before the attribute is taken off again on the next line. The export must not have
        // cleared it to force its way.
        const DWORD attributes = GetFileAttributesW(locked.c_str());
        SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(error, cannotCreateText(pathOf("locked.txt"), ERROR_ACCESS_DENIED));
        EXPECT_EQ(readBytes(pathOf("locked.txt")), earlier);
        EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY));
        // The blocks of this test share one folder, so the list grows with the targets of the
        // earlier ones. A new block has to count them in.
        EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"folder.txt\\", "held.txt", "locked.txt"}));
    }
}

TEST_F(ExportTest, ADeviceNameIsWrittenToTheDevice)
{
    // NUL takes the bytes and discards them; as this system reads device
    // names, also with an extension or in a folder. No file is made.
    for (const std::string& device : {std::string("NUL"), std::string("nul"), pathOf("nul.csv")}) {
        SCOPED_TRACE(device);
        // "no error" is what errorOf() gives when nothing is thrown. The rows and the raw bytes
        // are tried separately, as each has a function of its own.
        EXPECT_EQ(errorOf([&] { writeExportFile(device, {"Alpha"}); }), "no error");
        EXPECT_EQ(errorOf([&] { writeExportBytes(device, "a,b\r\n"); }), "no error");
    }
    EXPECT_TRUE(namesIn(folder_).empty());
    // One that does not open is named as a device, not as a missing file.
    try {
        writeExportBytes("PRN", "x");
        ADD_FAILURE() << "no error";
    } catch (const ExportDeviceError& error) {
        EXPECT_EQ(error.path, "PRN");
        EXPECT_STREQ(error.what(), "\"PRN\" is a device, not a file, and it could not be opened for writing.");
    }
    // The name counts up to its extension: "con.txt" is still the console. Below, "console.txt"
    // merely begins with the same letters, and in "CON\x.txt" the name is that of the folder.
    for (const char* console : {"CON", "con.txt", "CONOUT$"}) EXPECT_TRUE(isConsoleDevice(console)) << console;
    for (const char* other : {"NUL", "console.txt", "CON\\x.txt"}) EXPECT_FALSE(isConsoleDevice(other)) << other;
}

TEST_F(ExportTest, TheCommandAddsTxtOnlyToAFileNameWithoutADot)
{
    ASSERT_TRUE(CreateDirectoryW(toWide(pathOf("my.files")).c_str(), nullptr));
    const struct {
        const char* answer;
        const char* written;
    } cases[] = {
        {"list", "list.txt"},
        {"list.csv", "list.csv"},
        {"list.txt", "list.txt"},
        {"my.files\\list", "my.files\\list.txt"}, // a dot in the folder does not count
        {"my.files\\list.csv", "my.files\\list.csv"},
    };
    const std::vector<std::string> rows = {"Alpha", "Beta 2.0"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Stands in for the person at the dialog. The answer is a path without a format, and what
        // comes out is the plain text list, even under the name "list.csv".
        setSaveDialogHook([&](const std::string&, const std::string&) { return pathOf(c.answer); });
        exportList(nullptr, listed(rows), executableFolder());
        EXPECT_EQ(readBytes(pathOf(c.written)), "Alpha\r\nBeta 2.0\r\n");
        // Two of the answers lead to the same "list.txt". Without the deletion, a file from an
        // earlier case could pass for the result of a later one.
        DeleteFileW(toWide(pathOf(c.written)).c_str());
        EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"my.files\\"});
        EXPECT_TRUE(namesIn(pathOf("my.files\\")).empty());
    }
}

TEST_F(ExportTest, TheCommandProposesTheNameOfThisMinuteInTheExecutableFolder)
{
    std::vector<std::string> folders, names;
    setSaveDialogHook([&](const std::string& initialFolder, const std::string& fileName) {
        folders.push_back(initialFolder);
        names.push_back(fileName);
        // An empty answer stands for a cancelled dialog, after which the command must stop without
        // writing.
        return std::optional<ExportChoice>();
    });
    const std::string exeFolder = executableFolder();
    ASSERT_EQ(exeFolder.back(), '\\');
    // The minute can turn while the command runs, so the name is taken before and after, and
    // either one is accepted: begun at 14:05 and ended at 14:06, both 1405 and 1406 are right.
    const std::string before = nameNow();
    exportList(nullptr, listed({"Alpha"}), exeFolder);
    exportList(nullptr, listed({"Alpha"}), exeFolder.substr(0, exeFolder.size() - 1)); // the backslash is added
    const std::string after = nameNow();

    ASSERT_EQ(names.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(folders[i], exeFolder);
        EXPECT_TRUE(names[i] == before || names[i] == after) << names[i] << " between " << before << " and " << after;
        // Twenty characters whatever the date, so months, days, hours and minutes below 10 must be
        // padded with a zero.
        EXPECT_EQ(names[i].size(), std::string("vl_yyyymmdd_hhmm.txt").size()) << names[i];
        // Cancelled: no file, neither in the test folder nor where it was proposed.
        EXPECT_EQ(readBytes(exeFolder + names[i]), "<missing>");
    }
    EXPECT_TRUE(namesIn(folder_).empty());
}

TEST_F(ExportTest, TheCommandRaisesTheWriteError)
{
    // The answer has no dot, so ".txt" is added before the write is tried. The error must name the
    // file that would have been written, not the one typed.
    setSaveDialogHook([&](const std::string&, const std::string&) { return pathOf("missing\\list"); });
    EXPECT_EQ(errorOf([] { exportList(nullptr, listed({"Alpha"}), executableFolder()); }),
              cannotCreateText(pathOf("missing\\list.txt"), ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(namesIn(folder_).empty());
}

TEST_F(ExportTest, TheCommandWritesTheChosenFormatWithItsExtension)
{
    // The separator depends on the user's regional settings, so the expected text is built from it
    // and the test holds for a comma as well as a semicolon.
    const char separator = userListSeparator();
    const std::string header = std::string("id") + separator + "name" + separator + "version";
    for (const auto& [answer, format, written] :
         {std::tuple{"list", ExportFormat::csv, "list.csv"}, std::tuple{"list", ExportFormat::json, "list.json"},
          std::tuple{"list.txt", ExportFormat::csv, "list.txt"}, std::tuple{"list", ExportFormat::text, "list.txt"}}) {
        SCOPED_TRACE(written);
        // The format comes from the answer, not from the file name: "list.txt" chosen as CSV keeps
        // its name and still gets CSV content. The format only decides the extension where none
        // was typed.
        setSaveDialogHook([&](const std::string&, const std::string&) { return ExportChoice(pathOf(answer), format); });
        exportList(nullptr, listed({"Alpha, Inc.", "Beta"}), executableFolder());
        const std::string bytes = readBytes(pathOf(written));
        switch (format) {
        case ExportFormat::text: EXPECT_EQ(bytes, "Alpha, Inc.\r\nBeta\r\n"); break;
        case ExportFormat::csv: {
            // The first three bytes are the UTF-8 byte order mark, and the header follows without
            // a gap.
            EXPECT_EQ(bytes.substr(0, 3 + header.size()), "\xEF\xBB\xBF" + header);
            // The separator is the user's; a field that holds it is quoted.
            const std::string quote = separator == ',' ? "\"" : "";
            // The search starts with the line break, so the id has to be the first field of its
            // row. Both the id and the name hold the comma, and so both are quoted where the comma
            // is the separator.
            EXPECT_NE(bytes.find("\r\n" + quote + "HKLM64\\Alpha, Inc." + quote + separator + quote + "Alpha, Inc." +
                                 quote + separator),
                      std::string::npos)
                << bytes;
            EXPECT_NE(bytes.find(std::string("\r\nHKLM64\\Beta") + separator + "Beta" + separator), std::string::npos);
            break;
        }
        case ExportFormat::json:
            EXPECT_EQ(bytes.substr(0, 24), "{\r\n  \"tool\": \"Varnolet\",");
            EXPECT_NE(bytes.find("\"name\": \"Alpha, Inc.\""), std::string::npos) << bytes;
            // The file holds two backslashes here, because JSON escapes the single one in the id.
            // The source text doubles them once more.
            EXPECT_NE(bytes.find("\"id\": \"HKLM64\\\\Beta\""), std::string::npos) << bytes;
            break;
        }
        DeleteFileW(toWide(pathOf(written)).c_str());
        EXPECT_TRUE(namesIn(folder_).empty());
    }
}

// The real save dialog, driven from a timer inside its own message loop as
// a person would: read what it proposes, then answer.
struct DialogVisit {
    // The fields down to selectedFilter are filled in by the timer, as is seen at the end. The two
    // between them are set by the test beforehand and tell the timer what to answer.
    std::wstring fileName;
    std::wstring folder;
    std::vector<std::wstring> filters;
    int selectedFilter = -1;
    std::wstring typed; // empty: cancel
    int filterToChoose = -1; // the file type picked before the answer; -1: as proposed
    bool seen = false;
};
// A timer callback gets no pointer of the caller's, so the visit is handed over here. It is set
// only while runDialog() is running.
DialogVisit* visit = nullptr;

// Called for each window of the thread: TRUE asks for the next one, FALSE ends the search with the
// window stored through the parameter.
BOOL CALLBACK findDialog(HWND window, LPARAM found)
{
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    // "#32770" is the window class of Windows dialogs. One that is not visible yet is passed over,
    // as it may not have filled in its fields.
    if (std::wstring(className) != L"#32770" || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// Serves the common dialog messages that take the buffer's size and address. If the dialog copies
// nothing, the result is empty.
std::wstring dialogText(HWND dialog, UINT message)
{
    wchar_t buffer[MAX_PATH] = {};
    SendMessageW(dialog, message, MAX_PATH, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

void CALLBACK answerDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findDialog, reinterpret_cast<LPARAM>(&dialog));
    // The dialog is not up yet. The timer keeps running, so the next tick looks again.
    if (!dialog) return;
    // Stopped before anything is sent to the dialog, so that a further tick cannot answer it a
    // second time.
    KillTimer(nullptr, timer);
    visit->seen = true;
    visit->fileName = dialogText(dialog, CDM_GETSPEC);
    visit->folder = dialogText(dialog, CDM_GETFOLDERPATH);
    HWND filter = GetDlgItem(dialog, cmb1);
    const int count = static_cast<int>(SendMessageW(filter, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[MAX_PATH] = {};
        SendMessageW(filter, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        visit->filters.push_back(text);
    }
    visit->selectedFilter = static_cast<int>(SendMessageW(filter, CB_GETCURSEL, 0, 0));
    if (visit->typed.empty()) {
        // Posted, not sent: this callback runs inside the dialog's message loop and should return
        // before the dialog begins to close.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return;
    }
    if (visit->filterToChoose >= 0) {
        // CB_SETCURSEL changes the selection without notifying the parent, so on its own the
        // dialog would go on with the file type it had proposed.
        SendMessageW(filter, CB_SETCURSEL, static_cast<WPARAM>(visit->filterToChoose), 0);
        // What the combo box tells its dialog when a person picks an item.
        for (const WORD notification : {CBN_SELCHANGE, CBN_SELENDOK})
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, notification), reinterpret_cast<LPARAM>(filter));
    }
    // The file name field is an edit control or a combo box, depending on the style of the dialog.
    // The text is set for both ids, so that it reaches whichever is there.
    SendMessageW(dialog, CDM_SETCONTROLTEXT, edt1, reinterpret_cast<LPARAM>(visit->typed.c_str()));
    SendMessageW(dialog, CDM_SETCONTROLTEXT, cmb13, reinterpret_cast<LPARAM>(visit->typed.c_str()));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

std::optional<ExportChoice> runDialog(DialogVisit& dialogVisit, const std::string& folder, const std::string& name)
{
    // The dialog makes the folder it ends in the current one.
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    visit = &dialogVisit;
    // With no window given, Windows ignores the id passed in and returns a new one. The ticks
    // arrive in this thread's queue, where the dialog's own message loop hands them to
    // answerDialog() while askExportPath() is still waiting.
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, answerDialog);
    auto chosen = askExportPath(nullptr, folder, name);
    // Needed if the dialog never appeared, since the timer would then still be running. It has to
    // come before visit is cleared, because a late tick would use that pointer.
    KillTimer(nullptr, timer);
    visit = nullptr;
    SetCurrentDirectoryW(current);
    return chosen;
}

TEST_F(ExportTest, TheSaveDialogProposesTheNameAndTakesTheAnswerAsTyped)
{
    DialogVisit picked;
    picked.typed = L"picked";
    const auto chosen = runDialog(picked, folder_, "vl_20240131_1405.txt");
    ASSERT_TRUE(picked.seen);
    EXPECT_EQ(picked.fileName, L"vl_20240131_1405.txt");
    // Compared without regard to case, since Windows paths do not depend on it, and without the
    // last backslash of folder_, which the dialog does not report.
    EXPECT_EQ(CompareStringOrdinal(picked.folder.c_str(), -1, toWide(folder_.substr(0, folder_.size() - 1)).c_str(),
                                   -1, TRUE),
              CSTR_EQUAL)
        << toUtf8(picked.folder);
    // The order matters as much as the texts: the indexes chosen further down, 1 for CSV, 2 for
    // JSON and 3 for all files, count from it.
    EXPECT_EQ(picked.filters, (std::vector<std::wstring>{L"Fichiers textes (*.txt)", L"Fichiers CSV (*.csv)",
                                                         L"Fichiers JSON (*.json)", L"Tous les fichiers (*.*)"}));
    EXPECT_EQ(picked.selectedFilter, 0);
    // No default extension: the dialog gives the name as typed, as text.
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(CompareStringOrdinal(toWide(chosen->path).c_str(), -1, toWide(pathOf("picked")).c_str(), -1, TRUE),
              CSTR_EQUAL)
        << chosen->path;
    EXPECT_EQ(chosen->format, ExportFormat::text);
    EXPECT_TRUE(namesIn(folder_).empty()); // the dialog only asks

    // Each file type its format; all files, text.
    for (const auto& [index, format] : {std::pair{1, ExportFormat::csv}, std::pair{2, ExportFormat::json},
                                        std::pair{3, ExportFormat::text}}) {
        DialogVisit typed;
        typed.typed = L"typed";
        typed.filterToChoose = index;
        const auto answer = runDialog(typed, folder_, "vl_20240131_1405.txt");
        ASSERT_TRUE(answer.has_value()) << index;
        EXPECT_EQ(answer->format, format) << index;
    }

    DialogVisit cancelled;
    EXPECT_FALSE(runDialog(cancelled, folder_, "vl_20240131_1405.txt").has_value());
    // With nothing typed the timer presses Cancel. That it saw the dialog shows that the empty
    // answer came from there and not from a dialog that failed to open.
    EXPECT_TRUE(cancelled.seen);
}

TEST(WindowsDirectory, IsTheWindowsFolderWithoutATrailingBackslash)
{
    const std::string folder = windowsDirectory();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '\\');
    const DWORD attributes = GetFileAttributesW(toWide(folder).c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << folder;
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    wchar_t windir[MAX_PATH] = {};
    // The environment variable is an independent source for the same folder, so the function is
    // not checked against itself.
    ASSERT_NE(GetEnvironmentVariableW(L"windir", windir, MAX_PATH), 0u);
    EXPECT_EQ(CompareStringOrdinal(toWide(folder).c_str(), -1, windir, -1, TRUE), CSTR_EQUAL) << folder;
}

// The components wizard first, then "Turn Windows features on or off", in
// the system's own folder (Sysnative for a 32-bit program on a 64-bit
// Windows); started for real, not handed to the shell-open hooks. The test
// prefix has neither.
TEST(WindowsComponents, LooksForTheWizardThenTheFeaturesInTheSystemsOwnFolder)
{
    const std::string windows = windowsDirectory();
    wchar_t buffer[MAX_PATH] = {};
    GetSystemDirectoryW(buffer, MAX_PATH);
    const std::string system = toUtf8(buffer);
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    // In a 32-bit program on 64-bit Windows, System32 is redirected to the 32-bit folder.
    // Sysnative is the alias that leads such a program to the real one, and it exists only for
    // these programs.
    const std::string native = wow64 ? windows + "\\Sysnative" : system;
    const std::string wizardParameters = "/i:" + windows + "\\inf\\sysoc.inf";
    // The order is the order of the attempts: two candidates normally, three under WOW64, where
    // the wizard is also looked for in the redirected folder before the features are tried.
    std::vector<std::pair<std::string, std::string>> expected{{native + "\\sysocmgr.exe", wizardParameters}};
    if (wow64) expected.emplace_back(system + "\\sysocmgr.exe", wizardParameters);
    expected.emplace_back(native + "\\OptionalFeatures.exe", "");
    std::vector<std::pair<std::string, std::string>> candidates;
    // Turned into pairs, which can be compared as a whole and are printed when the check fails.
    for (const auto& candidate : windowsComponentsCandidates()) candidates.emplace_back(candidate.path, candidate.parameters);
    EXPECT_EQ(candidates, expected);

    std::vector<std::pair<std::string, std::string>> opened;
    setShellOpenHookWithParameters([&](const std::string& target, const std::string& parameters) {
        opened.emplace_back(target, parameters);
    });
    const ComponentsStart start = startWindowsComponents(nullptr);
    EXPECT_EQ(start.outcome, ComponentsStart::Outcome::missing);
    // Sent after the components command to show that the hook was in place all along. The one
    // recorded target is this address, so the command did not go through the hook.
    shellOpen(nullptr, "https://www.contoso.example/");
    EXPECT_EQ(opened, (std::vector<std::pair<std::string, std::string>>{{"https://www.contoso.example/", ""}}));

    // The hook that takes the target alone still sees every target.
    std::vector<std::string> targets;
    setShellOpenHook([&](const std::string& target) { targets.push_back(target); });
    shellOpen(nullptr, "https://www.contoso.example/", "x");
    // These tests have no fixture whose TearDown() would do it, and the lambda refers to a local
    // variable of this test.
    setShellOpenHook(nullptr);
    EXPECT_EQ(targets, std::vector<std::string>{"https://www.contoso.example/"});
}

} // namespace
