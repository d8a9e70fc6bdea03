// Conversions at the boundary to the wide Win32 calls. Text inside the
// program is UTF-8; the system's wide calls take and give UTF-16.
#pragma once

#include <string>
#include <string_view>

std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view wide);
// Bytes in the system's ANSI code page (one byte, one character) to UTF-8.
std::string ansiToUtf8(std::string_view ansi);
// Names compared as the registry and the file system compare them: without
// regard to case, by the system's own table.
bool sameSystemName(std::wstring_view a, std::wstring_view b);

// A UTF-8 text as a NUL-terminated wide string for one call, on the stack
// when it is short: registry paths and value names are converted on every
// read, and the refresh makes several per entry.
class WideArgument {
public:
    explicit WideArgument(std::string_view utf8);
    const wchar_t* c_str() const { return long_.empty() ? short_ : long_.c_str(); }

private:
    wchar_t short_[264];
    std::wstring long_;
};
