// The clean-up of broken entries: the dialog that lists them, their removal
// as one change (a backup for each entry, one undo step for them all), and
// the undo that brings them all back. The removal and the undo run on a
// worker thread behind a progress dialog with Stop; each entry is done
// whole or left whole, and every entry is accounted for in one report.
#include "ui/mainUnit.h"

#include <atomic>
#include <exception>
#include <memory>
#include <thread>

#include "actions/backupMessages.h"
#include "base/appError.h"
#include "base/winText.h"
#include "registry/entryPlace.h"
#include "registry/entryRules.h"
#include "registry/entryState.h"
#include "registry/entryStore.h"
#include "registry/machineChecks.h"
#include "ui/dialogs/cleanUpUnit.h"
#include "ui/dialogs/progressUnit.h"

namespace {

using NamedLines = std::vector<std::pair<std::string, std::string>>;

// The message's lines, each an entry's name and why.
void appendLines(std::string& text, const MessageTable& messages, const char* heading, const NamedLines& lines)
{
    if (lines.empty()) return;
    if (!text.empty()) text += '\n';
    text += messages.lookup(heading);
    for (const auto& [name, reason] : lines) {
        text += '\n';
        text += fillPlaceholders(messages.lookup("cleanUpKeptLine"), {{"%NAME%", name}, {"%REASON%", reason}});
    }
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

ChangeTarget stepTarget(const UndoStep& step)
{
    return ChangeTarget{step.entry, step.keyName, {}, step.productKey};
}

// What an entry holds now; nothing known when it cannot be read.
std::optional<EntryState> stateNow(const ChangeTarget& target)
{
    try {
        return readChangeState(target);
    } catch (const AppError&) {
        return std::nullopt;
    }
}

// The entry checks of the list, asked again of the entry as it is now, on
// the thread that asks them; each place's Uninstall key opened once.
class Recheck {
public:
    // True when the checks still find something wrong with the entry.
    bool broken(const EntryId& entry)
    {
        Place* place = nullptr;
        for (Place& known : places_)
            if (known.place == entry.place) place = &known;
        if (!place) {
            places_.push_back(Place{entry.place, nullptr, nullptr});
            place = &places_.back();
            const RegLocation uninstall = uninstallLocation(entry.place);
            place->uninstall = std::make_unique<RegistryAccessor>(uninstall.root, uninstall.view);
            if (place->uninstall->openKeyReadOnly(std::wstring_view(L"\\" + uninstall.subKey)))
                place->entries = std::make_unique<RegistryAccessor>(place->uninstall->currentHandle(), 0);
        }
        if (!place->entries) return false;
        bool askedInstaller = false;
        ListedEntry listed;
        listed.check = machine_.checkEntry(*place->entries, entry.keyName, entry.place, false, askedInstaller);
        return isBroken(listed);
    }

private:
    struct Place {
        EntryPlace place;
        std::unique_ptr<RegistryAccessor> uninstall, entries;
    };
    MachineChecks machine_;
    std::vector<Place> places_;
};

// Holds the list's readings while it lives (see holdReadings_).
class HeldReadings {
public:
    explicit HeldReadings(bool& held) : held_(held) { held_ = true; }
    ~HeldReadings() { held_ = false; }
    HeldReadings(const HeldReadings&) = delete;
    HeldReadings& operator=(const HeldReadings&) = delete;

private:
    bool& held_;
};

// What became of one entry of a clean-up or of its undo.
struct Outcome {
    enum class Kind { notReached, done, kept, halfDone };
    Kind kind = Kind::notReached;
    // Why an entry was kept: its key name cannot be addressed, it is no
    // longer broken, it changed since it was shown, or the registry or the
    // backup refused.
    enum class Reason { none, keyName, notBroken, changed, refused };
    Reason reason = Reason::none;
    EntryStateChange change;
    std::exception_ptr error;
    std::string backupFile;
};

// Removes one entry whole, or leaves it whole. Before anything is done the
// entry is read again: it must hold what it held when shown, and the
// list's checks must still find it broken. A removal that the registry
// refuses part way is put back from its backup; only when even that fails
// is the entry left half removed, and then its step undoes it.
Outcome removeWhole(const EntryId& id, const std::optional<EntryState>& shown, const BackupFolders& folders,
                    Recheck& recheck, std::optional<UndoStep>& step)
{
    Outcome outcome;
    outcome.kind = Outcome::Kind::kept;
    if (!isAddressableKeyName(id.keyName)) {
        outcome.reason = Outcome::Reason::keyName;
        return outcome;
    }
    const ChangeTarget target = changeTargetOf(id);
    const std::optional<EntryState> now = stateNow(target);
    if (shown && now && *now != *shown) {
        outcome.reason = Outcome::Reason::changed;
        outcome.change = compareEntryStates(*shown, *now);
        return outcome;
    }
    if (now && !*now) { // gone since: nothing left to remove
        outcome.reason = Outcome::Reason::changed;
        outcome.change = compareEntryStates(shown ? *shown : *now, std::nullopt);
        return outcome;
    }
    // Its files may have come back while the dialog was open.
    if (!recheck.broken(id)) {
        outcome.reason = Outcome::Reason::notBroken;
        return outcome;
    }
    // Nothing is removed without its backup: the entry's tree as just read,
    // unless that held its product key's name too.
    try {
        const ChangeTarget removal{entryLocation(id), id.keyName, {}, {}};
        if (now && !target.productKey)
            step = backUpState(folders, u"remove", removal, *now);
        else
            step = backUpBeforeChange(folders, u"remove", removal);
    } catch (...) {
        outcome.reason = Outcome::Reason::refused;
        outcome.error = std::current_exception();
        return outcome;
    }
    if (!step) {
        outcome.reason = Outcome::Reason::changed;
        outcome.change.removed = true;
        return outcome;
    }
    outcome.backupFile = step->backupFile;
    try {
        removeKey(id);
    } catch (...) {
        outcome.reason = Outcome::Reason::refused;
        outcome.error = std::current_exception();
        // The registry may have deleted subkeys before it refused: what is
        // missing is written back from the backup, deleting nothing.
        const ChangeTarget entryOnly{step->entry, step->keyName, {}, {}};
        auto whole = [&] {
            const std::optional<EntryState> now = stateNow(entryOnly);
            return now && *now == EntryState(step->before);
        };
        if (!whole()) {
            try {
                const RestorePlan plan = planRestore(step->before);
                if (plan.error == RegFileError::none) restoreMissing(plan);
            } catch (const AppError&) {
                // Told below: the entry is not whole.
            }
        }
        if (whole()) {
            step.reset();
            return outcome;
        }
        outcome.kind = Outcome::Kind::halfDone;
    }
    if (outcome.kind != Outcome::Kind::halfDone) outcome.kind = Outcome::Kind::done;
    // What the change left, for undo to tell whether anything touched the
    // entry since.
    if (const auto left = stateNow(stepTarget(*step))) {
        step->left = *left;
        step->leftKnown = true;
    }
    return outcome;
}

} // namespace

void TmainForm::removeBrokenClick(forms::Component*)
{
    if (!commandRuns(commandState(), Command::removeBroken)) return;
    // The broken entries as listed now: a reading that comes in while the
    // dialog is open replaces the snapshot, not these. Their rows' texts are
    // made only for the rows the dialog shows.
    std::vector<ListedEntry> broken;
    for (const ListedEntry& entry : snapshot_.entries)
        if (isBroken(entry)) broken.push_back(entry);
    if (broken.empty()) return;
    const auto rowName = [this, &broken](size_t row) {
        const ListedEntry& entry = broken[row];
        std::string name = entry.name;
        if (entry.entry.place.root == EntryRoot::currentUser || entry.entry.place.wow32)
            name += " (" + placeName(entry.entry.place) + ")";
        return name;
    };
    // Each entry as it is now, read while the dialog shows: removed only if
    // it still holds the same when the user has chosen. The removal waits
    // for the reading only when it comes to the first entry.
    struct Reading {
        std::vector<std::optional<EntryState>> states;
        std::atomic<bool> stop{false};
        std::thread thread;
        ~Reading()
        {
            stop = true;
            if (thread.joinable()) thread.join();
        }
    };
    auto reading = std::make_shared<Reading>();
    reading->states.resize(broken.size());
    std::vector<EntryId> ids;
    ids.reserve(broken.size());
    for (const ListedEntry& entry : broken) ids.push_back(entry.entry);
    reading->thread = std::thread([state = reading.get(), ids = std::move(ids)] {
        for (size_t at = 0; at < ids.size() && !state->stop; ++at)
            if (isAddressableKeyName(ids[at].keyName)) state->states[at] = stateNow(changeTargetOf(ids[at]));
    });
    TcleanUpForm dialog(language);
    const auto chosen = dialog.choose(broken.size(), [&](size_t row) {
        return CleanUpRow{rowName(row), entryChecksText(broken[row])};
    });
    if (!chosen) return;
    std::vector<ShownEntry> targets;
    std::vector<size_t> rowsChosen;
    targets.reserve(chosen->size());
    for (size_t row : *chosen)
        if (row < broken.size()) {
            ShownEntry target;
            target.id = broken[row].entry;
            target.name = rowName(row);
            targets.push_back(std::move(target));
            rowsChosen.push_back(row);
        }
    // Asked on the removal's worker, one entry after the other; each state
    // is handed over, to be freed there.
    removeEntries(targets, [state = reading.get(), rowsChosen](size_t at) -> std::optional<EntryState> {
        if (state->thread.joinable()) state->thread.join();
        return std::move(state->states[rowsChosen[at]]);
    });
}

void TmainForm::removeEntries(const std::vector<ShownEntry>& targets,
                              const std::function<std::optional<EntryState>(size_t at)>& shownState)
{
    const MessageTable& messages = language.messages;
    std::vector<Outcome> outcomes(targets.size());
    std::vector<std::optional<UndoStep>> steps(targets.size());
    const BackupFolders folders = backupFolders;
    TprogressForm progress(language);
    const HeldReadings held(holdReadings_);
    progress.run(messages.lookup("cleanUpProgressTitle"), messages.lookup("cleanUpProgress"), targets.size(),
                 [&](ProgressTicket& ticket) {
                     Recheck recheck;
                     for (size_t at = 0; at < targets.size() && !ticket.stopAsked(); ++at) {
                         outcomes[at] = removeWhole(targets[at].id, shownState(at), folders, recheck, steps[at]);
                         ticket.advance();
                     }
                 });

    // Every entry accounted for: removed, kept (with why) or half done.
    std::vector<UndoStep> undo;
    NamedLines kept, halfDone;
    size_t removed = 0, notReached = 0;
    for (size_t at = 0; at < targets.size(); ++at) {
        const Outcome& outcome = outcomes[at];
        const std::string& name = targets[at].name.empty() ? keyNameText(targets[at].id) : targets[at].name;
        std::string reason;
        if (outcome.error) {
            try {
                std::rethrow_exception(outcome.error);
            } catch (const std::exception& error) {
                reason = changeErrorText(error, outcome.backupFile);
            }
        }
        switch (outcome.kind) {
        case Outcome::Kind::notReached: ++notReached; continue;
        case Outcome::Kind::done: ++removed; break;
        case Outcome::Kind::halfDone: halfDone.emplace_back(name, reason); break;
        case Outcome::Kind::kept:
            switch (outcome.reason) {
            case Outcome::Reason::keyName: reason = messages.lookup("entryKeyNameUnusable"); break;
            case Outcome::Reason::notBroken: reason = messages.lookup("cleanUpNoLongerBroken"); break;
            case Outcome::Reason::changed:
                reason = fillPlaceholders(messages.lookup("cleanUpChangedSinceShown"),
                                          {{"%CHANGE%", entryChangeText(outcome.change)}});
                break;
            default: break;
            }
            kept.emplace_back(name, reason);
            break;
        }
        if (steps[at]) undo.push_back(std::move(*steps[at]));
    }
    if (!undo.empty()) undoSteps.push_back(std::move(undo));
    showCommands();
    generateAppList();
    if (kept.empty() && halfDone.empty() && notReached == 0) return;
    std::string text = fillPlaceholders(messages.lookup("cleanUpReport"),
                                        {{"%REMOVED%", std::to_string(removed)},
                                         {"%TOTAL%", std::to_string(targets.size())},
                                         {"%KEPT%", std::to_string(kept.size())},
                                         {"%FAILED%", std::to_string(halfDone.size())}});
    if (notReached)
        text += '\n' + fillPlaceholders(messages.lookup("cleanUpStopped"), {{"%COUNT%", std::to_string(notReached)}});
    appendLines(text, messages, "cleanUpKept", kept);
    appendLines(text, messages, "cleanUpHalfDone", halfDone);
    forms::showError(text);
}

void TmainForm::undoSeveral()
{
    if (undoSteps.empty()) return;
    // Taken out of the undo list (not copied: a clean-up's can be thousands
    // of entries); what is not undone goes back.
    std::vector<UndoStep> steps = std::move(undoSteps.back());
    undoSteps.pop_back();
    const MessageTable& messages = language.messages;
    // Entries that something changed since (made again, say) are named in
    // one question for them all; they are looked at on the worker.
    std::vector<std::string> changedNames(steps.size());
    TprogressForm progress(language);
    // Stop while they are looked at: nothing is undone yet, and nothing will be.
    const size_t looked =
        progress.run(messages.lookup("undoCleanUpProgressTitle"), messages.lookup("undoCleanUpLooking"), steps.size(),
                 [&](ProgressTicket& ticket) {
                     for (size_t at = 0; at < steps.size() && !ticket.stopAsked(); ++at) {
                         const UndoStep& step = steps[at];
                         if (step.leftKnown) {
                             // Unreadable: the write back will say why.
                             const std::optional<EntryState> now = stateNow(stepTarget(step));
                             if (now && *now != step.left)
                                 changedNames[at] = stepNameText(step) + " (" +
                                                    utf8Of(entryStateChangeText(
                                                        compareEntryStates(step.left, *now),
                                                        utf16Of(messages.lookup("entryStateRemoved")),
                                                        utf16Of(messages.lookup("entryStateCreated")))) +
                                                    ")";
                         }
                         ticket.advance();
                     }
                 });
    if (looked < steps.size()) {
        undoSteps.push_back(std::move(steps));
        return;
    }
    std::string changed;
    for (const std::string& name : changedNames) {
        if (name.empty()) continue;
        if (!changed.empty()) changed += ", ";
        changed += name;
    }
    if (!changed.empty() &&
        !askYesNo(handle(), fillPlaceholders(messages.lookup("undoCleanUpChangedQuestion"), {{"%NAMES%", changed}}))) {
        undoSteps.push_back(std::move(steps));
        return;
    }

    // Each entry as the change found it; what one holds now is backed up
    // first. One that fails, or that Stop left, stays in the step, to be
    // undone again.
    std::vector<Outcome> outcomes(steps.size());
    const BackupFolders folders = backupFolders;
    const HeldReadings held(holdReadings_);
    progress.run(messages.lookup("undoCleanUpProgressTitle"), messages.lookup("undoCleanUpProgress"), steps.size(),
                 [&](ProgressTicket& ticket) {
                     for (size_t at = 0; at < steps.size() && !ticket.stopAsked(); ++at) {
                         Outcome& outcome = outcomes[at];
                         try {
                             if (const auto now = backUpBeforeChange(folders, u"undo", stepTarget(steps[at])))
                                 outcome.backupFile = now->backupFile;
                             putBack(steps[at]);
                             outcome.kind = Outcome::Kind::done;
                             steps[at] = UndoStep{}; // freed here, not on the window's thread
                         } catch (...) {
                             outcome.kind = Outcome::Kind::halfDone;
                             outcome.error = std::current_exception();
                         }
                         ticket.advance();
                     }
                 });
    std::vector<UndoStep> left;
    NamedLines failures;
    size_t done = 0, notReached = 0;
    for (size_t at = 0; at < steps.size(); ++at) {
        const Outcome& outcome = outcomes[at];
        if (outcome.kind == Outcome::Kind::done) {
            ++done;
            continue;
        }
        left.push_back(std::move(steps[at]));
        if (outcome.kind == Outcome::Kind::notReached) {
            ++notReached;
            continue;
        }
        try {
            std::rethrow_exception(outcome.error);
        } catch (const std::exception& error) {
            failures.emplace_back(stepNameText(left.back()), changeErrorText(error, outcome.backupFile));
        }
    }
    if (!left.empty()) undoSteps.push_back(std::move(left));
    showCommands();
    generateAppList();
    if (failures.empty() && notReached == 0) return;
    std::string text = fillPlaceholders(messages.lookup("undoCleanUpReport"),
                                        {{"%DONE%", std::to_string(done)},
                                         {"%TOTAL%", std::to_string(steps.size())},
                                         {"%FAILED%", std::to_string(failures.size())}});
    if (notReached)
        text += '\n' + fillPlaceholders(messages.lookup("undoCleanUpStopped"), {{"%COUNT%", std::to_string(notReached)}});
    appendLines(text, messages, "undoCleanUpFailed", failures);
    forms::showError(text);
}
