/*
 * Converts text between UTF-8, the ANSI code page and UTF-16, and compares names by the system's
 * case rules. The string conversions call the system twice, first for the length, then to fill a
 * string of that size. WideArgument tries its own buffer first and falls back on toWide.
 */
#include "base/winText.h"

#include <windows.h>

bool sameSystemName(std::wstring_view a, std::wstring_view b)
{
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

std::wstring toWide(std::string_view utf8)
{
    // The system call treats a length of zero as an error, so empty text is answered here.
    if (utf8.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::string toUtf8(std::wstring_view wide)
{
    if (wide.empty()) return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr,
                        nullptr);
    return utf8;
}

std::string ansiToUtf8(std::string_view ansi)
{
    if (ansi.empty()) return {};
    const int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), length);
    return toUtf8(wide);
}

WideArgument::WideArgument(std::string_view utf8)
{
    short_[0] = L'\0';
    if (utf8.empty()) return;
    const int capacity = static_cast<int>(sizeof short_ / sizeof short_[0]) - 1;
    // UTF-16 never needs more units than UTF-8 has bytes, so up to 263 bytes fit beside the NUL;
    // 264 bytes take the long way.
    const int length = utf8.size() <= static_cast<size_t>(capacity)
                           ? MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), short_,
                                                 capacity)
                           : 0;
    if (length > 0) {
        short_[length] = L'\0';
        return;
    }
    long_ = toWide(utf8);
    // c_str() picks short_ whenever long_ is empty, so a failed conversion must leave an empty
    // text there.
    if (long_.empty()) short_[0] = L'\0';
}
