/*
 * Finds an earlier copy by window class and title, and uses a named mutex to tell which copy came
 * first.
 */
#include "app/singleInstance.h"

#include <string>

#include "app/programInfo.h"
#include "forms/forms.h"

HWND findRunningInstance()
{
    auto& application = forms::Application::instance();
    application.setTitle("");
    wchar_t className[256] = {};
    HWND found = nullptr;
    if (GetClassNameW(application.handle(), className, 256) > 0) found = FindWindowW(className, programNameWide);
    // The title goes back on both outcomes, or a later copy could not find this window by it.
    application.setTitle(programName);
    return found;
}

void activateRunningInstance(HWND window)
{
    ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    forms::Application::instance().terminate();
}

InstanceClaim::InstanceClaim()
{
    std::wstring name = L"Local\\";
    name += programNameWide;
    name += L".SingleInstance";
    mutex_ = CreateMutexW(nullptr, FALSE, name.c_str());
    // GetLastError has to follow CreateMutexW directly; a failed creation counts as first.
    first_ = mutex_ == nullptr || GetLastError() != ERROR_ALREADY_EXISTS;
}

InstanceClaim::~InstanceClaim()
{
    if (mutex_) CloseHandle(mutex_);
}

HWND awaitRunningInstance(DWORD milliseconds)
{
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    for (;;) {
        if (HWND found = findRunningInstance()) return found;
        // Checked after a search, so 0 milliseconds still gives one look.
        if (GetTickCount64() >= deadline) return nullptr;
        Sleep(50);
    }
}
