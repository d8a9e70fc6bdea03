// Conversions at the boundary to the wide Win32 calls. Text inside the
// program is UTF-8; the system's wide calls take and give UTF-16.
#pragma once

#include <string>
#include <string_view>

std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view wide);
// Bytes in the system's ANSI code page (one byte, one character) to UTF-8.
std::string ansiToUtf8(std::string_view ansi);
