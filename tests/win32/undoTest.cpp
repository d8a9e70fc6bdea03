// The backup before each change, undo and restore from a file, through the
// real main window and its dialogs over the real registry. Only the person
// at the open dialog and at the yes/no question is replaced.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>

#include "actions/backups.h"
#include "registry/entryRules.h"
#include "base/systemError.h"
#include "ui/dialogs/confirmRemoveUnit.h"
#include "ui/dialogs/editKeyUnit.h"
#include "testMainWindow.h"
#include "testRegTree.h"

using namespace testmain;
using testfiles::namesIn;
using testfiles::readBytes;
using testfiles::writeBytes;

namespace {

// The Uninstall entry is seeded under this name and its Installer product under packedCode. The
// two must stay one code in two spellings, or the list would show "Entry name" instead of the
// product's "Northwind Suite".
const std::wstring productCode = L"{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}";
// The first three groups are reversed whole and the rest is swapped digit by digit in pairs:
// 1A2B3C4D becomes D4C3B2A1, 5E6F becomes F6E5, 9C0D becomes C9D0 and E1F2 becomes 1E2F.
const std::wstring packedCode = L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D";

// What follows the time in a backup file's name.
std::vector<std::string> actionsIn(const std::string& folder)
{
    std::vector<std::string> actions;
    // A name starts with a time of 19 characters and a space, so 20 are cut off. A shorter name
    // would make substr throw. Since namesIn sorts and the time comes first, the tests can expect
    // the actions in the order they happened.
    for (const auto& name : namesIn(folder)) actions.push_back(name.substr(20));
    return actions;
}

// Each test drives the window through click() or runMenu(). These open a dialog, a file choice or
// a question, which the hooks answer from answer_, chosenFile_ and yes_. The test must set those
// fields before the click, because the answer is given while the click is still being handled.
// Afterwards it compares the registry, the backup folder and the two undo items with what it
// expects.
class UndoTest : public MainWindowTest {
protected:
    // SetUp calls this before it makes the window, so the first reading of the list already holds
    // these entries.
    void seed() override
    {
        MainWindowTest::seed();
        regtree::seedEveryType(HKEY_LOCAL_MACHINE, entryPath(L"Every"));
        // The odd values lie in a subkey of the same entry, so each comparison of "Every" also
        // covers data that only an exact copy keeps.
        regtree::seedOddValues(HKEY_LOCAL_MACHINE, entryPath(L"Every") + L"\\Odd");
        addEntry(productCode, L"Entry name", L"msiexec /x");
        setString(productPath(packedCode), L"DisplayName", L"Northwind Suite");
    }
    // Runs once the window is shown, since the dialogs are built from the window's language and
    // the window gets plain pointers to them. The fixture keeps ownership.
    void createDialogs() override
    {
        editKey_ = std::make_unique<TeditKeyForm>(form_->language);
        confirmRemove_ = std::make_unique<TconfirmRemoveForm>(form_->language);
        form_->editKeyForm = editKey_.get();
        form_->confirmRemoveForm = confirmRemove_.get();
        // Once answer_ is set, it must get the dialog closed itself, by a button or by close().
        // The hook does not close it afterwards, so a test can see whether an error left the
        // dialog open.
        forms::setModalHook([this](forms::Form& dialog) {
            if (answer_) answer_(dialog);
            else dialog.close();
        });
        // An empty chosenFile_ stands for a cancelled dialog. The folder is noted either way, so a
        // test can check where the dialog opened.
        setOpenBackupDialogHook([this](const std::string& folder) {
            openedIn_.push_back(folder);
            return chosenFile_;
        });
        setQuestionHook([this](const std::string& text) {
            questions_.push_back(text);
            return yes_;
        });
    }
    // The hooks hold this fixture's address, so they are taken away before the test ends, along
    // with any hook a test put in their place. TearDown calls this before it destroys the window
    // whose language the dialogs were built from.
    void destroyDialogs() override
    {
        setOpenBackupDialogHook(nullptr);
        setQuestionHook(nullptr);
        confirmRemove_.reset();
        editKey_.reset();
    }
    void click(const char* name)
    {
        // SendMessageW returns only after the click is handled, including any dialog it opened and
        // the answer given there. pump() then waits for the list to be read again, so the checks
        // that follow see the final rows.
        SendMessageW(at(name).handle(), BM_CLICK, 0, 0);
        pump();
    }
    void runMenu(const char* name)
    {
        // A zero high word and a zero last argument mark the command as coming from a menu. No
        // menu has to open for it.
        SendMessageW(form_->handle(), WM_COMMAND, at(name).commandId(), 0);
        pump();
    }
    // Static, so that an answer_ without captures can call it. It does not pump, because it runs
    // inside the click or command that opened the dialog, and that caller pumps afterwards. The
    // named button must exist, since the result of findComponent is used unchecked.
    static void press(forms::Form& dialog, const char* button)
    {
        SendMessageW(dialog.findComponent(button)->handle(), BM_CLICK, 0, 0);
    }
    void removeSelected(const std::string& row)
    {
        select(row);
        // This answer stays in place after the call, so a test that opens another kind of dialog
        // next must set its own.
        answer_ = [](forms::Form& dialog) { press(dialog, "buttonYes"); };
        click("buttonRemove");
    }
    void edit(const std::string& row, const char* button, const std::string& text)
    {
        select(row);
        // The text is captured by copy because answer_ outlives this call and its reference
        // parameter.
        answer_ = [text](forms::Form& dialog) {
            dialog.findComponent("editKey")->setCaption(text);
            press(dialog, "okEditKey");
        };
        click(button);
    }
    // Turns on the option for editing commands and applies it to the window. Tests call this
    // before they use menuEditUninstall.
    void menuOnEditUninstall()
    {
        form_->settings.editCommands = true;
        form_->showOptions();
    }
    // Undo is offered in two menus that must agree. If only one item were enabled, both this and
    // undoDisabled() would be false, so either expectation catches the mismatch. Neither can be
    // replaced by the negation of the other.
    bool undoEnabled() { return at("mainMenuUndo").enabled() && at("menuUndo").enabled(); }
    bool undoDisabled() { return !at("mainMenuUndo").enabled() && !at("menuUndo").enabled(); }
    // Tells entries apart by key name rather than by the text of the row, which a rename changes.
    // Gives "" when the selected row has no entry.
    std::string selectedKey()
    {
        const int row = form_->rows().selectedIndex();
        const ListedEntry* entry = form_->rowEntry(row);
        return entry ? keyNameText(entry->entry) : "";
    }
    // Ends with a backslash, so a file name can be appended directly.
    const std::string& backups() const { return form_->backupFolders.primary; }

    std::unique_ptr<TeditKeyForm> editKey_;
    std::unique_ptr<TconfirmRemoveForm> confirmRemove_;
    std::function<void(forms::Form&)> answer_;
    // Stays set from one command to the next: a test that has chosen a file gets it again at each
    // later restore.
    std::optional<std::string> chosenFile_;
    std::vector<std::string> openedIn_;
    // Yes unless a test says otherwise, so a test that expects no question must check questions_,
    // as an unexpected one would simply be agreed to.
    bool yes_ = true;
    std::vector<std::string> questions_;
};

} // namespace

TEST_F(UndoTest, ARemovedEntryComesBackByteForByteAndSelected)
{
    // Taken through raw registry calls that do not use the program's own backup code, so a fault
    // in that code cannot hide itself in the comparison.
    const regtree::Snapshot before = regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Every"));
    EXPECT_TRUE(undoDisabled());
    removeSelected("Every \"type\" \\ entry");
    EXPECT_FALSE(keyExists(entryPath(L"Every")));
    EXPECT_EQ(actionsIn(backups()), std::vector<std::string>{"remove Every.reg"});
    EXPECT_TRUE(undoEnabled());
    // The removed row's selection does not pass to a neighbour, where a second click on Remove
    // would hit another entry.
    EXPECT_EQ(form_->rows().selectedIndex(), -1);

    runMenu("mainMenuUndo");
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    EXPECT_EQ(regtree::difference(before, regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Every"))), "");
    EXPECT_EQ(selectedKey(), "Every");
    EXPECT_EQ(form_->currentKey, EntryId{L"Every"});
    EXPECT_EQ(at("labelRegKeyValue").caption(), "Every");
    EXPECT_TRUE(at("buttonRemove").enabled());
    // Undoing uses up the step and adds none, so an undo cannot itself be undone.
    EXPECT_TRUE(undoDisabled());
    // The undo was backed up as a change of its own: the entry as it was
    // before the undo (not there), so no file for it.
    EXPECT_EQ(actionsIn(backups()), std::vector<std::string>{"remove Every.reg"});
}

TEST_F(UndoTest, ChangesAreUndoneLastFirstWithCtrlZInTheList)
{
    menuOnEditUninstall();
    // The rename is expected in the product key only, but both keys are compared at the end, so a
    // stray write to the entry key would show as well.
    const regtree::Snapshot entry = regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(productCode));
    const regtree::Snapshot product = regtree::snapshot(HKEY_LOCAL_MACHINE, productPath(packedCode));
    const regtree::Snapshot contoso = regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Contoso"));

    // A rename writes the product key; a command edit the entry key.
    edit("Northwind Suite", "buttonRename", "Alpha Suite");
    EXPECT_EQ(readString(productPath(packedCode), L"DisplayName"), L"Alpha Suite");
    select("Contoso Studio");
    answer_ = [](forms::Form& dialog) {
        dialog.findComponent("editKey")->setCaption("C:\\Contoso\\other.exe");
        press(dialog, "okEditKey");
    };
    runMenu("menuEditUninstall");
    EXPECT_EQ(readString(entryPath(L"Contoso"), L"UninstallString"), L"C:\\Contoso\\other.exe");
    // The rename's backup carries the entry's key name, although the value it changed lies in the
    // product key.
    EXPECT_EQ(actionsIn(backups()), (std::vector<std::string>{"rename " + toUtf8(productCode) + ".reg", "edit Contoso.reg"}));

    // Ctrl+Z in the filter box is the box's own.
    SetFocus(at("editFilter").handle());
    // Posted key messages do not change the key state, so holdControl sets the Ctrl bit for this
    // thread and clears it right after. Left set, it would turn later keys into shortcuts.
    holdControl(true);
    key('Z');
    holdControl(false);
    EXPECT_EQ(readString(entryPath(L"Contoso"), L"UninstallString"), L"C:\\Contoso\\other.exe");

    SetFocus(at("appListBox").handle());
    holdControl(true);
    key('Z');
    holdControl(false);
    EXPECT_EQ(regtree::difference(contoso, regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Contoso"))), "");
    // One Ctrl+Z takes back only the newest change: the command edit is gone and the older rename
    // still stands.
    EXPECT_EQ(readString(productPath(packedCode), L"DisplayName"), L"Alpha Suite");
    EXPECT_EQ(selectedKey(), "Contoso");
    EXPECT_TRUE(undoEnabled());

    holdControl(true);
    key('Z');
    holdControl(false);
    EXPECT_EQ(regtree::difference(product, regtree::snapshot(HKEY_LOCAL_MACHINE, productPath(packedCode))), "");
    EXPECT_EQ(regtree::difference(entry, regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(productCode))), "");
    EXPECT_NE(rowOf("Northwind Suite"), -1);
    EXPECT_EQ(rowOf("Alpha Suite"), -1);
    EXPECT_EQ(selectedKey(), toUtf8(productCode));
    EXPECT_TRUE(undoDisabled());
    // Each undo kept what it replaced.
    EXPECT_EQ(actionsIn(backups()),
              (std::vector<std::string>{"rename " + toUtf8(productCode) + ".reg", "edit Contoso.reg", "undo Contoso.reg",
                                        "undo " + toUtf8(productCode) + ".reg"}));
    // With nothing left to undo, Ctrl+Z does nothing.
    holdControl(true);
    key('Z');
    holdControl(false);
    EXPECT_TRUE(errors_.empty()) << errors_.front();
}

TEST_F(UndoTest, AChangeThatChangesNothingLeavesNothingToUndo)
{
    // Renaming an entry whose name is not stored in a value writes nothing.
    addEntry(L"Nameless", L"", L"nameless.exe");
    // addEntry writes no DisplayName for an empty text, so the row's name comes from this value,
    // and the rename has no stored name to replace.
    setString(entryPath(L"Nameless"), L"QuietDisplayName", L"Nameless tool");
    // These values were written after the window's first reading, so without a new one there would
    // be no row to select.
    refresh();
    edit("Nameless tool", "buttonRename", "Named");
    EXPECT_TRUE(namesIn(backups()).empty());
    EXPECT_TRUE(undoDisabled());
}

TEST_F(UndoTest, NoBackupNoChange)
{
    menuOnEditUninstall();
    // "backups" is a file, and so is the local fallback folder.
    writeBytes(backupTemp_.pathOf("backups"), "a file");
    // The fallback is local\Varnolet\backups\, and no folder can be made below a file. Both places
    // must fail, or the change would go ahead with a backup in the second.
    writeBytes(backupTemp_.pathOf("local"), "a file");
    const regtree::Snapshot every = regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Every"));

    removeSelected("Every \"type\" \\ entry");
    ASSERT_EQ(errors_.size(), 1u);
    // A find result of 0 means the message begins with this text. The parts checked below must
    // follow it: the reason for the first folder and then the fallback's path.
    EXPECT_EQ(errors_[0].find("No backup could be written, so nothing was changed.\r\n" + backups()), 0u) << errors_[0];
    EXPECT_NE(errors_[0].find(" remove Every.reg: " + systemErrorMessage(ERROR_ALREADY_EXISTS)), std::string::npos)
        << errors_[0];
    EXPECT_NE(errors_[0].find("\r\n" + form_->backupFolders.fallback), std::string::npos) << errors_[0];
    EXPECT_FALSE(confirmRemove_->isModal());
    EXPECT_EQ(regtree::difference(every, regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Every"))), "");
    EXPECT_NE(rowOf("Every \"type\" \\ entry"), -1);

    // Rename and command edits: the error keeps the dialog open, nothing is written.
    for (const char* sender : {"buttonRename", "menuEditUninstall"}) {
        SCOPED_TRACE(sender);
        errors_.clear();
        select("Contoso Studio");
        bool stillOpen = false;
        // stillOpen is read straight after the press, while the dialog would still be up, and only
        // then is the dialog closed. The lambda refers to a local of this loop pass, so it must
        // not be called after the pass ends.
        answer_ = [&](forms::Form& dialog) {
            dialog.findComponent("editKey")->setCaption("Changed");
            press(dialog, "okEditKey");
            stillOpen = dialog.isModal();
            dialog.close();
        };
        // Rename is a button and the command edit a menu item, so each needs its own way of being
        // set off.
        if (std::string(sender) == "buttonRename") click(sender);
        else runMenu(sender);
        EXPECT_TRUE(stillOpen);
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_EQ(errors_[0].find("No backup could be written"), 0u);
    }
    EXPECT_EQ(readString(entryPath(L"Contoso"), L"DisplayName"), L"Contoso Studio");
    EXPECT_EQ(readString(entryPath(L"Contoso"), L"UninstallString"), L"C:\\Contoso\\uninst.exe");
    EXPECT_TRUE(undoDisabled());
    // The file that stood in the folder's way is neither replaced nor deleted.
    EXPECT_EQ(readBytes(backupTemp_.pathOf("backups")), "a file");
}

TEST_F(UndoTest, RestoreAsksNamingTheEntryAndPutsItBack)
{
    const regtree::Snapshot before = regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Every"));
    removeSelected("Every \"type\" \\ entry");
    const std::string file = form_->backupFolders.primary + namesIn(backups()).at(0);
    // With no steps left, the restore has to work from the file alone, and the undo step found
    // further down can only come from the restore itself.
    form_->undoSteps.clear(); // as after a new start
    form_->recordChange(std::nullopt);

    // Cancelled at the dialog, then answered no: nothing happens.
    runMenu("mainMenuRestore");
    EXPECT_EQ(openedIn_, std::vector<std::string>{backups()});
    EXPECT_TRUE(questions_.empty());
    chosenFile_ = file;
    yes_ = false;
    runMenu("mainMenuRestore");
    // The entry's name is put into the question as it stands, so its own quotes appear inside the
    // outer pair.
    EXPECT_EQ(questions_, std::vector<std::string>{"Restore the entry \"Every \"type\" \\ entry\" (" +
                                                   toUtf8(machinePathAsShown(entryPath(L"Every"))) +
                                                   ") from this backup?"});
    EXPECT_FALSE(keyExists(entryPath(L"Every")));

    yes_ = true;
    runMenu("mainMenuRestore");
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    EXPECT_EQ(regtree::difference(before, regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Every"))), "");
    EXPECT_EQ(selectedKey(), "Every");
    // Nothing was there before, so no backup; the restore can be undone.
    EXPECT_EQ(namesIn(backups()).size(), 1u);
    EXPECT_TRUE(undoEnabled());

    // Over an entry that exists: the question says so, and what was there
    // is backed up before it is replaced whole.
    regtree::setValue(HKEY_LOCAL_MACHINE, entryPath(L"Every") + L"\\Added", L"x", REG_SZ, regtree::utf16(L"y"));
    setString(entryPath(L"Every"), L"DisplayName", L"Changed since");
    const regtree::Snapshot changed = regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Every"));
    questions_.clear();
    runMenu("mainMenuRestore");
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_NE(questions_[0].find("\r\n\r\nThis entry exists: the backup will replace it."), std::string::npos);
    EXPECT_EQ(regtree::difference(before, regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Every"))), "");
    EXPECT_EQ(actionsIn(backups()), (std::vector<std::string>{"remove Every.reg", "restore Every.reg"}));

    // Undone: the entry as it was before that restore, then no entry at all.
    runMenu("mainMenuUndo");
    EXPECT_EQ(regtree::difference(changed, regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Every"))), "");
    // Two restores left two steps. The first undo brought back the changed entry, and this one
    // returns to the time before the first restore, when there was none. The entry now differs
    // from what that first restore left, so it matters that yes_ is still true.
    runMenu("mainMenuUndo");
    EXPECT_FALSE(keyExists(entryPath(L"Every")));
    EXPECT_TRUE(undoDisabled());
    EXPECT_TRUE(errors_.empty()) << errors_.front();
}

TEST_F(UndoTest, RestoreRefusesAFileThatReachesOutAndWritesNothing)
{
    const std::string file = backupTemp_.pathOf("hostile.reg");
    const std::string head = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Planted]\r\n"
                             "\"DisplayName\"=\"Planted\"\r\n\"UninstallString\"=\"evil.exe\"\r\n\r\n";
    const struct {
        const char* what;
        std::string text;
        std::string reason;
    } cases[] = {
        {"a key outside", head + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n\"x\"=\"evil.exe\"\r\n",
         "line 7 writes outside the uninstall entries: HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"},
        {"two entries", head + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Contoso]\r\n",
         "line 7 holds another entry than the first key: "
         "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Contoso"},
        {"cut short", head + "\"Publisher\"=\"Cut", "line 7 is not valid registry file text, or the file is cut short."},
    };
    const regtree::Snapshot contoso = regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Contoso"));
    chosenFile_ = file;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(file, c.text);
        errors_.clear();
        runMenu("mainMenuRestore");
        EXPECT_EQ(errors_, std::vector<std::string>{
                               forms::errorBoxText("Nothing was restored from \"" + file + "\":\r\n" + c.reason)});
        // The file is refused before the user is asked, so no answer could let it through.
        EXPECT_TRUE(questions_.empty());
        EXPECT_FALSE(keyExists(entryPath(L"Planted")));
        // Checked on its own, since the first case aims at this key, outside the entry that the
        // other comparisons cover.
        EXPECT_FALSE(valueExists(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", L"x"));
        EXPECT_EQ(regtree::difference(contoso, regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Contoso"))), "");
    }
    EXPECT_TRUE(namesIn(backups()).empty());
    EXPECT_TRUE(undoDisabled());
}

TEST_F(UndoTest, EntriesNamedDotAndDotDotAreRemovedAndPutBackByteForByte)
{
    // "." and ".." are key names like any other: removed, undone, removed
    // again and restored from the backup, each comes back as it was.
    for (const std::wstring name : {L"..", L"."}) {
        SCOPED_TRACE(toUtf8(name));
        regtree::seedEveryType(HKEY_LOCAL_MACHINE, entryPath(name));
        // A subkey named ".." with a default value. Read as a step upwards, it would land in the
        // Uninstall key itself.
        regtree::setValue(HKEY_LOCAL_MACHINE, entryPath(name) + L"\\..", L"", REG_SZ, regtree::utf16(L"below"));
        // Replaces the seeded display name, so that the row can be found by a text that differs
        // for each name.
        setString(entryPath(name), L"DisplayName", L"Dots " + name);
        refresh();
        const regtree::Snapshot before = regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(name));
        // A neighbouring entry, compared at the end of the pass to show that removing or restoring
        // ".." did not reach the keys beside it.
        const regtree::Snapshot contoso = regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Contoso"));

        removeSelected("Dots " + toUtf8(name));
        EXPECT_FALSE(keyExists(entryPath(name)));
        runMenu("mainMenuUndo");
        EXPECT_TRUE(errors_.empty()) << errors_.front();
        EXPECT_EQ(regtree::difference(before, regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(name))), "");
        EXPECT_EQ(selectedKey(), toUtf8(name));

        removeSelected("Dots " + toUtf8(name));
        ASSERT_FALSE(keyExists(entryPath(name)));
        const std::vector<std::string> files = namesIn(backups());
        ASSERT_FALSE(files.empty());
        // The names sort by time, so the last file is the backup of the removal just made, not one
        // from an earlier removal.
        chosenFile_ = backups() + files.back();
        questions_.clear();
        runMenu("mainMenuRestore");
        EXPECT_TRUE(errors_.empty()) << errors_.front();
        ASSERT_EQ(questions_.size(), 1u);
        EXPECT_NE(questions_[0].find("Dots " + toUtf8(name)), std::string::npos) << questions_[0];
        EXPECT_EQ(regtree::difference(before, regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(name))), "");
        EXPECT_EQ(regtree::difference(contoso, regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Contoso"))), "");
        regtree::deleteTree(HKEY_LOCAL_MACHINE, entryPath(name));
    }
    // Below an entry, ".." names a key of the entry: nothing climbs out.
    const std::string file = backupTemp_.pathOf("dots.reg");
    // Followed as steps, Planted\..\..\Run would lead from Planted to Uninstall, then to
    // CurrentVersion, and end at CurrentVersion\Run. Taken as names, it is three nested keys
    // inside Planted.
    writeBytes(file, "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Planted]\r\n"
                     "\"DisplayName\"=\"Planted\"\r\n\"UninstallString\"=\"planted.exe\"\r\n\r\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Planted\\..\\..\\Run]\r\n"
                     "\"x\"=\"evil.exe\"\r\n");
    chosenFile_ = file;
    runMenu("mainMenuRestore");
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    EXPECT_EQ(readString(entryPath(L"Planted") + L"\\..\\..\\Run", L"x"), L"evil.exe");
    EXPECT_FALSE(valueExists(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", L"x"));
    // Where the same path would end if its two steps were counted from the Uninstall key instead
    // of from Planted.
    EXPECT_FALSE(valueExists(L"SOFTWARE\\Microsoft\\Windows\\Run", L"x"));
}

TEST_F(UndoTest, AChangeThatItsBackupWouldNotUndoIsRefused)
{
    // A registry file cannot carry a key name with a line break: the entry
    // is not removed, renamed or edited, and says why.
    menuOnEditUninstall();
    // The line break is in a subkey, not in the entry's own name, so the refusal shows that the
    // whole tree is checked before a change.
    setString(entryPath(L"Contoso") + L"\\Line\nBreak", L"Inner", L"x");
    refresh();
    const regtree::Snapshot before = regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Contoso"));
    const std::string reason = "Nothing was changed, since a backup of this entry would not put it back as it is: the "
                               "name of " +
                               toUtf8(machinePathAsShown(entryPath(L"Contoso") + L"\\Line\nBreak")) +
                               " or of one of its values cannot be written to a registry file and read back as it is.";
    removeSelected("Contoso Studio");
    EXPECT_EQ(errors_, std::vector<std::string>{reason});
    // The error keeps the edit dialog open.
    for (const char* sender : {"buttonRename", "menuEditUninstall"}) {
        SCOPED_TRACE(sender);
        errors_.clear();
        select("Contoso Studio");
        answer_ = [](forms::Form& dialog) {
            dialog.findComponent("editKey")->setCaption("Changed");
            press(dialog, "okEditKey");
            dialog.close();
        };
        if (std::string(sender) == "buttonRename") click(sender);
        else runMenu(sender);
        // The list was cleared before this pass, so exactly one error is expected for each
        // attempt, with the same words for a rename and an edit.
        EXPECT_EQ(errors_, std::vector<std::string>{reason});
    }
    EXPECT_EQ(regtree::difference(before, regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Contoso"))), "");
    EXPECT_TRUE(namesIn(backups()).empty());
    EXPECT_TRUE(undoDisabled());
}

TEST_F(UndoTest, AnUndoThatTheRegistryRefusesCanBeAskedForAgain)
{
    const regtree::Snapshot before = regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Contoso"));
    edit("Contoso Studio", "buttonRename", "Contoso Renamed");
    ASSERT_EQ(readString(entryPath(L"Contoso"), L"DisplayName"), L"Contoso Renamed");
    {
        // The entry can be read, but will not let itself be deleted to
        // be replaced: backed up, then refused.
        ScopedDacl closed(entryPath(L"Contoso"), readOnlyDacl);
        // The read-only access list holds only for this block. When it ends the original returns,
        // and the second undo below can succeed.
        runMenu("mainMenuUndo");
    }
    const auto files = namesIn(backups());
    ASSERT_EQ(files.size(), 2u);
    // Cut at 19 rather than 20, so the space between the time and the action is checked as well.
    EXPECT_EQ(files[1].substr(19), " undo Contoso.reg");
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], "The entry could not be written back: " + toUtf8(machinePathAsShown(entryPath(L"Contoso"))) +
                              ": " + systemErrorMessage(ERROR_ACCESS_DENIED) +
                              "\r\nWhat it held before is kept in \"" + backups() + files[1] + "\".");
    EXPECT_EQ(readString(entryPath(L"Contoso"), L"DisplayName"), L"Contoso Renamed");
    // A failed undo keeps its step. If the step were dropped before the write succeeded, the old
    // entry could no longer be brought back from the menu.
    EXPECT_TRUE(undoEnabled());

    runMenu("mainMenuUndo");
    // Still the one error from the first attempt: the second added none.
    EXPECT_EQ(errors_.size(), 1u);
    EXPECT_EQ(regtree::difference(before, regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Contoso"))), "");
    EXPECT_TRUE(undoDisabled());
}

// Undo puts back what this program's change replaced only over what that
// change left: an entry that another program wrote since is replaced only
// when the user says so, and an entry removed since a rename or an edit is
// not brought back.
TEST_F(UndoTest, UndoAsksBeforeReplacingWhatAnotherProgramWroteSince)
{
    const regtree::Snapshot every = regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Every"));
    removeSelected("Every \"type\" \\ entry");
    ASSERT_FALSE(keyExists(entryPath(L"Every")));
    // Another program makes a new entry under the same key name.
    addEntry(L"Every", L"A newer product", L"newer.exe");
    // Holds the other program's entry whole, so that a "no" can be shown to leave every value of
    // it alone.
    const regtree::Snapshot newer = regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Every"));

    yes_ = false;
    runMenu("mainMenuUndo");
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_NE(questions_[0].find("\"A newer product\""), std::string::npos) << questions_[0];
    EXPECT_NE(questions_[0].find("(it was created again)"), std::string::npos) << questions_[0];
    EXPECT_EQ(regtree::difference(newer, regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Every"))), "");
    // Answering no declines only this attempt. The step stays, and the same undo is asked for
    // again below.
    EXPECT_TRUE(undoEnabled());

    yes_ = true;
    runMenu("mainMenuUndo");
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    EXPECT_EQ(regtree::difference(every, regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Every"))), "");
    // What the other program wrote is kept in a backup of its own.
    EXPECT_EQ(actionsIn(backups()), (std::vector<std::string>{"remove Every.reg", "undo Every.reg"}));
    EXPECT_TRUE(undoDisabled());

    // An edit, then another program changes a value: the question names it.
    menuOnEditUninstall();
    questions_.clear();
    select("Contoso Studio");
    answer_ = [](forms::Form& dialog) {
        dialog.findComponent("editKey")->setCaption("C:\\Contoso\\other.exe");
        press(dialog, "okEditKey");
    };
    runMenu("menuEditUninstall");
    // Not the value that the edit wrote. The undo puts back the whole entry, so it would overwrite
    // this one too, and therefore has to ask.
    setString(entryPath(L"Contoso"), L"DisplayVersion", L"5.0");
    yes_ = false;
    runMenu("mainMenuUndo");
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_NE(questions_[0].find("(DisplayVersion)"), std::string::npos) << questions_[0];
    EXPECT_EQ(readString(entryPath(L"Contoso"), L"UninstallString"), L"C:\\Contoso\\other.exe");

    // Untouched since: no question.
    setString(entryPath(L"Contoso"), L"DisplayVersion", L"4.2.1");
    // With DisplayVersion back at 4.2.1 the entry again holds what the edit left. No question is
    // expected, although the value was written twice since, so what counts is the content and not
    // whether a write took place.
    questions_.clear();
    runMenu("mainMenuUndo");
    EXPECT_TRUE(questions_.empty());
    EXPECT_EQ(readString(entryPath(L"Contoso"), L"UninstallString"), L"C:\\Contoso\\uninst.exe");
}

TEST_F(UndoTest, UndoingARenameDoesNotBringBackAnEntryRemovedSince)
{
    edit("Contoso Studio", "buttonRename", "Contoso Renamed");
    ASSERT_EQ(readString(entryPath(L"Contoso"), L"DisplayName"), L"Contoso Renamed");
    // Its own uninstaller removes the entry.
    testreg::deleteTree(entryPath(L"Contoso"));
    runMenu("mainMenuUndo");
    EXPECT_FALSE(keyExists(entryPath(L"Contoso")));
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("\"Contoso\" was removed after this program changed it"), std::string::npos) << errors_[0];
    // The undo step is dropped, so the message names the backup file, from which the entry can
    // still be restored by hand.
    EXPECT_NE(errors_[0].find("rename Contoso.reg"), std::string::npos) << errors_[0];
    EXPECT_TRUE(questions_.empty());
    EXPECT_TRUE(undoDisabled()); // nothing left that undo could do
    EXPECT_EQ(rowOf("Contoso Studio"), -1);
}

// A confirmed change acts only on the entry as the confirmation showed it:
// replaced or changed meanwhile, it is left alone and the user is told.
TEST_F(UndoTest, AConfirmationActsOnlyOnTheEntryItShowed)
{
    // The action meanwhile runs while the confirmation is open, just before Yes is pressed, and
    // change is the text the error must give as the difference.
    const struct {
        const char* what;
        std::function<void()> meanwhile;
        const char* change;
    } cases[] = {
        {"replaced", [] {
             // The new entry has the same key name and display name, so only a comparison of the
             // values can tell it from the one shown. The seeded ModifyPath is among those it
             // lacks.
             testreg::deleteTree(entryPath(L"Contoso"));
             addEntry(L"Contoso", L"Contoso Studio", L"C:\\Other\\uninst.exe");
         }, "ModifyPath"},
        {"changed", [] { setString(entryPath(L"Contoso"), L"Publisher", L"Someone else"); }, "(Publisher)"},
        {"removed", [] { testreg::deleteTree(entryPath(L"Contoso")); }, "(it was removed)"},

    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case spoils the Contoso entry, so the registry is seeded afresh and read again
        // before the next one.
        resetRegistry();
        seed();
        refresh();
        errors_.clear();
        select("Contoso Studio");
        answer_ = [&](forms::Form& dialog) {
            c.meanwhile();
            press(dialog, "buttonYes");
        };
        click("buttonRemove");
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_EQ(errors_[0].find("The entry \"Contoso Studio\" has changed since it was shown ("), 0u) << errors_[0];
        EXPECT_NE(errors_[0].find(c.change), std::string::npos) << errors_[0];
        EXPECT_EQ(keyExists(entryPath(L"Contoso")), std::string(c.what) != "removed");
        // The entry is compared before a backup is written, so a refused change leaves no file
        // behind.
        EXPECT_TRUE(namesIn(backups()).empty());
        EXPECT_TRUE(undoDisabled());
    }

    // The edit dialog: what another program wrote while it was open stays.
    resetRegistry();
    seed();
    refresh();
    errors_.clear();
    select("Contoso Studio");
    answer_ = [](forms::Form& dialog) {
        setString(entryPath(L"Contoso"), L"DisplayName", L"Contoso Studio 2");
        dialog.findComponent("editKey")->setCaption("Mine");
        press(dialog, "okEditKey");
    };
    click("buttonRename");
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("(DisplayName)"), std::string::npos) << errors_[0];
    EXPECT_EQ(readString(entryPath(L"Contoso"), L"DisplayName"), L"Contoso Studio 2");
    // Here the error closes the dialog, unlike a failed backup, which leaves it open. The answer
    // above does not call close(), so the program must have done it.
    EXPECT_FALSE(editKey_->isModal());
    EXPECT_TRUE(namesIn(backups()).empty());

    // Restore: the file's question named the entry as it was.
    errors_.clear();
    // The row still has to take on the name written while the dialog was open, as the removal
    // looks for "Contoso Studio 2".
    refresh();
    removeSelected("Contoso Studio 2");
    ASSERT_EQ(namesIn(backups()).size(), 1u);
    const std::string file = backups() + namesIn(backups()).back();
    addEntry(L"Contoso", L"Installed again", L"again.exe");
    refresh();
    chosenFile_ = file;
    // Stands in for another program that writes while the question is on screen, then answers yes.
    // The new entry had no DisplayVersion when the question was put, so this value is the
    // difference that the error must name.
    setQuestionHook([this](const std::string& text) {
        questions_.push_back(text);
        setString(entryPath(L"Contoso"), L"DisplayVersion", L"9");
        return true;
    });
    runMenu("mainMenuRestore");
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("(DisplayVersion)"), std::string::npos) << errors_[0];
    // The backup holds "Contoso Studio 2", so this name shows that the restore stopped before it
    // replaced anything.
    EXPECT_EQ(readString(entryPath(L"Contoso"), L"DisplayName"), L"Installed again");
}
