// The real program's commands through its windows and dialogs: the entry
// actions, the settings and about dialogs from the keyboard, and the export
// through the save dialog.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "programFixture.h"

using namespace e2e;
using namespace testreg;
using namespace testwait;

// Each step uses an entry of its own, so no step needs what an earlier one left behind. Rows are
// found by their text, because their positions shift with the removals and the rename.
TEST_F(ProgramTest, EntryActionsThroughTheRealProgram)
{
    // In the 64-bit view, also when the 32-bit program starts the 32-bit reg.exe.
    const std::wstring uninstallKey = L"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    addEntry(L"SelfRemoving", L"Self-removing demo",
             L"C:\\windows\\system32\\reg.exe delete \"" + uninstallKey + L"SelfRemoving\" /f /reg:64");
    // The uninstall string is empty and the quiet one is set: with nothing else to run, Uninstall
    // takes the quiet path with its question.
    addEntry(L"QuietSelfRemoving", L"Quiet self-removing demo", L"",
             L"C:\\windows\\system32\\reg.exe delete \"" + uninstallKey + L"QuietSelfRemoving\" /f /reg:64");
    addEntry(L"Missing", L"Missing uninstaller demo", L"C:\\Program Files\\Missing Demo\\uninstall.exe");
    addEntry(L"{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}", L"Entry name", L"MsiExec.exe /X{1A2B3C4D}");
    // This product key is the packed form of the GUID in the entry above: the first three groups
    // are written backwards, and in the last two the digits of each pair change places. So
    // 1A2B3C4D becomes D4C3B2A1, and 9C0D becomes C9D0. Both keys describe one product, and its
    // row shows this name instead of Entry name.
    setString(productPath(L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D"), L"DisplayName", L"Zeta Suite");
    addEntry(L"Removable", L"Removable entry", L"C:\\removable\\uninstall.exe");

    start();
    HWND window = waitForMainWindow();
    ASSERT_NE(window, nullptr);
    HWND list = child(window, L"ListBox");
    // LB_SETCURSEL does not make a list box notify its parent, so the LBN_SELCHANGE that a user's
    // click would cause is sent by hand; without it the window would not learn of the new
    // selection. False means that no row has the text.
    auto selectRow = [&](const wchar_t* text) {
        const auto all = rows(list);
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == text) {
                SendMessageW(list, LB_SETCURSEL, i, 0);
                SendMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(list));
                return true;
            }
        return false;
    };
    auto listed = [&](const wchar_t* text) {
        const auto all = rows(list);
        return std::find(all.begin(), all.end(), text) != all.end();
    };
    // Makes a condition for waitUntil. The text pointer is copied, since gone's own parameter no
    // longer exists when the condition runs.
    auto gone = [&](const wchar_t* text) { return [&listed, text] { return !listed(text); }; };
    // Posts the click instead of sending it: a sent BM_CLICK returns only after the click's
    // handler, which may be holding open a dialog that the test still has to answer. The caption
    // includes the & of its access key.
    auto press = [](HWND owner, const wchar_t* caption) {
        HWND button = childWithText(owner, caption);
        EXPECT_NE(button, nullptr) << "no button " << std::string(caption, caption + wcslen(caption));
        PostMessageW(button, BM_CLICK, 0, 0);
    };

    // The uninstaller removes its entry; the list follows within a second.
    ASSERT_TRUE(selectRow(L"Self-removing demo"));
    press(window, L"&Uninstall");
    EXPECT_TRUE(waitUntil([] { return !keyExists(entryPath(L"SelfRemoving")); }, "the uninstaller to remove its key"));
    // The clock starts once the key is seen to be gone, so the time the uninstaller itself takes
    // does not count towards the lag.
    const auto keyGone = std::chrono::steady_clock::now();
    EXPECT_FALSE(keyExists(entryPath(L"SelfRemoving")));
    EXPECT_TRUE(waitUntil(gone(L"Self-removing demo"), "the list to drop the removed entry"));
    const double lag = std::chrono::duration<double>(std::chrono::steady_clock::now() - keyGone).count();
    EXPECT_FALSE(listed(L"Self-removing demo"));
    EXPECT_LT(lag, 1.0);

    // A quiet uninstall asks first.
    ASSERT_TRUE(selectRow(L"Quiet self-removing demo"));
    press(window, L"&Uninstall");
    HWND quiet = waitForDialog(L"Quiet uninstall");
    ASSERT_NE(quiet, nullptr);
    EXPECT_TRUE(keyExists(entryPath(L"QuietSelfRemoving")));
    press(quiet, L"&Yes");
    EXPECT_TRUE(waitUntil(gone(L"Quiet self-removing demo"), "the list to drop the quietly removed entry"));
    EXPECT_FALSE(keyExists(entryPath(L"QuietSelfRemoving")));
    EXPECT_FALSE(listed(L"Quiet self-removing demo"));

    // A missing uninstaller: "File not found", whose Yes removes the entry.
    ASSERT_TRUE(selectRow(L"Missing uninstaller demo"));
    press(window, L"&Uninstall");
    HWND notFound = waitForDialog(L"File not found");
    ASSERT_NE(notFound, nullptr);
    press(notFound, L"&Yes");
    EXPECT_TRUE(waitUntil(gone(L"Missing uninstaller demo"), "the list to drop the entry without uninstaller"));
    EXPECT_FALSE(keyExists(entryPath(L"Missing")));

    // Rename: an Installer product's name lives in its product key; the list re-sorts.
    ASSERT_TRUE(selectRow(L"Zeta Suite"));
    press(window, L"&Rename");
    HWND edit = waitForDialog(L"Edit key value");
    ASSERT_NE(edit, nullptr);
    HWND field = child(edit, L"Edit");
    EXPECT_EQ(windowText(field), L"Zeta Suite");
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Alpha Suite"));
    press(edit, L"&OK");
    EXPECT_TRUE(waitUntil([&] { return listed(L"Alpha Suite"); }, "the list to show the new name"));
    // As Zeta Suite the row sorted behind Removable entry. Being first now shows that the row
    // moved and was not just relabelled in place.
    EXPECT_EQ(rows(list).front(), L"Alpha Suite");
    EXPECT_EQ(readString(productPath(L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D"), L"DisplayName"), L"Alpha Suite");

    // Removal after confirmation.
    ASSERT_TRUE(selectRow(L"Removable entry"));
    press(window, L"Remove &entry");
    HWND remove = waitForDialog(L"Remove key");
    ASSERT_NE(remove, nullptr);
    saveScreenshot(remove, L"e2e-remove-dialog.bmp");
    press(remove, L"&Yes");
    EXPECT_TRUE(waitUntil(gone(L"Removable entry"), "the list to drop the removed entry"));
    EXPECT_FALSE(keyExists(entryPath(L"Removable")));
    EXPECT_FALSE(listed(L"Removable entry"));
}

// Changes the language in the running program and checks windows already built, the status text,
// and a dialog built after the change. The order matters: the about dialog must not exist before
// French is chosen.
TEST_F(ProgramTest, SettingsSwitchToFrenchAndTheAboutDialog)
{
    for (const wchar_t* file : {L"english.lng", L"french.lng"}) {
        CreateDirectoryW((folder_ + L"languages").c_str(), nullptr);
        ASSERT_TRUE(CopyFileW((windowsPath(VARNOLET_LANGUAGES) + L"\\" + file).c_str(),
                              (folder_ + L"languages\\" + file).c_str(), FALSE));
    }
    addEntry(L"Contoso", L"Contoso Studio", L"C:\\Contoso\\uninst.exe");
    addEntry(L"KB1", L"Security Update for Windows (KB5001234)", L"wusa.exe");
    start();
    HWND window = waitForMainWindow();
    ASSERT_NE(window, nullptr);
    // The dialogs are built when first needed.
    for (const wchar_t* title : {L"Edit key value", L"Settings", L"About"})
        EXPECT_EQ(FindWindowW(L"VarnoletForm", title), nullptr) << "built at start: " << title;

    ASSERT_TRUE(bringToFront(window));
    // The flag means that Alt is held: Alt+O opens the menu, then a plain S picks the item.
    // typeKeys waits for the program after each key, so the menu is open when S arrives.
    typeKeys(window, {{'O', true}, {'S', false}}); // Options, Settings
    HWND settings = waitForDialog(L"Settings");
    ASSERT_NE(settings, nullptr) << "the settings dialog did not open";
    saveScreenshot(settings, L"e2e-settings-dialog.bmp");
    HWND combo = child(settings, L"ComboBox");
    ASSERT_NE(combo, nullptr);
    const auto french = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(L"Fran\u00E7ais"));
    ASSERT_GE(french, 0);
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(french), 0);
    SendMessageW(settings, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    PostMessageW(childWithText(settings, L"&OK"), BM_CLICK, 0, 0);
    EXPECT_TRUE(waitUntil([&] { return !IsWindowVisible(settings); }, "the settings dialog to close"));
    EXPECT_TRUE(settle(window)); // done with the OK click

    // Every window built so far at once, and the status text.
    EXPECT_NE(childWithText(window, L"&D\u00E9sinstaller"), nullptr);
    EXPECT_NE(childWithText(window, L"Filtre :"), nullptr);
    ASSERT_TRUE(waitForListRead(window));
    // Two entries were added, but the update is not displayed, which leaves a total of 1.
    // Contoso's uninstaller does not exist, so that same entry is also the broken one.
    EXPECT_EQ(windowText(child(window, L"msctls_statusbar32")), L"1 \u00E9l\u00E9ments (dont 1 cass\u00E9es)");
    EXPECT_NE(FindWindowW(L"VarnoletForm", L"Param\u00E8tres"), nullptr);
    saveScreenshot(window, L"e2e-main-window-french.bmp");

    // The about dialog, opened from the "?" menu with the keyboard: built
    // now, in French, with the version line composed as it is built.
    ASSERT_TRUE(bringToFront(window));
    // F10 marks the first menu of the bar, two steps right reach the third, Down opens it with its
    // first item marked, and Return picks that item. Another order of menus or items needs other
    // keys here.
    typeKeys(window, {{VK_F10, false}, {VK_RIGHT, false}, {VK_RIGHT, false}, {VK_DOWN, false}, {VK_RETURN, false}});
    HWND shown = waitForDialog(L"\u00C0 propos");
    ASSERT_NE(shown, nullptr) << "the about dialog did not open";
    EXPECT_NE(childWithText(shown, L"version 1.3.1"), nullptr);
    saveScreenshot(shown, L"e2e-about-dialog.bmp");
    // The key goes to whatever window has the keyboard, here the about dialog. The main window is
    // passed so that typeKeys can wait for its program.
    typeKeys(window, {{VK_ESCAPE, false}});
    EXPECT_TRUE(waitUntil([&] { return !IsWindowVisible(shown); }, "the about dialog to close"));
    EXPECT_FALSE(IsWindowVisible(shown));
}

namespace {

// The save dialog of the window's export, opened with Ctrl+S from anywhere
// in the window; null when it did not show.
HWND openSaveDialog(HWND window)
{
    // Ctrl down, S down, S up, Ctrl up: a zero dwFlags is a press, so just the two releases set a
    // flag. The keys reach whatever window is in front, so callers use bringToFront first.
    INPUT keys[4] = {};
    for (auto& key : keys) key.type = INPUT_KEYBOARD;
    keys[0].ki.wVk = VK_CONTROL;
    keys[1].ki.wVk = 'S';
    keys[2].ki.wVk = 'S';
    keys[2].ki.dwFlags = KEYEVENTF_KEYUP;
    keys[3].ki.wVk = VK_CONTROL;
    keys[3].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(4, keys, sizeof(INPUT));

    HWND dialog = nullptr;
    EXPECT_TRUE(waitUntil(
        [&] {
            // #32770 is the class of the system's own dialogs in any program; the owner check
            // accepts the one that belongs to this window.
            HWND found = FindWindowW(L"#32770", nullptr);
            if (found && IsWindowVisible(found) && GetWindow(found, GW_OWNER) == window) dialog = found;
            return dialog != nullptr;
        },
        "the save dialog to show"));
    return dialog;
}

// Types the path into the dialog's file name box and answers OK.
void answerSaveDialog(HWND dialog, const std::wstring& path)
{
    // The name box has one of two ids, depending on how the dialog is built. Setting the text of
    // an id that the dialog does not have just fails, so both are tried.
    SetDlgItemTextW(dialog, 1148, path.c_str());
    SetDlgItemTextW(dialog, 1152, path.c_str());
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

} // namespace

TEST_F(ProgramTest, ExportWritesTheDisplayedRowsThroughTheSaveDialog)
{
    addEntry(L"Contoso", L"Contoso Studio", L"C:\\Contoso\\uninst.exe");
    addEntry(L"Fabrikam", L"Fabrikam Reader", L"C:\\Fabrikam\\uninst.exe");
    addEntry(L"KB1", L"Security Update for Windows (KB5001234)", L"wusa.exe"); // hidden
    start();
    HWND window = waitForMainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitForListRead(window)); // checked too: its uninstaller is not there
    ASSERT_TRUE(bringToFront(window));
    HWND dialog = openSaveDialog(window);
    ASSERT_NE(dialog, nullptr) << "no save dialog";
    saveScreenshot(dialog, L"e2e-save-dialog.bmp");
    // The proposed name: vl_yyyymmdd_hhmm.txt in the program's folder.
    wchar_t proposed[MAX_PATH] = {};
    GetDlgItemTextW(dialog, 1148, proposed, MAX_PATH); // the file name box
    if (!proposed[0]) GetDlgItemTextW(dialog, 1152, proposed, MAX_PATH);
    EXPECT_EQ(std::wstring(proposed).substr(0, 3), L"vl_") << std::string(proposed, proposed + wcslen(proposed));
    // The name has no extension; the file awaited below carries the .txt of the file type in use.
    // A leftover from an earlier run is deleted first, or the wait could end with its old text.
    const std::wstring target = folder_ + L"exported";
    DeleteFileW((target + L".txt").c_str());
    answerSaveDialog(dialog, target);
    // The export replaces the target with a complete file in one step.
    std::string text;
    EXPECT_TRUE(waitForClosedFile(target + L".txt", text));
    EXPECT_EQ(text, "Contoso Studio\r\nFabrikam Reader\r\n");
}

TEST_F(ProgramTest, ExportAsJsonWritesEveryFieldOfTheDisplayedRows)
{
    addEntry(L"Contoso", L"Contoso Studio", L"C:\\Contoso\\uninst.exe", L"C:\\Contoso\\uninst.exe /S");
    setString(entryPath(L"Contoso"), L"Publisher", L"Contoso, \"Ltd.\"");
    setDword(entryPath(L"Contoso"), L"EstimatedSize", 20480);
    setDword(entryPath(L"Contoso"), L"NoModify", 1);
    addEntry(L"KB1", L"Security Update for Windows (KB5001234)", L"wusa.exe"); // hidden
    start();
    HWND window = waitForMainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitForListRead(window)); // checked too: its uninstaller is not there
    ASSERT_TRUE(bringToFront(window));
    HWND dialog = openSaveDialog(window);
    ASSERT_NE(dialog, nullptr) << "no save dialog";
    // The JSON file type, picked as a person picks it.
    HWND types = GetDlgItem(dialog, 1136);
    ASSERT_NE(types, nullptr);
    // Selections count from 0, so 2 is the third file type. CB_SETCURSEL sends the dialog no
    // notification, hence the two below; without them the dialog would not learn of the new type.
    SendMessageW(types, CB_SETCURSEL, 2, 0);
    for (const WORD notification : {CBN_SELCHANGE, CBN_SELENDOK})
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(1136, notification), reinterpret_cast<LPARAM>(types));
    const std::wstring target = folder_ + L"exported";
    DeleteFileW((target + L".json").c_str());
    answerSaveDialog(dialog, target);
    std::string json;
    EXPECT_TRUE(waitForClosedFile(target + L".json", json));
    // The expected opening is 24 characters long: 3 for the brace and its line break, 21 for the
    // indented line with its comma.
    EXPECT_EQ(json.substr(0, 24), "{\r\n  \"tool\": \"Varnolet\",");
    // Four backslashes in this source are two in the file, which JSON reads as one, so the id is
    // HKLM64\Contoso. Values that were not set appear as empty strings or false, and broken is
    // true because the uninstaller does not exist.
    const std::string entry = "    {\r\n"
                              "      \"id\": \"HKLM64\\\\Contoso\",\r\n"
                              "      \"name\": \"Contoso Studio\",\r\n"
                              "      \"version\": \"\",\r\n"
                              "      \"publisher\": \"Contoso, \\\"Ltd.\\\"\",\r\n"
                              "      \"sizeKB\": 20480,\r\n"
                              "      \"installDate\": \"\",\r\n"
                              "      \"installLocation\": \"\",\r\n"
                              "      \"uninstallString\": \"C:\\\\Contoso\\\\uninst.exe\",\r\n"
                              "      \"quietUninstallString\": \"C:\\\\Contoso\\\\uninst.exe /S\",\r\n"
                              "      \"modifyPath\": \"\",\r\n"
                              "      \"windowsInstaller\": false,\r\n"
                              "      \"systemComponent\": false,\r\n"
                              "      \"noModify\": true,\r\n"
                              "      \"noRemove\": false,\r\n"
                              "      \"hotfix\": false,\r\n"
                              "      \"broken\": true\r\n"
                              "    }\r\n";
    // The entry is searched for together with both ends of the array, so a second object, such as
    // one for the hidden update, would make the search fail.
    EXPECT_NE(json.find("\"entries\": [\r\n" + entry + "  ]\r\n}\r\n"), std::string::npos) << json;
}
