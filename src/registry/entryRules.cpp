#include "registry/entryRules.h"

#include <vector>

namespace {

// Splits UTF-8 text into characters: a lead byte with its continuation bytes.
std::vector<std::string_view> characters(std::string_view text)
{
    std::vector<std::string_view> result;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = i + 1;
        while (j < text.size() && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
        result.push_back(text.substr(i, j - i));
        i = j;
    }
    return result;
}

} // namespace

std::string reverseText(std::string_view text)
{
    const auto chars = characters(text);
    std::string result;
    result.reserve(text.size());
    for (auto it = chars.rbegin(); it != chars.rend(); ++it) result.append(*it);
    return result;
}

std::string packProductCode(std::string_view keyName)
{
    const auto open = keyName.find('{');
    const auto close = keyName.find('}');
    if (open == std::string_view::npos || close == std::string_view::npos) return {};

    std::string_view remainder = close > open ? keyName.substr(open + 1, close - open - 1) : std::string_view{};
    std::string result;
    for (int step = 1; step <= 5; ++step) {
        std::string_view group = remainder;
        const auto dash = remainder.find('-');
        if (dash != std::string_view::npos) remainder = remainder.substr(dash + 1);
        const auto groupDash = group.find('-');
        if (groupDash != std::string_view::npos) group = group.substr(0, groupDash);

        if (step <= 3) {
            result += reverseText(group);
        } else {
            const auto chars = characters(group);
            for (size_t i = 0; i < chars.size(); i += 2) {
                if (i + 1 < chars.size()) result.append(chars[i + 1]);
                result.append(chars[i]);
            }
        }
    }
    return result;
}

bool isValidKeyName(std::string_view keyName)
{
    return !keyName.empty() && keyName.find('\\') == std::string_view::npos;
}

std::string entryKeyPath(std::string_view keyName)
{
    std::string path(uninstallRoot);
    path += '\\';
    path += keyName;
    return path;
}

std::string productKeyPath(std::string_view packedCode)
{
    std::string path(installerProductsRoot);
    path += '\\';
    path += packedCode;
    path += "\\InstallProperties";
    return path;
}

std::string integerText(std::int32_t value)
{
    return std::to_string(value);
}

std::string binaryPathText(const std::uint8_t* data, size_t size)
{
    std::string text;
    text.reserve(size);
    for (size_t i = 0; i < size; ++i)
        if (data[i] != 0) text += static_cast<char>(data[i]);
    const auto at = text.find(":\\");
    if (at == std::string::npos) return {};
    return at == 0 ? text : text.substr(at - 1);
}

bool isHotfixName(std::string_view name)
{
    return name.find("KB") != std::string_view::npos;
}

bool passesFilter(std::string_view name, std::string_view filter)
{
    if (filter.empty()) return true;
    return asciiLower(name).find(asciiLower(filter)) != std::string::npos;
}
