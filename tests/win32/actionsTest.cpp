#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <functional>
#include <thread>

#include "ui/dialogs/confirmQuietUnit.h"
#include "ui/dialogs/confirmRemoveUnit.h"
#include "ui/dialogs/editKeyUnit.h"
#include "ui/dialogs/fileNotFoundUnit.h"
#include "actions/launcher.h"
#include "testMainWindow.h"

using namespace testmain;

namespace {

const std::wstring uninstallRegPath = L"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// Commands that really run: one removes its own entry, one leaves it.
std::wstring removesItself(const std::wstring& keyName)
{
    return L"C:\\windows\\system32\\reg.exe delete \"" + uninstallRegPath + keyName + L"\" /f";
}
const std::wstring leavesTheEntry = L"C:\\windows\\system32\\cmd.exe /c exit 0";
const std::wstring missingProgram = L"C:\\Program Files\\Missing Demo\\uninstall.exe /S";

class ActionsTest : public MainWindowTest {
protected:
    void seed() override
    {
        addEntry(L"SelfRemoving", L"Self-removing demo", removesItself(L"SelfRemoving"));
        addEntry(L"Stays", L"Stays installed", leavesTheEntry);
        addEntry(L"Missing", L"Missing uninstaller", missingProgram);
        addEntry(L"QuietOnly", L"Quiet only", L"", removesItself(L"QuietOnly"));
        addEntry(L"Both", L"Both commands", leavesTheEntry, missingProgram);
        addEntry(L"{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}", L"Entry name", L"msiexec.exe /x");
        setString(productPath(L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D"), L"DisplayName", L"Northwind Suite");
        addEntry(L"Expand", L"Expanded command", L"");
        setString(entryPath(L"Expand"), L"UninstallString", L"%ProgramFiles%\\Expand\\un.exe", REG_EXPAND_SZ);
    }
    void createDialogs() override
    {
        editKey_ = std::make_unique<TeditKeyForm>(*form_);
        confirmQuiet_ = std::make_unique<TconfirmQuietForm>(*form_);
        confirmRemove_ = std::make_unique<TconfirmRemoveForm>(*form_);
        fileNotFound_ = std::make_unique<TfileNotFoundForm>(*form_);
        form_->editKeyForm = editKey_.get();
        form_->confirmQuietForm = confirmQuiet_.get();
        form_->confirmRemoveForm = confirmRemove_.get();
        form_->fileNotFoundForm = fileNotFound_.get();
        forms::setModalHook([this](forms::Form& dialog) {
            shown_.push_back(dialog.name());
            if (answer_) answer_(dialog);
            else dialog.close();
        });
    }
    void destroyDialogs() override
    {
        fileNotFound_.reset();
        confirmRemove_.reset();
        confirmQuiet_.reset();
        editKey_.reset();
    }
    void click(const char* name) { SendMessageW(at(name).handle(), BM_CLICK, 0, 0); }
    void runMenu(const char* name) { SendMessageW(form_->handle(), WM_COMMAND, at(name).commandId(), 0); }
    static void press(forms::Form& dialog, const char* button)
    {
        SendMessageW(dialog.findComponent(button)->handle(), BM_CLICK, 0, 0);
    }
    // Ends the wait as a click into the main window would, at its first poll.
    void comeBackToTheMainWindow()
    {
        PostMessageW(form_->handle(), WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(form_->handle()),
                     MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    }

    std::unique_ptr<TeditKeyForm> editKey_;
    std::unique_ptr<TconfirmQuietForm> confirmQuiet_;
    std::unique_ptr<TconfirmRemoveForm> confirmRemove_;
    std::unique_ptr<TfileNotFoundForm> fileNotFound_;
    std::vector<std::string> shown_;
    std::function<void(forms::Form&)> answer_;
};

} // namespace

TEST(Launcher, AnswersThirtyThreeOnlyForAStartedProgram)
{
    EXPECT_EQ(launchCommandLine("C:\\windows\\system32\\reg.exe query HKLM\\SOFTWARE\\Wine"), 33);
    // An unquoted path with blanks is found piece by piece.
    EXPECT_EQ(launchCommandLine("C:\\windows\\system32\\cmd.exe /c exit"), 33);
    EXPECT_NE(launchCommandLine("C:\\Program Files\\Missing Demo\\uninstall.exe /S"), 33);
    EXPECT_NE(launchCommandLine(""), 33);
    EXPECT_NE(launchCommandLine("C:\\windows\\win.ini"), 33);
}

TEST_F(ActionsTest, UninstallRoutesBySenderAndCommand)
{
    const struct {
        const char* row;
        const char* sender;
        std::vector<std::string> dialogs; // empty: the command was launched and waited for
    } cases[] = {
        {"Both commands", "buttonUninstall", {}},
        {"Quiet only", "buttonUninstall", {"confirmQuietForm"}},
        {"Both commands", "menuUninstallQuiet", {"confirmQuietForm"}},
        {"Quiet only", "menuUninstall", {"fileNotFoundForm"}}, // an empty command cannot start
        {"Stays installed", "menuUninstall", {}},
    };
    for (const auto& c : cases) {
        select(c.row);
        shown_.clear();
        comeBackToTheMainWindow();
        if (std::string(c.sender).starts_with("button")) {
            at(c.sender).setEnabled(true);
            click(c.sender);
        } else {
            at(c.sender).setEnabled(true);
            runMenu(c.sender);
        }
        EXPECT_EQ(shown_, c.dialogs) << c.row << " / " << c.sender;
        EXPECT_FALSE(form_->waitingForUninstall) << c.row << " / " << c.sender;
    }
    // Nothing at all without a selected row.
    form_->rows().setSelectedIndex(-1);
    shown_.clear();
    for (const char* sender : {"buttonUninstall", "buttonModify"}) click(sender);
    form_->modifyClick(&at("buttonModify"));
    EXPECT_TRUE(shown_.empty());
}

TEST_F(ActionsTest, TheListFollowsWhenTheUninstallerRemovesItsEntry)
{
    select("Self-removing demo");
    const auto started = std::chrono::steady_clock::now();
    click("buttonUninstall");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(rowOf("Self-removing demo"), -1);
    EXPECT_EQ(form_->rows().selectedIndex(), -1);
    EXPECT_EQ(at("labelRegKeyValue").caption(), "");
    EXPECT_FALSE(at("buttonUninstall").enabled());
    EXPECT_LT(seconds, 10.0);
    EXPECT_TRUE(shown_.empty());

    // The quiet route: asked first, Yes runs the quiet command and waits.
    answer_ = [](forms::Form& dialog) { press(dialog, "buttonYes"); };
    select("Quiet only");
    click("buttonUninstall");
    EXPECT_EQ(shown_, (std::vector<std::string>{"confirmQuietForm"}));
    EXPECT_EQ(rowOf("Quiet only"), -1);
    EXPECT_FALSE(IsWindowVisible(confirmQuiet_->handle()));
}

TEST_F(ActionsTest, LaunchFailureOffersToRemoveTheEntry)
{
    select("Missing uninstaller");
    click("buttonUninstall"); // No: everything stays
    EXPECT_EQ(shown_, (std::vector<std::string>{"fileNotFoundForm"}));
    EXPECT_TRUE(keyExists(entryPath(L"Missing")));
    EXPECT_NE(rowOf("Missing uninstaller"), -1);

    answer_ = [](forms::Form& dialog) { press(dialog, "buttonYes"); };
    click("buttonUninstall");
    EXPECT_FALSE(keyExists(entryPath(L"Missing")));
    EXPECT_EQ(rowOf("Missing uninstaller"), -1);
    EXPECT_EQ(form_->rows().selectedIndex(), -1);

    // The quiet command fails: the file-not-found dialog opens over the
    // still open confirmation, and both close.
    shown_.clear();
    answer_ = [](forms::Form& dialog) { press(dialog, dialog.name() == "confirmQuietForm" ? "buttonYes" : "buttonNo"); };
    select("Both commands");
    runMenu("menuUninstallQuiet");
    EXPECT_EQ(shown_, (std::vector<std::string>{"confirmQuietForm", "fileNotFoundForm"}));
    EXPECT_FALSE(IsWindowVisible(confirmQuiet_->handle()));
    EXPECT_FALSE(IsWindowVisible(fileNotFound_->handle()));
}

TEST_F(ActionsTest, ComingBackToTheMainWindowEndsTheWaitWithoutARebuild)
{
    select("Stays installed");
    comeBackToTheMainWindow();
    click("buttonUninstall");
    EXPECT_FALSE(form_->waitingForUninstall);
    EXPECT_EQ(form_->rows().selectedIndex(), rowOf("Stays installed")); // no rebuild, selection kept
    EXPECT_EQ(at("labelRegKeyValue").caption(), "Stays");

    // The key vanishes in the same pass in which the flag clears: the latest
    // test decides, and the list is rebuilt.
    std::thread remover([] {
        Sleep(40);
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, entryPath(L"Stays").c_str());
    });
    comeBackToTheMainWindow();
    click("buttonUninstall");
    remover.join();
    EXPECT_EQ(rowOf("Stays installed"), -1);
    EXPECT_EQ(form_->rows().selectedIndex(), -1);
}

TEST_F(ActionsTest, TheWaitWatchesTheEntrySelectedMeanwhile)
{
    select("Both commands");
    const int other = rowOf("Expanded command");
    // During the wait the user selects another row, then the first entry goes.
    PostMessageW(at("appListBox").handle(), LB_SETCURSEL, static_cast<WPARAM>(other), 0);
    PostMessageW(form_->handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(at("appListBox").handle()), LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(at("appListBox").handle()));
    HWND window = form_->handle();
    HWND listBox = at("appListBox").handle();
    std::thread later([window, listBox, other] {
        // The clock starts once the wait has taken the new selection, however
        // long the uninstaller took to start: the list box answers another
        // thread only while the wait handles messages, and the selection
        // change is already queued behind it.
        for (int i = 0; i < 600; ++i) {
            DWORD_PTR selected = static_cast<DWORD_PTR>(LB_ERR);
            if (SendMessageTimeoutW(listBox, LB_GETCURSEL, 0, 0, SMTO_NORMAL, 100, &selected) &&
                static_cast<int>(selected) == other)
                break;
            Sleep(50);
        }
        Sleep(300);
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, entryPath(L"Both").c_str());
        Sleep(500);
        PostMessageW(window, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    });
    const auto started = std::chrono::steady_clock::now();
    click("buttonUninstall");
    later.join();
    EXPECT_GT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 0.7);
    EXPECT_EQ(form_->currentKey, "Expand");
    EXPECT_NE(rowOf("Both commands"), -1); // not rebuilt: the watched entry stayed
}

TEST_F(ActionsTest, RenameWritesTheDisplayNameWhereItIsRead)
{
    answer_ = [](forms::Form& dialog) {
        EXPECT_EQ(dialog.findComponent("editKey")->caption(), "Northwind Suite");
        dialog.findComponent("editKey")->setCaption("Alpha Northwind");
        press(dialog, "okEditKey");
    };
    select("Northwind Suite");
    const int highlighted = form_->rows().selectedIndex();
    click("buttonRename");
    EXPECT_EQ(shown_, (std::vector<std::string>{"editKeyForm"}));
    EXPECT_EQ(readString(productPath(L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D"), L"DisplayName"), L"Alpha Northwind");
    EXPECT_EQ(readString(entryPath(L"{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}"), L"DisplayName"), L"Entry name");
    EXPECT_EQ(rowOf("Alpha Northwind"), 0); // re-sorted
    // The highlight kept its index; the pane and the current key did not move.
    EXPECT_EQ(form_->rows().selectedIndex(), highlighted);
    EXPECT_EQ(form_->currentKey, "{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}");

    // Editing now takes the highlighted row's entry, removal the current key.
    const std::string highlightedKey = form_->keyList[static_cast<size_t>(highlighted)];
    ASSERT_NE(highlightedKey, form_->currentKey);
    answer_ = [](forms::Form& dialog) { press(dialog, "cancelEditKey"); };
    click("buttonRename");
    EXPECT_EQ(editKey_->editKeyName, ""); // Cancel empties it
    answer_ = [&](forms::Form& dialog) {
        EXPECT_EQ(static_cast<TeditKeyForm&>(dialog).editKeyName, highlightedKey);
        dialog.close();
    };
    click("buttonRename");
    answer_ = [](forms::Form& dialog) { press(dialog, "buttonYes"); };
    click("buttonRemove");
    EXPECT_FALSE(keyExists(entryPath(L"{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}")));
    EXPECT_TRUE(keyExists(productPath(L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D")));
    EXPECT_TRUE(keyExists(entryPath(wide(highlightedKey))));
    EXPECT_EQ(form_->rows().selectedIndex(), -1);
    EXPECT_EQ(at("labelRegKeyValue").caption(), "");
}

TEST_F(ActionsTest, CommandEditingKeepsValuesItDoesNotOwn)
{
    form_->settings.editCommands = true;
    at("menuEditUninstall").setVisible(true);
    at("menuEditUninstallQuiet").setVisible(true);
    answer_ = [](forms::Form& dialog) {
        auto& edit = *dialog.findComponent("editKey");
        EXPECT_EQ(edit.caption(), "%ProgramFiles%\\Expand\\un.exe"); // not expanded
        edit.setCaption("%ProgramFiles%\\Expand\\un.exe /quiet");
        press(dialog, "okEditKey");
    };
    select("Expanded command");
    runMenu("menuEditUninstall");
    EXPECT_EQ(form_->editValueName, "UninstallString");
    EXPECT_EQ(valueType(entryPath(L"Expand"), L"UninstallString"), static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(readString(entryPath(L"Expand"), L"UninstallString"), L"%ProgramFiles%\\Expand\\un.exe /quiet");

    // A missing value: the edit opens empty with OK off, and nothing is created.
    answer_ = [](forms::Form& dialog) {
        auto& edit = *dialog.findComponent("editKey");
        EXPECT_EQ(edit.caption(), "");
        EXPECT_FALSE(dialog.findComponent("okEditKey")->enabled());
        edit.setCaption("created?");
        EXPECT_TRUE(dialog.findComponent("okEditKey")->enabled());
        press(dialog, "okEditKey");
    };
    runMenu("menuEditUninstallQuiet");
    EXPECT_EQ(form_->editValueName, "QuietUninstallString");
    EXPECT_FALSE(valueExists(entryPath(L"Expand"), L"QuietUninstallString"));
    EXPECT_FALSE(IsWindowVisible(editKey_->handle()));
}

TEST_F(ActionsTest, EditDialogKeys)
{
    select("Stays installed");
    // Enter with an empty text does nothing and leaves the dialog open; Esc
    // closes it without writing.
    answer_ = [](forms::Form& dialog) {
        auto& edit = *dialog.findComponent("editKey");
        EXPECT_EQ(GetFocus(), edit.handle());
        edit.setCaption("");
        PostMessageW(edit.handle(), WM_KEYDOWN, VK_RETURN, 1);
        pump();
        EXPECT_TRUE(dialog.isModal());
        edit.setCaption("Typed but not kept");
        PostMessageW(edit.handle(), WM_KEYDOWN, VK_ESCAPE, 1);
    };
    click("buttonRename");
    EXPECT_FALSE(editKey_->isModal());
    EXPECT_EQ(readString(entryPath(L"Stays"), L"DisplayName"), L"Stays installed");

    // Enter with a text writes and closes; Esc on a button closes.
    answer_ = [](forms::Form& dialog) {
        auto& edit = *dialog.findComponent("editKey");
        edit.setCaption("Renamed with Enter");
        PostMessageW(edit.handle(), WM_KEYDOWN, VK_RETURN, 1);
    };
    click("buttonRename");
    EXPECT_EQ(readString(entryPath(L"Stays"), L"DisplayName"), L"Renamed with Enter");
    answer_ = [](forms::Form& dialog) {
        SetFocus(dialog.findComponent("cancelEditKey")->handle());
        PostMessageW(dialog.findComponent("cancelEditKey")->handle(), WM_KEYDOWN, VK_ESCAPE, 1);
    };
    click("buttonRename");
    EXPECT_FALSE(editKey_->isModal());
    EXPECT_NE(editKey_->editKeyName, ""); // Esc is not Cancel
}

TEST_F(ActionsTest, RemovalAsksFirstAndStaysSilentWhenRefused)
{
    select("Stays installed");
    click("buttonRemove"); // closed without an answer
    EXPECT_TRUE(keyExists(entryPath(L"Stays")));
    answer_ = [](forms::Form& dialog) { PostMessageW(dialog.handle(), WM_CLOSE, 0, 0); };
    click("buttonRemove"); // the close box
    EXPECT_TRUE(keyExists(entryPath(L"Stays")));
    {
        ScopedDacl readOnly(entryPath(L"Stays"), readOnlyDacl);
        answer_ = [](forms::Form& dialog) { press(dialog, "buttonYes"); };
        click("buttonRemove");
    }
    EXPECT_TRUE(keyExists(entryPath(L"Stays")));
    EXPECT_NE(rowOf("Stays installed"), -1);
    EXPECT_TRUE(errors_.empty());
    select("Stays installed");
    click("buttonRemove");
    EXPECT_EQ(rowOf("Stays installed"), -1);
}

TEST_F(ActionsTest, DialogWidthFollowsTheMessage)
{
    std::vector<RECT> dialogRects, yesRects, noRects, labelRects;
    answer_ = [&](forms::Form& dialog) {
        RECT rect;
        GetWindowRect(dialog.handle(), &rect);
        dialogRects.push_back(rect);
        yesRects.push_back(dialog.findComponent("buttonYes")->bounds());
        noRects.push_back(dialog.findComponent("buttonNo")->bounds());
        labelRects.push_back(dialog.findComponent("labelRemove")->bounds());
        dialog.close();
    };
    select("Stays installed");
    confirmRemove_->findComponent("labelRemove")->setCaption("A much longer first line of a translated message\r\nshort");
    click("buttonRemove");
    confirmRemove_->findComponent("labelRemove")->setCaption("Short\r\nlines");
    click("buttonRemove");
    ASSERT_EQ(dialogRects.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const int outer = dialogRects[i].right - dialogRects[i].left;
        EXPECT_EQ(outer, labelRects[i].right - labelRects[i].left + 24);
        EXPECT_EQ(yesRects[i].left, outer / 2 - 75 - 8);
        EXPECT_EQ(noRects[i].left, yesRects[i].left + 75 + 8);
        EXPECT_EQ(noRects[i].right - noRects[i].left, 75);
        EXPECT_EQ(labelRects[i].left, 8);
    }
    EXPECT_GT(dialogRects[0].right - dialogRects[0].left, dialogRects[1].right - dialogRects[1].left);
    // Shown again where it was: the left edge stays.
    EXPECT_EQ(dialogRects[0].left, dialogRects[1].left);
}
