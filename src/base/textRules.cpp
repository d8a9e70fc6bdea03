/*
 * Byte-wise text helpers without state: ASCII case changes and comparison, hexadecimal digits, a
 * single replacement, checks on file names and web addresses, and UTF-8 encoding. The comparison
 * and the address check build on the same lowering rule, so bytes of multi-byte characters must
 * match exactly.
 */
#include "base/textRules.h"

char asciiLowerChar(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string asciiLower(std::string_view text)
{
    std::string result(text);
    for (char& c : result) c = asciiLowerChar(c);
    return result;
}

std::string asciiUpper(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return result;
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLowerChar(a[i]) != asciiLowerChar(b[i])) return false;
    return true;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string replaceFirst(std::string_view pattern, std::string_view replacement, std::string_view source)
{
    if (pattern.empty()) return std::string(source);
    const auto at = source.find(pattern);
    if (at == std::string_view::npos) return std::string(source);
    std::string result;
    // The pattern was found, so the source is at least as long and the subtraction cannot wrap.
    result.reserve(source.size() - pattern.size() + replacement.size());
    result.append(source.substr(0, at));
    result.append(replacement);
    result.append(source.substr(at + pattern.size()));
    return result;
}

bool isPlainFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..") return false;
    // Without the cast, bytes from 0x80 up are negative where char is signed, and names with UTF-8
    // letters would be refused as control characters.
    for (const char c : name)
        if (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

std::optional<std::string> webAddressToOpen(std::string_view url)
{
    // The lowered copy serves the comparison alone; the address goes back in its own letter case,
    // since paths on a server may depend on it.
    const std::string lower = asciiLower(url);
    for (const char* scheme : {"http://", "https://", "ftp://"})
        if (lower.starts_with(scheme)) return std::string(url);
    if (lower.starts_with("www.")) {
        std::string address = "http://";
        address.append(url);
        return address;
    }
    return std::nullopt;
}

void appendUtf8(std::string& text, std::uint32_t codePoint)
{
    // The lead byte carries the top bits and each following byte six more. U+00E9 gives C3 A9
    // (0xE9 >> 6 is 3, the low six bits are 0x29); U+20AC gives E2 82 AC.
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        text += static_cast<char>(0xC0 | (codePoint >> 6));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        text += static_cast<char>(0xE0 | (codePoint >> 12));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (codePoint >> 18));
        text += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}
