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

// "EstimatedSize" as a number of kilobytes: an integer text as the INI
// rules take it, or a decimal number up to 4294967295, as the unsigned
// REG_DWORD that the size is. No value for any other text.
std::optional<std::int64_t> kilobytesOf(std::string_view estimatedSize);
// Whether the path of a "DisplayIcon" may be looked at: a path on this
// machine's file system. Network paths (\\host\share), the system's raw
// namespaces (\\?\, \\.\, \??\) and device names (CON, NUL, COM1, ... in
// any folder and with any extension) are not: looking at them would reach
// out to another host or open a device.
bool isLocalFilePath(std::string_view path);

// Kilobytes as megabytes: the quotient rounded to single precision, shown
// with two decimals, groups of three digits and a blank and "Mo" after it.
std::string megabytesText(std::int64_t kilobytes, std::string_view thousandSeparator,
                          std::string_view decimalSeparator);

// The address to hand to the shell for an entry's "UrlInfoAbout": only web
// addresses (http://, https://, ftp://, in any letter case, or "www." with
// http:// put in front). Anything else could start a program or open a
// local file, and gives nothing.
std::optional<std::string> webAddressToOpen(std::string_view url);

// "'%s' is not a valid integer value" for the text.
std::string notAnIntegerMessage(std::string_view text);
