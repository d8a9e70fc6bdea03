// Every change of an entry made here goes one way: the entry checked
// against what the user was shown, its backup, the change, the undo step,
// the list read again; a failure is told in one set of words.
#include "ui/mainUnit.h"

#include "actions/backupMessages.h"
#include "base/appError.h"
#include "base/systemError.h"
#include "base/textRules.h"
#include "base/winText.h"
#include "registry/entryPlace.h"
#include "registry/entryRules.h"
#include "registry/entryState.h"
#include "registry/entryStore.h"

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

std::string TmainForm::entryChangeText(const EntryStateChange& change) const
{
    const MessageTable& messages = language.messages;
    return utf8Of(entryStateChangeText(change, utf16Of(messages.lookup("entryStateRemoved")),
                                       utf16Of(messages.lookup("entryStateCreated"))));
}

std::optional<EntryStateChange> TmainForm::changedSince(const ShownEntry& shown) const
{
    if (!shown.known) return std::nullopt;
    const ShownEntry now = shownEntry(shown.id);
    if (!now.known || now.state == shown.state) return std::nullopt;
    return compareEntryStates(shown.state, now.state);
}

bool TmainForm::stillAsShown(const ShownEntry& shown)
{
    const auto change = changedSince(shown);
    if (!change) return true;
    forms::showError(fillPlaceholders(language.messages.lookup("entryChangedMeanwhile"),
                                      {{"%NAME%", shown.name}, {"%CHANGE%", entryChangeText(*change)}}));
    return false;
}

ChangeTarget TmainForm::changeTarget(const EntryId& entry, const std::string& valueName)
{
    ChangeTarget target;
    target.keyName = entry.keyName;
    target.entry = entryLocation(entry);
    target.valueName = toWide(valueName);
    // The store writes a display name into the product key when there is one.
    if (valueName == "DisplayName") {
        const RegLocation name = displayNameLocation(entry);
        if (name.root != target.entry.root || name.subKey != target.entry.subKey) target.productKey = name;
    }
    return target;
}

std::string TmainForm::changeErrorText(const std::exception& error, const std::string& backupFile) const
{
    const MessageTable& messages = language.messages;
    if (const auto* backup = dynamic_cast<const BackupError*>(&error)) return backupErrorText(messages, *backup);
    if (const auto* refused = dynamic_cast<const EntryChangeError*>(&error)) {
        const char* text = nullptr;
        switch (refused->kind()) {
        case EntryChangeError::Kind::write: text = "entryChangeRefused"; break;
        case EntryChangeError::Kind::removal: text = "entryRemoveRefused"; break;
        default: return messages.lookup("entryKeyNameUnusable");
        }
        const std::string reason = systemErrorMessage(static_cast<unsigned long>(refused->status()));
        return replaceFirst("%REASON%", reason, messages.lookup(text));
    }
    if (dynamic_cast<const RegistryError*>(&error)) return putBackFailedText(messages, error.what(), backupFile);
    return error.what();
}

TmainForm::ChangeOutcome TmainForm::runChange(const EntryChange& change)
{
    if (change.shown && !stillAsShown(*change.shown)) return ChangeOutcome::refused;
    const EntryId entry{change.target.keyName, placeOfLocation(change.target.entry)};
    // Nothing is changed without its backup; a key name that the registry
    // cannot address has none, and its change says why it cannot be made.
    std::optional<UndoStep> step;
    try {
        if (isValidKeyName(change.target.keyName))
            step = ::backUpBeforeChange(backupFolders, change.action, change.target);
    } catch (const std::exception& error) {
        forms::showError(changeErrorText(error, {}));
        return ChangeOutcome::failed;
    }
    if (!step && change.stepWithoutBackup)
        step = UndoStep{change.target.keyName, change.target.entry, change.target.productKey, false, {}, {}};
    const std::string backupFile = step ? step->backupFile : std::string();
    auto refresh = [&] {
        if (change.selectsEntry)
            showEntry(entry);
        else
            generateAppList();
    };
    try {
        change.apply();
    } catch (const std::exception& error) {
        // Even a change that stopped half way can be undone when it says so;
        // what the registry holds now is shown.
        if (change.keepsStepOnFailure) recordChange(std::move(step));
        refresh();
        forms::showError(changeErrorText(error, backupFile));
        return ChangeOutcome::failed;
    }
    if (change.made) change.made();
    recordChange(change.keepsStep ? std::move(step) : std::nullopt);
    refresh();
    return ChangeOutcome::made;
}

void TmainForm::recordChange(std::optional<UndoStep> step)
{
    std::vector<UndoStep> steps;
    if (step) steps.push_back(std::move(*step));
    recordChanges(std::move(steps));
}

void TmainForm::recordChanges(std::vector<UndoStep> steps)
{
    for (UndoStep& step : steps) {
        // What the change left, for undo to tell whether anything touched
        // the entry since.
        try {
            step.left = readChangeState(ChangeTarget{step.entry, step.keyName, {}, step.productKey});
            step.leftKnown = true;
        } catch (const AppError&) {
            step.leftKnown = false;
        }
    }
    if (!steps.empty()) undoSteps.push_back(std::move(steps));
    showCommands();
}

// After a change: the list read again, and the entry selected as a click
// would, once the list shows it.
void TmainForm::showEntry(const EntryId& entry)
{
    rows_.setSelectedIndex(-1);
    clearCurrentEntry();
    selectWhenListed_ = entry;
    generateAppList();
}
