// What the files of the form library share among themselves; only
// src/forms/*.cpp include it.
#pragma once

#include "forms/forms.h"

#include <exception>
#include <functional>
#include <string>

namespace forms {

// Posted to a modal window once it shows, to run the test hook.
inline constexpr UINT modalShownMessage = WM_APP + 7;

// Posted to a window to look at its focus once the handler that may have
// lost it has returned (registered: no window of the program takes it for
// one of its own messages).
UINT focusCheckMessage();

// The hook setModalHook sets.
std::function<void(Form&)>& modalHook();

inline bool isMenuKind(Kind kind)
{
    return kind == Kind::mainMenu || kind == Kind::popupMenu || kind == Kind::menuItem;
}

inline bool isContainer(Kind kind)
{
    return kind == Kind::groupBox || kind == Kind::panel;
}

std::wstring windowText(HWND window);

// The outer rectangle of a window whose client area is rect, with the frame
// of that DPI where the system can tell it.
void adjustWindowRect(RECT& rect, DWORD style, bool menu, DWORD exStyle, UINT dpi);
// The system's status-bar font, made for that DPI.
HFONT statusBarFont(UINT dpi);
// A length of the 96-dpi design at that DPI.
inline int scaleTo(int designLength, UINT dpi)
{
    return MulDiv(designLength, static_cast<int>(dpi), 96);
}

// Runs an action of the program so that no exception leaves it: the error
// box shows the exception and the program goes on. False when there was one.
template <typename Action>
bool runShowingErrors(Action&& action)
{
    try {
        action();
        return true;
    } catch (const std::exception& error) {
        showError(error.what());
    } catch (...) {
        showError("Unknown error");
    }
    return false;
}

} // namespace forms
