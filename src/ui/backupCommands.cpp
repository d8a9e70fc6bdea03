// The main window's commands that keep nothing from being lost: the backup
// before each change, undo of this run's changes and restore from a file.
#include "ui/mainUnit.h"

#include "actions/backupMessages.h"
#include "base/appError.h"
#include "base/winText.h"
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

// The entries the list shows: HKLM in the program's own view.
bool isListedPlace(const RegLocation& entry)
{
    return entry.root == HKEY_LOCAL_MACHINE && effectiveView(entry.view) == effectiveView(0);
}

} // namespace

std::optional<UndoStep> TmainForm::backUpBeforeChange(const char* action, const EntryId& entry,
                                                      const std::string& valueName)
{
    if (!isValidKeyName(entry.keyName)) return std::nullopt;
    ChangeTarget target;
    target.keyName = entry.keyName;
    target.entry = uninstallEntryLocation(target.keyName);
    target.valueName = toWide(valueName);
    // The store writes a display name into the product key when there is one.
    if (valueName == "DisplayName") {
        const std::wstring path = displayNameKeyPath(entry);
        if (path != entryKeyPath(entry.keyName))
            target.productKey = RegLocation{HKEY_LOCAL_MACHINE, path.substr(1), 0};
    }
    try {
        return ::backUpBeforeChange(backupFolders, utf16Of(action), target);
    } catch (const BackupError& error) {
        throw AppError(backupFailedText(language.messages, error.failures));
    }
}

void TmainForm::recordChange(std::optional<UndoStep> step)
{
    if (step) undoSteps.push_back(std::move(*step));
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
    if (!isListedPlace(entry)) return;
    for (size_t row = 0; row < keyList.size(); ++row) {
        if (keyList[row].keyName != keyName) continue;
        selectRow(component("appListBox"), static_cast<int>(row));
        return;
    }
}

void TmainForm::undoClick(forms::Component*)
{
    if (undoSteps.empty()) return;
    const UndoStep step = undoSteps.back();
    // Undoing is a change too: what the entry holds now is backed up first.
    std::optional<UndoStep> now;
    try {
        now = ::backUpBeforeChange(backupFolders, u"undo", ChangeTarget{step.entry, step.keyName, {}, step.productKey});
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
    if (!askYesNo(handle(), restoreQuestionText(messages, utf8Of(entryDisplayName(plan)),
                                                utf8OfWide(regFilePathOf(entry)), exists)))
        return;

    const ChangeTarget target{entry, keyName, {}, productLocationOf(plan)};
    std::optional<UndoStep> before;
    try {
        before = ::backUpBeforeChange(backupFolders, u"restore", target);
    } catch (const BackupError& error) {
        throw AppError(backupFailedText(language.messages, error.failures));
    }
    UndoStep step = before ? std::move(*before) : UndoStep{keyName, entry, target.productKey, false, {}, {}};
    const std::string keptIn = step.backupFile;
    // Even a restore that stops half way can be undone.
    recordChange(std::move(step));
    try {
        applyRestore(plan);
    } catch (const RegistryError& error) {
        showEntry(entry, keyName);
        throw AppError(putBackFailedText(messages, error.what(), keptIn));
    }
    showEntry(entry, keyName);
}
