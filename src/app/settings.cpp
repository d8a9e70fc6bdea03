#include "app/settings.h"

#include <climits>

#include <algorithm>

#include "base/profileText.h"
#include "base/winText.h"

namespace {

constexpr const char* mainSection = "main";
constexpr const char* optionsSection = "options";

std::string moduleFileName()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return toUtf8(buffer);
        }
        buffer.resize(buffer.size() * 2); // cut short: try again with more room
    }
}

} // namespace

std::string executableFolder()
{
    const std::string fileName = moduleFileName();
    const auto slash = fileName.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

std::string settingsFilePath()
{
    return executableFolder() + exeBaseName(moduleFileName()) + ".settings";
}

Settings readSettings(const IniFile& file)
{
    const Settings defaults;
    Settings s;
    s.left = file.readInteger(mainSection, "left", defaults.left);
    s.top = file.readInteger(mainSection, "top", defaults.top);
    s.width = file.readInteger(mainSection, "width", defaults.width);
    s.height = file.readInteger(mainSection, "height", defaults.height);
    s.languageFile = file.readString(optionsSection, "language", defaults.languageFile);
    s.saveWindow = file.readBool(optionsSection, "saveWindow", defaults.saveWindow);
    s.hideHotfixes = file.readBool(optionsSection, "hideHotfixes", defaults.hideHotfixes);
    s.editCommands = file.readBool(optionsSection, "editCommands", defaults.editCommands);
    return s;
}

bool placeWindow(HWND window, const Settings& s)
{
    if (s.left == -1 || s.top == -1) return false;
    // A rectangle whose far edges do not fit the system's coordinates was
    // not stored by this program: the window is centred instead.
    const long long right = static_cast<long long>(s.left) + s.width;
    const long long bottom = static_cast<long long>(s.top) + s.height;
    if (right > INT_MAX || right < INT_MIN || bottom > INT_MAX || bottom < INT_MIN) return false;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    placement.flags = 0;
    placement.showCmd = 0; // SW_HIDE: the window is shown later
    placement.ptMinPosition = {0, 0};
    placement.ptMaxPosition = {0, 0};
    placement.rcNormalPosition = {s.left, s.top, static_cast<LONG>(right), static_cast<LONG>(bottom)};
    SetWindowPlacement(window, &placement);
    // The rectangle is in the system's own pixels. When it lies on a monitor
    // of another DPI than the one the window was made on, the first call moves
    // the window there and the window scales itself to that DPI, size and
    // all; the second gives it the stored rectangle again, unscaled.
    SetWindowPlacement(window, &placement);
    return true;
}

void centreWindow(HWND window)
{
    RECT rect;
    if (!GetWindowRect(window, &rect)) return;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    const RECT& work = monitor.rcWork;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // A window larger than the work area keeps its caption on screen.
    const int left = std::max(work.left, work.left + (work.right - work.left - width) / 2);
    const int top = std::max(work.top, work.top + (work.bottom - work.top - height) / 2);
    SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void writeSettings(const IniFile& file, HWND window, const Settings& s)
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(window, &placement);
    const RECT& normal = placement.rcNormalPosition;
    if (s.saveWindow) {
        file.writeInteger(mainSection, "left", normal.left);
        file.writeInteger(mainSection, "top", normal.top);
        file.writeInteger(mainSection, "width", normal.right - normal.left);
        file.writeInteger(mainSection, "height", normal.bottom - normal.top);
    } else {
        file.writeInteger(mainSection, "left", -1);
        file.writeInteger(mainSection, "top", -1);
        file.writeInteger(mainSection, "width", -1);
        file.writeInteger(mainSection, "height", -1);
    }
    file.writeString(optionsSection, "language", s.languageFile);
    file.writeBool(optionsSection, "saveWindow", s.saveWindow);
    file.writeBool(optionsSection, "hideHotfixes", s.hideHotfixes);
    file.writeBool(optionsSection, "editCommands", s.editCommands);
}
