// Building the application list: one row per uninstall entry that has an
// uninstall command, sorted by the list control, with the key list kept in
// step with the rows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "registry/entryId.h"

// What the refresh needs of the list control: it keeps its rows sorted
// without regard to case and tells where a new row went.
class SortedRows {
public:
    virtual ~SortedRows() = default;
    virtual int count() const = 0;
    virtual void clear() = 0;
    // Adds a row at its sorted place and returns its index.
    virtual int add(std::string_view text) = 0;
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

// What a refresh read, for the caller to show.
struct AppListResult {
    // False when the Uninstall key does not exist: rows and keys untouched.
    bool listed = false;
    // Hotfix entries with an uninstall command, hidden or not.
    int hotfixCount = 0;
    // Entries with an uninstall command, hidden or not, that hold a name or
    // command value of another type than a string: listed all the same,
    // under a name they have, else their key name.
    int unreadableCount = 0;
    // The row selected before the refresh; -1 when none was.
    int selectedBefore = -1;
    // The row of that same entry after it; -1 when none was selected or the
    // entry is no longer listed, in which case nothing is selected now.
    int selectedAfter = -1;
};

// Rebuilds the rows and keyList from the registry; the selection follows the
// selected row's entry. An entry whose key name the system cannot address
// (an embedded NUL) is listed under its key name without being read.
AppListResult generateAppList(SortedRows& rows, std::vector<EntryId>& keyList, const AppListInputs& inputs);
