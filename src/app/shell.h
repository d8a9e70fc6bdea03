// Opening documents and addresses with the user's associated program: the
// one place where the program hands something to the shell.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// ShellExecute with the verb "open" and SW_SHOW; the result is not looked at.
void shellOpen(HWND owner, const std::string& target);
// Tests take the targets instead of starting a browser.
void setShellOpenHook(std::function<void(const std::string& target)> hook);
