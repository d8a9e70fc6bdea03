#include "app/shell.h"

#include <shellapi.h>

#include "app/winText.h"

namespace {

std::function<void(const std::string&)>& hook()
{
    static std::function<void(const std::string&)> instance;
    return instance;
}

} // namespace

void shellOpen(HWND owner, const std::string& target)
{
    if (hook()) {
        hook()(target);
        return;
    }
    ShellExecuteW(owner, L"open", toWide(target).c_str(), nullptr, nullptr, SW_SHOW);
}

void setShellOpenHook(std::function<void(const std::string& target)> newHook)
{
    hook() = std::move(newHook);
}
