// The rows of a sorted Win32 list box (LBS_SORT | LBS_HASSTRINGS) as the
// application list sees them. Does not own the window.
#pragma once

#include <windows.h>

#include "registry/appList.h"

class ListBoxRows : public SortedRows {
public:
    explicit ListBoxRows(HWND listBox) : listBox_(listBox) {}

    int count() const override;
    void clear() override;
    int add(std::string_view text) override;
    std::string row(int index) const override;
    void reserve(int rowCount) override;
    int selectedIndex() const override;
    void setSelectedIndex(int index) override;
    void beginUpdate() override;
    void endUpdate() override;

private:
    HWND listBox_;
    int updateDepth_ = 0;
};
