/*
 * Fetches the system's text for an error code, trims its end and converts it to UTF-8, with the
 * bare number as fallback.
 */
#include "base/systemError.h"

#include <windows.h>

#include "base/winText.h"

std::string systemErrorMessage(unsigned long code)
{
    // FormatMessageW allocates this buffer itself, so the text is copied before LocalFree.
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length && buffer ? std::wstring(buffer, length) : std::wstring();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
    if (text.empty()) return "error " + std::to_string(code);
    return toUtf8(text);
}
