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

namespace {

bool owned(DWORD waited)
{
    return waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

} // namespace

InstanceClaim::InstanceClaim()
{
    std::wstring name = L"Local\\";
    name += programNameWide;
    name += L".SingleInstance";
    mutex_ = CreateMutexW(nullptr, FALSE, name.c_str());
    // Owned, not merely made: an instance that has let it go (its window
    // closed) no longer holds back a later one, however long it takes to end.
    first_ = mutex_ == nullptr || owned(WaitForSingleObject(mutex_, 0));
}

InstanceClaim::~InstanceClaim()
{
    release();
    if (mutex_) CloseHandle(mutex_);
}

void InstanceClaim::release()
{
    if (!mutex_ || !first_) return;
    SetWindowTextW(forms::Application::instance().handle(), L"");
    ReleaseMutex(mutex_);
    first_ = false;
}

HWND InstanceClaim::awaitRunningInstance(DWORD milliseconds)
{
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    for (;;) {
        if (HWND found = findRunningInstance()) return found;
        if (mutex_ && owned(WaitForSingleObject(mutex_, 50))) {
            first_ = true;
            return nullptr;
        }
        if (GetTickCount64() >= deadline) return nullptr;
    }
}
