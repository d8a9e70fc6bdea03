// The main window's entry commands: uninstall, the quiet uninstall and
// Modify with the wait that follows them, rename, the command edits and
// Remove entry.
#include "ui/mainUnit.h"

#include "actions/launcher.h"
#include "base/appError.h"
#include "base/systemError.h"
#include "base/textRules.h"
#include "registry/entryRules.h"
#include "registry/entryStore.h"
#include "ui/detailsRules.h"
#include "ui/dialogs/editKeyUnit.h"
#include "ui/dialogs/yesNoDialog.h"

void TmainForm::uninstallClick(forms::Component* sender)
{
    if (!commandRuns(commandState(), Command::uninstall)) return; // one launch at a time
    if (rows_.selectedIndex() < 0) return;
    requireAddressableEntry();
    const std::string& name = sender ? sender->name() : std::string();
    const bool quiet = name == "menuUninstallQuiet" ||
                       (name == "buttonUninstall" && paneValue(currentKey, "UninstallString").empty());
    const ShownEntry target = shownEntry(currentKey);
    if (!quiet) {
        launch(target, "UninstallString", false);
    } else if (YesNoDialog* dialog = confirmQuietForm.get(); dialog && dialog->ask()) {
        launch(target, "QuietUninstallString", true);
    }
}

void TmainForm::modifyClick(forms::Component*)
{
    if (!commandRuns(commandState(), Command::modify) || rows_.selectedIndex() < 0) return;
    requireAddressableEntry();
    launch(shownEntry(currentKey), "ModifyPath", false);
}

bool TmainForm::entryFlag(const EntryId& entry, const char* valueName)
{
    return entryFlagSet(paneValue(entry, valueName));
}

void TmainForm::launch(const ShownEntry& target, const std::string& valueName, bool confirmed)
{
    if (target.id.empty() || waitRunning()) return;
    const bool modifying = valueName == "ModifyPath";
    if (modifying && entryFlag(target.id, "NoModify")) return; // the entry asks not to be modified
    // A confirmation's yes acts on the entry it asked about, as it was then.
    if (confirmed && !stillAsShown(target)) return;
    if (!modifying && entryFlag(target.id, "NoRemove")) {
        if (!askYesNo(handle(), fillPlaceholders(language.messages.lookup("noRemoveQuestion"),
                                                 {{"%NAME%", entryNameText(target.id)}})))
            return;
        // The entry asked about, as it was before the question.
        if (!stillAsShown(target)) return;
    }
    const bool keyPresent = testKey(target.id);
    std::string commandLine = getKeyValue(target.id, valueName);
    if (isExpandableValue(target.id, valueName)) commandLine = expandEnvironment(commandLine);
    const LaunchResult launched = launchCommandLine(commandLine);
    switch (launched.next) {
    case AfterLaunch::wait: break;
    case AfterLaunch::offerRemoval: {
        const ShownEntry missing = shownEntry(target.id);
        if (YesNoDialog* dialog = fileNotFoundForm.get(); dialog && dialog->ask()) removeEntry(missing);
        return;
    }
    case AfterLaunch::showError: {
        // A folder or a stray quote: our own words, the system's would mislead.
        std::string reason = systemErrorText(launched.error, launched.program);
        if (launched.fault == LaunchResult::Fault::folder) reason = language.messages.lookup("launchFolder");
        if (launched.fault == LaunchResult::Fault::misplacedQuote) reason = language.messages.lookup("launchQuote");
        forms::showError(launchFailedText(language.messages, launched.program, reason));
        return;
    }
    case AfterLaunch::nothing: // the user declined to let it run
    case AfterLaunch::startThroughShell: return;
    }
    startWait(target.id, modifying);
    if (!keyPresent) endWait(true);
}

// The launched program itself is not watched: its entry's key going away is
// the sign that it is done. The entry watched is the one launched, whatever
// is selected meanwhile. The wait is a state of this window, served by the
// application's loops: the registry watch and a timer test the key, the
// message filter sees the user's ways out. The windows stay live, the list
// too, and the status bar names the launched entry.
void TmainForm::startWait(const EntryId& launched, bool modifying)
{
    wait_ = Wait{launched, modifying};
    controls_.statusBar.setCaption(waitStatusText(language.messages, modifying, entryNameText(launched)));
    SetTimer(handle(), waitTimer, waitCheckMilliseconds, nullptr);
    showCommands();
}

void TmainForm::checkWait()
{
    if (wait_ && !testKey(wait_->launched)) endWait(true);
}

void TmainForm::stopWaiting()
{
    if (!wait_) return;
    // The latest test of the key decides: gone, the list is rebuilt.
    endWait(!testKey(wait_->launched));
}

void TmainForm::endWait(bool keyGone)
{
    if (!wait_) return;
    wait_.reset();
    KillTimer(handle(), waitTimer);
    controls_.statusBar.setCaption(listStatus_);
    showCommands();
    if (keyGone) {
        rows_.setSelectedIndex(-1);
        clearCurrentEntry();
        generateAppList();
    }
}

// Esc, or a mouse button pressed anywhere over this window (also while it
// is the active window, which its mouse activation does not report).
bool TmainForm::waitMessage(const MSG& message)
{
    if (!wait_ || !message.hwnd || GetAncestor(message.hwnd, GA_ROOT) != handle()) return false;
    switch (message.message) {
    case WM_KEYDOWN:
        if (message.wParam != VK_ESCAPE) return false;
        stopWaiting();
        return true; // Esc ends the wait and nothing else
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
    case WM_NCXBUTTONDOWN: stopWaiting(); return false;
    default: return false;
    }
}

void TmainForm::renameClick(forms::Component*)
{
    editValue("DisplayName");
}

void TmainForm::menuEditUninstallClick(forms::Component* sender)
{
    const std::string& name = sender ? sender->name() : std::string();
    if (name == "menuEditUninstall") editValue("UninstallString");
    if (name == "menuEditUninstallQuiet") editValue("QuietUninstallString");
}

void TmainForm::editValue(const std::string& valueName)
{
    if (rows_.selectedIndex() < 0 || currentKey.empty()) return;
    requireAddressableEntry();
    editValueName = valueName;
    TeditKeyForm* dialog = editKeyForm.get();
    if (!dialog) return;
    const EntryId entry = currentKey;
    std::string text;
    try {
        text = getKeyValue(entry, valueName);
    } catch (const AppError&) {
        // A value that cannot be read as text opens empty, to be written anew.
    }
    // Written only over what the user saw when the dialog opened.
    EntryChange change;
    change.action = valueName == "DisplayName" ? u"rename" : u"edit";
    change.target = changeTarget(entry, valueName);
    change.shown = shownEntry(entry);
    dialog->edit(text, [&](const std::string& typed) {
        change.apply = [&] { setKeyValue(entry, valueName, typed); };
        // A failed write keeps the dialog open with what was typed.
        return runChange(change) != ChangeOutcome::failed;
    });
}

void TmainForm::removeClick(forms::Component*)
{
    if (rows_.selectedIndex() < 0) return;
    requireAddressableEntry();
    const ShownEntry target = shownEntry(currentKey);
    if (YesNoDialog* dialog = confirmRemoveForm.get(); dialog && dialog->ask()) removeEntry(target);
}

void TmainForm::removeEntry(const ShownEntry& target)
{
    if (target.id.empty()) return;
    EntryChange change;
    change.action = u"remove";
    change.target = changeTarget(target.id, {});
    change.shown = target;
    change.apply = [&] { removeKey(target.id); };
    runChange(change);
}
