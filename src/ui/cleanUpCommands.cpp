// The clean-up of broken entries: the dialog that lists them, their removal
// as one change (a backup for each entry, one undo step for them all), and
// the undo that brings them all back.
#include "ui/mainUnit.h"

#include "actions/backupMessages.h"
#include "base/appError.h"
#include "base/winText.h"
#include "registry/entryPlace.h"
#include "registry/entryRules.h"
#include "registry/entryState.h"
#include "registry/entryStore.h"
#include "ui/dialogs/cleanUpUnit.h"

namespace {

// The message's lines, each an entry's name and why.
std::string listedText(const MessageTable& messages, const char* heading,
                       const std::vector<std::pair<std::string, std::string>>& lines)
{
    std::string text = messages.lookup(heading);
    for (const auto& [name, reason] : lines) {
        text += '\n';
        text += fillPlaceholders(messages.lookup("cleanUpKeptLine"), {{"%NAME%", name}, {"%REASON%", reason}});
    }
    return text;
}

// The entry a step puts back, named by its backup's display name, else its key name.
std::string stepNameText(const UndoStep& step)
{
    const RestorePlan plan = planRestore(step.before);
    if (plan.error == RegFileError::none) {
        const std::u16string name = entryDisplayName(plan);
        if (!name.empty()) return utf8Of(name);
    }
    return keyNameText(step.keyName);
}

} // namespace

void TmainForm::removeBrokenClick(forms::Component*)
{
    if (!commandRuns(commandState(), Command::removeBroken)) return;
    std::vector<CleanUpRow> rows;
    std::vector<EntryId> entries;
    for (const ListedEntry& entry : snapshot_.entries) {
        if (!isBroken(entry)) continue;
        std::string name = entry.name;
        if (entry.entry.place.root == EntryRoot::currentUser || entry.entry.place.wow32)
            name += " (" + placeName(entry.entry.place) + ")";
        rows.push_back({std::move(name), entryChecksText(entry)});
        entries.push_back(entry.entry);
    }
    if (rows.empty()) return;
    // Each entry as it is now: removed only if it still holds the same when
    // the user has chosen.
    std::vector<ShownEntry> shown;
    shown.reserve(entries.size());
    for (const EntryId& entry : entries) shown.push_back(shownEntry(entry));
    TcleanUpForm dialog(language);
    const auto chosen = dialog.choose(rows);
    if (!chosen) return;
    std::vector<ShownEntry> targets;
    for (size_t row : *chosen)
        if (row < shown.size()) targets.push_back(shown[row]);
    removeEntries(targets);
}

void TmainForm::removeEntries(const std::vector<ShownEntry>& targets)
{
    const MessageTable& messages = language.messages;
    std::vector<UndoStep> steps;
    std::vector<std::pair<std::string, std::string>> kept;
    for (const ShownEntry& target : targets) {
        const std::string name = target.name.empty() ? keyNameText(target.id) : target.name;
        if (!isAddressableKeyName(target.id.keyName)) {
            kept.emplace_back(name, messages.lookup("entryKeyNameUnusable"));
            continue;
        }
        if (const auto change = changedSince(target)) {
            kept.emplace_back(name, fillPlaceholders(messages.lookup("cleanUpChangedSinceShown"),
                                                     {{"%CHANGE%", entryChangeText(*change)}}));
            continue;
        }
        // Nothing is removed without its backup.
        std::optional<UndoStep> step;
        try {
            step = backUpBeforeChange(backupFolders, u"remove", changeTarget(target.id, {}));
        } catch (const std::exception& error) {
            kept.emplace_back(name, changeErrorText(error, {}));
            continue;
        }
        if (!step) continue; // gone meanwhile: nothing left to remove
        try {
            removeKey(target.id);
        } catch (const std::exception& error) {
            // All or nothing: the refusing entry stays whole.
            kept.emplace_back(name, changeErrorText(error, step->backupFile));
            continue;
        }
        steps.push_back(std::move(*step));
    }
    recordChanges(std::move(steps));
    generateAppList();
    if (!kept.empty()) forms::showError(listedText(messages, "cleanUpKept", kept));
}

void TmainForm::undoSeveral()
{
    if (undoSteps.empty()) return;
    const std::vector<UndoStep> steps = undoSteps.back();
    const MessageTable& messages = language.messages;
    // Entries that something changed since (made again, say) are named in
    // one question for them all.
    std::string changed;
    for (const UndoStep& step : steps) {
        if (!step.leftKnown) continue;
        EntryState now;
        try {
            now = readChangeState(ChangeTarget{step.entry, step.keyName, {}, step.productKey});
        } catch (const AppError&) {
            continue; // the write back will say why
        }
        if (now == step.left) continue;
        if (!changed.empty()) changed += ", ";
        changed += stepNameText(step) + " (" + entryChangeText(compareEntryStates(step.left, now)) + ")";
    }
    if (!changed.empty() &&
        !askYesNo(handle(), fillPlaceholders(messages.lookup("undoCleanUpChangedQuestion"), {{"%NAMES%", changed}})))
        return;
    // Each entry as the change found it; what one holds now is backed up
    // first. One that fails stays in the step, to be undone again.
    std::vector<UndoStep> failed;
    std::vector<std::pair<std::string, std::string>> failures;
    for (const UndoStep& step : steps) {
        const ChangeTarget target{step.entry, step.keyName, {}, step.productKey};
        std::string backupFile;
        try {
            if (const auto now = backUpBeforeChange(backupFolders, u"undo", target)) backupFile = now->backupFile;
            putBack(step);
        } catch (const std::exception& error) {
            failed.push_back(step);
            failures.emplace_back(stepNameText(step), changeErrorText(error, backupFile));
        }
    }
    undoSteps.pop_back();
    if (!failed.empty()) undoSteps.push_back(std::move(failed));
    showCommands();
    generateAppList();
    if (!failures.empty()) forms::showError(listedText(messages, "undoCleanUpFailed", failures));
}
