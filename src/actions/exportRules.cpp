/*
 * Works on strings alone, with no system calls, so the results depend only on the arguments. The
 * proposed name always ends in ".txt"; the extension of another format is added later, and only to
 * a name without a dot.
 */
#include "actions/exportRules.h"

namespace {

// The number in decimal, with leading zeros up to width digits.
void appendDigits(std::string& text, int value, size_t width)
{
    // The width is a minimum: 5 with width 2 gives "05", while a longer number is kept whole.
    const std::string digits = std::to_string(value);
    if (digits.size() < width) text.append(width - digits.size(), '0');
    text.append(digits);
}

} // namespace

std::string defaultExportFileName(int year, int month, int day, int hour, int minute)
{
    std::string name;
    name.append("vl_");
    appendDigits(name, year, 4);
    appendDigits(name, month, 2);
    appendDigits(name, day, 2);
    name.append("_");
    appendDigits(name, hour, 2);
    appendDigits(name, minute, 2);
    name.append(".txt");
    return name;
}

std::string_view exportExtension(ExportFormat format)
{
    switch (format) {
    case ExportFormat::csv: return ".csv";
    case ExportFormat::json: return ".json";
    default: return ".txt";
    }
}

std::string withExportExtension(std::string_view path, ExportFormat format)
{
    std::string result(path);
    const size_t separator = path.find_last_of("\\/");
    // Without a separator the whole path is the name. A dot anywhere in it counts, so "list.old"
    // gets no extension.
    const std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
    if (name.find('.') == std::string_view::npos) result.append(exportExtension(format));
    return result;
}

std::string withTxtExtension(std::string_view path)
{
    return withExportExtension(path, ExportFormat::text);
}

std::string exportFileText(const std::vector<std::string>& lines)
{
    size_t size = 0;
    // Two more for CR LF. A folded line break only shortens the text, so one reservation is
    // enough.
    for (const auto& line : lines) size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const auto& line : lines) {
        // One row, one line: a line break inside a name becomes a blank.
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '\r' || c == '\n') {
                text.push_back(' ');
                // A CR LF pair counts as one break: "a\r\nb" becomes "a b", not "a  b".
                if (c == '\r' && i + 1 < line.size() && line[i + 1] == '\n') ++i;
            } else {
                text.push_back(c);
            }
        }
        text.append("\r\n");
    }
    return text;
}
