#include "registry/entryRules.h"

#include <vector>

#include "base/profileText.h"
#include "base/textRules.h"

namespace {

// Splits UTF-8 text into characters: a lead byte with its continuation bytes.
std::vector<std::string_view> characters(std::string_view text)
{
    std::vector<std::string_view> result;
    size_t i = 0;
    while (i < text.size()) {
        // The first byte is taken whatever it is, even a stray continuation byte, so each turn
        // moves on and malformed text ends the loop too.
        size_t j = i + 1;
        while (j < text.size() && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
        result.push_back(text.substr(i, j - i));
        i = j;
    }
    return result;
}

bool isHighSurrogate(wchar_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(wchar_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Splits UTF-16 text into characters: a surrogate pair stays together, any
// other unit (an unpaired surrogate too) is a character of its own.
std::vector<std::wstring_view> characters(std::wstring_view text)
{
    std::vector<std::wstring_view> result;
    size_t i = 0;
    while (i < text.size()) {
        const size_t length = isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1]) ? 2 : 1;
        result.push_back(text.substr(i, length));
        i += length;
    }
    return result;
}

template <class Char> std::basic_string<Char> reversed(std::basic_string_view<Char> text)
{
    const auto chars = characters(text);
    std::basic_string<Char> result;
    result.reserve(text.size());
    for (auto it = chars.rbegin(); it != chars.rend(); ++it) result.append(*it);
    return result;
}

// Takes five dash-separated groups: the first three are reversed whole, the last two have the
// characters of each pair swapped. {1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6} gives D4C3B2A1, F6E5,
// B8A7, C9D0 and 1E2F3A4B5C6D, joined without dashes. The characters are not checked, so a
// non-empty result does not prove that the name was a GUID.
template <class Char> std::basic_string<Char> packed(std::basic_string_view<Char> keyName)
{
    const auto open = keyName.find(Char('{'));
    const auto close = keyName.find(Char('}'));
    if (open == keyName.npos || close == keyName.npos) return {};

    // With "}" before "{" the length would wrap around below zero, so the groups come from an
    // empty view and the result is empty.
    std::basic_string_view<Char> remainder =
        close > open ? keyName.substr(open + 1, close - open - 1) : std::basic_string_view<Char>{};
    std::basic_string<Char> result;
    for (int step = 1; step <= 5; ++step) {
        std::basic_string_view<Char> group = remainder;
        const auto dash = remainder.find(Char('-'));
        // After the fourth group of a full code no dash is left, so the remainder stays as it is
        // and step five reads the last group from it.
        if (dash != remainder.npos) remainder = remainder.substr(dash + 1);
        const auto groupDash = group.find(Char('-'));
        if (groupDash != group.npos) group = group.substr(0, groupDash);

        if (step <= 3) {
            result += reversed(group);
        } else {
            const auto chars = characters(group);
            for (size_t i = 0; i < chars.size(); i += 2) {
                // An odd last character has no partner and is appended alone: ABC gives BAC.
                if (i + 1 < chars.size()) result.append(chars[i + 1]);
                result.append(chars[i]);
            }
        }
    }
    return result;
}

constexpr std::wstring_view uninstallRootWide = L"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

} // namespace

std::string reverseText(std::string_view text)
{
    return reversed(text);
}

std::wstring reverseText(std::wstring_view text)
{
    return reversed(text);
}

std::string packProductCode(std::string_view keyName)
{
    return packed(keyName);
}

std::wstring packProductCode(std::wstring_view keyName)
{
    return packed(keyName);
}

bool isValidKeyName(std::string_view keyName)
{
    return !keyName.empty() && keyName.find('\\') == std::string_view::npos;
}

bool isValidKeyName(std::wstring_view keyName)
{
    return !keyName.empty() && keyName.find(L'\\') == std::wstring_view::npos;
}

bool isAddressableKeyName(std::wstring_view keyName)
{
    return keyName.find(L'\0') == std::wstring_view::npos;
}

namespace {

template <typename Char> bool isEntryKeyNameOf(std::basic_string_view<Char> keyName)
{
    if (keyName.empty() || keyName.size() > maxKeyNameLength) return false;
    for (const Char c : keyName)
        if (c == Char('\\') || c == Char(0)) return false;
    return true;
}

} // namespace

bool isEntryKeyName(std::u16string_view keyName)
{
    return isEntryKeyNameOf(keyName);
}

bool isEntryKeyName(std::wstring_view keyName)
{
    return isEntryKeyNameOf(keyName);
}

std::string keyNameText(std::wstring_view keyName)
{
    std::string text;
    text.reserve(keyName.size());
    for (size_t i = 0; i < keyName.size(); ++i) {
        const auto unit = static_cast<std::uint32_t>(keyName[i]);
        if (isHighSurrogate(keyName[i]) && i + 1 < keyName.size() && isLowSurrogate(keyName[i + 1])) {
            const auto low = static_cast<std::uint32_t>(keyName[++i]);
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            appendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else if (isHighSurrogate(keyName[i]) || isLowSurrogate(keyName[i]) || unit > 0x10FFFF) {
            appendUtf8(text, 0xFFFD);
        } else if (unit == 0) {
            appendUtf8(text, 0x2400);
        } else {
            appendUtf8(text, unit);
        }
    }
    return text;
}

std::string entryKeyPath(std::string_view keyName)
{
    std::string path(uninstallRoot);
    path += '\\';
    path += keyName;
    return path;
}

std::wstring entryKeyPath(std::wstring_view keyName)
{
    std::wstring path(uninstallRootWide);
    path += L'\\';
    path += keyName;
    return path;
}

std::string integerText(std::uint32_t value)
{
    return std::to_string(value);
}

std::string binaryPathText(const std::uint8_t* data, size_t size)
{
    std::string text;
    text.reserve(size);
    // Dropping zero bytes reduces UTF-16 text of ASCII characters to one byte each: 43 00 3A 00 5C
    // 00 leaves C:\.
    for (size_t i = 0; i < size; ++i)
        if (data[i] != 0) text += static_cast<char>(data[i]);
    const auto at = text.find(":\\");
    if (at == std::string::npos) return {};
    // The drive letter is the byte before the match: in xxC:\App the match is at 3 and the result
    // starts at 2. A match at 0 has no byte before it, and at - 1 would wrap around.
    return at == 0 ? text : text.substr(at - 1);
}

std::optional<std::int64_t> kilobytesOf(std::string_view estimatedSize)
{
    if (const auto number = parseIntegerText(estimatedSize)) return *number;
    // Above 2^31 only plain decimal digits, as the store writes a DWORD.
    if (estimatedSize.empty() || estimatedSize.size() > 10) return std::nullopt;
    // At most ten digits get here, so the 64-bit sum cannot overflow before the range check below,
    // which lets 4294967295 pass and stops 4294967296.
    std::int64_t number = 0;
    for (char c : estimatedSize) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    if (number > 0xFFFFFFFFll) return std::nullopt;
    return number;
}

bool entryFlagSet(const std::string& text)
{
    const auto number = parseIntegerText(text);
    // Text that does not parse as a number counts as not set.
    return number && *number != 0;
}

bool isHotfixName(std::string_view name)
{
    return name.find("KB") != std::string_view::npos;
}

bool passesFilter(std::string_view name, std::string_view filter)
{
    // Returns before any lower-cased copy is made. A caller with many names can lower the filter
    // once and use passesLowerFilter directly.
    if (filter.empty()) return true;
    return passesLowerFilter(asciiLower(name), asciiLower(filter));
}

bool passesLowerFilter(std::string_view lowerName, std::string_view lowerFilter)
{
    return lowerFilter.empty() || lowerName.find(lowerFilter) != std::string_view::npos;
}
