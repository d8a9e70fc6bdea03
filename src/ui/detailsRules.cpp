/*
 * Text rules behind the details pane: a stored icon value is split into path and index text, a
 * kilobyte count becomes megabytes text, and the index stays unparsed here, so the caller decides
 * what a non-number means.
 */
#include "ui/detailsRules.h"

#include <cmath>

#include "base/profileText.h"
#include "registry/entryRules.h"

IconLocation parseDisplayIcon(std::string_view displayIcon)
{
    IconLocation location;
    if (!displayIcon.empty() && displayIcon.front() == '"') {
        const auto close = displayIcon.find('"', 1);
        // Without a closing quote the path stays empty.
        if (close != std::string_view::npos) location.path = std::string(displayIcon.substr(1, close - 1));
    } else {
        location.path = std::string(displayIcon.substr(0, displayIcon.find(',')));
    }
    // The index follows the last comma: "C:\a.dll,-5" gives "-5", and a value without a comma
    // gives "0". An empty value leaves both parts empty.
    const auto lastComma = displayIcon.rfind(',');
    if (lastComma != std::string_view::npos)
        location.indexText.assign(displayIcon.begin() + static_cast<std::ptrdiff_t>(lastComma) + 1, displayIcon.end());
    else if (!displayIcon.empty())
        location.indexText.push_back('0');
    return location;
}

std::string megabytesText(std::int64_t kilobytes, std::string_view thousandSeparator,
                          std::string_view decimalSeparator)
{
    const float megabytes = static_cast<float>(static_cast<double>(kilobytes) / 1024.0);
    // Hundredths of the single-precision value, rounded half away from zero;
    // the product is exact in double precision.
    const double hundredths = std::floor(std::fabs(static_cast<double>(megabytes)) * 100.0 + 0.5);
    // 1234567 kilobytes make 120563 hundredths, split into 1205 and 63, shown as "1,205.63 Mo"
    // with "," and "." as separators.
    const auto whole = static_cast<std::uint64_t>(hundredths / 100.0);
    const auto fraction = static_cast<unsigned>(hundredths - static_cast<double>(whole) * 100.0);

    const std::string digits = std::to_string(whole);
    std::string text;
    // The sign is dropped when the value rounds to zero: -1 kilobyte shows as 0.00.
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

std::string notAnIntegerMessage(std::string_view text)
{
    std::string message = "'";
    message.append(text);
    message.append("' is not a valid integer value");
    return message;
}
