// The rows of the application list's Win32 list box (LBS_HASSTRINGS, without
// LBS_SORT: rows come sorted). It holds the shown names, so that other
// programs can read them with LB_GETTEXT; the window draws from its model.
// Does not own the window.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class ListBoxRows {
public:
    explicit ListBoxRows(HWND listBox) : listBox_(listBox) {}

    // Replaces the rows by the names, in their order, with that row
    // selected (-1: none), and draws once. Where the rows shown differ from
    // the names in a few rows (a list read again after a few changes, here
    // or there), only those are deleted and inserted, and the same row
    // stays first in view; else all rows are replaced.
    void show(const std::vector<const std::wstring*>& names, int selected);
    int count() const;
    std::string row(int index) const;
    // -1 when no row is selected.
    int selectedIndex() const;
    // Selects a row without the effect of a user's click; an index outside
    // the rows leaves no row selected.
    void setSelectedIndex(int index);

private:
    void replaceAll(const std::vector<const std::wstring*>& names, int selected);
    // Drawing on again, the whole control drawn at the next paint.
    void drawAgain(bool visible);

    HWND listBox_;
    // What the rows hold, to compare the next names with.
    std::vector<std::wstring> shown_;
};
