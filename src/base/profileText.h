// Text rules of the settings and language files that need no window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// An integer as the INI files write it: leading blanks (spaces, tabs), at
// most one sign, then decimal digits, or hexadecimal digits after "$", "x",
// "X", "0x" or "0X". Hexadecimal is a 32-bit pattern ("$FFFFFFFF" is -1) and
// the sign applies after it. Anything else, or a number that does not fit,
// gives the default.
std::int32_t parseProfileInteger(std::string_view text, std::int32_t defaultValue);
// The same rules, with no value when the text is no integer.
std::optional<std::int32_t> parseIntegerText(std::string_view text);

// The file name without its folder ('\' or '/'), cut before the first
// ".exe" in any letter case, as the system names files; empty when there is none.
std::string exeBaseName(std::string_view fileName);
