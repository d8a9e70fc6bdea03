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
