// The rows of a Win32 list box (LBS_HASSTRINGS, without LBS_SORT: rows come
// sorted) as the application list sees them. Does not own the window.
#pragma once

#include <windows.h>

#include "registry/appList.h"

class ListBoxRows : public SortedRows {
public:
    explicit ListBoxRows(HWND listBox) : listBox_(listBox) {}

    int count() const override;
    void clear() override;
    void add(const std::wstring& text) override;
    std::string row(int index) const override;
    void reserve(int rowCount) override;
    int selectedIndex() const override;
    void setSelectedIndex(int index) override;
    void beginUpdate() override;
    void endUpdate() override;

private:
    HWND listBox_;
    int updateDepth_ = 0;
    bool visible_ = false; // WS_VISIBLE when the update began
};
