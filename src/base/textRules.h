// Small text rules that need no window.
//
// ASCII case rules are byte-wise: only 'A'..'Z' and 'a'..'z' change, every other
// byte (UTF-8 sequences included) stays as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

char asciiLowerChar(char c);
std::string asciiLower(std::string_view text);
std::string asciiUpper(std::string_view text);
// Equal when the texts differ at most in ASCII letter case.
bool equalIgnoringAsciiCase(std::string_view a, std::string_view b);
// The value of a hexadecimal digit in either case; -1 for any other character.
int hexDigit(char c);

// A file name with no folder part: not empty, not "." or "..", and without
// '\\', '/', ':' or control characters.
bool isPlainFileName(std::string_view name);

// Replaces the first exact occurrence of pattern in source. When the pattern
// does not occur (or is empty) the source comes back unchanged.
std::string replaceFirst(std::string_view pattern, std::string_view replacement, std::string_view source);

// The address to hand to the shell for an entry's "UrlInfoAbout": only web
// addresses (http://, https://, ftp://, in any letter case, or "www." with
// http:// put in front). Anything else could start a program or open a
// local file, and gives nothing.
std::optional<std::string> webAddressToOpen(std::string_view url);

// Appends the code point as UTF-8 (one to four bytes).
void appendUtf8(std::string& text, std::uint32_t codePoint);
