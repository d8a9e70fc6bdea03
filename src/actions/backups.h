// Nothing lost: the backup file written before every change of an entry,
// the steps that undo this run's changes, and the reading of a backup file
// for a restore. No windows of our own; the open dialog and the yes/no
// question are the system's, and tests may answer them.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "actions/backupMessages.h"
#include "base/appError.h"
#include "registry/backup.h"
#include "registry/entryState.h"

// Where backup files go: the first folder that takes the file. Paths end
// with a backslash.
struct BackupFolders {
    std::string primary;
    std::string fallback;
};

// "backups" beside the program (it is carried with it, its settings too),
// else the user's local application data folder + "Varnolet\backups".
BackupFolders defaultBackupFolders();

// No backup could be made: every path tried (or the key that could not be
// read) with the system's reason, or why a backup of the entry would not put
// it back. The change must not go ahead.
class BackupError : public AppError {
public:
    explicit BackupError(std::vector<PathFailure> failures)
        : AppError("no backup"), failures(std::move(failures))
    {
    }
    explicit BackupError(RestoreRefusal unrestorable)
        : AppError("no backup that puts the entry back"), unrestorable(std::move(unrestorable))
    {
    }
    std::vector<PathFailure> failures;
    std::optional<RestoreRefusal> unrestorable;
};

// The error's text in the message table's words.
std::string backupErrorText(const MessageTable& messages, const BackupError& error);

// Writes the content as a new file named after the time, the action and the
// key name, in the first folder that takes it (created when missing), and
// returns its path. Never replaces a file. Raises BackupError.
std::string writeBackupFile(const BackupFolders& folders, std::u16string_view action, std::u16string_view keyName,
                            const RegFileContent& content);

// What a change is about to touch.
struct ChangeTarget {
    RegLocation entry;
    std::wstring keyName;
    // The value the change writes; empty when the change rewrites or
    // removes the whole entry.
    std::wstring valueName;
    // A Windows Installer product keeps its display name in its product
    // key: set when the change may write that name there. A rename writes
    // only there.
    std::optional<RegLocation> productKey;
};

// A change of this run, and what undoes it.
struct UndoStep {
    std::wstring keyName;
    RegLocation entry;
    std::optional<RegLocation> productKey;
    // False when the change made an entry that was not there: undoing it
    // deletes the entry.
    bool existed = true;
    // What the backup file holds: the entry's tree and, for a rename in a
    // product key, that key's display name.
    RegFileContent before;
    std::string backupFile;
    // What the change left, read right after it (nothing: no entry), so
    // that undoing it can tell whether anything touched the entry since.
    // Unknown when it could not be read.
    bool leftKnown = false;
    EntryState left;
};

// What the target holds now, as its backup keeps it: the entry's tree and,
// when the target names a product key that holds a display name, that key
// with only that value, last. Nothing when the entry does not exist.
// Raises RegistryError when the entry cannot be read.
EntryState readChangeState(const ChangeTarget& target);
// The same for an entry in its place, with its product key's display name
// when the entry keeps its name there.
ChangeTarget changeTargetOf(const EntryId& entry);

// The backup before a change: the entry's whole key (and the product key's
// display name, when the target names that key and the name is there) to a
// new file. Nothing when the change will change nothing: the entry, or the
// value it overwrites, does not exist. Raises BackupError when the entry
// cannot be read, when its backup would not put it back as it is (a restore
// or an undo would refuse it: planBackupRestore) or when no file can be
// written.
std::optional<UndoStep> backUpBeforeChange(const BackupFolders& folders, std::u16string_view action,
                                           const ChangeTarget& target);

// The same from what the target holds as just read (readChangeState), for
// a change that looked at the entry first: the entry is not read twice.
// Nothing when the state is no entry. Raises BackupError.
std::optional<UndoStep> backUpState(const BackupFolders& folders, std::u16string_view action,
                                    const ChangeTarget& target, EntryState state);

// Puts the entry back as the step holds it: its tree as backed up, or no
// entry at all. Raises RegistryError.
void putBack(const UndoStep& step);

// A backup file read and checked whole for a restore.
struct RestoreRequest {
    RestoreRefusal refusal;
    RestorePlan plan;
    bool accepted() const
    {
        return refusal.error == RegFileError::none && refusal.readFailure.empty() && !refusal.folder;
    }
};
RestoreRequest readRestoreFile(const std::string& path);

// The system's open dialog for a backup file, in the folder; the chosen
// path, or nothing when cancelled.
std::optional<std::string> askBackupFile(HWND owner, const std::string& folder, const std::string& title,
                                         const std::string& fileType, const std::string& allFiles);
// Tests answer in place of the person at the dialog; null brings it back.
void setOpenBackupDialogHook(std::function<std::optional<std::string>(const std::string& folder)> hook);

// A yes/no question in the system's message box, with the application's
// title; true for yes.
bool askYesNo(HWND owner, const std::string& text);
void setQuestionHook(std::function<bool(const std::string& text)> hook);
