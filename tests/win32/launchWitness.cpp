// A stand-in for an entry's uninstaller in the launch tests. It first
// appends one line to the file that the environment variable
// VARNOLET_WITNESS_LOG names: its own path, a tab and its command line
// (UTF-8). Then it acts on its arguments:
//   /remove NAME  deletes the Uninstall entry NAME, as an uninstaller does
//   /busy MS      stays busy that long without ever reading its messages,
//                 so that it never becomes idle for input
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

void appendToLog()
{
    wchar_t log[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"VARNOLET_WITNESS_LOG", log, MAX_PATH)) return;
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring line = std::wstring(path) + L"\t" + GetCommandLineW() + L"\r\n";
    std::string bytes(static_cast<size_t>(line.size() * 3), '\0');
    bytes.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()),
                                                         bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr)));
    HANDLE file = CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    appendToLog();
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; arguments && i + 1 < count; ++i) {
        const std::wstring argument = arguments[i], value = arguments[i + 1];
        if (argument == L"/remove") {
            // The entry as the machine's 64-bit view holds it, whichever build this is.
            const std::wstring path = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + value;
            HKEY key;
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &key) == 0) {
                RegDeleteTreeW(key, nullptr);
                RegCloseKey(key);
                RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), KEY_WOW64_64KEY, 0);
            }
        } else if (argument == L"/busy")
            Sleep(static_cast<DWORD>(std::stoul(value)));
    }
    LocalFree(arguments);
    return 0;
}
