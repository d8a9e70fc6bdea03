// Component: the rows of a check list (a report list view with a check box
// on each row).
#include "forms/formsInternal.h"

#include <commctrl.h>

#include "base/winText.h"

namespace forms {

// Fills and reads a list view through window messages, so rows, texts and ticks live in the
// control; only the designed column widths are kept here. Columns come first, since a row's
// further texts go into columns that must exist. addRow and the row accessors rely on rowCount for
// positions and range checks, and a component of another kind, or without a window, counts as
// having no rows.
void Component::setColumns(const std::vector<std::pair<std::string, int>>& columns)
{
    if (kind() != Kind::checkList || !handle_) return;
    // Deleting column 0 shifts the rest down, so this repeats until the message fails because none
    // is left.
    while (SendMessageW(handle_, LVM_DELETECOLUMN, 0, 0)) {
    }
    columnWidths_.clear();
    for (const auto& [header, width] : columns) {
        std::wstring text = toWide(header);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = text.data();
        column.cx = scaleTo(width, form_.dpi());
        // The size before the push is the new column's index: 0 for the first, 1 for the second.
        column.iSubItem = static_cast<int>(columnWidths_.size());
        SendMessageW(handle_, LVM_INSERTCOLUMNW, columnWidths_.size(), reinterpret_cast<LPARAM>(&column));
        columnWidths_.push_back(width);
    }
}

// Works from the unscaled widths, so repeated DPI changes do not add up rounding errors. Before
// setColumns there are none, and nothing is sent.
void Component::scaleColumns(UINT dpi)
{
    for (size_t at = 0; at < columnWidths_.size(); ++at)
        SendMessageW(handle_, LVM_SETCOLUMNWIDTH, at, MAKELPARAM(scaleTo(columnWidths_[at], dpi), 0));
}

void Component::clearRows()
{
    if (kind() == Kind::checkList && handle_) SendMessageW(handle_, LVM_DELETEALLITEMS, 0, 0);
}

int Component::addRow(const std::vector<std::string>& texts, bool checked)
{
    if (kind() != Kind::checkList || !handle_) return -1;
    std::wstring first = texts.empty() ? std::wstring() : toWide(texts.front());
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    // Appends: with three rows present, the new one gets index 3.
    item.iItem = rowCount();
    item.pszText = first.data();
    const int row = static_cast<int>(SendMessageW(handle_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (row < 0) return row;
    // Column 0 got its text with the insertion, so the subitems start at 1.
    for (size_t column = 1; column < texts.size(); ++column) {
        std::wstring text = toWide(texts[column]);
        LVITEMW sub{};
        sub.iSubItem = static_cast<int>(column);
        sub.pszText = text.data();
        SendMessageW(handle_, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&sub));
    }
    setRowChecked(row, checked);
    return row;
}

int Component::rowCount() const
{
    if (kind() != Kind::checkList || !handle_) return 0;
    return static_cast<int>(SendMessageW(handle_, LVM_GETITEMCOUNT, 0, 0));
}

std::string Component::rowText(int row, int column) const
{
    // This also covers a missing window, as rowCount is then 0.
    if (row < 0 || row >= rowCount()) return {};
    // Room for 1023 characters and the closing null; longer text is cut.
    std::wstring text(1024, L'\0');
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text.data();
    item.cchTextMax = static_cast<int>(text.size());
    const auto length = SendMessageW(handle_, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    text.resize(static_cast<size_t>(length));
    return toUtf8(text);
}

bool Component::rowChecked(int row) const
{
    if (row < 0 || row >= rowCount()) return false;
    const auto state = SendMessageW(handle_, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK);
    // State image 2 is the ticked box, 1 the empty one.
    return ((state & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

void Component::setRowChecked(int row, bool checked)
{
    if (row < 0 || row >= rowCount()) return;
    LVITEMW item{};
    // Limits the change to the check box, leaving the row's selection and focus alone.
    item.stateMask = LVIS_STATEIMAGEMASK;
    // The index sits in bits 12 to 15: 2 becomes 0x2000, which rowChecked shifts back to 2.
    item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
    SendMessageW(handle_, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

} // namespace forms
