#include "base/profileText.h"

#include "base/textRules.h"

#include <unordered_map>

namespace {

// The value cut to at most maxUnits UTF-16 code units: a character beyond
// the basic plane (four bytes in UTF-8) takes two.
std::string_view cutToUnits(std::string_view value, size_t maxUnits)
{
    size_t units = 0;
    for (size_t at = 0; at < value.size(); ++at) {
        const auto byte = static_cast<unsigned char>(value[at]);
        if ((byte & 0xC0) == 0x80) continue; // inside a character
        units += byte >= 0xF0 ? 2 : 1;
        if (units > maxUnits) return value.substr(0, at);
    }
    return value;
}

} // namespace

std::int32_t parseProfileInteger(std::string_view text, std::int32_t defaultValue)
{
    return parseIntegerText(text).value_or(defaultValue);
}

std::optional<std::int32_t> parseIntegerText(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';

    std::string_view rest = text.substr(at);
    bool hex = false;
    if (rest.starts_with("0x") || rest.starts_with("0X")) {
        rest.remove_prefix(2);
        hex = true;
    } else if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
        rest.remove_prefix(1);
        hex = true;
    }
    if (rest.empty()) return std::nullopt;

    // The magnitude stops growing once it is out of range, so any number of
    // digits is safe.
    const std::uint64_t limit = hex ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
    std::uint64_t magnitude = 0;
    for (const char c : rest) {
        const int digit = hex ? hexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0) return std::nullopt;
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        if (magnitude > limit) return std::nullopt;
    }
    // Unsigned arithmetic wraps, which gives the 32-bit pattern for hex and
    // the minimum for "-2147483648".
    std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
    if (negative) bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
}

std::string exeBaseName(std::string_view fileName)
{
    const auto slash = fileName.find_last_of("\\/");
    if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
    const auto dot = asciiLower(fileName).find(".exe");
    if (dot == std::string::npos) return {};
    return std::string(fileName.substr(0, dot));
}

std::vector<std::pair<std::string, std::string>> profileSectionEntries(std::string_view lines, size_t maxValueUnits)
{
    std::vector<std::pair<std::string, std::string>> entries;
    // Where each key's first line is, by its key in lower case.
    std::unordered_map<std::string, size_t> first;
    while (!lines.empty()) {
        const size_t end = lines.find('\0');
        const std::string_view line = lines.substr(0, end);
        lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos || equals == 0) continue;
        const std::string_view key = line.substr(0, equals);
        const auto [earlier, isFirst] = first.emplace(asciiLower(key), entries.size());
        if (!isFirst) {
            entries.emplace_back(key, entries[earlier->second].second);
            continue;
        }
        std::string_view value = line.substr(equals + 1);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        entries.emplace_back(key, cutToUnits(value, maxValueUnits));
    }
    return entries;
}
