#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include <chrono>
#include <functional>
#include <thread>

#include "app/messageTable.h"
#include "ui/dialogs/confirmQuietUnit.h"
#include "ui/dialogs/confirmRemoveUnit.h"
#include "ui/dialogs/editKeyUnit.h"
#include "ui/dialogs/fileNotFoundUnit.h"
#include "actions/backups.h"
#include "actions/launcher.h"
#include "base/systemError.h"
#include "testFiles.h"
#include "testMainWindow.h"
#include "testWait.h"

using namespace testmain;
using testfiles::readBytes;
using testfiles::TempFolder;

namespace {

const std::wstring uninstallRegPath = L"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// Commands that really run: one removes its own entry, one leaves it. The
// entries are in the 64-bit view, which reg.exe must be told of: a 32-bit
// program starts the 32-bit reg.exe, which works in the 32-bit view.
std::wstring removesItself(const std::wstring& keyName)
{
    return L"C:\\windows\\system32\\reg.exe delete \"" + uninstallRegPath + keyName + L"\" /f /reg:64";
}
const std::wstring leavesTheEntry = L"C:\\windows\\system32\\cmd.exe /c exit 0";
const std::wstring missingProgram = L"C:\\Program Files\\Missing Demo\\uninstall.exe /S";

// The stand-in uninstaller, which notes every start in a log of the test's
// own; the witnesses still running are ended with the test.
class Witnesses {
public:
    Witnesses() : folder_("witness")
    {
        SetEnvironmentVariableW(L"VARNOLET_WITNESS_LOG", wide(log()).c_str());
    }
    ~Witnesses()
    {
        for (DWORD id : running())
            if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id)) {
                TerminateProcess(process, 0);
                WaitForSingleObject(process, 10000);
                CloseHandle(process);
            }
        SetEnvironmentVariableW(L"VARNOLET_WITNESS_LOG", nullptr);
    }
    static std::wstring program()
    {
        std::wstring path = L"Z:" + wide(VARNOLET_WITNESS);
        for (auto& c : path)
            if (c == L'/') c = L'\\';
        return path;
    }
    std::string log() const { return folder_.pathOf("starts.log"); }
    const TempFolder& folder() const { return folder_; }
    // The programs that the witnesses were started as, one a start.
    std::vector<std::string> started() const
    {
        std::vector<std::string> paths;
        const std::string text = readBytes(log());
        if (text == "<missing>") return paths;
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find("\r\n", at);
            const std::string line = text.substr(at, end - at);
            paths.push_back(line.substr(0, line.find('\t')));
            if (end == std::string::npos) break;
            at = end + 2;
        }
        return paths;
    }
    // Process ids of the witnesses running now, whatever their file is called.
    std::vector<DWORD> running() const
    {
        std::vector<DWORD> ids;
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
            if (_wcsicmp(entry.szExeFile, L"launch_witness.exe") == 0 || _wcsicmp(entry.szExeFile, L"uninstall.exe") == 0 ||
                _wcsicmp(entry.szExeFile, L"App.exe") == 0)
                ids.push_back(entry.th32ProcessID);
        CloseHandle(snapshot);
        return ids;
    }
    // Waits up to 30 s for the log to hold that many starts.
    bool waitForStarts(size_t count) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (started().size() < count && std::chrono::steady_clock::now() < deadline) Sleep(20);
        return started().size() >= count;
    }

private:
    TempFolder folder_;
};

// Runs the action once from whatever message loop runs 300 ms from now: the
// wait's, in the tests below. Should a wait not end, a rescue ends every
// wait then running each 10 s, so that a fault fails the test instead of
// hanging it.
class DuringTheWait {
public:
    // The action runs once the wait has run 300 ms and ready() holds (the
    // launched program seen running, say: under an emulator it starts late).
    DuringTheWait(TmainForm& form, std::function<void()> action, std::function<bool()> ready = nullptr)
    {
        form_ = &form;
        action_ = std::move(action);
        ready_ = std::move(ready);
        rescued_ = false;
        actionTimer_ = SetTimer(nullptr, 0, 300, runAction);
        rescueTimer_ = SetTimer(nullptr, 0, 10000, rescue);
    }
    ~DuringTheWait()
    {
        KillTimer(nullptr, actionTimer_);
        KillTimer(nullptr, rescueTimer_);
        action_ = nullptr;
        ready_ = nullptr;
    }
    static bool rescued() { return rescued_; }

private:
    static void CALLBACK runAction(HWND, UINT, UINT_PTR id, DWORD)
    {
        KillTimer(nullptr, id);
        if (ready_ && !ready_()) {
            actionTimer_ = SetTimer(nullptr, 0, 50, runAction);
            return;
        }
        if (auto action = std::exchange(action_, nullptr)) action();
    }
    static void CALLBACK rescue(HWND, UINT, UINT_PTR, DWORD)
    {
        rescued_ = true;
        form_->stopWaiting();
    }

    static inline UINT_PTR actionTimer_ = 0, rescueTimer_ = 0;
    static inline TmainForm* form_ = nullptr;
    static inline std::function<void()> action_;
    static inline std::function<bool()> ready_;
    static inline bool rescued_ = false;
};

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
        editKey_ = std::make_unique<TeditKeyForm>(form_->language);
        confirmQuiet_ = std::make_unique<TconfirmQuietForm>(form_->language);
        confirmRemove_ = std::make_unique<TconfirmRemoveForm>(form_->language);
        fileNotFound_ = std::make_unique<TfileNotFoundForm>(form_->language);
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
    // A command as the user gives it; it returns once a wait that it
    // started has ended, as the user sees it (see finishWait).
    void click(const char* name)
    {
        SendMessageW(at(name).handle(), BM_CLICK, 0, 0);
        finishWait();
    }
    void runMenu(const char* name)
    {
        SendMessageW(form_->handle(), WM_COMMAND, at(name).commandId(), 0);
        finishWait();
    }
    // Runs the program's loop until the wait ends, at most 30 s. From inside
    // that loop (a test's action during the wait) it only handles the
    // pending messages: also when the action runs at the first of them, as
    // it does where the launch takes longer than the action's delay.
    void finishWait()
    {
        static int depth = 0;
        if (depth > 0) {
            pump();
            return;
        }
        ++depth;
        pump();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (form_->waitRunning() && std::chrono::steady_clock::now() < deadline) {
            forms::Application::instance().waitForWork();
            pump();
        }
        pump(); // the list read again once the wait ended
        --depth;
    }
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

TEST(Launcher, TellsAMissingProgramFromOtherFailures)
{
    const struct {
        const char* commandLine;
        AfterLaunch next;
        std::uint32_t error;
        const char* program;
    } cases[] = {
        {"C:\\windows\\system32\\reg.exe query HKLM\\SOFTWARE\\Wine", AfterLaunch::wait, 0,
         "C:\\windows\\system32\\reg.exe"},
        {"C:\\windows\\system32\\cmd.exe /c exit", AfterLaunch::wait, 0, "C:\\windows\\system32\\cmd.exe"},
        {"\"C:\\windows\\system32\\cmd.exe\" /c exit", AfterLaunch::wait, 0, "C:\\windows\\system32\\cmd.exe"},
        {"C:\\windows\\system32\\cmd /c exit", AfterLaunch::wait, 0, "C:\\windows\\system32\\cmd.exe"},
        {"C:\\Program Files\\Missing Demo\\uninstall.exe /S", AfterLaunch::offerRemoval, 2, "C:\\Program"},
        {"\"C:\\Program Files\\Missing Demo\\uninstall.exe\" /S", AfterLaunch::offerRemoval, 2,
         "C:\\Program Files\\Missing Demo\\uninstall.exe"},
        {"", AfterLaunch::offerRemoval, 2, ""},
        {"nosuchprogram.exe /x", AfterLaunch::offerRemoval, 2, "nosuchprogram.exe"},
        {"C:\\windows\\win.ini", AfterLaunch::showError, ERROR_BAD_EXE_FORMAT, "C:\\windows\\win.ini"},
        // A folder is there but is no program; the system answers "not found"
        // unless it is named in quotes.
        {"C:\\windows", AfterLaunch::showError, ERROR_BAD_EXE_FORMAT, "C:\\windows"},
        {"C:\\Program Files", AfterLaunch::showError, ERROR_BAD_EXE_FORMAT, "C:\\Program Files"},
        {"C:\\windows\\system32 /x", AfterLaunch::showError, ERROR_BAD_EXE_FORMAT, "C:\\windows\\system32"},
        {"\"C:\\Program Files\"", AfterLaunch::showError, ERROR_ACCESS_DENIED, "C:\\Program Files"},
        // A quote out of place before an existing program: the system finds
        // nothing, yet the file is there. Before a missing one, it is missing.
        {"\"C:\\windows\\system32\\cmd.exe /c exit", AfterLaunch::showError, ERROR_INVALID_NAME,
         "\"C:\\windows\\system32\\cmd.exe /c exit"},
        {"\"C:\\windows\\notepad.exe", AfterLaunch::showError, ERROR_INVALID_NAME, "\"C:\\windows\\notepad.exe"},
        {"C:\\windows\\system32\\cmd.exe\" /c exit", AfterLaunch::showError, ERROR_INVALID_NAME,
         "C:\\windows\\system32\\cmd.exe\" /c exit"},
        {"\"C:\\Program Files\\Missing Demo\\uninstall.exe /S", AfterLaunch::offerRemoval, 2,
         "C:\\Program Files\\Missing Demo\\uninstall.exe /S"},
    };
    for (const auto& c : cases) {
        const LaunchResult result = launchCommandLine(c.commandLine);
        EXPECT_EQ(result.next, c.next) << c.commandLine;
        if (c.next != AfterLaunch::wait) {
            EXPECT_EQ(result.error, c.error) << c.commandLine;
        }
        EXPECT_EQ(result.program, c.program) << c.commandLine;
    }
    // The system's own words, with the program in place of its "%1".
    const std::string text = systemErrorText(ERROR_BAD_EXE_FORMAT, "C:\\windows\\win.ini");
    EXPECT_NE(text.find("C:\\windows\\win.ini"), std::string::npos) << text;
    EXPECT_EQ(text.find("%1"), std::string::npos) << text;
    EXPECT_NE(text.back(), '\n');
    EXPECT_FALSE(systemErrorText(ERROR_ACCESS_DENIED, "x").empty());
}

TEST(Launcher, ExpandsEnvironmentReferences)
{
    EXPECT_EQ(expandEnvironment("%SystemRoot%\\system32\\reg.exe /?"), "C:\\windows\\system32\\reg.exe /?");
    EXPECT_EQ(expandEnvironment("%NoSuchVariable%\\un.exe"), "%NoSuchVariable%\\un.exe");
    EXPECT_EQ(expandEnvironment(""), "");
    // Longer than the text it came from, and outside the ANSI code page.
    SetEnvironmentVariableW(L"VARNOLET_LONG", std::wstring(600, L'\u00E9').c_str());
    std::string accented;
    for (int i = 0; i < 600; ++i) accented += "\xC3\xA9";
    EXPECT_EQ(expandEnvironment("%VARNOLET_LONG%!"), accented + "!");
    SetEnvironmentVariableW(L"VARNOLET_LONG", nullptr);
}

TEST(Launcher, ReturnsAtOnceWhileTheProgramStartsUp)
{
    Witnesses witnesses;
    // The witness never reads its messages: its start-up never ends.
    const auto started = std::chrono::steady_clock::now();
    const LaunchResult result = launchCommandLine(toUtf8(Witnesses::program()) + " /busy 20000");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(result.next, AfterLaunch::wait);
    EXPECT_LT(seconds, 5.0);
    EXPECT_TRUE(witnesses.waitForStarts(1));
}

TEST(Launcher, AnUnquotedPathWithBlanksRunsTheLongestExistingReading)
{
    Witnesses witnesses;
    const std::string root = witnesses.folder().pathOf("Launch Test\\");
    CreateDirectoryW(wide(root).c_str(), nullptr);
    CreateDirectoryW(wide(root + "App Folder").c_str(), nullptr);
    const std::string genuine = root + "App Folder\\uninstall.exe", planted = root + "App.exe";
    ASSERT_TRUE(CopyFileW(Witnesses::program().c_str(), wide(genuine).c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(Witnesses::program().c_str(), wide(planted).c_str(), FALSE));

    // As written, and without the ".exe" that the system puts after a name without one.
    for (const std::string& commandLine : {genuine + " /busy 0", root + "App Folder\\uninstall /busy 0"})
        EXPECT_EQ(launchCommandLine(commandLine).next, AfterLaunch::wait) << commandLine;
    ASSERT_TRUE(witnesses.waitForStarts(2));
    EXPECT_EQ(witnesses.started(), (std::vector<std::string>{genuine, genuine}));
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
        EXPECT_FALSE(form_->waitRunning()) << c.row << " / " << c.sender;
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

    // The quiet command fails: the confirmation has closed when the
    // file-not-found dialog opens.
    shown_.clear();
    answer_ = [this](forms::Form& dialog) {
        if (dialog.name() == "fileNotFoundForm") {
            EXPECT_FALSE(IsWindowVisible(confirmQuiet_->handle()));
            EXPECT_FALSE(confirmQuiet_->isModal());
        }
        press(dialog, dialog.name() == "confirmQuietForm" ? "buttonYes" : "buttonNo");
    };
    select("Both commands");
    runMenu("menuUninstallQuiet");
    EXPECT_EQ(shown_, (std::vector<std::string>{"confirmQuietForm", "fileNotFoundForm"}));
    EXPECT_FALSE(IsWindowVisible(confirmQuiet_->handle()));
    EXPECT_FALSE(IsWindowVisible(fileNotFound_->handle()));
}

TEST_F(ActionsTest, OnlyAMissingProgramOffersRemoval)
{
    setString(entryPath(L"Stays"), L"UninstallString", L"C:\\windows\\win.ini"); // there, but no program
    setString(entryPath(L"Expand"), L"UninstallString",
              L"%SystemRoot%\\system32\\reg.exe delete \"" + uninstallRegPath + L"Expand\" /f /reg:64", REG_EXPAND_SZ);
    addEntry(L"ExpandMissing", L"Expanded but missing", L"");
    setString(entryPath(L"ExpandMissing"), L"UninstallString", L"%SystemRoot%\\no such folder\\un.exe", REG_EXPAND_SZ);
    addEntry(L"Folder", L"A folder", L"C:\\windows");
    const std::string strayQuote = "\"C:\\windows\\system32\\cmd.exe /c exit 0";
    addEntry(L"StrayQuote", L"Stray quote", wide(strayQuote));
    refresh();
    const std::string notAProgram = "C:\\windows\\win.ini";
    const auto errorBox = [](const std::string& program, DWORD error) {
        return forms::errorBoxText(launchFailedText(MessageTable(), program, systemErrorText(error, program)));
    };
    const struct {
        const char* row;
        const wchar_t* key;
        std::vector<std::string> dialogs;
        std::vector<std::string> errors;
        bool keyStays;
    } cases[] = {
        {"Stays installed", L"Stays", {}, {errorBox(notAProgram, ERROR_BAD_EXE_FORMAT)}, true},
        {"Missing uninstaller", L"Missing", {"fileNotFoundForm"}, {}, true},
        // There, but not as a program to start: told, the entry not offered for removal.
        {"A folder", L"Folder", {}, {forms::errorBoxText("Cannot start C:\\windows: it is a folder, not a program")}, true},
        {"Stray quote", L"StrayQuote", {},
         {forms::errorBoxText("Cannot start " + strayQuote + ": a quote in the command line is out of place or never closed")}, true},
        // Stored as an expandable string: started once expanded.
        {"Expanded command", L"Expand", {}, {}, false},
        {"Expanded but missing", L"ExpandMissing", {"fileNotFoundForm"}, {}, true},
    };
    for (const auto& c : cases) {
        shown_.clear();
        errors_.clear();
        select(c.row);
        click("buttonUninstall"); // No, when asked to remove the entry
        EXPECT_EQ(shown_, c.dialogs) << c.row;
        EXPECT_EQ(errors_, c.errors) << c.row;
        EXPECT_EQ(keyExists(entryPath(c.key)), c.keyStays) << c.row;
        EXPECT_EQ(rowOf(c.row) != -1, c.keyStays) << c.row;
    }
    EXPECT_EQ(errors_.size(), 0u);
}

TEST_F(ActionsTest, DuringAWaitNothingStartsAgainAndAClickEndsIt)
{
    Witnesses witnesses;
    const std::wstring busy = Witnesses::program() + L" /busy 5000"; // leaves its entry
    for (const wchar_t* value : {L"UninstallString", L"QuietUninstallString", L"ModifyPath"})
        setString(entryPath(L"Stays"), value, busy);
    select("Stays installed");
    const std::string listStatus = at("statusBar").caption();
    struct {
        bool running = false;
        std::string status;
        size_t witnesses = 0;
    } seen;
    DuringTheWait during(*form_, [&] {
        seen.running = form_->waitRunning();
        seen.status = at("statusBar").caption();
        // Every command that starts a program, again, up to the first that
        // does; and a refresh.
        const std::function<void()> attempts[] = {
            [&] { click("buttonUninstall"); },
            [&] { click("buttonModify"); },
            [&] { runMenu("menuUninstall"); },
            [&] { runMenu("menuUninstallQuiet"); },
            [&] { runMenu("menuModify"); },
            [&] { runMenu("menuRefreshList"); },
            [&] {
                SetFocus(at("appListBox").handle());
                key(VK_DELETE);
            },
            [&] { key(VK_RETURN); },
        };
        for (const auto& attempt : attempts) {
            attempt();
            seen.witnesses = witnesses.running().size();
            if (seen.witnesses != 1) break;
        }
        // A click into the main window while it is the active window.
        PostMessageW(at("statusBar").handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageW(at("statusBar").handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }, [&] { return witnesses.running().size() == 1; });
    click("buttonUninstall");
    EXPECT_FALSE(DuringTheWait::rescued());
    EXPECT_TRUE(seen.running);
    EXPECT_EQ(seen.status, "Waiting for Stays installed to be uninstalled... (Esc to stop waiting)");
    EXPECT_EQ(seen.witnesses, 1u);
    EXPECT_TRUE(shown_.empty());
    EXPECT_FALSE(form_->waitRunning());
    EXPECT_EQ(at("statusBar").caption(), listStatus);
    EXPECT_NE(rowOf("Stays installed"), -1);
}

TEST_F(ActionsTest, AQuietUninstallWaitsWithItsConfirmationClosedAndEscEndsIt)
{
    Witnesses witnesses;
    setString(entryPath(L"QuietOnly"), L"QuietUninstallString", Witnesses::program() + L" /busy 5000");
    answer_ = [](forms::Form& dialog) { press(dialog, "buttonYes"); };
    at("editFilter").setCaption("Q");
    select("Quiet only");
    struct {
        bool dialogVisible = true, mainEnabled = false;
        std::string status;
        size_t witnesses = 0;
    } seen;
    DuringTheWait during(*form_, [&] {
        seen.dialogVisible = IsWindowVisible(confirmQuiet_->handle());
        seen.mainEnabled = IsWindowEnabled(form_->handle());
        seen.status = at("statusBar").caption();
        if (!seen.dialogVisible) { // else its second Yes would start a wait inside this one
            click("buttonUninstall"); // would ask again
            runMenu("menuUninstallQuiet");
        }
        seen.witnesses = witnesses.running().size();
        // Esc ends the wait, also in the filter box, whose text it leaves alone.
        PostMessageW(at("editFilter").handle(), WM_KEYDOWN, VK_ESCAPE, 1);
        PostMessageW(at("editFilter").handle(), WM_KEYUP, VK_ESCAPE, 0xC0000001);
    }, [&] { return witnesses.running().size() == 1; });
    click("buttonUninstall");
    EXPECT_FALSE(DuringTheWait::rescued());
    EXPECT_EQ(shown_, (std::vector<std::string>{"confirmQuietForm"}));
    EXPECT_FALSE(seen.dialogVisible);
    EXPECT_TRUE(seen.mainEnabled);
    EXPECT_EQ(seen.status, "Waiting for Quiet only to be uninstalled... (Esc to stop waiting)");
    EXPECT_EQ(seen.witnesses, 1u);
    EXPECT_FALSE(form_->waitRunning());
    EXPECT_EQ(at("editFilter").caption(), "Q");
    // The list's text again, after the refresh by the key release.
    EXPECT_EQ(at("statusBar").caption(), "1 items (with 2 broken)");
}

TEST_F(ActionsTest, ComingBackToTheMainWindowEndsTheWaitWithoutARebuild)
{
    select("Stays installed");
    comeBackToTheMainWindow();
    click("buttonUninstall");
    EXPECT_FALSE(form_->waitRunning());
    EXPECT_EQ(form_->rows().selectedIndex(), rowOf("Stays installed")); // no rebuild, selection kept
    EXPECT_EQ(at("labelRegKeyValue").caption(), "Stays");

    // The key vanishes just before the user comes back, before any change
    // notification is served: the latest test of the key decides, and the
    // list is rebuilt.
    {
        DuringTheWait during(*form_, [&] {
            testreg::deleteTree(entryPath(L"Stays"));
            form_->stopWaiting();
        });
        click("buttonUninstall");
        EXPECT_FALSE(DuringTheWait::rescued());
    }
    EXPECT_EQ(rowOf("Stays installed"), -1);
    EXPECT_EQ(form_->rows().selectedIndex(), -1);
}

TEST_F(ActionsTest, MouseActivationAndCloseRequestsEndTheWait)
{
    select("Stays installed");
    SendMessageW(at("buttonUninstall").handle(), BM_CLICK, 0, 0);
    ASSERT_TRUE(form_->waitRunning());
    SendMessageW(form_->handle(), WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(form_->handle()),
                 MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    EXPECT_FALSE(form_->waitRunning());
    SendMessageW(at("buttonUninstall").handle(), BM_CLICK, 0, 0);
    ASSERT_TRUE(form_->waitRunning());
    ASSERT_TRUE(form_->onCloseQuery);
    EXPECT_TRUE(form_->onCloseQuery()); // never refused
    EXPECT_FALSE(form_->waitRunning());
    EXPECT_NE(rowOf("Stays installed"), -1);
}

// The wait watches the entry it launched, whatever is selected meanwhile,
// and the status names that entry; the list stays live all along. The wait
// is a state of the window, not a loop: the command returns at once.
TEST_F(ActionsTest, TheWaitWatchesTheLaunchedEntryAndTheListStaysLive)
{
    select("Both commands");
    const int other = rowOf("Expanded command");
    SendMessageW(at("buttonUninstall").handle(), BM_CLICK, 0, 0);
    ASSERT_TRUE(form_->waitRunning());
    // During the wait the user selects another row, another program adds an
    // entry, then the launched entry goes.
    PostMessageW(at("appListBox").handle(), LB_SETCURSEL, static_cast<WPARAM>(other), 0);
    PostMessageW(form_->handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(at("appListBox").handle()), LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(at("appListBox").handle()));
    pump();
    EXPECT_EQ(form_->currentKey, EntryId{L"Expand"});
    addEntry(L"Arrived", L"Arrived meanwhile", L"arrived.exe");
    const auto added = std::chrono::steady_clock::now();
    const auto until = [&](const std::function<bool()>& condition) {
        while (!condition() && std::chrono::steady_clock::now() - added < testwait::deadline) {
            forms::Application::instance().waitForWork();
            pump();
        }
        return condition();
    };
    ASSERT_TRUE(until([&] { return rowOf("Arrived meanwhile") != -1; }));
    const double shownAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - added).count();
    EXPECT_LT(shownAfter, 2.0) << "a change shows within about a second during the wait";
    EXPECT_TRUE(form_->waitRunning());
    EXPECT_EQ(at("statusBar").caption(), "Waiting for Both commands to be uninstalled... (Esc to stop waiting)");
    EXPECT_EQ(form_->currentKey, EntryId{L"Expand"}); // the selection stayed on its entry

    // The launched entry's going ends the wait by itself.
    testreg::deleteTree(entryPath(L"Both"));
    const auto deleted = std::chrono::steady_clock::now();
    ASSERT_TRUE(until([&] { return !form_->waitRunning(); }));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - deleted).count(), 2.0);
    EXPECT_EQ(rowOf("Both commands"), -1);
    EXPECT_NE(rowOf("Arrived meanwhile"), -1);
    EXPECT_EQ(form_->rows().selectedIndex(), -1);
}

// An entry that asks not to be modified offers no Modify: a Windows
// Installer package made without a maintenance mode stores its uninstall
// command as its ModifyPath. One that asks not to be removed is uninstalled
// only once the user has said so.
TEST_F(ActionsTest, NoModifyAndNoRemoveAreHonoured)
{
    Witnesses witnesses;
    const std::wstring witness = Witnesses::program() + L" /busy 0";
    addEntry(L"NoModify", L"Marked NoModify", leavesTheEntry);
    setString(entryPath(L"NoModify"), L"ModifyPath", witness);
    setDword(entryPath(L"NoModify"), L"NoModify", 1);
    addEntry(L"ModifyZero", L"NoModify zero", leavesTheEntry);
    setString(entryPath(L"ModifyZero"), L"ModifyPath", L"C:\\windows\\system32\\cmd.exe /c exit 0");
    setDword(entryPath(L"ModifyZero"), L"NoModify", 0);
    addEntry(L"NoRemove", L"Marked NoRemove", witness);
    setDword(entryPath(L"NoRemove"), L"NoRemove", 1);
    refresh();

    select("Marked NoModify");
    EXPECT_FALSE(at("buttonModify").enabled());
    EXPECT_FALSE(at("menuModify").enabled());
    EXPECT_EQ(at("buttonModify").hint(), "This entry asks not to be modified (NoModify).");
    EXPECT_TRUE(at("buttonModify").showHint());
    form_->modifyClick(&at("buttonModify")); // even when reached another way
    select("NoModify zero");
    EXPECT_TRUE(at("buttonModify").enabled());
    EXPECT_FALSE(at("buttonModify").showHint());

    std::vector<std::string> questions;
    bool yes = false;
    setQuestionHook([&](const std::string& text) {
        questions.push_back(text);
        return yes;
    });
    select("Marked NoRemove");
    comeBackToTheMainWindow();
    click("buttonUninstall");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "The entry \"Marked NoRemove\" asks not to be removed (NoRemove). Run its uninstall "
                            "command all the same?");
    yes = true;
    comeBackToTheMainWindow();
    click("buttonUninstall");
    setQuestionHook(nullptr);
    EXPECT_EQ(questions.size(), 2u);
    ASSERT_TRUE(witnesses.waitForStarts(1));
    Sleep(300);
    EXPECT_EQ(witnesses.started().size(), 1u); // the NoRemove entry's, once; never the NoModify one's
}

// The quiet uninstall's and the file-not-found dialog's yes act only on the
// entry they asked about, as it was when they asked.
TEST_F(ActionsTest, AConfirmedLaunchOrRemovalChecksTheEntryFirst)
{
    Witnesses witnesses;
    setString(entryPath(L"QuietOnly"), L"QuietUninstallString", Witnesses::program() + L" /busy 0");
    refresh();
    select("Quiet only");
    answer_ = [](forms::Form& dialog) {
        setString(entryPath(L"QuietOnly"), L"QuietUninstallString", L"C:\\windows\\system32\\cmd.exe /c exit 0");
        press(dialog, "buttonYes");
    };
    comeBackToTheMainWindow();
    click("buttonUninstall");
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("(QuietUninstallString)"), std::string::npos) << errors_[0];
    EXPECT_FALSE(form_->waitRunning());
    Sleep(300);
    EXPECT_TRUE(witnesses.started().empty());

    errors_.clear();
    select("Missing uninstaller");
    answer_ = [](forms::Form& dialog) {
        setString(entryPath(L"Missing"), L"Publisher", L"Back again");
        press(dialog, "buttonYes");
    };
    click("buttonUninstall");
    EXPECT_EQ(shown_.back(), "fileNotFoundForm");
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("(Publisher)"), std::string::npos) << errors_[0];
    EXPECT_TRUE(keyExists(entryPath(L"Missing")));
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
    // The highlight went with the entry to its new row; the pane and the
    // current key still describe it.
    ASSERT_NE(highlighted, 0);
    EXPECT_EQ(form_->rows().selectedIndex(), 0);
    EXPECT_EQ(form_->currentKey, EntryId{L"{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}"});
    EXPECT_EQ(at("labelRegKeyValue").caption(), "{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}");

    // Editing and removal both take that same entry.
    answer_ = [](forms::Form& dialog) { press(dialog, "cancelEditKey"); };
    click("buttonRename");
    EXPECT_EQ(editKey_->findComponent("editKey")->caption(), ""); // Cancel empties it
    answer_ = [&](forms::Form& dialog) {
        EXPECT_EQ(dialog.findComponent("editKey")->caption(), "Alpha Northwind");
        dialog.close();
    };
    click("buttonRename");
    answer_ = [](forms::Form& dialog) { press(dialog, "buttonYes"); };
    click("buttonRemove");
    EXPECT_FALSE(keyExists(entryPath(L"{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}")));
    EXPECT_TRUE(keyExists(productPath(L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D")));
    EXPECT_EQ(rows().size(), 6u); // no other entry went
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
    EXPECT_EQ(valueType(entryPath(L"Expand"), L"UninstallString"), static_cast<DWORD>(REG_EXPAND_SZ));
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
    EXPECT_EQ(editKey_->findComponent("editKey")->caption(), "Renamed with Enter"); // Esc is not Cancel
}

TEST_F(ActionsTest, RemovalAsksFirstAndSaysWhyWhenRefused)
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
    EXPECT_EQ(errors_, (std::vector<std::string>{"The entry could not be removed: " + systemErrorMessage(ERROR_ACCESS_DENIED)}));
    // The entry stays current, and the dialog closed.
    EXPECT_EQ(form_->rows().selectedIndex(), rowOf("Stays installed"));
    EXPECT_EQ(form_->currentKey, EntryId{L"Stays"});
    EXPECT_FALSE(IsWindowVisible(confirmRemove_->handle()));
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

TEST_F(ActionsTest, EveryRebuildKeepsTheSelectionOnItsEntry)
{
    // After a rebuild the highlighted row, the pane and the target of the
    // commands are one entry; when that entry is no longer listed there is
    // none: no row, an empty pane, every entry command off.
    const char* const entryCommands[] = {"buttonUninstall", "buttonModify", "buttonRename", "buttonRemove",
                                         "menuUninstall", "menuUninstallQuiet", "menuModify", "menuRename",
                                         "menuRemove", "menuEditUninstall", "menuEditUninstallQuiet"};
    auto typeFilter = [&](const char* text) {
        SetFocus(at("editFilter").handle());
        for (const char* c = text; *c; ++c) key(static_cast<WORD>(toupper(static_cast<unsigned char>(*c))));
    };
    const struct {
        const char* what;
        std::function<void()> rebuild;
        const char* rowAfter; // the selected entry's row after it; nullptr: no row selected
    } cases[] = {
        {"a filter that hides it", [&] { typeFilter("quiet"); }, nullptr},
        {"a filter that keeps it", [&] { typeFilter("demo"); }, "Self-removing demo"},
        {"F5 after an entry came before it",
         [&] {
             addEntry(L"Aardvark", L"Aardvark", L"a.exe");
             SetFocus(at("appListBox").handle());
             key(VK_F5);
         },
         "Self-removing demo"},
        {"F5 after it was deleted",
         [&] {
             testreg::deleteTree(entryPath(L"SelfRemoving"));
             runMenu("menuRefreshList");
         },
         nullptr},
        {"showing the hotfixes", [&] { runMenu("menuHideHotfixes"); }, "Self-removing demo"},
        {"a rename that sorts it last",
         [&] {
             answer_ = [](forms::Form& dialog) {
                 dialog.findComponent("editKey")->setCaption("Zzz demo");
                 press(dialog, "okEditKey");
             };
             click("buttonRename");
             answer_ = nullptr;
         },
         "Zzz demo"},
    };
    for (const auto& c : cases) {
        resetRegistry();
        seed();
        addEntry(L"AKB", L"A hotfix (KB1)", L"wusa.exe");
        form_->settings.hideHotfixes = true;
        form_->showOptions();
        at("editFilter").setCaption("");
        refresh();
        select("Self-removing demo");
        ASSERT_EQ(form_->currentKey, EntryId{L"SelfRemoving"});
        ASSERT_EQ(form_->rows().selectedIndex(), 5);

        c.rebuild();
        const int row = form_->rows().selectedIndex();
        if (c.rowAfter) {
            EXPECT_EQ(row, rowOf(c.rowAfter)) << c.what;
            ASSERT_GE(row, 0) << c.what;
            EXPECT_EQ(form_->rowEntry(row)->entry, EntryId{L"SelfRemoving"}) << c.what;
            EXPECT_EQ(form_->currentKey, EntryId{L"SelfRemoving"}) << c.what;
            EXPECT_EQ(at("labelRegKeyValue").caption(), "SelfRemoving") << c.what;
            EXPECT_TRUE(at("buttonRemove").enabled()) << c.what;
        } else {
            EXPECT_EQ(row, -1) << c.what;
            EXPECT_TRUE(form_->currentKey.empty()) << c.what;
            EXPECT_EQ(at("labelRegKeyValue").caption(), "") << c.what;
            for (const char* name : entryCommands) EXPECT_FALSE(at(name).enabled()) << c.what << ": " << name;
        }
    }

    // The entry hidden by the filter is out of reach of every command.
    resetRegistry();
    seed();
    at("editFilter").setCaption("");
    refresh();
    select("Stays installed");
    typeFilter("quiet");
    shown_.clear();
    answer_ = [](forms::Form& dialog) {
        if (dialog.findComponent("buttonYes")) press(dialog, "buttonYes");
        else dialog.close();
    };
    for (const char* name : {"buttonUninstall", "buttonModify", "buttonRename", "buttonRemove"}) click(name);
    form_->removeClick(&at("menuRemove"));
    form_->uninstallClick(&at("menuUninstall"));
    form_->labelAppPublisherValueClick();
    EXPECT_TRUE(shown_.empty());
    EXPECT_TRUE(opened_.empty());
    EXPECT_TRUE(keyExists(entryPath(L"Stays")));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Quiet only"}));
}

TEST_F(ActionsTest, RefusedEditsSayWhyAndKeepTheDialogOpen)
{
    form_->settings.editCommands = true;
    form_->showOptions();
    const struct {
        const char* command;
        const wchar_t* value;
        const wchar_t* before;
    } cases[] = {
        {"buttonRename", L"DisplayName", L"Stays installed"},
        {"menuEditUninstall", L"UninstallString", leavesTheEntry.c_str()},
    };
    select("Stays installed");
    for (const auto& c : cases) {
        errors_.clear();
        bool stayedOpen = false;
        answer_ = [&](forms::Form& dialog) {
            auto& edit = *dialog.findComponent("editKey");
            edit.setCaption("Refused text");
            press(dialog, "okEditKey");
            stayedOpen = dialog.isModal() && edit.caption() == "Refused text";
            dialog.close();
        };
        {
            ScopedDacl readOnly(entryPath(L"Stays"), readOnlyDacl);
            if (std::string(c.command).starts_with("button")) click(c.command);
            else runMenu(c.command);
        }
        EXPECT_TRUE(stayedOpen) << c.command;
        EXPECT_EQ(errors_,
                  (std::vector<std::string>{"The entry could not be changed: " + systemErrorMessage(ERROR_ACCESS_DENIED)}))
            << c.command;
        EXPECT_EQ(readString(entryPath(L"Stays"), c.value), c.before) << c.command;
    }

    // An entry listed under its key name gets the name it is given.
    addEntry(L"Nameless", L"", L"n.exe");
    refresh();
    select("Nameless");
    answer_ = [](forms::Form& dialog) {
        auto& edit = *dialog.findComponent("editKey");
        EXPECT_EQ(edit.caption(), "");
        edit.setCaption("Named at last");
        press(dialog, "okEditKey");
    };
    click("buttonRename");
    EXPECT_EQ(readString(entryPath(L"Nameless"), L"DisplayName"), L"Named at last");
    EXPECT_EQ(form_->rows().selectedIndex(), rowOf("Named at last"));
    EXPECT_EQ(form_->currentKey, EntryId{L"Nameless"});
}

TEST_F(ActionsTest, AKeyNameWithANulRefusesEveryCommand)
{
    // The Win32 calls would take "Stays\0x" for "Stays": no command may act on it.
    const std::wstring nul(L"Stays\0x", 7);
    setStringNamed(uninstallPath, nul, L"UninstallString", removesItself(L"Stays"));
    form_->settings.editCommands = true;
    form_->showOptions();
    refresh();
    const std::string shown = "Stays\xE2\x90\x80x";
    select(shown);
    ASSERT_EQ(form_->currentKey, EntryId{nul});
    EXPECT_EQ(at("labelRegKeyValue").caption(), shown);
    answer_ = [](forms::Form& dialog) {
        if (dialog.findComponent("buttonYes")) press(dialog, "buttonYes");
        else dialog.close();
    };
    errors_.clear();
    for (const char* name : {"buttonUninstall", "buttonRename", "buttonRemove"}) click(name);
    for (const char* name : {"buttonModify", "menuEditUninstall", "menuEditUninstallQuiet"}) {
        at(name).setEnabled(true);
        if (std::string(name).starts_with("button")) click(name);
        else runMenu(name);
    }
    EXPECT_TRUE(shown_.empty());
    ASSERT_EQ(errors_.size(), 6u);
    for (const auto& error : errors_) EXPECT_EQ(error, form_->language.messages.lookup("entryKeyNameUnusable"));
    EXPECT_TRUE(keyExistsNamed(uninstallPath, nul));
    EXPECT_EQ(readString(entryPath(L"Stays"), L"DisplayName"), L"Stays installed");
    EXPECT_NE(rowOf("Stays installed"), -1);
}

// The focused button disabled by what it did (an entry removed, an uninstall
// ended) hands the focus to the list, so that the keys go on working.
TEST_F(ActionsTest, TheFocusGoesToTheListWhenItsButtonIsDisabledByWhatItDid)
{
    HWND list = at("appListBox").handle();
    struct Case {
        const char* row;
        const char* button;
        std::function<void(forms::Form&)> answer;
    };
    const Case cases[] = {
        {"Stays installed", "buttonRemove", [](forms::Form& dialog) { press(dialog, "buttonYes"); }},
        {"Self-removing demo", "buttonUninstall", nullptr},
    };
    for (const Case& c : cases) {
        select(c.row);
        SetFocus(at(c.button).handle());
        ASSERT_EQ(GetFocus(), at(c.button).handle()) << c.button;
        answer_ = c.answer;
        click(c.button);
        EXPECT_EQ(rowOf(c.row), -1) << c.button;
        EXPECT_FALSE(at(c.button).enabled()) << c.button;
        EXPECT_GT(form_->rows().count(), 0) << c.button;
        EXPECT_EQ(GetFocus(), list) << c.button;
    }
    // From there the list's keys act: F5 reads the list again.
    addEntry(L"Fresh", L"Fresh Entry", leavesTheEntry);
    key(VK_F5);
    EXPECT_NE(rowOf("Fresh Entry"), -1);
}

// A command posted twice (or a second one posted) arrives while the first
// one's dialog is open: it does nothing, and one dialog opens.
TEST_F(ActionsTest, ACommandPostedWhileADialogIsOpenDoesNothing)
{
    int fileDialogs = 0;
    setOpenBackupDialogHook([&](const std::string&) -> std::optional<std::string> {
        ++fileDialogs;
        forms::Application::instance().processMessages(); // the dialog's own loop
        return std::nullopt;
    });
    auto post = [&](const char* name) {
        forms::Component& command = at(name);
        if (command.kind() == forms::Kind::menuItem)
            PostMessageW(form_->handle(), WM_COMMAND, MAKEWPARAM(command.commandId(), 0), 0);
        else
            PostMessageW(form_->handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(command.handle()), BN_CLICKED),
                         reinterpret_cast<LPARAM>(command.handle()));
    };
    const struct {
        const char* first;
        const char* second;
        const char* opened; // the dialog shown, or "file" for the file dialog
    } cases[] = {
        {"mainMenuRemoveBroken", "mainMenuRemoveBroken", "cleanUpForm"},
        {"mainMenuRestore", "mainMenuRestore", "file"},
        {"buttonRemove", "buttonRemove", "confirmRemoveForm"},
        {"mainMenuRestore", "mainMenuRemoveBroken", "file"},
        {"buttonRemove", "mainMenuRestore", "confirmRemoveForm"},
    };
    select("Stays installed");
    ASSERT_TRUE(at("mainMenuRemoveBroken").enabled());
    for (const auto& c : cases) {
        shown_.clear();
        fileDialogs = 0;
        post(c.first);
        post(c.second);
        pump();
        const std::vector<std::string> expected =
            std::string(c.opened) == "file" ? std::vector<std::string>{} : std::vector<std::string>{c.opened};
        EXPECT_EQ(shown_, expected) << c.first << ", " << c.second;
        EXPECT_EQ(fileDialogs, std::string(c.opened) == "file" ? 1 : 0) << c.first << ", " << c.second;
        // Once it is closed, the command runs again.
        shown_.clear();
        fileDialogs = 0;
        post(c.second);
        pump();
        EXPECT_EQ(shown_.size() + fileDialogs, 1u) << c.second;
    }
    setOpenBackupDialogHook(nullptr);
    EXPECT_TRUE(keyExists(entryPath(L"Stays")));
}

// "Windows components..." starts the components wizard where the system
// folder holds it, else "Turn Windows features on or off", and says so when
// there is neither; each found there as a file (here the witness, copied).
TEST_F(ActionsTest, WindowsComponentsStartsWhatTheSystemHasOrSaysItHasNeither)
{
    Witnesses witnesses;
    // The system's own folder: for a 32-bit program on a 64-bit Windows, the
    // one that Sysnative shows it.
    wchar_t buffer[MAX_PATH] = {};
    GetWindowsDirectoryW(buffer, MAX_PATH);
    const std::wstring windows = buffer;
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    GetSystemDirectoryW(buffer, MAX_PATH);
    const std::wstring system = wow64 ? windows + L"\\Sysnative" : std::wstring(buffer);
    const std::wstring wizard = system + L"\\sysocmgr.exe", features = system + L"\\OptionalFeatures.exe";
    struct Placed {
        std::wstring path;
        ~Placed()
        {
            // The witness may still be ending.
            for (int i = 0; i < 500 && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; ++i) {
                DeleteFileW(path.c_str());
                Sleep(10);
            }
        }
    };
    ASSERT_EQ(GetFileAttributesW(wizard.c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_EQ(GetFileAttributesW(features.c_str()), INVALID_FILE_ATTRIBUTES);
    // The last start's program (its file name) and command line.
    auto lastStart = [&]() -> std::pair<std::string, std::string> {
        std::string text = readBytes(witnesses.log());
        if (text.ends_with("\r\n")) text.resize(text.size() - 2);
        const size_t begin = text.rfind("\r\n");
        const std::string line = text.substr(begin == std::string::npos ? 0 : begin + 2);
        const std::string program = line.substr(0, line.find('\t'));
        return {program.substr(program.rfind('\\') + 1), line.substr(line.find('\t') + 1)};
    };

    // Neither: said in words, nothing started.
    errors_.clear();
    click("buttonComponents");
    EXPECT_EQ(errors_, std::vector<std::string>{forms::errorBoxText(
                           form_->language.messages.lookup("windowsComponentsMissing"))});
    EXPECT_TRUE(witnesses.started().empty());

    // Only the features: started without arguments.
    errors_.clear();
    Placed placedFeatures{features};
    ASSERT_TRUE(CopyFileW(Witnesses::program().c_str(), features.c_str(), FALSE));
    click("buttonComponents");
    ASSERT_TRUE(witnesses.waitForStarts(1));
    EXPECT_TRUE(errors_.empty());
    auto [program, commandLine] = lastStart();
    EXPECT_EQ(_stricmp(program.c_str(), "OptionalFeatures.exe"), 0) << program;
    EXPECT_EQ(commandLine.find("/i:"), std::string::npos) << commandLine;

    // The wizard as well: the wizard, with the components' setup file.
    Placed placedWizard{wizard};
    ASSERT_TRUE(CopyFileW(Witnesses::program().c_str(), wizard.c_str(), FALSE));
    click("buttonComponents");
    ASSERT_TRUE(witnesses.waitForStarts(2));
    EXPECT_TRUE(errors_.empty());
    std::tie(program, commandLine) = lastStart();
    EXPECT_EQ(_stricmp(program.c_str(), "sysocmgr.exe"), 0) << program;
    EXPECT_NE(commandLine.find(" /i:" + toUtf8(windows) + "\\inf\\sysoc.inf"), std::string::npos) << commandLine;
}
