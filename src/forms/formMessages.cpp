// The window procedure of a form and the library's handling of its messages.
#include "forms/formsInternal.h"

#include <exception>

namespace forms {

// One brush per colour, kept for the life of the program.
static HBRUSH solidBrush(COLORREF colour)
{
    static std::vector<std::pair<COLORREF, HBRUSH>> brushes;
    for (const auto& [known, brush] : brushes)
        if (known == colour) return brush;
    brushes.emplace_back(colour, CreateSolidBrush(colour));
    return brushes.back().second;
}

bool Form::handleMessage(UINT, WPARAM, LPARAM, LRESULT&)
{
    return false;
}

// No exception leaves a handler: the error box shows it and the program goes on.
void Form::click(Component& component)
{
    click(component, component.onClick);
}

void Form::click(Component& component, const Handler& handler)
{
    if (!handler) return;
    try {
        handler(component);
    } catch (const std::exception& error) {
        showError(error.what());
    } catch (...) {
        showError("Unknown error");
    }
}

LRESULT CALLBACK Form::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form) return DefWindowProcW(window, message, wParam, lParam);
    try {
        LRESULT result = 0;
        if (form->handleMessage(message, wParam, lParam, result)) return result;
        return form->dispatch(message, wParam, lParam);
    } catch (const std::exception& error) {
        showError(error.what());
    } catch (...) {
        showError("Unknown error");
    }
    return 0;
}

void Form::drawItem(const DRAWITEMSTRUCT& item)
{
    Component* component = componentByHandle(item.hwndItem);
    if (!component || !component->onDrawItem) return;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    if (item.itemID != static_cast<UINT>(-1)) {
        SelectObject(item.hDC, reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
        SetBkColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        component->onDrawItem(*component, static_cast<int>(item.itemID), item.rcItem, selected, item.hDC);
    }
    if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &item.rcItem);
}

LRESULT Form::dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: {
        const UINT code = HIWORD(wParam);
        if (lParam == 0) {
            if (code != 0 && code != 1) break;
            for (auto& component : components_)
                if (component->kind() == Kind::menuItem && component->commandId_ == LOWORD(wParam)) {
                    click(*component);
                    return 0;
                }
            break;
        }
        Component* component = componentByHandle(reinterpret_cast<HWND>(lParam));
        if (!component) break;
        const Kind kind = component->kind();
        const bool clicked = ((kind == Kind::pushButton || kind == Kind::checkBox || kind == Kind::radioButton) &&
                              code == BN_CLICKED) ||
                             (kind == Kind::listBox && code == LBN_SELCHANGE) ||
                             (kind == Kind::comboBox && code == CBN_SELCHANGE) ||
                             ((kind == Kind::label || kind == Kind::image) && code == STN_CLICKED);
        if (clicked) click(*component);
        if ((kind == Kind::edit || kind == Kind::memo) && code == EN_CHANGE) click(*component, component->onChange);
        return 0;
    }
    case modalShownMessage:
        if (modalHook()) modalHook()(*this);
        return 0;
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        for (auto& component : components_)
            if (component->commandId_ == item->CtlID && component->def_.itemHeight > 0) {
                item->itemHeight = static_cast<UINT>(component->def_.itemHeight);
                return TRUE;
            }
        break;
    }
    case WM_DRAWITEM:
        drawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_CONTEXTMENU: {
        Component* control = componentByHandle(reinterpret_cast<HWND>(wParam));
        Component* menu = control ? findComponent(control->def_.popupMenu) : nullptr;
        if (!menu || !menu->menu()) break;
        if (control->onContextPopup) click(*control, control->onContextPopup);
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (lParam == -1) { // from the keyboard: beside the control
            RECT rect;
            GetWindowRect(control->handle(), &rect);
            at = {rect.left + 8, rect.top + 8};
        }
        TrackPopupMenu(menu->menu(), TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, handle_, nullptr);
        return 0;
    }
    case WM_CTLCOLORSTATIC: {
        Component* component = componentByHandle(reinterpret_cast<HWND>(lParam));
        HDC dc = reinterpret_cast<HDC>(wParam);
        COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
        if (component && component->def_.textColor != CLR_INVALID) text = component->def_.textColor;
        if (component && component->link_) text = RGB(0, 0, 255);
        SetTextColor(dc, text);
        if (component && component->def_.transparent) {
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
        }
        // The background of the control, else of the panel it lies on.
        COLORREF back = CLR_INVALID;
        for (Component* c = component; c && back == CLR_INVALID; c = c->parent_) back = c->def_.backColor;
        if (back == CLR_INVALID) {
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        SetBkColor(dc, back);
        return reinterpret_cast<LRESULT>(solidBrush(back));
    }
    case WM_SETCURSOR: {
        Component* component = componentByHandle(reinterpret_cast<HWND>(wParam));
        if (component && component->link_) {
            SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
            return TRUE;
        }
        break;
    }
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        if (def_.minWidth > 0) info->ptMinTrackSize.x = def_.minWidth;
        if (def_.minHeight > 0) info->ptMinTrackSize.y = def_.minHeight;
        return 0;
    }
    case WM_MOUSEACTIVATE:
        if (onMouseActivate) onMouseActivate();
        break;
    case WM_ACTIVATE:
        // The focus comes back to the control that had it, or goes to the
        // first visible, enabled tab stop.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(handle_, focus)) savedFocus_ = focus;
        } else if (!IsIconic(handle_)) {
            HWND target = savedFocus_ && IsWindow(savedFocus_) && IsWindowEnabled(savedFocus_) &&
                                  IsWindowVisible(savedFocus_)
                              ? savedFocus_
                              : GetNextDlgTabItem(handle_, nullptr, FALSE);
            if (target) SetFocus(target);
        }
        return 0;
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) layout(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_CLOSE:
        if (onCloseQuery && !onCloseQuery()) return 0;
        if (onClose) onClose();
        close();
        if (Application::instance().mainForm() == this) Application::instance().terminate();
        return 0;
    default: break;
    }
    return DefWindowProcW(handle_, message, wParam, lParam);
}

} // namespace forms
