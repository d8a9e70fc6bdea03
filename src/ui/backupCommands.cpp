// The main window's commands that keep nothing from being lost: undo of
// this run's changes and restore from a backup file. Both are changes like
// any other and go through runChange, with their own backup first.
#include "ui/mainUnit.h"

#include "actions/backupMessages.h"
#include "base/appError.h"
#include "base/files.h"
#include "base/winText.h"
#include "registry/entryPlace.h"
#include "registry/entryState.h"
#include "registry/entryRules.h"
#include "registry/entryStore.h"

void TmainForm::undoClick(forms::Component*)
{
    if (undoSteps.empty()) return;
    if (undoSteps.back().size() != 1) {
        undoSeveral();
        return;
    }
    const UndoStep step = undoSteps.back().front();
    const ChangeTarget target{step.entry, step.keyName, {}, step.productKey};
    const EntryId entry{step.keyName, placeOfLocation(step.entry)};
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
            const std::string name = entryNameText(entry);
            const EntryStateChange change = compareEntryStates(step.left, now);
            if (change.removed) {
                // Gone since: a rename or an edit undone must not bring it back,
                // and a made entry gone needs no undoing.
                undoSteps.pop_back();
                recordChange(std::nullopt);
                showEntry(entry);
                if (step.existed)
                    forms::showError(fillPlaceholders(messages.lookup("undoEntryGone"),
                                                      {{"%NAME%", name}, {"%FILE%", step.backupFile}}));
                return;
            }
            if (!askYesNo(handle(), fillPlaceholders(messages.lookup("undoChangedQuestion"),
                                                     {{"%NAME%", name}, {"%CHANGE%", entryChangeText(change)}})))
                return;
        }
    }
    // Undoing is a change too: what the entry holds now is backed up first.
    // On failure the step stays: once the cause is gone, undo can be asked
    // for again.
    EntryChange change;
    change.action = u"undo";
    change.target = target;
    change.apply = [&] { putBack(step); };
    change.keepsStep = false;
    change.selectsEntry = true;
    change.made = [this] { undoSteps.pop_back(); };
    runChange(change);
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
                                                toUtf8(regFilePathOf(entry)), exists)))
        return;
    // The question named the entry as it was: nothing is replaced that the
    // user was not asked about. A restore that stops half way can be undone.
    EntryChange change;
    change.action = u"restore";
    change.shown = shown;
    change.target = ChangeTarget{entry, keyName, {}, productLocationOf(plan)};
    change.apply = [&] { applyRestore(plan); };
    change.keepsStepOnFailure = true;
    change.stepWithoutBackup = true;
    change.selectsEntry = true;
    runChange(change);
}
