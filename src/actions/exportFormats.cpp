/*
 * Turns entry records into the text of a CSV or JSON export; it opens no file and reads no
 * registry. Both writers flatten a record with fieldsOf and pair each field by position with
 * exportFieldNames, so those two lists must keep the same length and order. The kind stored with a
 * field then decides its form: strings get the apostrophe guard in CSV and quotes in JSON, while
 * numbers and flags stay bare in JSON. Strings and names pass through validUtf8 in the two append
 * functions.
 */
#include "actions/exportFormats.h"

#include <cstdio>
#include <utility>

#include "registry/entryRules.h"
#include "registry/regFile.h"

namespace {

// The text with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string validUtf8(std::string_view text)
{
    return utf8Of(utf16Of(text));
}

// A field as CSV writes it (text) and as JSON does: a string, a number
// (nothing: null) or true or false.
struct Field {
    enum class Kind { string, number, flag } kind;
    std::string text;
};

Field stringField(std::string text)
{
    return {Field::Kind::string, std::move(text)};
}

Field flagField(bool flag)
{
    // The text is already the JSON literal, so both writers can copy it without knowing it is a
    // flag.
    return {Field::Kind::flag, flag ? "true" : "false"};
}

// The fields in the order of exportFieldNames().
std::vector<Field> fieldsOf(const EntryRecord& record)
{
    // A size that gives no number becomes an empty text, which ends as an empty CSV cell and as
    // null in JSON.
    const auto kilobytes = kilobytesOf(record.estimatedSize);
    // Position is the only link to the names: the size stands fifth here because "sizeKB" is
    // names[4]. A field added here without its name at the same index would shift the JSON members
    // and make jsonText read past the end of the names.
    return {stringField(record.id),
            stringField(record.name),
            stringField(record.version),
            stringField(record.publisher),
            {Field::Kind::number, kilobytes ? std::to_string(*kilobytes) : std::string()},
            stringField(record.installDate),
            stringField(record.installLocation),
            stringField(record.uninstallString),
            stringField(record.quietUninstallString),
            stringField(record.modifyPath),
            flagField(record.windowsInstaller),
            flagField(record.systemComponent),
            flagField(record.noModify),
            flagField(record.noRemove),
            flagField(record.hotfix),
            flagField(record.broken)};
}

void appendCsvField(std::string& text, std::string_view field, char separator)
{
    const std::string valid = validUtf8(field);
    // The separator in use is part of the test: with ";" the text a;b is quoted and a,b is not,
    // with "," the other way round.
    const bool quoted = valid.find_first_of(std::string{separator, '"', '\r', '\n'}) != std::string::npos;
    if (!quoted) {
        text += valid;
        return;
    }
    text += '"';
    for (const char c : valid) {
        // Doubling keeps an inner quote from ending the field: say "hi" is written as "say
        // ""hi""".
        if (c == '"') text += '"';
        text += c;
    }
    text += '"';
}

// A spreadsheet reads a cell that begins with "=", "+", "-" or "@" as a
// formula, and one that begins with a tab or a carriage return may lose it
// and read what follows. Any process of the user can write such a name into
// a per-user entry, so a text cell that begins so is written after an
// apostrophe, which spreadsheets take as "this is text".
std::string inertCell(std::string text)
{
    // Only the first character counts: =1+1 becomes '=1+1, while a=b stays as it is. The test for
    // empty must come first, since front() needs a character.
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
        text.insert(text.begin(), '\'');
    return text;
}

void appendJsonString(std::string& text, std::string_view value)
{
    text += '"';
    // The loop keeps the string that validUtf8 returns alive until its last character, so no named
    // copy is needed.
    for (const char c : validUtf8(value)) {
        switch (c) {
        case '"': text += "\\\""; break;
        case '\\': text += "\\\\"; break;
        case '\b': text += "\\b"; break;
        case '\f': text += "\\f"; break;
        case '\n': text += "\\n"; break;
        case '\r': text += "\\r"; break;
        case '\t': text += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                // Six characters and the terminating null fit in the eight bytes.
                std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
                text += escape;
            } else {
                text += c;
            }
        }
    }
    text += '"';
}

} // namespace

const std::vector<std::string_view>& exportFieldNames()
{
    // Built once, at the first call; the views point to literals, so they stay valid for the whole
    // run.
    static const std::vector<std::string_view> names = {
        "id",         "name",         "version",         "publisher",        "sizeKB",
        "installDate", "installLocation", "uninstallString", "quietUninstallString", "modifyPath",
        "windowsInstaller", "systemComponent", "noModify", "noRemove",        "hotfix",
        "broken"};
    return names;
}

// Converts nothing: the "Z" is added to whatever is passed, so the caller must pass UTC. Short
// parts are padded, month 1 giving "01".
std::string utcTimeText(int year, int month, int day, int hour, int minute, int second)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, day, hour, minute, second);
    return text;
}

std::string csvText(const std::vector<EntryRecord>& records, char separator)
{
    std::string text = "\xEF\xBB\xBF";
    const auto& names = exportFieldNames();
    for (size_t f = 0; f < names.size(); ++f) {
        if (f > 0) text += separator;
        appendCsvField(text, names[f], separator);
    }
    text += "\r\n";
    for (const auto& record : records) {
        const std::vector<Field> fields = fieldsOf(record);
        for (size_t f = 0; f < fields.size(); ++f) {
            if (f > 0) text += separator;
            const Field& field = fields[f];
            // The guard runs before the quoting, so the apostrophe ends up inside the quotes,
            // where the spreadsheet finds it as the first character of the cell.
            appendCsvField(text, field.kind == Field::Kind::string ? inertCell(field.text) : field.text, separator);
        }
        text += "\r\n";
    }
    return text;
}

std::string jsonText(const ExportHeader& header, const std::vector<EntryRecord>& records)
{
    std::string text = "{\r\n";
    const std::pair<const char*, const std::string*> headerMembers[] = {{"tool", &header.tool},
                                                                        {"version", &header.version},
                                                                        {"machine", &header.machine},
                                                                        {"user", &header.user},
                                                                        {"createdUtc", &header.createdUtc}};
    for (const auto& [name, value] : headerMembers) {
        text += "  ";
        appendJsonString(text, name);
        text += ": ";
        appendJsonString(text, *value);
        // The comma can follow every header member because "entries" always comes after the last
        // one.
        text += ",\r\n";
    }
    text += "  \"entries\": [";
    const auto& names = exportFieldNames();
    for (size_t r = 0; r < records.size(); ++r) {
        const std::vector<Field> fields = fieldsOf(records[r]);
        // The comma is written before each object but the first, so none is left after the last,
        // which JSON would not allow.
        text += r == 0 ? "\r\n    {\r\n" : ",\r\n    {\r\n";
        for (size_t f = 0; f < fields.size(); ++f) {
            text += "      ";
            appendJsonString(text, names[f]);
            text += ": ";
            const Field& field = fields[f];
            if (field.kind == Field::Kind::string) appendJsonString(text, field.text);
            else text += field.text.empty() ? "null" : field.text;
            text += f + 1 == fields.size() ? "\r\n" : ",\r\n";
        }
        text += "    }";
    }
    // Without records the bracket closes on the same line, giving "entries": [].
    text += records.empty() ? "]\r\n}\r\n" : "\r\n  ]\r\n}\r\n";
    return text;
}
