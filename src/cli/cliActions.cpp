// The command line's entry commands, under the window's rules: uninstall
// and modify start the entry's own command and wait until its key is gone
// (NoModify honoured, NoRemove only with /force); remove and restore back
// up what they replace first and check a backup file whole before writing.
#include <windows.h>

#include <exception>

#include "actions/backups.h"
#include "actions/launcher.h"
#include "app/messageTable.h"
#include "base/appError.h"
#include "base/winText.h"
#include "cli/cliCommands.h"
#include "registry/backup.h"
#include "registry/entryIdentity.h"
#include "registry/entryPlace.h"
#include "registry/entryRules.h"
#include "registry/entryStore.h"
#include "registry/regFile.h"

namespace {

// The pause between two looks at the key while waiting; an interrupt ends it early.
constexpr DWORD checkMilliseconds = 100;

// A name on one line, whatever it holds.
std::string oneLine(std::string text)
{
    // Each character is replaced by itself, so a CR LF pair becomes two blanks.
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

// "HKLM64\<key> (<display name>)" on one line, or the identity alone when
// the entry has no name of its own.
std::string entryText(const EntryId& entry)
{
    std::string name;
    // A name that cannot be read is treated like a missing one: the entry is still reported, by
    // its identity.
    try {
        name = getKeyValue(entry, "DisplayName");
    } catch (const AppError&) {
    }
    std::string text = identityText(entry);
    if (name.empty()) return text;
    return text + " (" + oneLine(name) + ")";
}

// The checks every entry command starts with; nothing when the entry can
// be acted on, else the exit code, its message given.
std::optional<int> checkEntry(const EntryId& entry, CliOutput& output)
{
    // This comes before testKey, so that such a name gets its own message and not "no such entry".
    if (!isAddressableKeyName(entry.keyName)) {
        output.message(identityText(entry) +
                       ": the key name holds a NUL, which the system's registry calls cannot address; nothing was done.");
        return exitCode::failed;
    }
    if (!testKey(entry)) {
        output.message(identityText(entry) + ": no such entry.");
        return exitCode::noSuchEntry;
    }
    return std::nullopt;
}

// A flag that cannot be read counts as not set, so the command then goes ahead as for an unmarked
// entry.
bool flagSet(const EntryId& entry, const char* valueName)
{
    try {
        return entryFlagSet(getKeyValue(entry, valueName));
    } catch (const AppError&) {
        return false;
    }
}

std::string waitText(const CliRequest& request)
{
    std::string text = "wait until its key is gone";
    if (request.timeoutSeconds) text += " (at most " + std::to_string(*request.timeoutSeconds) + " s)";
    return text;
}

// Why the command did not start, in our words where the system's would mislead.
std::string launchFailure(const LaunchResult& launched)
{
    switch (launched.fault) {
    case LaunchResult::Fault::folder: return launched.program + " is a folder, not a program.";
    case LaunchResult::Fault::misplacedQuote: return "a quote is out of place in the command line.";
    default: return systemErrorText(launched.error, launched.program);
    }
}

} // namespace

// Refusals come first, then the command is chosen, expanded, and either shown or started. After
// the start only the disappearance of the key gives success; a timeout gives failed and an
// interrupt gives cancelled.
int runLaunch(const CliRequest& request, const EntryId& entry, CliOutput& output)
{
    if (const auto refused = checkEntry(entry, output)) return *refused;
    const std::string text = entryText(entry);
    const bool modifying = request.command == CliCommand::modify;
    if (modifying && flagSet(entry, "NoModify")) {
        output.message(text + " is marked NoModify: it offers no modify command. Nothing was run.");
        return exitCode::failed;
    }
    // Only an uninstall looks at NoRemove. The refusal counts as cancelled, not failed as for
    // NoModify, since /force can still run it.
    if (!modifying && !request.force && flagSet(entry, "NoRemove")) {
        output.message(text + " is marked NoRemove: it asks not to be uninstalled. /force runs its uninstaller all "
                              "the same. Nothing was run.");
        return exitCode::cancelled;
    }
    // Modifying is tested first, so quiet matters only to an uninstall: with it
    // QuietUninstallString is read, without it UninstallString. Neither stands in for the other
    // when it is empty.
    const char* valueName = modifying ? "ModifyPath" : request.quiet ? "QuietUninstallString" : "UninstallString";
    // A read that throws is not caught here; the batch loop in runCommandLine reports it as failed
    // and goes on with the next entry.
    std::string commandLine = getKeyValue(entry, valueName);
    if (commandLine.empty()) {
        std::string message = text + " has no " + valueName + ". Nothing was run.";
        if (!modifying && !request.quiet && !getKeyValue(entry, "QuietUninstallString").empty())
            message += " /quiet runs its quiet uninstall command.";
        output.message(message);
        return exitCode::failed;
    }
    // Done before the dry run, so that the text shown is the very command line that would be
    // launched. Values not stored as expandable keep their percent signs.
    if (isExpandableValue(entry, valueName)) commandLine = expandEnvironment(commandLine);
    if (request.dryRun) {
        output.data(text + ": would run " + commandLine + " and " + waitText(request) + "\r\n");
        return exitCode::success;
    }

    const LaunchResult launched = launchCommandLine(commandLine);
    // Only AfterLaunch::wait goes on to the waiting loop; every other outcome returns here, so the
    // loop never waits for a program that did not start.
    switch (launched.next) {
    case AfterLaunch::wait: break;
    case AfterLaunch::offerRemoval:
        // Removal is only suggested in the message: a batch has nobody to ask, and the entry stays
        // as it is.
        output.message(text + ": " + launchFailure(launched) + " /remove removes the entry without running anything.");
        return exitCode::failed;
    case AfterLaunch::nothing:
        output.message(text + ": the program was not allowed to run. Nothing was done.");
        return exitCode::cancelled;
    case AfterLaunch::showError:
    case AfterLaunch::startThroughShell:
        output.message(text + ": " + launchFailure(launched));
        return exitCode::failed;
    }
    output.message(text + ": started " + commandLine + "; waiting until its key is gone.");

    // The launched program itself is not watched: its entry's key going
    // away is the sign that it is done.
    const ULONGLONG start = GetTickCount64();
    // The key is looked at before the time, so a key that is already gone is a success even with a
    // timeout of 0.
    while (testKey(entry)) {
        // The ULL makes the product 64 bits wide: 5000000 s gives 5000000000 ms, which 32 bits
        // could not hold.
        if (request.timeoutSeconds && GetTickCount64() - start >= *request.timeoutSeconds * 1000ULL) {
            output.message(text + ": the key is still there after " + std::to_string(*request.timeoutSeconds) +
                           " s; given up waiting.");
            return exitCode::failed;
        }
        // The wait is both the pause and the check for Ctrl+C. The event is a manual-reset one, so
        // it stays signalled after this and the loop over the entries in runCommandLine stops too.
        if (WaitForSingleObject(interruptEvent(), checkMilliseconds) == WAIT_OBJECT_0) {
            output.message(text + ": the wait was interrupted; the key is still there.");
            return exitCode::cancelled;
        }
    }
    output.message(text + (modifying ? ": modified" : ": uninstalled") + "; its key is gone.");
    return exitCode::success;
}

// The key is removed only once a backup step is in hand; a failed backup returns before anything
// is deleted.
int runRemove(const CliRequest& request, const EntryId& entry, CliOutput& output)
{
    if (const auto refused = checkEntry(entry, output)) return *refused;
    const std::string text = entryText(entry);
    if (request.dryRun) {
        output.data(text + ": would back up its key and remove it\r\n");
        return exitCode::success;
    }
    std::optional<UndoStep> step;
    try {
        step = backUpBeforeChange(defaultBackupFolders(), u"remove", changeTargetOf(entry));
    } catch (const BackupError& error) {
        output.message(text + ": " + backupErrorText(MessageTable{}, error));
        return exitCode::failed;
    }
    // checkEntry found the key, but without a step there is nothing to remove: the entry can have
    // gone in between, so it is reported as missing.
    if (!step) {
        output.message(identityText(entry) + ": no such entry.");
        return exitCode::noSuchEntry;
    }
    try {
        removeKey(entry);
    } catch (const AppError& error) {
        // The backup was already written when the removal failed, so the message says where it is.
        output.message(text + ": " + error.what() + " Its backup is " + step->backupFile + ".");
        return exitCode::failed;
    }
    output.message(text + ": removed; its backup is " + step->backupFile + ".");
    return exitCode::success;
}

// Reads and checks the file, works out where the entry belongs, backs up what is there, then
// writes. The place comes from the file's plan, not from the command line.
int runRestore(const CliRequest& request, const std::string& file, CliOutput& output)
{
    const MessageTable messages;
    // The whole file is read and checked before anything is written.
    const RestoreRequest read = readRestoreFile(file);
    if (!read.accepted()) {
        output.message(restoreRefusedText(messages, file, read.refusal));
        return exitCode::failed;
    }
    const RestorePlan& plan = read.plan;
    const RegLocation entry = entryLocationOf(plan);
    const std::wstring keyName(plan.entryName.begin(), plan.entryName.end());
    const std::string where = toUtf8(regFilePathOf(entry));
    const std::string name = oneLine(utf8Of(entryDisplayName(plan)));
    // Used only for the wording of the dry run; the real run goes by whether the backup gave a
    // step.
    const bool exists = keyExistsAt(entry);
    const std::string text = "\"" + name + "\" (" + identityText(EntryId{keyName, placeOfLocation(entry)}) + ")";
    if (request.dryRun) {
        output.data(text + ": would " + (exists ? "replace the entry at " : "write the entry at ") + where + " from " +
                    file + (exists ? ", after a backup of it" : "") + "\r\n");
        return exitCode::success;
    }
    // Unlike in runRemove, an empty step is no error here: with nothing to back up, the restore
    // simply goes on and the last message leaves the backup out.
    std::optional<UndoStep> step;
    try {
        step = backUpBeforeChange(defaultBackupFolders(), u"restore",
                                  ChangeTarget{entry, keyName, {}, productLocationOf(plan)});
    } catch (const BackupError& error) {
        output.message(text + ": " + backupErrorText(messages, error));
        return exitCode::failed;
    }
    try {
        applyRestore(plan);
    } catch (const RegistryError& error) {
        // Names the file to put things back from: the fresh backup when there is one, else the
        // file being restored.
        output.message(text + ": " + putBackFailedText(messages, error.what(), step ? step->backupFile : file));
        return exitCode::failed;
    }
    output.message(text + ": restored from " + file + (step ? "; what was there is backed up in " + step->backupFile : "") +
                   ".");
    return exitCode::success;
}
