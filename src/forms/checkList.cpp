// Component: the rows of a check list (a report list view with a check box
// on each row), and a progress bar's position. The list view holds no rows
// of its own: it asks for the text and the check box of each row it draws
// (LVS_OWNERDATA), so that setting thousands of rows is one message.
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
    setRows({}, false);
}

void Component::setRows(std::vector<std::vector<std::string>> texts, bool checked)
{
    if (kind() != Kind::checkList || !handle_) return;
    rowSource_ = nullptr;
    rowTexts_.clear();
    rowTexts_.reserve(texts.size());
    for (auto& row : texts) {
        std::vector<std::wstring> wide;
        wide.reserve(row.size());
        for (const std::string& text : row) wide.push_back(toWide(text));
        rowTexts_.push_back(std::move(wide));
    }
    rowChecks_.assign(rowTexts_.size(), checked);
    SendMessageW(handle_, LVM_SETITEMCOUNT, rowTexts_.size(), 0);
    InvalidateRect(handle_, nullptr, TRUE);
}

void Component::setRows(size_t count, RowSource source, bool checked)
{
    if (kind() != Kind::checkList || !handle_) return;
    rowTexts_.clear();
    rowSource_ = std::move(source);
    rowChecks_.assign(rowSource_ ? count : 0, checked);
    SendMessageW(handle_, LVM_SETITEMCOUNT, rowChecks_.size(), 0);
    InvalidateRect(handle_, nullptr, TRUE);
}

int Component::rowCount() const
{
    if (kind() != Kind::checkList || !handle_) return 0;
    return static_cast<int>(rowChecks_.size());
}

std::wstring Component::cellText(size_t row, size_t column) const
{
    if (rowSource_) return toWide(rowSource_(row, column));
    if (row >= rowTexts_.size() || column >= rowTexts_[row].size()) return {};
    return rowTexts_[row][column];
}

std::string Component::rowText(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0) return {};
    return toUtf8(cellText(static_cast<size_t>(row), static_cast<size_t>(column)));
}

bool Component::rowChecked(int row) const
{
    if (row < 0 || row >= rowCount()) return false;
    return rowChecks_[static_cast<size_t>(row)];
}

void Component::setRowChecked(int row, bool checked)
{
    if (row < 0 || row >= rowCount() || rowChecks_[static_cast<size_t>(row)] == checked) return;
    rowChecks_[static_cast<size_t>(row)] = checked;
    SendMessageW(handle_, LVM_REDRAWITEMS, row, row);
    form_.click(*this, onChange);
}

void Component::toggleRow(int row)
{
    setRowChecked(row, !rowChecked(row));
}

void Component::setProgress(size_t done, size_t total)
{
    if (kind() != Kind::progressBar || !handle_) return;
    // The bar counts in an int: a total past its range is scaled down.
    const size_t scale = total > 0x7FFFFFFF ? total / 0x7FFFFFFF + 1 : 1;
    SendMessageW(handle_, PBM_SETRANGE32, 0, static_cast<LPARAM>(total / scale));
    SendMessageW(handle_, PBM_SETPOS, static_cast<WPARAM>(done / scale), 0);
}

size_t Component::progress() const
{
    if (kind() != Kind::progressBar || !handle_) return 0;
    return static_cast<size_t>(SendMessageW(handle_, PBM_GETPOS, 0, 0));
}

} // namespace forms
