// The main window's commands that keep nothing from being lost: the backup
// before each change, undo of this run's changes and restore from a file.
#include "ui/mainUnit.h"

#include "actions/backupMessages.h"
#include "base/appError.h"
#include "base/winText.h"
#include "registry/entryState.h"
#include "registry/entryRules.h"
#include "registry/entryStore.h"

namespace {

std::string utf8OfWide(const std::wstring& text)
{
    return toUtf8(text);
}

bool isFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(toWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

std::optional<UndoStep> TmainForm::backUpBeforeChange(const char* action, const EntryId& entry,
                                                      const std::string& valueName)
{
    if (!isValidKeyName(entry.keyName)) return std::nullopt;
    ChangeTarget target;
    target.keyName = entry.keyName;
    target.entry = entryLocation(entry);
    target.valueName = toWide(valueName);
    // The store writes a display name into the product key when there is one.
    if (valueName == "DisplayName") {
        const RegLocation name = displayNameLocation(entry);
        if (name.root != target.entry.root || name.subKey != target.entry.subKey) target.productKey = name;
    }
    try {
        return ::backUpBeforeChange(backupFolders, utf16Of(action), target);
    } catch (const BackupError& error) {
        throw AppError(backupFailedText(language.messages, error.failures));
    }
}

TmainForm::ShownEntry TmainForm::shownEntry(const EntryId& entry) const
{
    ShownEntry shown;
    shown.id = entry;
    if (!isAddressableKeyName(entry.keyName)) return shown;
    shown.name = entryNameText(entry);
    try {
        shown.state = readChangeState(changeTargetOf(entry));
        shown.known = true;
    } catch (const AppError&) {
        // Unreadable: the change itself will say why it cannot be made.
    }
    return shown;
}

std::string TmainForm::entryNameText(const EntryId& entry) const
{
    std::string name = paneValue(entry, "DisplayName");
    return name.empty() ? keyNameText(entry) : name;
}

namespace {

std::string changeText(const MessageTable& messages, const EntryStateChange& change)
{
    return utf8Of(entryStateChangeText(change, utf16Of(messages.lookup("entryStateRemoved")),
                                       utf16Of(messages.lookup("entryStateCreated"))));
}

} // namespace

bool TmainForm::stillAsShown(const ShownEntry& shown)
{
    if (!shown.known) return true;
    const ShownEntry now = shownEntry(shown.id);
    if (!now.known || now.state == shown.state) return true;
    const MessageTable& messages = language.messages;
    forms::showError(fillPlaceholders(messages.lookup("entryChangedMeanwhile"),
                                      {{"%NAME%", shown.name},
                                       {"%CHANGE%", changeText(messages, compareEntryStates(shown.state, now.state))}}));
    return false;
}

void TmainForm::confirm(forms::Form* dialog, const EntryId& entry)
{
    if (!dialog) return;
    // A confirmation inside another (a launch failing after a quiet
    // uninstall's yes) gives the outer one its entry back afterwards.
    std::optional<ShownEntry> outer = std::move(asked);
    asked = shownEntry(entry);
    struct Restore {
        TmainForm& form;
        std::optional<ShownEntry>& outer;
        ~Restore() { form.asked = std::move(outer); }
    } restore{*this, outer};
    dialog->showModal();
}

void TmainForm::recordChange(std::optional<UndoStep> step)
{
    if (step) {
        // What the change left, for undo to tell whether anything touched
        // the entry since.
        try {
            step->left = readChangeState(ChangeTarget{step->entry, step->keyName, {}, step->productKey});
            step->leftKnown = true;
        } catch (const AppError&) {
            step->leftKnown = false;
        }
        undoSteps.push_back(std::move(*step));
    }
    component("mainMenuUndo").setEnabled(!undoSteps.empty());
    component("menuUndo").setEnabled(!undoSteps.empty());
}

// After an undo or a restore: the list read again, and the entry selected
// as a click would, when the list shows it.
void TmainForm::showEntry(const RegLocation& entry, const std::wstring& keyName)
{
    rows_.setSelectedIndex(-1);
    initializeItems();
    generateAppList();
    const EntryId shown{keyName, placeOfLocation(entry)};
    for (size_t row = 0; row < keyList.size(); ++row) {
        if (keyList[row] != shown) continue;
        selectRow(component("appListBox"), static_cast<int>(row));
        return;
    }
}

void TmainForm::undoClick(forms::Component*)
{
    if (undoSteps.empty()) return;
    const UndoStep step = undoSteps.back();
    const ChangeTarget target{step.entry, step.keyName, {}, step.productKey};
    const MessageTable& messages = language.messages;
    // Undo puts back what this program's change replaced: only over what
    // that change left, unless the user says so.
    if (step.leftKnown) {
        EntryState now;
        bool nowKnown = true;
        try {
            now = readChangeState(target);
        } catch (const AppError&) {
            nowKnown = false; // the write back will say why
        }
        if (nowKnown && now != step.left) {
            const std::string name = entryNameText(EntryId{step.keyName, placeOfLocation(step.entry)});
            const EntryStateChange change = compareEntryStates(step.left, now);
            if (change.removed) {
                // Gone since: a rename or an edit undone must not bring it back,
                // and a made entry gone needs no undoing.
                undoSteps.pop_back();
                recordChange(std::nullopt);
                showEntry(step.entry, step.keyName);
                if (step.existed)
                    forms::showError(fillPlaceholders(messages.lookup("undoEntryGone"),
                                                      {{"%NAME%", name}, {"%FILE%", step.backupFile}}));
                return;
            }
            if (!askYesNo(handle(), fillPlaceholders(messages.lookup("undoChangedQuestion"),
                                                     {{"%NAME%", name}, {"%CHANGE%", changeText(messages, change)}})))
                return;
        }
    }
    // Undoing is a change too: what the entry holds now is backed up first.
    std::optional<UndoStep> now;
    try {
        now = ::backUpBeforeChange(backupFolders, u"undo", target);
    } catch (const BackupError& error) {
        throw AppError(backupFailedText(language.messages, error.failures));
    }
    try {
        putBack(step);
    } catch (const RegistryError& error) {
        // The step stays: once the cause is gone, undo can be asked for again.
        showEntry(step.entry, step.keyName);
        throw AppError(putBackFailedText(language.messages, error.what(), now ? now->backupFile : std::string()));
    }
    undoSteps.pop_back();
    recordChange(std::nullopt);
    showEntry(step.entry, step.keyName);
}

void TmainForm::restoreClick(forms::Component*)
{
    const MessageTable& messages = language.messages;
    std::string folder = executableFolder();
    for (const std::string* candidate : {&backupFolders.fallback, &backupFolders.primary})
        if (!candidate->empty() && isFolder(*candidate)) folder = *candidate;
    const auto path = askBackupFile(handle(), folder, messages.lookup("restoreTitle"),
                                    messages.lookup("restoreFilter"), messages.lookup("allFilesFilter"));
    if (!path) return;

    // The whole file is read and checked before anything is written.
    const RestoreRequest request = readRestoreFile(*path);
    if (!request.accepted()) throw AppError(restoreRefusedText(messages, *path, request.refusal));
    const RestorePlan& plan = request.plan;
    const RegLocation entry = entryLocationOf(plan);
    const std::wstring keyName(plan.entryName.begin(), plan.entryName.end());
    const bool exists = keyExistsAt(entry);
    const ShownEntry shown = shownEntry(EntryId{keyName, placeOfLocation(entry)});
    if (!askYesNo(handle(), restoreQuestionText(messages, utf8Of(entryDisplayName(plan)),
                                                utf8OfWide(regFilePathOf(entry)), exists)))
        return;
    // The question named the entry as it was: nothing is replaced that the
    // user was not asked about.
    if (!stillAsShown(shown)) return;

    const ChangeTarget target{entry, keyName, {}, productLocationOf(plan)};
    std::optional<UndoStep> before;
    try {
        before = ::backUpBeforeChange(backupFolders, u"restore", target);
    } catch (const BackupError& error) {
        throw AppError(backupFailedText(language.messages, error.failures));
    }
    UndoStep step = before ? std::move(*before) : UndoStep{keyName, entry, target.productKey, false, {}, {}};
    const std::string keptIn = step.backupFile;
    try {
        applyRestore(plan);
    } catch (const RegistryError& error) {
        // Even a restore that stops half way can be undone.
        recordChange(std::move(step));
        showEntry(entry, keyName);
        throw AppError(putBackFailedText(messages, error.what(), keptIn));
    }
    recordChange(std::move(step));
    showEntry(entry, keyName);
}
