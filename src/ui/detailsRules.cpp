#include "ui/detailsRules.h"

#include <cmath>

#include "base/profileText.h"
#include "registry/entryRules.h"

IconLocation parseDisplayIcon(std::string_view displayIcon)
{
    IconLocation location;
    if (!displayIcon.empty() && displayIcon.front() == '"') {
        const auto close = displayIcon.find('"', 1);
        if (close != std::string_view::npos) location.path = std::string(displayIcon.substr(1, close - 1));
    } else {
        location.path = std::string(displayIcon.substr(0, displayIcon.find(',')));
    }
    const auto lastComma = displayIcon.rfind(',');
    if (lastComma != std::string_view::npos)
        location.indexText.assign(displayIcon.begin() + static_cast<std::ptrdiff_t>(lastComma) + 1, displayIcon.end());
    else if (!displayIcon.empty())
        location.indexText.push_back('0');
    return location;
}

bool isLocalFilePath(std::string_view path)
{
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    if (path.size() >= 2 && separator(path[0]) && separator(path[1])) return false;
    if (path.starts_with("\\??\\") || path.starts_with("/\?\?/")) return false;

    // The name of the last component, before any extension or stream name.
    std::string_view name = path.substr(path.find_last_of("\\/") + 1);
    if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2); // "C:NUL"
    name = name.substr(0, name.find_first_of(".:"));
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    const std::string lower = asciiLower(name);
    for (const char* device : {"con", "prn", "aux", "nul", "conin$", "conout$", "clock$"})
        if (lower == device) return false;
    if (lower.size() >= 4 && (lower.starts_with("com") || lower.starts_with("lpt"))) {
        const std::string_view number = std::string_view(lower).substr(3);
        // A digit, or a superscript one, two or three.
        if ((number.size() == 1 && number[0] >= '0' && number[0] <= '9') ||
            number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3")
            return false;
    }
    return true;
}

std::optional<std::int64_t> kilobytesOf(std::string_view estimatedSize)
{
    if (const auto number = parseIntegerText(estimatedSize)) return *number;
    // Above 2^31 only plain decimal digits, as the store writes a DWORD.
    if (estimatedSize.empty() || estimatedSize.size() > 10) return std::nullopt;
    std::int64_t number = 0;
    for (char c : estimatedSize) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    if (number > 0xFFFFFFFFll) return std::nullopt;
    return number;
}

std::string megabytesText(std::int64_t kilobytes, std::string_view thousandSeparator,
                          std::string_view decimalSeparator)
{
    const float megabytes = static_cast<float>(static_cast<double>(kilobytes) / 1024.0);
    // Hundredths of the single-precision value, rounded half away from zero;
    // the product is exact in double precision.
    const double hundredths = std::floor(std::fabs(static_cast<double>(megabytes)) * 100.0 + 0.5);
    const auto whole = static_cast<std::uint64_t>(hundredths / 100.0);
    const auto fraction = static_cast<unsigned>(hundredths - static_cast<double>(whole) * 100.0);

    const std::string digits = std::to_string(whole);
    std::string text;
    if (megabytes < 0 && hundredths > 0) text += '-';
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += thousandSeparator;
        text += digits[i];
    }
    text += decimalSeparator;
    text += static_cast<char>('0' + fraction / 10);
    text += static_cast<char>('0' + fraction % 10);
    return text + " Mo";
}

std::optional<std::string> webAddressToOpen(std::string_view url)
{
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

std::string notAnIntegerMessage(std::string_view text)
{
    std::string message = "'";
    message.append(text);
    message.append("' is not a valid integer value");
    return message;
}
