#include "ui/listBoxRows.h"

#include <cstddef>

#include "base/winText.h"
#include "ui/rowEdits.h"

namespace {

// Beyond this many rows deleted or inserted one by one, adding all the rows
// again costs less.
constexpr size_t maxRowEdits = 256;

} // namespace

int ListBoxRows::count() const
{
    return static_cast<int>(SendMessageW(listBox_, LB_GETCOUNT, 0, 0));
}

std::string ListBoxRows::row(int index) const
{
    const auto length = SendMessageW(listBox_, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) return {};
    std::wstring wide(static_cast<size_t>(length) + 1, L'\0');
    const auto copied =
        SendMessageW(listBox_, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(wide.data()));
    wide.resize(copied < 0 ? 0 : static_cast<size_t>(copied));
    return toUtf8(wide);
}

int ListBoxRows::selectedIndex() const
{
    const auto index = SendMessageW(listBox_, LB_GETCURSEL, 0, 0);
    return index < 0 ? -1 : static_cast<int>(index);
}

void ListBoxRows::setSelectedIndex(int index)
{
    // LB_SETCURSEL sends no selection notification; out of range clears it.
    SendMessageW(listBox_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void ListBoxRows::show(const std::vector<const std::wstring*>& names, int selected)
{
    std::vector<const std::wstring*> shown;
    shown.reserve(shown_.size());
    for (const std::wstring& name : shown_) shown.push_back(&name);
    // A row inserted or deleted moves the rows after it: past a few hundred,
    // filling the list anew costs less.
    const auto edits =
        count() == static_cast<int>(shown_.size()) ? rowEdits(shown, names, maxRowEdits) : std::nullopt;
    if (!edits) {
        replaceAll(names, selected);
        return;
    }
    const bool visible = (GetWindowLongPtrW(listBox_, GWL_STYLE) & WS_VISIBLE) != 0;
    SendMessageW(listBox_, WM_SETREDRAW, FALSE, 0);
    // The same row first in view as before, moved by the rows deleted and
    // inserted before it.
    const size_t newTop =
        firstInView(*edits, shown_.size(), static_cast<size_t>(SendMessageW(listBox_, LB_GETTOPINDEX, 0, 0)));
    for (size_t at : edits->deletions) SendMessageW(listBox_, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
    for (size_t at : edits->insertions)
        SendMessageW(listBox_, LB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(names[at]->c_str()));
    // The names kept move over; only the inserted ones are copied.
    std::vector<std::wstring> now;
    now.reserve(names.size());
    auto deleted = edits->deletions.rbegin();
    auto inserted = edits->insertions.begin();
    for (size_t row = 0, old = 0; row < names.size(); ++row) {
        if (inserted != edits->insertions.end() && *inserted == row) {
            now.push_back(*names[row]);
            ++inserted;
            continue;
        }
        for (; deleted != edits->deletions.rend() && *deleted == old; ++deleted) ++old;
        now.push_back(std::move(shown_[old++]));
    }
    shown_ = std::move(now);
    // The view first, then the selection, which moves it only to show itself.
    SendMessageW(listBox_, LB_SETTOPINDEX, static_cast<WPARAM>(newTop), 0);
    setSelectedIndex(selected);
    // Rows of the same name may stand for other entries now: all drawn anew.
    drawAgain(visible);
}

void ListBoxRows::replaceAll(const std::vector<const std::wstring*>& names, int selected)
{
    const bool visible = (GetWindowLongPtrW(listBox_, GWL_STYLE) & WS_VISIBLE) != 0;
    SendMessageW(listBox_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(listBox_, LB_RESETCONTENT, 0, 0);
    shown_.clear();
    shown_.reserve(names.size());
    if (!names.empty())
        SendMessageW(listBox_, LB_INITSTORAGE, static_cast<WPARAM>(names.size()),
                     static_cast<LPARAM>(names.size()) * 64);
    for (const std::wstring* name : names) {
        SendMessageW(listBox_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name->c_str()));
        shown_.push_back(*name);
    }
    // Selected before drawing is back on, so that bringing the row into view
    // costs no drawing of its own.
    setSelectedIndex(selected);
    drawAgain(visible);
}

void ListBoxRows::drawAgain(bool visible)
{
    // Drawing turned back on, the control sets its scroll bar and draws it
    // there and then, which under Wine costs more than adding thousands of
    // rows. Marked hidden for that moment, it only sets it; the bar is drawn
    // with the rest of the control at the next paint. The visible flag is
    // put back as it was (WM_SETREDRAW may set or clear it too).
    SetWindowLongPtrW(listBox_, GWL_STYLE, GetWindowLongPtrW(listBox_, GWL_STYLE) & ~WS_VISIBLE);
    SendMessageW(listBox_, WM_SETREDRAW, TRUE, 0);
    const LONG_PTR style = GetWindowLongPtrW(listBox_, GWL_STYLE);
    SetWindowLongPtrW(listBox_, GWL_STYLE, visible ? style | WS_VISIBLE : style & ~WS_VISIBLE);
    RedrawWindow(listBox_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}
