// The window procedure of a form and the library's handling of its messages.
#include "forms/formsInternal.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>

namespace forms {

namespace {

// One brush per colour, kept for the life of the program.
HBRUSH solidBrush(COLORREF colour)
{
    static std::vector<std::pair<COLORREF, HBRUSH>> brushes;
    for (const auto& [known, brush] : brushes)
        if (known == colour) return brush;
    brushes.emplace_back(colour, CreateSolidBrush(colour));
    return brushes.back().second;
}

// The notifications that are a click of a control of that kind: a button
// pressed, a row or an entry chosen, a label or an image clicked.
bool isClick(Kind kind, UINT code)
{
    switch (kind) {
    case Kind::pushButton:
    case Kind::checkBox:
    case Kind::radioButton: return code == BN_CLICKED;
    case Kind::listBox: return code == LBN_SELCHANGE;
    case Kind::comboBox: return code == CBN_SELCHANGE;
    case Kind::label:
    case Kind::image: return code == STN_CLICKED;
    default: return false;
    }
}

} // namespace

// The library's handling of the messages of a form's window: one function for
// each message or family of messages. Each gives the message's result, or
// nothing to leave the message to the system's default handling.
struct FormMessages {
    using Result = std::optional<LRESULT>;

    static Result command(Form& form, WPARAM wParam, LPARAM lParam);
    static Result notify(Form& form, WPARAM wParam, LPARAM lParam);
    static Result modalShown(Form& form, WPARAM, LPARAM);
    static Result measureItem(Form& form, WPARAM, LPARAM lParam);
    static Result drawItem(Form& form, WPARAM, LPARAM lParam);
    static Result contextMenu(Form& form, WPARAM wParam, LPARAM lParam);
    static Result colorStatic(Form& form, WPARAM wParam, LPARAM lParam);
    static Result setCursor(Form& form, WPARAM wParam, LPARAM);
    static Result minMaxInfo(Form& form, WPARAM, LPARAM lParam);
    static Result mouseActivate(Form& form, WPARAM, LPARAM);
    static Result activate(Form& form, WPARAM wParam, LPARAM);
    static Result size(Form& form, WPARAM wParam, LPARAM lParam);
    static Result dpiChanged(Form& form, WPARAM wParam, LPARAM lParam);
    static Result closeRequest(Form& form, WPARAM, LPARAM);

private:
    static Result menuCommand(Form& form, UINT id, UINT code);
    static Result controlCommand(Form& form, HWND control, UINT code);
    static COLORREF backColor(const Component* component);
};

namespace {

// Which handler takes a message; the others go to DefWindowProcW.
struct Route {
    UINT message;
    FormMessages::Result (*handle)(Form& form, WPARAM wParam, LPARAM lParam);
};

const Route routes[] = {
    {WM_COMMAND, FormMessages::command},
    {WM_NOTIFY, FormMessages::notify},
    {modalShownMessage, FormMessages::modalShown},
    {WM_MEASUREITEM, FormMessages::measureItem},
    {WM_DRAWITEM, FormMessages::drawItem},
    {WM_CONTEXTMENU, FormMessages::contextMenu},
    {WM_CTLCOLORSTATIC, FormMessages::colorStatic},
    {WM_SETCURSOR, FormMessages::setCursor},
    {WM_GETMINMAXINFO, FormMessages::minMaxInfo},
    {WM_MOUSEACTIVATE, FormMessages::mouseActivate},
    {WM_ACTIVATE, FormMessages::activate},
    {WM_SIZE, FormMessages::size},
    {WM_DPICHANGED, FormMessages::dpiChanged},
    {WM_CLOSE, FormMessages::closeRequest},
};

} // namespace

bool Form::handleMessage(UINT, WPARAM, LPARAM, LRESULT&)
{
    return false;
}

// No exception leaves a handler: the error box shows it and the program goes on.
void Form::click(Component& component)
{
    const bool command = component.kind() == Kind::pushButton || component.kind() == Kind::menuItem;
    if (!command) {
        click(component, component.onClick);
        return;
    }
    // A command posted again (or a second one) while the first still runs
    // would open a dialog inside the first one's loop.
    if (commandRunning_) return;
    commandRunning_ = true;
    click(component, component.onClick);
    commandRunning_ = false;
}

void Form::click(Component& component, const Handler& handler)
{
    if (handler) runShowingErrors([&] { handler(component); });
}

LRESULT CALLBACK Form::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form) return DefWindowProcW(window, message, wParam, lParam);
    // A menu runs a loop of its own: watched handles are looked at meanwhile.
    if (message == WM_ENTERMENULOOP) Application::instance().enterForeignLoop();
    if (message == WM_EXITMENULOOP) Application::instance().leaveForeignLoop();
    // The hints are made when the pointer first comes over the window: its
    // own mouse messages (those over a disabled control among them) and the
    // cursor question, which a control passes on to its parent first.
    const bool mouse = message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
    if ((mouse || message == WM_SETCURSOR) && !form->hintsMade_) form->tooltip();
    // The hints over disabled controls are areas of this window.
    if (form->tooltip_ && mouse) {
        MSG relayed{window, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}};
        const DWORD position = GetMessagePos();
        relayed.pt = {static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
        SendMessageW(form->tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
    }
    LRESULT result = 0;
    const bool handled = runShowingErrors([&] {
        if (!form->handleMessage(message, wParam, lParam, result)) result = form->dispatch(message, wParam, lParam);
    });
    return handled ? result : 0;
}

LRESULT Form::dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == focusCheckMessage()) {
        focusCheckPosted_ = false;
        keepFocusUsable();
        return 0;
    }
    for (const Route& route : routes) {
        if (route.message != message) continue;
        if (const FormMessages::Result result = route.handle(*this, wParam, lParam)) return *result;
        break;
    }
    return DefWindowProcW(handle_, message, wParam, lParam);
}

// A menu item chosen (from its menu or by an accelerator) or a control's notification.
FormMessages::Result FormMessages::command(Form& form, WPARAM wParam, LPARAM lParam)
{
    const UINT code = HIWORD(wParam);
    if (lParam == 0) return menuCommand(form, LOWORD(wParam), code);
    return controlCommand(form, reinterpret_cast<HWND>(lParam), code);
}

// A check list's control asks for what a row shows; a click on a row's
// check box or the space bar flips it. The rows and their check boxes are
// the component's: the control keeps none of them.
FormMessages::Result FormMessages::notify(Form& form, WPARAM, LPARAM lParam)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header) return std::nullopt;
    Component* component = form.componentByHandle(header->hwndFrom);
    if (!component || component->kind() != Kind::checkList) return std::nullopt;
    switch (header->code) {
    case LVN_GETDISPINFOW: {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(lParam);
        LVITEMW& item = info->item;
        if (item.iItem < 0 || item.iItem >= component->rowCount()) return 0;
        if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
            const std::wstring text = component->cellText(static_cast<size_t>(item.iItem),
                                                          static_cast<size_t>(std::max(item.iSubItem, 0)));
            const size_t length = std::min(text.size(), static_cast<size_t>(item.cchTextMax - 1));
            text.copy(item.pszText, length);
            item.pszText[length] = L'\0';
        }
        if ((item.mask & LVIF_STATE) && item.iSubItem == 0) {
            // State picture 2 is the ticked box, 1 the empty one.
            item.state = (item.state & ~LVIS_STATEIMAGEMASK) |
                         INDEXTOSTATEIMAGEMASK(component->rowChecked(item.iItem) ? 2 : 1);
            item.stateMask |= LVIS_STATEIMAGEMASK;
        }
        return 0;
    }
    case NM_CLICK:
    case NM_DBLCLK: {
        if (!component->enabled()) return 0;
        LVHITTESTINFO hit{};
        hit.pt = reinterpret_cast<const NMITEMACTIVATE*>(lParam)->ptAction;
        const auto row = static_cast<int>(SendMessageW(component->handle(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
        if (row >= 0 && (hit.flags & LVHT_ONITEMSTATEICON)) component->toggleRow(row);
        return 0;
    }
    case LVN_KEYDOWN: {
        if (reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey != VK_SPACE) return 0;
        const auto row = static_cast<int>(SendMessageW(component->handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                                       LVNI_FOCUSED));
        if (row >= 0) component->toggleRow(row);
        return 0;
    }
    default: return std::nullopt;
    }
}

FormMessages::Result FormMessages::menuCommand(Form& form, UINT id, UINT code)
{
    if (code != 0 && code != 1) return std::nullopt;
    for (auto& component : form.components_)
        if (component->kind() == Kind::menuItem && component->commandId_ == id) {
            form.click(*component);
            return 0;
        }
    return std::nullopt;
}

FormMessages::Result FormMessages::controlCommand(Form& form, HWND control, UINT code)
{
    Component* component = form.componentByHandle(control);
    if (!component) return std::nullopt;
    const Kind kind = component->kind();
    if (isClick(kind, code)) form.click(*component);
    if ((kind == Kind::edit || kind == Kind::memo) && code == EN_CHANGE) form.click(*component, component->onChange);
    return 0;
}

FormMessages::Result FormMessages::modalShown(Form& form, WPARAM, LPARAM)
{
    if (modalHook()) modalHook()(form);
    return 0;
}

// The row height of an owner-drawn list box.
FormMessages::Result FormMessages::measureItem(Form& form, WPARAM, LPARAM lParam)
{
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    for (auto& component : form.components_)
        if (component->commandId_ == item->CtlID && component->def_.itemHeight > 0) {
            item->itemHeight = static_cast<UINT>(component->def_.itemHeight);
            return TRUE;
        }
    return std::nullopt;
}

// A row of an owner-drawn list box, drawn by its draw handler on a prepared surface.
FormMessages::Result FormMessages::drawItem(Form& form, WPARAM, LPARAM lParam)
{
    const DRAWITEMSTRUCT& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    Component* component = form.componentByHandle(item.hwndItem);
    if (!component || !component->onDrawItem) return TRUE;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    if (item.itemID != static_cast<UINT>(-1)) {
        SelectObject(item.hDC, reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
        SetBkColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        component->onDrawItem(*component, static_cast<int>(item.itemID), item.rcItem, selected, item.hDC);
    }
    if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &item.rcItem);
    return TRUE;
}

namespace {

// Where a menu asked for from the keyboard opens over a control: at the
// lower-left corner of a list's selected row, within the list's client
// area; at the client area's top-left corner when no row is selected or the
// selected one is scrolled out of view. In screen coordinates.
POINT keyboardMenuPoint(const Component& control)
{
    HWND handle = control.handle();
    RECT client;
    GetClientRect(handle, &client);
    RECT row{};
    bool haveRow = false;
    if (control.kind() == Kind::listBox) {
        const LRESULT selected = SendMessageW(handle, LB_GETCURSEL, 0, 0);
        haveRow = selected != LB_ERR &&
                  SendMessageW(handle, LB_GETITEMRECT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(&row)) !=
                      LB_ERR;
    } else if (control.kind() == Kind::checkList) {
        const LRESULT selected = SendMessageW(handle, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
        row.left = LVIR_BOUNDS;
        haveRow = selected >= 0 &&
                  SendMessageW(handle, LVM_GETITEMRECT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(&row));
    }
    RECT shown{};
    POINT at{client.left, client.top};
    if (haveRow && IntersectRect(&shown, &row, &client)) at = {shown.left, shown.bottom - 1};
    ClientToScreen(handle, &at);
    return at;
}

} // namespace

// A control's popup menu, at the mouse or, asked for from the keyboard
// (Shift+F10, the menu key), at the control's selected row.
FormMessages::Result FormMessages::contextMenu(Form& form, WPARAM wParam, LPARAM lParam)
{
    Component* control = form.componentByHandle(reinterpret_cast<HWND>(wParam));
    Component* menu = control ? form.findComponent(control->def_.popupMenu) : nullptr;
    if (!menu || !menu->menu()) return std::nullopt;
    if (control->onContextPopup) form.click(*control, control->onContextPopup);
    POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    if (lParam == -1) at = keyboardMenuPoint(*control);
    TrackPopupMenu(menu->menu(), TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, form.handle_, nullptr);
    return 0;
}

// The colours of a label, an image or a panel.
FormMessages::Result FormMessages::colorStatic(Form& form, WPARAM wParam, LPARAM lParam)
{
    const Component* component = form.componentByHandle(reinterpret_cast<HWND>(lParam));
    HDC dc = reinterpret_cast<HDC>(wParam);
    COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    if (component && component->def_.textColor != CLR_INVALID) text = component->def_.textColor;
    if (component && component->link_) text = RGB(0, 0, 255);
    SetTextColor(dc, text);
    if (component && component->def_.transparent) {
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    }
    const COLORREF back = backColor(component);
    if (back == CLR_INVALID) {
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    SetBkColor(dc, back);
    return reinterpret_cast<LRESULT>(solidBrush(back));
}

// The background of the control, else of the panel it lies on; CLR_INVALID for none.
COLORREF FormMessages::backColor(const Component* component)
{
    COLORREF back = CLR_INVALID;
    for (const Component* c = component; c && back == CLR_INVALID; c = c->parent_) back = c->def_.backColor;
    return back;
}

// The hand pointer over a link.
FormMessages::Result FormMessages::setCursor(Form& form, WPARAM wParam, LPARAM)
{
    Component* component = form.componentByHandle(reinterpret_cast<HWND>(wParam));
    if (!component || !component->link_) return std::nullopt;
    SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
    return TRUE;
}

FormMessages::Result FormMessages::minMaxInfo(Form& form, WPARAM, LPARAM lParam)
{
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    const SIZE minimum = form.minimumSize();
    if (minimum.cx > 0) info->ptMinTrackSize.x = minimum.cx;
    if (minimum.cy > 0) info->ptMinTrackSize.y = minimum.cy;
    return 0;
}

// Tells the window's handler; the system then activates as usual.
FormMessages::Result FormMessages::mouseActivate(Form& form, WPARAM, LPARAM)
{
    if (form.onMouseActivate) form.onMouseActivate();
    return std::nullopt;
}

// The focus comes back to the control that had it, or goes where a lost
// focus goes (the preferred control, else the first visible, enabled tab stop).
FormMessages::Result FormMessages::activate(Form& form, WPARAM wParam, LPARAM)
{
    HWND window = form.handle_;
    if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(window, focus)) form.savedFocus_ = focus;
    } else if (!IsIconic(window)) {
        HWND saved = form.savedFocus_;
        HWND target = saved && IsWindow(saved) && IsWindowEnabled(saved) && IsWindowVisible(saved)
                          ? saved
                          : form.fallbackFocus();
        if (target) SetFocus(target);
    }
    return 0;
}

FormMessages::Result FormMessages::size(Form& form, WPARAM wParam, LPARAM lParam)
{
    if (wParam != SIZE_MINIMIZED) form.layout(LOWORD(lParam), HIWORD(lParam));
    return 0;
}

// The window moved to a monitor of another DPI (or that monitor's DPI
// changed): everything is scaled again from the design, in the rectangle the
// system suggests for the new DPI.
FormMessages::Result FormMessages::dpiChanged(Form& form, WPARAM wParam, LPARAM lParam)
{
    form.changeDpi(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
    return 0;
}

// The close box or WM_CLOSE: the window's handlers may keep it open; closing
// the main window ends the program.
FormMessages::Result FormMessages::closeRequest(Form& form, WPARAM, LPARAM)
{
    if (form.onCloseQuery && !form.onCloseQuery()) return 0;
    if (form.onClose) form.onClose();
    form.close();
    if (Application::instance().mainForm() == &form) Application::instance().terminate();
    return 0;
}

} // namespace forms
