#include "base/systemLibrary.h"

#include <string>

FARPROC systemProcedure(const wchar_t* library, const char* name)
{
    // By its full path: a library of the same name beside the program (a
    // USB stick's folder, say) is never the one loaded.
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    const std::wstring path = std::wstring(folder, length) + L"\\" + library;
    HMODULE module = LoadLibraryW(path.c_str());
    return module ? GetProcAddress(module, name) : nullptr;
}
