#include "app/messageTable.h"

#include <algorithm>

#include "base/textRules.h"

#ifdef _WIN32
#include <windows.h>

#include "base/winText.h"
#endif

// On Windows the user's locale decides, so accented letters match across case too; elsewhere only
// ASCII letters do. The lengths are passed explicitly because the converted text is compared by
// count, not up to a NUL. A comparison that fails counts as different.
bool sameTextIgnoringCase(std::string_view a, std::string_view b)
{
#ifdef _WIN32
    const std::wstring wa = toWide(a), wb = toWide(b);
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, wa.data(), static_cast<int>(wa.size()), wb.data(),
                          static_cast<int>(wb.size())) == CSTR_EQUAL;
#else
    return equalIgnoringAsciiCase(a, b);
#endif
}

void MessageTable::reset()
{
    entries_ = {
        {"statusObjects", "%COUNT% items"},
        {"statusHotfixes", "(with %COUNT% hotfixes)"},
        {"version", "version %VERSION%"},
        {"statusUnreadable", "- %COUNT% with unreadable values"},
        // The counts when some entries are broken.
        {"statusHotfixesBroken", "(with %COUNT% hotfixes, %BROKEN% broken)"},
        {"statusBroken", "(with %BROKEN% broken)"},
        {"entryChangeRefused", "The entry could not be changed: %REASON%"},
        {"entryRemoveRefused", "The entry could not be removed: %REASON%"},
        {"entryKeyNameUnusable", "A registry key name of this entry contains a NUL character, which the system "
                                 "cannot address: the entry cannot be changed or removed here."},
        // Backups, undo and restore.
        {"backupFailed", "No backup could be written, so nothing was changed."},
        {"restoreTitle", "Restore from backup"},
        {"restoreFilter", "Registry files (*.reg)"},
        {"allFilesFilter", "All files (*.*)"},
        {"restoreQuestion", "Restore the entry \"%NAME%\" (%KEY%) from this backup?"},
        {"restoreReplaces", "This entry exists: the backup will replace it."},
        {"restoreRefused", "Nothing was restored from \"%FILE%\":"},
        {"restoreNotRegFile",
         "it is not a registry file (\"Windows Registry Editor Version 5.00\" in UTF-16, or \"REGEDIT4\")."},
        {"restoreTooLarge", "it is larger than %LIMIT% bytes."},
        {"restoreLineTooLong", "line %LINE% is longer than %LIMIT% characters."},
        {"restoreMalformed", "line %LINE% is not valid registry file text, or the file is cut short."},
        {"restoreNulInName", "line %LINE% names a key or a value with a NUL character in it, which the registry would "
                             "take as another name."},
        {"restoreDeletes", "line %LINE% deletes registry keys or values."},
        {"restoreOutside", "line %LINE% writes outside the uninstall entries: %KEY%"},
        {"restoreSeveralEntries", "line %LINE% holds another entry than the first key: %KEY%"},
        {"restoreNoEntry", "it holds no uninstall entry key."},
        {"restoreUnreadable", "it cannot be read (%REASON%)."},
        {"restoreFolder", "it is a folder, not a file."},
        {"backupUnrestorable", "Nothing was changed, since a backup of this entry would not put it back as it is: "
                               "%REASON%"},
        {"backupNulInName", "%KEY% has a key or a value whose name holds a NUL character, which the registry would "
                            "take as another name."},
        {"exportDevice", "\"%FILE%\" is a device, not a file, and it could not be opened for writing."},
        {"backupNameNotCarried", "the name of %KEY% or of one of its values cannot be written to a registry file and "
                                 "read back as it is."},
        {"putBackFailed", "The entry could not be written back: %REASON%"},
        {"backupKept", "What it held before is kept in \"%FILE%\"."},
        {"statusWaitUninstall", "Waiting for %NAME% to be uninstalled... (Esc to stop waiting)"},
        {"statusWaitModify", "Waiting for %NAME% to be modified... (Esc to stop waiting)"},
        {"launchFailed", "Cannot start %PROGRAM%: %ERROR%"},
        {"launchFolder", "it is a folder, not a program"},
        {"launchQuote", "a quote in the command line is out of place or never closed"},
        {"windowsComponentsMissing", "This system has neither the Windows components wizard (sysocmgr.exe) nor "
                                     "\"Turn Windows features on or off\" (OptionalFeatures.exe)."},
        {"entryChangedMeanwhile", "The entry \"%NAME%\" has changed since it was shown (%CHANGE%): nothing was done."},
        {"entryStateRemoved", "it was removed"},
        {"entryStateCreated", "it was created again"},
        {"undoChangedQuestion", "The entry \"%NAME%\" has changed since this program changed it (%CHANGE%). Undo all the same, putting back what the backup holds? What the entry holds now is backed up first."},
        {"undoEntryGone", "The entry \"%NAME%\" was removed after this program changed it: undoing the change would bring it back, so nothing was done. The backup stays in \"%FILE%\"."},
        {"noModifyHint", "This entry asks not to be modified (NoModify)."},
        {"noRemoveQuestion", "The entry \"%NAME%\" asks not to be removed (NoRemove). Run its uninstall command all the same?"},
        // The status bar until the first reading of the list is shown.
        {"listReading", "Reading the list of installed applications..."},
        // Where an entry lives, beside its key name in the details pane.
        {"entryPlace32Bit", "32-bit"},
        {"entryPlacePerUser", "per user"},
        {"entryPlace64Bit", "64-bit"},
        {"entryPlaceMachine", "machine"},
        // What the checks found wrong with an entry.
        {"problemProgramMissing", "Uninstaller missing: %PATH%"},
        {"problemProductUnknown", "Product unknown to Windows Installer: %CODE%"},
        {"problemFolderMissing", "Install folder missing: %PATH%"},
        {"problemListedTwice", "Also listed (same name and version): %PLACES%"},
        // What kept the checks from telling whether an entry is broken.
        {"problemPathTooSlow", "Not known: looking at %PATH% took too long"},
        {"problemDriveNotReady", "Not known: drive %DRIVE% holds no medium (%PATH%)"},
        {"problemDriveMissing", "Not known: there is no drive %DRIVE% (%PATH%)"},
        // The clean-up of broken entries.
        {"cleanUpColumnName", "Entry"},
        {"cleanUpColumnProblem", "What is wrong"},
        {"cleanUpKept", "These entries were not removed:"},
        {"cleanUpKeptLine", "%NAME%: %REASON%"},
        {"cleanUpChangedSinceShown", "it has changed since it was shown (%CHANGE%)"},
        {"undoCleanUpChangedQuestion", "These entries have changed since the clean-up removed them: %NAMES%. Undo the clean-up all the same, putting back what the backups hold? What these entries hold now is backed up first."},
        {"undoCleanUpFailed", "These entries could not be brought back; undo can be asked for again:"},
        {"cleanUpNoLongerBroken", "it is no longer broken"},
        {"cleanUpReport", "%REMOVED% of %TOTAL% entries were removed, %KEPT% kept, %FAILED% failed."},
        {"cleanUpStopped", "Stopped: %COUNT% entries were not looked at and are left as they are."},
        {"cleanUpHalfDone", "These entries could be neither removed whole nor put back whole; Undo brings them back once the cause is gone:"},
        {"cleanUpProgressTitle", "Removing broken entries"},
        {"cleanUpProgress", "Removing entries: %DONE% of %TOTAL%"},
        {"undoCleanUpProgressTitle", "Undoing the clean-up"},
        {"undoCleanUpLooking", "Looking at the entries: %DONE% of %TOTAL%"},
        {"undoCleanUpProgress", "Bringing entries back: %DONE% of %TOTAL%"},
        {"undoCleanUpReport", "%DONE% of %TOTAL% entries were brought back, %FAILED% failed."},
        {"undoCleanUpStopped", "Stopped: %COUNT% entries were not brought back yet; Undo brings them back."},
        {"progressStop", "&Stop"},
        {"progressStopping", "Stopping..."},
    };
}

void MessageTable::set(std::string_view name, std::string_view text)
{
    // An empty text leaves the present one standing, so a message cannot be blanked this way.
    if (text.empty()) return;
    for (auto& entry : entries_) {
        if (sameTextIgnoringCase(entry.first, name)) {
            // The name takes the caller's spelling as well. Setting "STATUSOBJECTS" replaces
            // "statusObjects" in place instead of adding a second entry, which lookup, stopping at
            // the first match, would never reach.
            entry.first = std::string(name);
            entry.second = std::string(text);
            return;
        }
    }
    entries_.emplace_back(std::string(name), std::string(text));
}

// Goes through the list from the start and returns a copy, which stays valid when the table
// changes later. An unknown name gives an empty text and no error, so a misspelled name shows up
// only as a missing message.
std::string MessageTable::lookup(std::string_view name) const
{
    for (const auto& entry : entries_)
        if (sameTextIgnoringCase(entry.first, name)) return entry.second;
    return {};
}

// Joins up to three parts with blanks: the row count, a bracket for hotfixes and broken entries,
// and the unreadable count. With 120 rows, 7 hotfixes shown, 1 unreadable and 2 broken entries,
// the built-in texts give "120 items (with 7 hotfixes, 2 broken) - 1 with unreadable values". With
// hotfixes hidden and the other counts at 0 it is just "120 items".
std::string appListStatusText(const MessageTable& messages, int rowCount, bool hotfixesHidden, int hotfixCount,
                              int unreadableCount, int brokenCount)
{
    std::string text = replaceFirst("%COUNT%", std::to_string(rowCount), messages.lookup("statusObjects"));
    const std::string hotfixes = std::to_string(hotfixCount), broken = std::to_string(brokenCount);
    // Broken entries choose the bracket first, so that both counts share one bracket instead of
    // standing in two.
    if (brokenCount > 0) {
        text += ' ';
        text += hotfixesHidden ? fillPlaceholders(messages.lookup("statusBroken"), {{"%BROKEN%", broken}})
                               : fillPlaceholders(messages.lookup("statusHotfixesBroken"),
                                                  {{"%COUNT%", hotfixes}, {"%BROKEN%", broken}});
    } else if (!hotfixesHidden) {
        // Shown even for a count of 0: while hotfixes are not hidden, the text says "(with 0
        // hotfixes)".
        text += ' ';
        text += replaceFirst("%COUNT%", hotfixes, messages.lookup("statusHotfixes"));
    }
    if (unreadableCount > 0) {
        text += ' ';
        text += replaceFirst("%COUNT%", std::to_string(unreadableCount), messages.lookup("statusUnreadable"));
    }
    return text;
}

std::string waitStatusText(const MessageTable& messages, bool modifying, std::string_view entryName)
{
    // Only one value goes in, so the plain replacement is enough; texts with several values need
    // fillPlaceholders.
    return replaceFirst("%NAME%", entryName, messages.lookup(modifying ? "statusWaitModify" : "statusWaitUninstall"));
}

std::string fillPlaceholders(std::string_view pattern,
                             std::initializer_list<std::pair<std::string_view, std::string_view>> values)
{
    // Every placeholder is found in the pattern itself, so that a value
    // holding another placeholder's name is not taken for one.
    struct Place {
        // An offset into the pattern. The views beside it point into the caller's arguments, which
        // last for the whole call.
        size_t at;
        std::string_view placeholder, value;
    };
    std::vector<Place> places;
    // Only the first occurrence of each placeholder is noted, so a repeated one stays in the text
    // as written. A value whose placeholder the pattern lacks is left out.
    for (const auto& [placeholder, value] : values)
        if (const auto at = pattern.find(placeholder); at != std::string_view::npos)
            places.push_back({at, placeholder, value});
    // A replaced text may name its placeholders in another order than the caller lists the values,
    // while the copying below runs strictly from left to right.
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.at < b.at; });
    std::string text;
    size_t from = 0;
    // from is the end of the pattern text already dealt with. In "(with %COUNT% hotfixes, %BROKEN%
    // broken)" the places are 6 and 24: the loop copies "(with ", adds the count, moves from to
    // 13, copies " hotfixes, ", adds the other count and moves from to 32.
    for (const Place& place : places) {
        if (place.at < from) continue; // overlapping another placeholder
        text.append(pattern, from, place.at - from);
        text.append(place.value);
        from = place.at + place.placeholder.size();
    }
    // The rest after the last placeholder, or the whole pattern when none was found.
    text.append(pattern, from);
    return text;
}

std::string entryProblemText(const MessageTable& messages, const EntryProblem& problem)
{
    switch (problem.kind) {
    case EntryProblem::Kind::programMissing:
        return fillPlaceholders(messages.lookup("problemProgramMissing"), {{"%PATH%", problem.subject}});
    case EntryProblem::Kind::productUnknown:
        return fillPlaceholders(messages.lookup("problemProductUnknown"), {{"%CODE%", problem.subject}});
    case EntryProblem::Kind::folderMissing:
        return fillPlaceholders(messages.lookup("problemFolderMissing"), {{"%PATH%", problem.subject}});
    case EntryProblem::Kind::pathTooSlow:
        return fillPlaceholders(messages.lookup("problemPathTooSlow"), {{"%PATH%", problem.subject}});
    case EntryProblem::Kind::driveNotReady:
    case EntryProblem::Kind::driveMissing: {
        const std::string drive = problem.subject.substr(0, 2);
        const char* name =
            problem.kind == EntryProblem::Kind::driveNotReady ? "problemDriveNotReady" : "problemDriveMissing";
        return fillPlaceholders(messages.lookup(name), {{"%DRIVE%", drive}, {"%PATH%", problem.subject}});
    }
    case EntryProblem::Kind::none: break;
    }
    return {};
}

// Both values go in at one pass, so a program path that happens to contain "%ERROR%" is shown as
// it is. The reason completes the sentence: "C:\Apps\Old" with the text of launchFolder reads
// "Cannot start C:\Apps\Old: it is a folder, not a program".
std::string launchFailedText(const MessageTable& messages, std::string_view program, std::string_view reason)
{
    return fillPlaceholders(messages.lookup("launchFailed"), {{"%PROGRAM%", program}, {"%ERROR%", reason}});
}
