// Opening documents and addresses with the user's associated program: the
// one place where the program hands something to the shell.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// ShellExecute with the verb "open" and SW_SHOW, no working folder, and the
// parameters when there are any; the result is not looked at.
void shellOpen(HWND owner, const std::string& target, const std::string& parameters = {});
// Starts a program through the shell ("open", SW_SHOW), which asks for
// elevation where the program needs it; the shell shows no error box of its
// own. 0 when it started, else the system's error (ERROR_CANCELLED when the
// user declined). Not taken by the hooks below: tests start real programs.
unsigned long shellStart(HWND owner, const std::string& program, const std::string& parameters);
// Tests take the targets instead of starting a browser.
void setShellOpenHook(std::function<void(const std::string& target)> hook);
// The same, with the parameters too; replaces the hook above, and the other way round.
void setShellOpenHookWithParameters(
    std::function<void(const std::string& target, const std::string& parameters)> hook);
