// Broken entries through the real main window over the real registry and
// real files: which entries the checks mark, the broken-only option, and the
// clean-up with its backups and its one undo.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <set>

#include "actions/backups.h"
#include "base/systemError.h"
#include "testMainWindow.h"
#include "testRegTree.h"
#include "ui/dialogs/cleanUpUnit.h"

using namespace testmain;

namespace {

const std::wstring knownCode = L"{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}";
const std::wstring knownPacked = L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D";
const std::wstring unknownCode = L"{99999999-5E6F-7A8B-9C0D-E1F2A3B4C5D6}";

std::vector<std::string> backupNames(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(toWide(folder + "*.reg").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        // What follows the time: the action and the key name.
        names.push_back(toUtf8(found.cFileName).substr(20));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

// Entries whose programs and folders are real files of a folder of the
// test's own, next to entries whose files are gone, in every form the
// checks read.
class BrokenEntriesTest : public MainWindowTest {
protected:
    void seed() override
    {
        const std::wstring files = toWide(files_.path());
        for (const wchar_t* folder : {L"App", L"Tool Dir", L"lib", L"Installed"})
            CreateDirectoryW((files + folder).c_str(), nullptr);
        for (const wchar_t* file : {L"App\\uninstall.exe", L"Tool Dir\\run.exe", L"lib\\helper.dll"})
            testfiles::writeBytes(toUtf8(files + file), "MZ");
        // A REG_EXPAND_SZ names the folder through the environment.
        SetEnvironmentVariableW(L"VARNOLET_CHECKED", files.substr(0, files.size() - 1).c_str());

        // Present: nothing to mark.
        addEntry(L"Quoted", L"Quoted Tool", L"\"" + files + L"App\\uninstall.exe\" /S");
        setString(entryPath(L"Quoted"), L"InstallLocation", files + L"Installed\\");
        addEntry(L"Blanks", L"Blanks Tool", files + L"Tool Dir\\run.exe --remove");
        addEntry(L"Expanded", L"Expanded Tool", L"");
        setString(entryPath(L"Expanded"), L"UninstallString", L"%VARNOLET_CHECKED%\\App\\uninstall.exe",
                  REG_EXPAND_SZ);
        addEntry(L"Library", L"Library Tool", L"rundll32.exe \"" + files + L"lib\\helper.dll\",Remove");
        addEntry(knownCode, L"Known Product", L"MsiExec.exe /X" + knownCode);
        setString(productPath(knownPacked), L"DisplayName", L"Known Product");
        addEntry(L"Searched", L"Searched Tool", L"notepad.exe /uninstall");
        addEntry(L"Network", L"Network Tool", L"\\\\server\\share\\uninstall.exe");
        // The same name and version in two places: shown, not broken.
        addEntry(L"Twice", L"Twice Tool", L"\"" + files + L"App\\uninstall.exe\"");
        setString(entryPath(L"Twice"), L"DisplayVersion", L"2.0");
        addEntryAt(currentUser, L"Twice", L"Twice Tool", L"\"" + files + L"App\\uninstall.exe\"");
        HKEY twice = createKeyAt(currentUser, currentUser.entryPath(L"Twice"));
        const std::wstring version = L"2.0";
        RegSetValueExW(twice, L"DisplayVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                       static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(twice);

        // Gone: marked.
        addEntry(L"GoneQuoted", L"Gone Quoted", L"\"" + files + L"Gone\\uninstall.exe\" /S");
        addEntry(L"GoneBlanks", L"Gone Blanks", files + L"Gone Dir\\run.exe /S");
        addEntry(L"GoneExpanded", L"Gone Expanded", L"");
        setString(entryPath(L"GoneExpanded"), L"QuietUninstallString", L"%VARNOLET_CHECKED%\\Gone\\un.exe /q",
                  REG_EXPAND_SZ);
        addEntry(L"GoneLibrary", L"Gone Library", L"rundll32.exe " + files + L"lib\\gone.dll,Remove");
        addEntry(unknownCode, L"Unknown Product", L"MsiExec.exe /I" + unknownCode);
        addEntry(L"GoneFolder", L"Gone Folder", L"\"" + files + L"App\\uninstall.exe\"");
        setString(entryPath(L"GoneFolder"), L"InstallLocation", files + L"Removed");
    }

    // The rows whose entries the checks marked, and what the pane says of each.
    std::map<std::string, std::string> marked()
    {
        std::map<std::string, std::string> found;
        for (int row = 0; row < form_->rows().count(); ++row) {
            const ListedEntry* entry = form_->rowEntry(row);
            if (!entry || !isBroken(*entry)) continue;
            form_->selectRow(at("appListBox"), row);
            found[entry->name] = at("labelAppProblemValue").caption();
        }
        return found;
    }
    std::string problemOf(const std::string& row)
    {
        select(row);
        return at("labelAppProblemValue").caption();
    }
    std::string path(const std::wstring& relative) const { return files_.path() + toUtf8(relative); }
    void runMenu(const char* name)
    {
        SendMessageW(form_->handle(), WM_COMMAND, at(name).commandId(), 0);
        pump();
    }

    testfiles::TempFolder files_{"checked-files"};
};

} // namespace

TEST_F(BrokenEntriesTest, ExactlyTheEntriesWhoseFilesAreGoneAreMarkedWithWhatIsWrong)
{
    const std::map<std::string, std::string> expected = {
        {"Gone Quoted", "Uninstaller missing: " + path(L"Gone\\uninstall.exe")},
        {"Gone Blanks", "Uninstaller missing: " + path(L"Gone Dir\\run.exe")},
        {"Gone Expanded", "Uninstaller missing: " + path(L"Gone\\un.exe")},
        {"Gone Library", "Uninstaller missing: " + path(L"lib\\gone.dll")},
        {"Unknown Product", "Product unknown to Windows Installer: " + toUtf8(unknownCode)},
        {"Gone Folder", "Install folder missing: " + path(L"Removed")},
    };
    EXPECT_EQ(marked(), expected);
    EXPECT_EQ(at("statusBar").caption(), "15 items (with 6 broken)");
    EXPECT_EQ(problemOf("Quoted Tool"), "");
    EXPECT_EQ(problemOf("Network Tool"), ""); // never looked at
    // Listed twice: said so in each place's pane, and not counted as broken.
    select("Twice Tool");
    const ListedEntry* twice = form_->rowEntry(form_->rows().selectedIndex());
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(at("labelAppProblemValue").caption(),
              twice->entry.place.root == EntryRoot::currentUser ? "Also listed (same name and version): 64-bit"
                                                                 : "Also listed (same name and version): per user");
    EXPECT_EQ(at("labelAppProblemValue").hint(), at("labelAppProblemValue").caption());

    // F5 looks at the disk again: a program gone since is marked, one back
    // is not; the pane of the selected entry follows.
    select("Quoted Tool");
    DeleteFileW(toWide(path(L"App\\uninstall.exe")).c_str());
    testfiles::writeBytes(path(L"lib\\gone.dll"), "MZ");
    SetFocus(at("appListBox").handle());
    key(VK_F5);
    EXPECT_EQ(at("labelAppProblemValue").caption(), "Uninstaller missing: " + path(L"App\\uninstall.exe"));
    const auto now = marked();
    EXPECT_EQ(now.count("Gone Library"), 0u);
    for (const char* name : {"Quoted Tool", "Expanded Tool", "Twice Tool", "Gone Folder"})
        EXPECT_EQ(now.count(name), 1u) << name;
}

TEST_F(BrokenEntriesTest, OnlyBrokenShowsTheMarkedRowsFromEitherMenu)
{
    select("Quoted Tool");
    runMenu("mainMenuOnlyBroken");
    EXPECT_TRUE(form_->onlyBroken);
    EXPECT_TRUE(menuChecked("mainMenuOnlyBroken"));
    EXPECT_TRUE(menuChecked("menuOnlyBroken"));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Gone Blanks", "Gone Expanded", "Gone Folder", "Gone Library",
                                                "Gone Quoted", "Unknown Product"}));
    EXPECT_EQ(at("statusBar").caption(), "6 items (with 6 broken)");
    // The entry shown is no longer listed: nothing is current.
    EXPECT_TRUE(form_->currentKey.empty());
    EXPECT_EQ(at("labelRegKeyValue").caption(), "");

    // With the filter, and across a new reading.
    SetFocus(at("editFilter").handle());
    key('L');
    EXPECT_EQ(rows(), (std::vector<std::string>{"Gone Blanks", "Gone Folder", "Gone Library"}));
    refresh();
    EXPECT_EQ(rows(), (std::vector<std::string>{"Gone Blanks", "Gone Folder", "Gone Library"}));

    runMenu("menuOnlyBroken");
    EXPECT_FALSE(form_->onlyBroken);
    EXPECT_FALSE(menuChecked("mainMenuOnlyBroken"));
    EXPECT_FALSE(menuChecked("menuOnlyBroken"));
    EXPECT_EQ(rows().size(), 11u); // every name with an "l"
}

TEST_F(BrokenEntriesTest, CleanUpBacksUpEachRemovesAllButTheRefusingOneAndOneUndoBringsThemBack)
{
    // Everything the clean-up may touch, as it is now.
    const std::vector<std::wstring> keys = {L"GoneQuoted", L"GoneBlanks", L"GoneExpanded", L"GoneLibrary",
                                            unknownCode, L"GoneFolder"};
    regtree::seedEveryType(HKEY_LOCAL_MACHINE, entryPath(L"GoneQuoted") + L"\\Every");
    std::map<std::wstring, regtree::Snapshot> before;
    for (const auto& key : keys) before[key] = regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(key));
    EXPECT_TRUE(at("mainMenuRemoveBroken").enabled());

    // The dialog lists the broken entries with their problems, all ticked;
    // the library is unticked, and Remove pressed.
    std::vector<std::pair<std::string, std::string>> listed;
    std::vector<bool> ticked;
    bool removeOffWithNothingTicked = false;
    forms::setModalHook([&](forms::Form& dialog) {
        if (dialog.name() != "cleanUpForm") return;
        forms::Component& list = *dialog.findComponent("listBroken");
        for (int row = 0; row < list.rowCount(); ++row) {
            listed.emplace_back(list.rowText(row, 0), list.rowText(row, 1));
            ticked.push_back(list.rowChecked(row));
        }
        forms::Component& remove = *dialog.findComponent("buttonRemoveBroken");
        for (int row = 0; row < list.rowCount(); ++row) list.setRowChecked(row, false);
        removeOffWithNothingTicked = !remove.enabled();
        for (int row = 0; row < list.rowCount(); ++row)
            list.setRowChecked(row, list.rowText(row, 0) != "Gone Library");
        EXPECT_TRUE(remove.enabled());
        SendMessageW(remove.handle(), BM_CLICK, 0, 0);
    });
    {
        // A subkey of one entry refuses its deletion.
        RegCloseKey(createKey(entryPath(L"GoneFolder") + L"\\Locked"));
        ScopedDacl locked(entryPath(L"GoneFolder") + L"\\Locked", readOnlyDacl);
        before[L"GoneFolder"] = regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"GoneFolder"));
        runMenu("mainMenuRemoveBroken");
    }
    forms::setModalHook(nullptr);
    ASSERT_EQ(listed.size(), 6u);
    EXPECT_EQ(listed[0], (std::pair<std::string, std::string>{"Gone Blanks", "Uninstaller missing: " +
                                                                                path(L"Gone Dir\\run.exe")}));
    EXPECT_EQ(listed[5].first, "Unknown Product");
    EXPECT_EQ(ticked, std::vector<bool>(6, true));
    EXPECT_TRUE(removeOffWithNothingTicked);

    // Removed but for the refusing entry, which is named, and the unticked one.
    for (const auto& key : {L"GoneQuoted", L"GoneBlanks", L"GoneExpanded"})
        EXPECT_FALSE(keyExists(entryPath(key))) << toUtf8(key);
    EXPECT_FALSE(keyExists(entryPath(unknownCode)));
    EXPECT_EQ(regtree::difference(before[L"GoneFolder"], regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"GoneFolder"))),
              "");
    EXPECT_TRUE(keyExists(entryPath(L"GoneLibrary")));
    EXPECT_EQ(errors_, (std::vector<std::string>{"4 of 5 entries were removed, 1 kept, 0 failed.\n"
                                                 "These entries were not removed:\nGone Folder: The entry could not be "
                                                 "removed: " +
                                                 systemErrorMessage(ERROR_ACCESS_DENIED)}));
    EXPECT_EQ(rows().size(), 11u);
    EXPECT_EQ(at("statusBar").caption(), "11 items (with 2 broken)");
    // One backup file for each entry it went on to remove.
    const std::string backups = backupTemp_.pathOf("backups\\");
    EXPECT_EQ(backupNames(backups),
              (std::vector<std::string>{"remove GoneBlanks.reg", "remove GoneExpanded.reg", "remove GoneFolder.reg",
                                        "remove GoneQuoted.reg", "remove " + toUtf8(unknownCode) + ".reg"}));
    ASSERT_EQ(form_->undoSteps.size(), 1u);
    EXPECT_EQ(form_->undoSteps.back().size(), 4u);

    // One undo brings every removed entry back, byte for byte.
    runMenu("mainMenuUndo");
    for (const auto& key : keys)
        EXPECT_EQ(regtree::difference(before[key], regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(key))), "")
            << toUtf8(key);
    EXPECT_TRUE(form_->undoSteps.empty());
    EXPECT_EQ(rows().size(), 15u);
    EXPECT_EQ(at("statusBar").caption(), "15 items (with 6 broken)");
    EXPECT_EQ(errors_.size(), 1u);
}

TEST_F(BrokenEntriesTest, UndoingACleanUpAsksOnceAboutEntriesMadeAgainSince)
{
    const regtree::Snapshot quoted = regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"GoneQuoted"));
    const regtree::Snapshot product = regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(unknownCode));
    forms::setModalHook([](forms::Form& dialog) {
        if (dialog.name() != "cleanUpForm") return;
        forms::Component& list = *dialog.findComponent("listBroken");
        for (int row = 0; row < list.rowCount(); ++row)
            list.setRowChecked(row, list.rowText(row, 0) == "Gone Quoted" || list.rowText(row, 0) == "Unknown Product");
        SendMessageW(dialog.findComponent("buttonRemoveBroken")->handle(), BM_CLICK, 0, 0);
    });
    runMenu("mainMenuRemoveBroken");
    forms::setModalHook(nullptr);
    ASSERT_FALSE(keyExists(entryPath(L"GoneQuoted")));
    ASSERT_FALSE(keyExists(entryPath(unknownCode)));

    // Another program makes one of them again.
    addEntry(L"GoneQuoted", L"Made Again", L"again.exe");
    std::vector<std::string> questions;
    bool yes = false;
    setQuestionHook([&](const std::string& text) {
        questions.push_back(text);
        return yes;
    });
    runMenu("mainMenuUndo");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("Gone Quoted (it was created again)"), std::string::npos) << questions[0];
    EXPECT_EQ(readString(entryPath(L"GoneQuoted"), L"DisplayName"), L"Made Again");
    EXPECT_FALSE(keyExists(entryPath(unknownCode)));
    EXPECT_EQ(form_->undoSteps.size(), 1u);

    // Yes: both as the clean-up found them, what was made again backed up first.
    yes = true;
    runMenu("mainMenuUndo");
    setQuestionHook(nullptr);
    EXPECT_EQ(regtree::difference(quoted, regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"GoneQuoted"))), "");
    EXPECT_EQ(regtree::difference(product, regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(unknownCode))), "");
    EXPECT_TRUE(form_->undoSteps.empty());
    const auto names = backupNames(backupTemp_.pathOf("backups\\"));
    EXPECT_EQ(std::count(names.begin(), names.end(), "undo GoneQuoted.reg"), 1);
    EXPECT_TRUE(errors_.empty());
}

// At Remove each ticked entry is looked at again, on the disk too: one whose
// uninstaller came back while the dialog was open (its key untouched) is no
// longer broken, kept and named.
TEST_F(BrokenEntriesTest, AnEntryWhoseUninstallerCameBackWhileTheDialogWasOpenIsKeptAndNamed)
{
    const regtree::Snapshot quoted = regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"GoneQuoted"));
    forms::setModalHook([&](forms::Form& dialog) {
        if (dialog.name() != "cleanUpForm") return;
        CreateDirectoryW(toWide(path(L"Gone")).c_str(), nullptr);
        testfiles::writeBytes(path(L"Gone\\uninstall.exe"), "MZ");
        SendMessageW(dialog.findComponent("buttonRemoveBroken")->handle(), BM_CLICK, 0, 0);
    });
    runMenu("mainMenuRemoveBroken");
    forms::setModalHook(nullptr);
    EXPECT_EQ(regtree::difference(quoted, regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"GoneQuoted"))), "");
    for (const auto& key : {L"GoneBlanks", L"GoneExpanded", L"GoneLibrary", L"GoneFolder"})
        EXPECT_FALSE(keyExists(entryPath(key))) << toUtf8(key);
    EXPECT_EQ(errors_, (std::vector<std::string>{"5 of 6 entries were removed, 1 kept, 0 failed.\n"
                                                 "These entries were not removed:\nGone Quoted: it is no longer broken."}));
    ASSERT_EQ(form_->undoSteps.size(), 1u);
    EXPECT_EQ(form_->undoSteps.back().size(), 5u);
    const auto names = backupNames(backupTemp_.pathOf("backups\\"));
    EXPECT_EQ(std::count(names.begin(), names.end(), "remove GoneQuoted.reg"), 0);
}

// Many entries: the removal runs on a worker while the window's thread
// handles its messages and the progress dialog counts; Stop ends it after
// the entry under way. What was removed is one undo step, what was not
// reached is whole, the report counts both, and the undo (on a worker too)
// brings back every removed entry byte for byte.
TEST_F(BrokenEntriesTest, RemovalRunsOffTheWindowsThreadWithProgressAndStopKeepsWhatIsDoneUndoable)
{
    constexpr int bulk = 600;
    const std::wstring files = toWide(files_.path());
    std::vector<std::wstring> keys;
    for (int at = 0; at < bulk; ++at) {
        wchar_t number[8];
        swprintf(number, 8, L"%03d", at);
        const std::wstring key = std::wstring(L"Bulk") + number;
        addEntry(key, std::wstring(L"Bulk ") + number, L"\"" + files + L"Bulk\\" + number + L".exe\"");
        setString(entryPath(key) + L"\\Sub", L"Kept", L"in a subkey");
        keys.push_back(key);
    }
    refresh();
    std::map<std::wstring, regtree::Snapshot> before;
    for (const auto& key : keys) before[key] = regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(key));

    std::vector<size_t> seen;
    std::string counting;
    forms::setModalHook([&](forms::Form& dialog) {
        if (dialog.name() == "cleanUpForm") {
            SendMessageW(dialog.findComponent("buttonRemoveBroken")->handle(), BM_CLICK, 0, 0);
            return;
        }
        if (dialog.name() != "progressForm" || !seen.empty()) return;
        // This is the window's thread, handling messages as its loop does:
        // the count moves meanwhile, so the work is done elsewhere.
        auto& application = forms::Application::instance();
        forms::Component& bar = *dialog.findComponent("barProgress");
        seen.push_back(bar.progress());
        const DWORD start = GetTickCount();
        while (dialog.isModal() && bar.progress() < 60 && GetTickCount() - start < 30000) {
            application.waitForWork();
            application.processMessages();
        }
        seen.push_back(bar.progress());
        counting = dialog.findComponent("labelProgress")->caption();
        SendMessageW(dialog.findComponent("buttonStopProgress")->handle(), BM_CLICK, 0, 0);
    });
    runMenu("mainMenuRemoveBroken");
    forms::setModalHook(nullptr);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_GE(seen[1], 60u);
    EXPECT_GT(seen[1], seen[0]);
    EXPECT_NE(counting.find(" of 606"), std::string::npos) << counting;

    size_t removed = 0;
    for (const auto& key : keys) {
        if (!keyExists(entryPath(key))) {
            ++removed;
            continue;
        }
        EXPECT_EQ(regtree::difference(before[key], regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(key))), "")
            << toUtf8(key);
    }
    EXPECT_GE(removed, seen[1]);
    ASSERT_LT(removed, keys.size()) << "the removal ended before Stop";
    ASSERT_EQ(form_->undoSteps.size(), 1u);
    EXPECT_EQ(form_->undoSteps.back().size(), removed);
    EXPECT_TRUE(keyExists(entryPath(L"GoneQuoted")));
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], std::to_string(removed) + " of 606 entries were removed, 0 kept, 0 failed.\nStopped: " +
                              std::to_string(606 - removed) +
                              " entries were not looked at and are left as they are.");

    runMenu("mainMenuUndo");
    for (const auto& key : keys)
        EXPECT_EQ(regtree::difference(before[key], regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(key))), "")
            << toUtf8(key);
    EXPECT_TRUE(form_->undoSteps.empty());
    EXPECT_EQ(errors_.size(), 1u);
}

TEST_F(BrokenEntriesTest, CancelRemovesNothingAndACleanEntryListOffersNoCleanUp)
{
    forms::setModalHook([](forms::Form& dialog) {
        if (dialog.name() != "cleanUpForm") return;
        SendMessageW(dialog.findComponent("buttonCancelCleanUp")->handle(), BM_CLICK, 0, 0);
    });
    runMenu("mainMenuRemoveBroken");
    forms::setModalHook(nullptr);
    EXPECT_EQ(rows().size(), 15u);
    EXPECT_TRUE(form_->undoSteps.empty());
    EXPECT_TRUE(backupNames(backupTemp_.pathOf("backups\\")).empty());

    // Without broken entries the command is off, and the count as it always was.
    for (const auto& key : {L"GoneQuoted", L"GoneBlanks", L"GoneExpanded", L"GoneLibrary", L"GoneFolder"})
        regtree::deleteTree(HKEY_LOCAL_MACHINE, entryPath(key));
    regtree::deleteTree(HKEY_LOCAL_MACHINE, entryPath(unknownCode));
    refresh();
    EXPECT_EQ(at("statusBar").caption(), "9 items");
    EXPECT_FALSE(at("mainMenuRemoveBroken").enabled());
}

// As the list paints itself: the marks in the broken colour, a hotfix in its
// own, the others in the window's text colour.
TEST_F(BrokenEntriesTest, TheListPaintsTheMarks)
{
    addEntry(L"KB1", L"Security Update for Windows (KB5001234)", L"notepad.exe");
    runMenu("menuHideHotfixes"); // shown, and read again
    HWND list = at("appListBox").handle();
    EXPECT_TRUE(GetWindowLongW(list, GWL_STYLE) & LBS_OWNERDRAWFIXED);
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    // The colours of each row's pixels, as painted.
    HDC dc = GetDC(list);
    const auto height = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    auto coloursOf = [&](const std::string& row) {
        std::set<COLORREF> colours;
        const int top = rowOf(row) * height;
        for (int x = 0; x < 150; ++x)
            for (int y = top; y < top + height; ++y) colours.insert(GetPixel(dc, x, y));
        return colours;
    };
    const COLORREF orange = RGB(176, 88, 0), darkRed = RGB(153, 0, 0);
    EXPECT_TRUE(coloursOf("Gone Blanks").count(orange));
    EXPECT_TRUE(coloursOf("Security Update for Windows (KB5001234)").count(darkRed));
    const auto plain = coloursOf("Blanks Tool");
    EXPECT_FALSE(plain.count(orange));
    EXPECT_TRUE(plain.count(GetSysColor(COLOR_WINDOWTEXT)));
    ReleaseDC(list, dc);
}
