// The entries of every place as one refresh read them, what the checks found
// of them, and which of them the list shows for a filter, the hotfix option
// and the broken-only option. Window-free: the list box only receives the
// names of the shown entries, in their order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "registry/entryChecks.h"
#include "registry/entryId.h"

struct AppListInputs {
    bool hideHotfixes = false;
    std::string filter;
    // Only the broken entries (isBroken) are shown.
    bool onlyBroken = false;
};

// What the checks found of one entry.
struct EntryCheck {
    // False until the entry is checked.
    bool done = false;
    // What a former reading found of the entry, shown until its key is
    // checked again (the entry may have changed since, or the disk).
    bool outdated = false;
    // Of the command the Uninstall button starts: "UninstallString", else
    // "QuietUninstallString".
    EntryProblem command;
    // Of "InstallLocation".
    EntryProblem location;
    // "DisplayVersion": with the name, it tells an entry listed twice. Read
    // only for a name that more than one place lists.
    std::string version;
    bool versionKnown = false;
};

// One entry as a refresh read it: what the list, the filter and the counts need.
struct ListedEntry {
    // The name shown: the display name with the list's fallbacks.
    std::string name;
    std::wstring shownName;
    // The name ASCII-lower-cased, as the filter compares it.
    std::string lowerName;
    EntryId entry;
    bool hotfix = false;
    EntryCheck check;
    // The other places that list an entry of the same name and version (an
    // entry listed twice is shown so, but is not broken for it).
    std::vector<EntryPlace> alsoListedIn;
};

// The entries of every place, read once per refresh and then filtered in
// memory as often as the filter changes.
struct AppSnapshot {
    // False when no place's Uninstall key exists.
    bool listed = false;
    // The entries with an uninstall command, hidden or not, sorted by
    // name as the reading gives them (readAppSnapshot).
    std::vector<ListedEntry> entries;
    // Hotfix entries with an uninstall command, hidden or not.
    int hotfixCount = 0;
    // Entries that hold a name or command value of another type than a
    // string: listed all the same, under a name they have, else their key name.
    int unreadableCount = 0;
    // Every entry is checked and none of its checks is outdated; until then
    // the broken ones known are those whose checks a former reading kept.
    bool checked = false;
    // Broken entries (isBroken), hidden or not.
    int brokenCount = 0;
    // The request this snapshot answers: the checked snapshot that follows a
    // listed one answers the same request, with the same entries in the
    // same order.
    std::uint64_t reading = 0;
};

// An entry is broken when a check found a problem with it: its uninstall
// command's program or its install folder is gone, or the Installer does
// not know its product.
bool isBroken(const ListedEntry& entry);
// What is wrong with it, the command's problem first; empty when it is not
// broken (or not checked yet).
std::vector<EntryProblem> entryProblems(const ListedEntry& entry);
// What kept its checks from telling whether it is broken (a drive without
// its medium, a path too slow to look at), the command's first.
std::vector<EntryProblem> entryNotKnown(const ListedEntry& entry);

// The checks of the former snapshot for the entries of the new one that are
// not checked yet, and the counts settled with them; the new snapshot stays
// unchecked, as its own checks are still to come.
void keepChecks(AppSnapshot& snapshot, const AppSnapshot& former);

// Once checks are in: counts the broken entries and notes, for each checked
// entry whose version is known, the other places that list such an entry of
// the same name and version. The snapshot is checked when every entry is.
void settleChecks(AppSnapshot& snapshot);

// For each entry, whether another place lists an entry of the same name:
// only those need their version to tell an entry listed twice.
std::vector<bool> namesInOtherPlaces(const AppSnapshot& snapshot);

// The entries the list shows, as indices into snapshot.entries in the
// snapshot's order: those that pass the hotfix option, the broken-only
// option and the filter (the shown name's ASCII-lower-cased text holds the
// filter's).
std::vector<size_t> shownEntries(const AppSnapshot& snapshot, const AppListInputs& inputs);

// The row that shows the entry; -1 when no row does.
int rowOfEntry(const AppSnapshot& snapshot, const std::vector<size_t>& rows, const EntryId& entry);
