#include "ui/listBoxRows.h"

#include "base/winText.h"

int ListBoxRows::count() const
{
    return static_cast<int>(SendMessageW(listBox_, LB_GETCOUNT, 0, 0));
}

void ListBoxRows::clear()
{
    SendMessageW(listBox_, LB_RESETCONTENT, 0, 0);
}

void ListBoxRows::add(const std::wstring& text)
{
    SendMessageW(listBox_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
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

void ListBoxRows::reserve(int rowCount)
{
    const int more = rowCount - count();
    if (more > 0) SendMessageW(listBox_, LB_INITSTORAGE, static_cast<WPARAM>(more), static_cast<LPARAM>(more) * 64);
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

void ListBoxRows::beginUpdate()
{
    if (updateDepth_++ == 0) {
        visible_ = (GetWindowLongPtrW(listBox_, GWL_STYLE) & WS_VISIBLE) != 0;
        SendMessageW(listBox_, WM_SETREDRAW, FALSE, 0);
    }
}

void ListBoxRows::endUpdate()
{
    if (updateDepth_ > 0 && --updateDepth_ == 0) {
        // Drawing turned back on, the control sets its scroll bar and draws
        // it there and then, which under Wine costs more than adding thousands
        // of rows. Marked hidden for that moment, it only sets it; the bar is
        // drawn with the rest of the control at the next paint. The visible
        // flag is put back as it was (WM_SETREDRAW may set or clear it too).
        SetWindowLongPtrW(listBox_, GWL_STYLE, GetWindowLongPtrW(listBox_, GWL_STYLE) & ~WS_VISIBLE);
        SendMessageW(listBox_, WM_SETREDRAW, TRUE, 0);
        const LONG_PTR style = GetWindowLongPtrW(listBox_, GWL_STYLE);
        SetWindowLongPtrW(listBox_, GWL_STYLE, visible_ ? style | WS_VISIBLE : style & ~WS_VISIBLE);
        RedrawWindow(listBox_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    }
}
