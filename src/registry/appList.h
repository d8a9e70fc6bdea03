// Building the application list: one row per uninstall entry that has an
// uninstall command, sorted by name, with the key list kept in step with
// the rows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "registry/entryId.h"

// What the list needs of its control: rows kept in the order they are
// added (the control does not sort them; the snapshot comes sorted).
class SortedRows {
public:
    virtual ~SortedRows() = default;
    virtual int count() const = 0;
    virtual void clear() = 0;
    // Adds a row after the last one.
    virtual void add(const std::wstring& text) = 0;
    virtual std::string row(int index) const = 0;
    // Room for this many rows in all, before a batch of adds.
    virtual void reserve(int rowCount) = 0;
    // -1 when no row is selected.
    virtual int selectedIndex() const = 0;
    // Selects a row without the effect of a user's click; an index outside
    // the rows leaves no row selected.
    virtual void setSelectedIndex(int index) = 0;
    // The control is not redrawn between the two.
    virtual void beginUpdate() = 0;
    virtual void endUpdate() = 0;
};

struct AppListInputs {
    bool hideHotfixes = false;
    std::string filter;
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
};

// The entries of every place, read once per refresh and then filtered in
// memory as often as the filter changes.
struct AppSnapshot {
    // False when no place's Uninstall key exists.
    bool listed = false;
    // The entries with an uninstall command, hidden or not. In reading
    // order (places in order, keys as enumerated) until sorted.
    std::vector<ListedEntry> entries;
    // Hotfix entries with an uninstall command, hidden or not.
    int hotfixCount = 0;
    // Entries that hold a name or command value of another type than a
    // string: listed all the same, under a name they have, else their key name.
    int unreadableCount = 0;
};

// Reads the entries of every place. An entry whose key name the system
// cannot address (an embedded NUL) is listed under its key name without
// being read.
AppSnapshot readAppSnapshot();
// Puts the entries in the order a sorted list box gives their names
// (CompareStringW, the user's locale, case ignored); entries whose names
// compare equal keep their reading order.
void sortSnapshot(AppSnapshot& snapshot);

// What the list shows of a snapshot, for the caller to show.
struct AppListResult {
    // False when the snapshot found no Uninstall key: rows and keys untouched.
    bool listed = false;
    int hotfixCount = 0;
    int unreadableCount = 0;
    // The row selected before; -1 when none was.
    int selectedBefore = -1;
    // The row of that same entry after it; -1 when none was selected or the
    // entry is no longer listed, in which case nothing is selected now.
    int selectedAfter = -1;
};

// Fills the rows and keyList with the snapshot's entries that pass the
// hotfix option and the filter, in the snapshot's order; the selection
// follows the selected row's entry. Reads nothing from the registry.
AppListResult showAppList(SortedRows& rows, std::vector<EntryId>& keyList, const AppSnapshot& snapshot,
                          const AppListInputs& inputs);

// A whole refresh: read, sort, show.
AppListResult generateAppList(SortedRows& rows, std::vector<EntryId>& keyList, const AppListInputs& inputs);
