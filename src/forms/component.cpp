// Component: captions, enabling, visibility, check marks, hints, the link
// look, pictures, drop-down entries, bounds and menu items.
#include "forms/formsInternal.h"

#include <commctrl.h>

#include "base/winText.h"

namespace forms {

std::wstring windowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

HMENU Component::containingMenu() const
{
    return parent_ ? parent_->menu_ : nullptr;
}

std::string Component::caption() const
{
    if (isMenuKind(kind())) return def_.caption;
    if (kind() == Kind::statusBar) {
        const auto length = LOWORD(SendMessageW(handle_, SB_GETTEXTLENGTHW, 0, 0));
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        SendMessageW(handle_, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text.data()));
        text.resize(length);
        return toUtf8(text);
    }
    return handle_ ? toUtf8(windowText(handle_)) : std::string{};
}

void Component::setCaption(std::string_view caption)
{
    def_.caption = std::string(caption);
    if (kind() == Kind::menuItem) {
        updateMenuItem();
    } else if (kind() == Kind::statusBar) {
        SendMessageW(handle_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(toWide(caption).c_str()));
    } else if (handle_) {
        SetWindowTextW(handle_, toWide(caption).c_str());
    }
}

bool Component::enabled() const
{
    return handle_ ? IsWindowEnabled(handle_) != FALSE : def_.enabled;
}

// True when the focus is on the control or inside it.
static bool holdsFocus(HWND control)
{
    HWND focus = GetFocus();
    return control && focus && (focus == control || IsChild(control, focus));
}

void Component::setEnabled(bool enabled)
{
    def_.enabled = enabled;
    const bool losesFocus = !enabled && holdsFocus(handle_);
    if (handle_) EnableWindow(handle_, enabled);
    if (losesFocus) form_.askFocusCheck();
    if (kind() == Kind::menuItem) updateMenuItem();
    else updateTooltip();
}

bool Component::visible() const
{
    if (kind() == Kind::menuItem) return menuVisible_;
    return handle_ ? (GetWindowLongW(handle_, GWL_STYLE) & WS_VISIBLE) != 0 : def_.visible;
}

void Component::setVisible(bool visible)
{
    def_.visible = visible;
    if (handle_) {
        const bool losesFocus = !visible && holdsFocus(handle_);
        ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
        if (losesFocus) form_.askFocusCheck();
    } else if (kind() == Kind::menuItem && visible != menuVisible_) {
        if (visible) {
            menuVisible_ = true;
            insertMenuItem();
        } else {
            RemoveMenu(containingMenu(), commandId_, MF_BYCOMMAND);
            menuVisible_ = false;
        }
        redrawMenuBar();
    }
}

bool Component::checked() const
{
    if (kind() == Kind::checkBox || kind() == Kind::radioButton)
        return SendMessageW(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED;
    return def_.checked;
}

void Component::setChecked(bool checked)
{
    def_.checked = checked;
    if (kind() == Kind::checkBox || kind() == Kind::radioButton)
        SendMessageW(handle_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    else if (kind() == Kind::menuItem)
        updateMenuItem();
}

void Component::setShortcut(std::string_view shortcut)
{
    def_.shortcut = std::string(shortcut);
    updateMenuItem();
}

void Component::setHint(std::string_view hint)
{
    def_.hint = std::string(hint);
    updateTooltip();
}

void Component::setShowHint(bool show)
{
    def_.showHint = show;
    updateTooltip();
}

// A control's hint is a tool of the form's tooltip: the control itself while
// it is enabled; while it is disabled, which gets no mouse messages (they go
// to the window), the area it covers in the window, so that the hint still
// tells why it is disabled. The window hands its own mouse messages to the
// tooltip (the area tools do not subclass it: taking one tool's subclass away
// would silence every other). The tooltip is told only what changed, so an
// unchanged hint keeps showing, and its timers keep running, when the state
// is applied again.
void Component::updateTooltip()
{
    // Before the window's hints are made, there is nothing to update: they
    // are made from the components as they are then.
    if (!handle_ || !form_.hintsMade()) return;
    HWND tip = form_.tooltip();
    if (!tip) return;
    TipTool wanted = TipTool::none;
    std::wstring text;
    RECT area{};
    if (def_.showHint && !def_.hint.empty()) {
        text = toWide(def_.hint);
        wanted = IsWindowEnabled(handle_) ? TipTool::control : TipTool::area;
        if (wanted == TipTool::area) {
            GetWindowRect(handle_, &area);
            MapWindowPoints(nullptr, form_.handle(), reinterpret_cast<POINT*>(&area), 2);
        }
    }
    if (wanted == tipTool_ && text == tipText_ && EqualRect(&area, &tipArea_)) return;

    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = form_.handle();
    tool.uId = reinterpret_cast<UINT_PTR>(handle_);
    if (tipTool_ != TipTool::none) {
        tool.uFlags = tipTool_ == TipTool::control ? TTF_IDISHWND | TTF_SUBCLASS : 0;
        SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    tipTool_ = wanted;
    tipText_ = std::move(text);
    tipArea_ = area;
    if (wanted == TipTool::none) return;
    tool.uFlags = wanted == TipTool::control ? TTF_IDISHWND | TTF_SUBCLASS : 0;
    tool.rect = area;
    tool.lpszText = tipText_.data();
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void Component::setLinkLook(bool link)
{
    link_ = link;
    if (!handle_) return;
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(form_.fontOf(*this)), TRUE);
    InvalidateRect(handle_, nullptr, TRUE);
}

void Component::setIcon(HICON icon)
{
    iconLoader_ = nullptr;
    replaceIcon(icon);
}

void Component::showIcon(IconLoader loader)
{
    const RECT size = form_.scaledDesign(*this);
    HICON icon = loader ? loader(size.right - size.left, size.bottom - size.top) : nullptr;
    iconLoader_ = std::move(loader);
    replaceIcon(icon);
}

void Component::replaceIcon(HICON icon)
{
    if (icon == icon_) return;
    if (handle_) SendMessageW(handle_, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    if (icon_) DestroyIcon(icon_);
    icon_ = icon;
}

void Component::setBitmap(HBITMAP bitmap)
{
    bitmapLoader_ = nullptr;
    replaceBitmap(bitmap);
}

void Component::showBitmap(BitmapLoader loader)
{
    const RECT size = form_.scaledDesign(*this);
    HBITMAP bitmap = loader ? loader(size.right - size.left, size.bottom - size.top) : nullptr;
    bitmapLoader_ = std::move(loader);
    replaceBitmap(bitmap);
}

void Component::replaceBitmap(HBITMAP bitmap)
{
    if (bitmap == bitmap_) return;
    if (handle_) SendMessageW(handle_, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    if (bitmap_) DeleteObject(bitmap_);
    bitmap_ = bitmap;
}

// A picture made by a loader is made again for the image's size at the
// window's DPI.
void Component::reloadPicture()
{
    if (!iconLoader_ && !bitmapLoader_) return;
    const RECT size = form_.scaledDesign(*this);
    const int width = size.right - size.left, height = size.bottom - size.top;
    if (iconLoader_) replaceIcon(iconLoader_(width, height));
    if (bitmapLoader_) replaceBitmap(bitmapLoader_(width, height));
}

void Component::clearItems()
{
    SendMessageW(handle_, CB_RESETCONTENT, 0, 0);
}

int Component::addItem(std::string_view text)
{
    const auto index = SendMessageW(handle_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(toWide(text).c_str()));
    return index < 0 ? -1 : static_cast<int>(index);
}

int Component::itemIndex() const
{
    const auto index = SendMessageW(handle_, CB_GETCURSEL, 0, 0);
    return index < 0 ? -1 : static_cast<int>(index);
}

void Component::setItemIndex(int index)
{
    SendMessageW(handle_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int Component::itemCount() const
{
    return static_cast<int>(SendMessageW(handle_, CB_GETCOUNT, 0, 0));
}

std::string Component::itemText(int index) const
{
    const auto length = SendMessageW(handle_, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(handle_, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return toUtf8(text);
}

RECT Component::bounds() const
{
    RECT rect{};
    if (!handle_) return rect;
    GetWindowRect(handle_, &rect);
    MapWindowPoints(nullptr, form_.handle(), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void Component::setBounds(int left, int top, int width, int height)
{
    // Kept with the DPI it was given at, to be scaled if that changes.
    designRect_ = {left, top, left + width, top + height};
    designDpi_ = form_.dpi();
    if (handle_) SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Component::autoSize()
{
    if (!handle_) return;
    const std::wstring text = windowText(handle_);
    HDC dc = GetDC(handle_);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(handle_, WM_GETFONT, 0, 0)));
    RECT rect{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT | DT_LEFT | DT_EXPANDTABS);
    SelectObject(dc, old);
    ReleaseDC(handle_, dc);
    const RECT now = bounds();
    setBounds(now.left, now.top, rect.right - rect.left, rect.bottom - rect.top);
}

// Puts a visible menu item into its menu, after the visible items that
// stand before it in the table.
void Component::insertMenuItem()
{
    UINT position = 0;
    for (const auto& other : form_.components()) {
        if (other.get() == this) break;
        if (other->kind() == Kind::menuItem && other->parent_ == parent_ && other->menuVisible_) ++position;
    }
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_ID | MIIM_FTYPE;
    item.wID = commandId_;
    if (menu_) {
        item.fMask |= MIIM_SUBMENU;
        item.hSubMenu = menu_;
    }
    InsertMenuItemW(containingMenu(), position, TRUE, &item);
    updateMenuItem();
}

void Component::updateMenuItem()
{
    if (!menuVisible_ || !containingMenu()) return;
    const bool separator = def_.caption == "-";
    std::wstring text = toWide(def_.caption);
    if (!def_.shortcut.empty()) text += L"\t" + toWide(def_.shortcut);
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_FTYPE | MIIM_STATE | (separator ? 0 : MIIM_STRING);
    item.fType = separator ? MFT_SEPARATOR : MFT_STRING;
    item.fState = (def_.enabled ? MFS_ENABLED : MFS_GRAYED) | (def_.checked ? MFS_CHECKED : MFS_UNCHECKED);
    item.dwTypeData = text.data();
    SetMenuItemInfoW(containingMenu(), commandId_, FALSE, &item);
    redrawMenuBar();
}

// Only an item of the window's menu bar shows at once: one of a drop-down
// menu shows as it is when the menu opens. Drawing the bar again costs the
// window a new frame, which would add up over a hidden window's captions:
// those wait until it shows.
void Component::redrawMenuBar()
{
    HWND window = form_.handle();
    if (!window || !containingMenu() || containingMenu() != GetMenu(window)) return;
    if (IsWindowVisible(window))
        DrawMenuBar(window);
    else
        form_.menuBarChanged_ = true;
}

} // namespace forms
