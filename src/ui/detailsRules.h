// Rules of the entry details pane that need no window: where the icon of
// "DisplayIcon" lives, how the estimated size reads, and which web
// addresses may be opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct IconLocation {
    std::string path;
    // The text after the last comma, or "0" when there is no comma.
    std::string indexText;
};

// A leading double quote takes the path up to the next one (empty when
// there is none); otherwise the path ends at the first comma. Nothing is
// trimmed or expanded.
IconLocation parseDisplayIcon(std::string_view displayIcon);

// Kilobytes as megabytes: the quotient rounded to single precision, shown
// with two decimals, groups of three digits and a blank and "Mo" after it.
std::string megabytesText(std::int64_t kilobytes, std::string_view thousandSeparator,
                          std::string_view decimalSeparator);

// "'%s' is not a valid integer value" for the text.
std::string notAnIntegerMessage(std::string_view text);
