#include "app/singleInstance.h"

#include "app/programInfo.h"
#include "forms/forms.h"

HWND findRunningInstance()
{
    auto& application = forms::Application::instance();
    application.setTitle("");
    wchar_t className[256] = {};
    HWND found = nullptr;
    if (GetClassNameW(application.handle(), className, 256) > 0) found = FindWindowW(className, programNameWide);
    application.setTitle(programName);
    return found;
}

void activateRunningInstance(HWND window)
{
    ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    forms::Application::instance().terminate();
}
