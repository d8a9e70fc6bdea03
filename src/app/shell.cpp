/*
 * Hands a target to the shell's open call, looked up at run time, unless a hook is installed: then
 * the hook gets the call and nothing is launched here.
 */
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
