// The keyboard: menu shortcuts, Enter and Escape, key handlers, type-ahead
// in list boxes.
#include "forms/formsInternal.h"

#include <climits>
#include <cstdlib>

namespace forms {

void Form::selectRow(Component& listBox, int index)
{
    SendMessageW(listBox.handle(), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    click(listBox);
}

// Characters typed within 500 ms of each other form a prefix; the first row
// that begins with it, without regard to case, is selected.
void Form::typeAhead(Component& listBox, wchar_t key)
{
    const DWORD now = GetTickCount();
    if (key == L'\b') {
        if (!listBox.typedPrefix_.empty()) listBox.typedPrefix_.pop_back();
    } else {
        if (now - listBox.lastTyped_ >= 500) listBox.typedPrefix_.clear();
        listBox.typedPrefix_ += key;
    }
    listBox.lastTyped_ = now;
    if (SendMessageW(listBox.handle(), LB_GETCOUNT, 0, 0) <= 0) return;
    LRESULT row = 0;
    if (!listBox.typedPrefix_.empty()) {
        row = SendMessageW(listBox.handle(), LB_FINDSTRING, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(listBox.typedPrefix_.c_str()));
        if (row == LB_ERR) return;
    }
    selectRow(listBox, static_cast<int>(row));
}

WORD shortcutKey(std::string_view text, BYTE& modifiers)
{
    modifiers = 0;
    for (;;) {
        if (text.substr(0, 5) == "Ctrl+") {
            modifiers |= FCONTROL;
            text.remove_prefix(5);
        } else if (text.substr(0, 6) == "Shift+") {
            modifiers |= FSHIFT;
            text.remove_prefix(6);
        } else if (text.substr(0, 4) == "Alt+") {
            modifiers |= FALT;
            text.remove_prefix(4);
        } else {
            break;
        }
    }
    if (text == "Del") return VK_DELETE;
    if (text == "Ins") return VK_INSERT;
    if (text == "Enter") return VK_RETURN;
    if (text == "Esc") return VK_ESCAPE;
    if (text.size() >= 2 && text[0] == 'F') {
        const int number = std::atoi(std::string(text.substr(1)).c_str());
        if (number >= 1 && number <= 24) return static_cast<WORD>(VK_F1 + number - 1);
    }
    if (text.size() == 1 && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= '0' && text[0] <= '9')))
        return static_cast<WORD>(text[0]);
    return 0;
}

// Finds the menu item whose shortcut is this key and runs it. The items of
// a control's popup menu come first and only while that control has the
// focus; the main menu's anywhere in the window. A disabled item's shortcut
// is consumed and does nothing.
bool Form::runShortcut(WORD key, Component* focused)
{
    BYTE modifiers = 0;
    if (GetKeyState(VK_CONTROL) < 0) modifiers |= FCONTROL;
    if (GetKeyState(VK_SHIFT) < 0) modifiers |= FSHIFT;
    if (GetKeyState(VK_MENU) < 0) modifiers |= FALT;

    auto rootMenu = [](Component* item) {
        while (item && item->kind() == Kind::menuItem) item = item->parent();
        return item;
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (auto& item : components_) {
            if (item->kind() != Kind::menuItem || item->shortcut().empty() || !item->visible()) continue;
            BYTE itemModifiers = 0;
            if (shortcutKey(item->shortcut(), itemModifiers) != key || itemModifiers != modifiers) continue;
            Component* menu = rootMenu(item.get());
            if (!menu) continue;
            const bool popup = menu->kind() == Kind::popupMenu;
            if (popup != (pass == 0)) continue;
            if (popup && !(focused && sameName(focused->def_.popupMenu, menu->name()))) continue;
            if (item->enabled()) click(*item);
            return true;
        }
    }
    return false;
}

bool Form::preTranslate(MSG& message)
{
    Component* focused = componentByHandle(message.hwnd);
    if (!focused && message.hwnd && GetParent(message.hwnd) != handle_)
        focused = componentByHandle(GetParent(message.hwnd)); // the edit inside a combo box
    switch (message.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        const WORD key = static_cast<WORD>(message.wParam);
        if (runShortcut(key, focused)) return true;
        // The menu key opens the control's popup menu here, as the system's
        // default handling does for Shift+F10: not every system's does it
        // for the menu key (Wine's does not). Its release is taken too.
        if (key == VK_APPS && focused && !focused->def_.popupMenu.empty()) {
            SendMessageW(handle_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(focused->handle()), -1);
            return true;
        }
        const bool modified = GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_MENU) < 0;
        if (key == VK_ESCAPE || (key == VK_RETURN && !modified)) return enterOrEscape(key, focused);
        return false;
    }
    case WM_CHAR: {
        if (!focused) return false;
        wchar_t character = static_cast<wchar_t>(message.wParam);
        if (focused->onKeyPress) {
            focused->onKeyPress(*focused, character);
            if (character == 0) return true;
            message.wParam = character;
        }
        if (focused->kind() == Kind::listBox && (character >= L' ' || character == L'\b')) {
            typeAhead(*focused, character);
            return true;
        }
        return false;
    }
    case WM_KEYUP:
        if (message.wParam == VK_APPS && focused && !focused->def_.popupMenu.empty()) return true; // opened on the press
        if (focused && focused->onKeyUp) {
            DispatchMessageW(&message);
            focused->onKeyUp(*focused, static_cast<WORD>(message.wParam));
            return true;
        }
        return false;
    default: return false;
    }
}

// Enter and Escape go to the focused control's key handler first, which may
// swallow them. Escape goes no further (there is no cancel button); Enter
// clicks the focused button, stays in a memo, and else clicks the default button.
bool Form::enterOrEscape(WORD key, Component* focused)
{
    wchar_t character = key == VK_ESCAPE ? L'\x1b' : L'\r';
    if (focused && focused->onKeyPress) {
        focused->onKeyPress(*focused, character);
        if (character == 0) return true;
    }
    if (key == VK_ESCAPE) return true; // no cancel button here
    if (focused && focused->kind() == Kind::pushButton) {
        if (focused->enabled()) click(*focused);
        return true;
    }
    if (focused && focused->kind() == Kind::memo) return false;
    if (Component* target = defaultButton()) click(*target);
    return true;
}

// The first enabled, visible default button in tab order.
Component* Form::defaultButton() const
{
    Component* target = nullptr;
    int targetOrder = INT_MAX;
    for (const auto& component : components_)
        if (component->kind() == Kind::pushButton && component->def_.defaultButton && component->enabled() &&
            component->visible() && component->def_.tabOrder < targetOrder) {
            target = component.get();
            targetOrder = component->def_.tabOrder;
        }
    return target;
}

} // namespace forms
