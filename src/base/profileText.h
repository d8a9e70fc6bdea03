// Text rules of the settings and language files that need no window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// A profile section as the system lists it in one call ("key=value" lines,
// each ended by a NUL), made into what reading its key names and then each
// key by itself gives: every line's key, in file order, with the value of
// the first line of that key (keys compare ignoring ASCII case); a value
// enclosed in a pair of the same quotes (" or ') without them; a value
// longer than maxValueUnits UTF-16 code units cut there, before a
// character that would not fit whole. A line without "=" or with an empty
// key is no key.
std::vector<std::pair<std::string, std::string>> profileSectionEntries(std::string_view lines,
                                                                       size_t maxValueUnits);
