#include "app/shell.h"

#include <shellapi.h>

#include "base/systemLibrary.h"
#include "base/winText.h"

namespace {

using Hook = std::function<void(const std::string& target, const std::string& parameters)>;

Hook& hook()
{
    static Hook instance;
    return instance;
}

} // namespace

void shellOpen(HWND owner, const std::string& target, const std::string& parameters)
{
    if (hook()) {
        hook()(target, parameters);
        return;
    }
    static const auto shellExecute = systemFunction<decltype(ShellExecuteW)>(L"shell32.dll", "ShellExecuteW");
    if (!shellExecute) return;
    const std::wstring wideParameters = toWide(parameters);
    shellExecute(owner, L"open", toWide(target).c_str(), wideParameters.empty() ? nullptr : wideParameters.c_str(),
                  nullptr, SW_SHOW);
}

unsigned long shellStart(HWND owner, const std::string& program, const std::string& parameters)
{
    static const auto shellExecuteEx = systemFunction<decltype(ShellExecuteExW)>(L"shell32.dll", "ShellExecuteExW");
    if (!shellExecuteEx) return GetLastError();
    const std::wstring file = toWide(program), wideParameters = toWide(parameters);
    SHELLEXECUTEINFOW start{};
    start.cbSize = sizeof start;
    start.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    start.hwnd = owner;
    start.lpVerb = L"open";
    start.lpFile = file.c_str();
    start.lpParameters = wideParameters.empty() ? nullptr : wideParameters.c_str();
    start.nShow = SW_SHOW;
    if (shellExecuteEx(&start)) return 0;
    const DWORD error = GetLastError();
    return error ? error : ERROR_FILE_NOT_FOUND;
}

void setShellOpenHook(std::function<void(const std::string& target)> newHook)
{
    // An empty function has to clear the slot: wrapped in the lambda below it would still test as
    // set, and the next shellOpen would throw std::bad_function_call.
    if (!newHook) {
        hook() = nullptr;
        return;
    }
    hook() = [targetHook = std::move(newHook)](const std::string& target, const std::string&) { targetHook(target); };
}

void setShellOpenHookWithParameters(Hook newHook)
{
    hook() = std::move(newHook);
}
