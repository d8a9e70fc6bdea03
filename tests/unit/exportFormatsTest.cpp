/*
 * Pins down the exact bytes of the exports: csvText and jsonText get small hand-made records, and
 * their output is compared with literals that spell out column order, quoting, indentation and
 * CRLF line ends. The CSV tests build the expected file from the shared byte order mark and header
 * row, then add the rows. The JSON tests look at the document head, the entries and the string
 * escapes separately. The records rely on the defaults of EntryRecord, empty texts and false
 * flags, for whatever a test does not set. utcTimeText is checked alone, from numbers handed in,
 * so no clock is involved.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "actions/exportFormats.h"

namespace {

// UTF-8 byte order mark, expected at the start of the CSV only; the JSON texts below begin
// straight with the brace.
const std::string bom = "\xEF\xBB\xBF";
// Sixteen columns: ten for texts and the size, then six flags. The rows below are counted out
// against this order, so a new or moved column changes their runs of commas too.
const std::string header = "id,name,version,publisher,sizeKB,installDate,installLocation,uninstallString,"
                           "quietUninstallString,modifyPath,windowsInstaller,systemComponent,noModify,noRemove,"
                           "hotfix,broken\r\n";

// Sets only the id and the name. The backslash in the id comes out doubled in the JSON expected
// below.
EntryRecord named(const std::string& name)
{
    EntryRecord record;
    record.id = "HKLM64\\" + name;
    record.name = name;
    return record;
}

} // namespace

// A cell is quoted when it holds the separator in use, a quote, a CR or an LF, and quotes inside
// it are doubled. A lone quote thus becomes four: one opens the cell, two stand for the quote, one
// closes it.
TEST(CsvText, QuotesOnlyTheFieldsThatNeedIt)
{
    const struct {
        std::string name;
        char separator;
        // The cell as it must stand in the file, with its enclosing quotes where it has them.
        std::string field;
    } cases[] = {
        {"Plain name 2.0", ',', "Plain name 2.0"},
        {"", ',', ""},
        {"Comma, Inc.", ',', "\"Comma, Inc.\""},
        {"The \"quoted\" one", ',', "\"The \"\"quoted\"\" one\""},
        {"\"", ',', "\"\"\"\""},
        {"Two\r\nlines", ',', "\"Two\r\nlines\""},
        {"LF\nonly", ',', "\"LF\nonly\""},
        {"CR\ronly", ',', "\"CR\ronly\""},
        {"\xC3\xA9\xE6\x97\xA5", ',', "\xC3\xA9\xE6\x97\xA5"}, // é and CJK as they are
        {"  blanks kept  ", ',', "  blanks kept  "},
        {std::string(300, 'x'), ',', std::string(300, 'x')},
        // With a semicolon, the comma needs no quotes and the semicolon does.
        {"Comma, Inc.", ';', "Comma, Inc."},
        {"a;b", ';', "\"a;b\""},
        {"a\tb", '\t', "\"a\tb\""},
        // Bytes that are not UTF-8 become U+FFFD.
        {"bad \xFF byte", ',', "bad \xEF\xBF\xBD byte"},
    };
    for (const auto& c : cases) {
        EntryRecord record;
        record.id = "k";
        record.name = c.name;
        std::string expected = bom;
        // The header row takes the same separator as the rows. Replacing every comma works because
        // no column name holds one.
        for (char ch : header) expected += ch == ',' ? c.separator : ch;
        // Nine separators after the name enclose eight empty cells, version to modifyPath, and
        // lead to the first flag. The size is among them: a record without one gives an empty
        // cell, not 0.
        expected += "k" + std::string(1, c.separator) + c.field + std::string(9, c.separator) +
                    "false" + c.separator + "false" + c.separator + "false" + c.separator + "false" + c.separator +
                    "false" + c.separator + "false\r\n";
        EXPECT_EQ(csvText({record}, c.separator), expected) << c.name;
    }
}

// A text starting with =, +, -, @, a tab or a CR gets an apostrophe in front, so that a
// spreadsheet shows it instead of calculating it. Only the first character counts: a leading
// blank, LF, digit or apostrophe adds nothing. The quoting comes after: =a,b turns into '=a,b,
// whose comma then puts the whole, apostrophe included, in quotes.
TEST(CsvText, NoTextCellIsReadAsAFormula)
{
    const struct {
        std::string text;
        std::string field;
    } cases[] = {
        {"=HYPERLINK(\"http://127.0.0.1/x\",\"click\")", "\"'=HYPERLINK(\"\"http://127.0.0.1/x\"\",\"\"click\"\")\""},
        {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
        {"+1+1", "'+1+1"},
        {"-1", "'-1"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\t=1", "'\t=1"},
        {"\r=1", "\"'\r=1\""},
        {"=a,b", "\"'=a,b\""},
        {"'quoted already", "'quoted already"},
        {"1=1", "1=1"},
        {" =1", " =1"},
        {"\n=1", "\"\n=1\""},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The checks below add no message of their own; the trace tells which case failed.
        SCOPED_TRACE(c.text);
        // Every text column the same: the id, the name, the version, the
        // publisher, the date, the paths and the commands.
        EntryRecord record;
        record.id = record.name = record.version = record.publisher = record.installDate = record.installLocation =
            record.uninstallString = record.quietUninstallString = record.modifyPath = c.text;
        // The size takes no part in the apostrophe rule: a value that is not a number leaves its
        // cell empty.
        record.estimatedSize = "not a size";
        record.broken = true;
        std::string expected = bom + header;
        // These are id, name, version and publisher. The lone comma after them is the empty size
        // cell, and the five that follow are installDate to modifyPath.
        for (int i = 0; i < 4; ++i) expected += c.field + ",";
        expected += ",";
        for (int i = 0; i < 5; ++i) expected += c.field + ",";
        expected += "false,false,false,false,false,true\r\n";
        EXPECT_EQ(csvText({record}), expected);
        // JSON keeps every text as it is.
        if (c.text.empty() || c.text[0] != '\'') {
            // A quote followed by an apostrophe would mean a JSON value that begins with the
            // apostrophe meant for the CSV. A text with an apostrophe of its own at the start
            // would match too, hence the condition.
            EXPECT_EQ(jsonText({}, {record}).find("\"'"), std::string::npos);
        }
    }
    // A number stays a number, a negative one too.
    EntryRecord sized = named("Sized");
    sized.estimatedSize = "1536";
    EntryRecord negative = named("Negative");
    // In a text column "-1" gets an apostrophe; as a size, -5 must reach the file bare, or a
    // spreadsheet would take it for text.
    negative.estimatedSize = "-5";
    const std::string sizes = csvText({sized, negative});
    // Starting the search at the line end ties the match to the start of a row, and the comma
    // after the number shows that the cell ends there. The two empty cells before it are version
    // and publisher.
    EXPECT_NE(sizes.find("\r\nHKLM64\\Sized,Sized,,,1536,"), std::string::npos) << sizes;
    EXPECT_NE(sizes.find("\r\nHKLM64\\Negative,Negative,,,-5,"), std::string::npos) << sizes;
}

TEST(CsvText, WritesEveryFieldInItsColumn)
{
    // Each text column gets a different value, so two swapped ones cannot pass. The flags of the
    // two records are complements: windowsInstaller and noRemove here, the other four in the
    // hotfix, so each flag column is seen both true and false.
    EntryRecord record = named("Contoso Studio");
    record.version = "2.1";
    record.publisher = "Contoso, Ltd.";
    record.estimatedSize = "20480";
    record.installDate = "20240131";
    record.installLocation = "C:\\Program Files\\Contoso";
    // The command starts with a quote, so its cell begins with three: the one that opens the cell
    // and the doubled one of the command.
    record.uninstallString = "\"C:\\Program Files\\Contoso\\uninstall.exe\" /x";
    record.quietUninstallString = "\"C:\\Program Files\\Contoso\\uninstall.exe\" /x /s";
    record.modifyPath = "MsiExec.exe /I{X}";
    record.windowsInstaller = true;
    record.noRemove = true;
    EntryRecord hotfix = named("Update (KB123)");
    hotfix.hotfix = true;
    hotfix.systemComponent = true;
    hotfix.noModify = true;
    hotfix.estimatedSize = "not a number";
    hotfix.broken = true;

    EXPECT_EQ(csvText({record, hotfix}),
              bom + header +
                  "HKLM64\\Contoso Studio,Contoso Studio,2.1,\"Contoso, Ltd.\",20480,20240131,"
                  "C:\\Program Files\\Contoso,\"\"\"C:\\Program Files\\Contoso\\uninstall.exe\"\" /x\","
                  "\"\"\"C:\\Program Files\\Contoso\\uninstall.exe\"\" /x /s\",MsiExec.exe /I{X},"
                  "true,false,false,true,false,false\r\n"
                  "HKLM64\\Update (KB123),Update (KB123),,,,,,,,,false,true,true,false,true,true\r\n");
    // An empty list still gives a file with its header row.
    EXPECT_EQ(csvText({}), bom + header);
}

TEST(JsonText, OneObjectWithTheHeaderAndTheEntries)
{
    ExportHeader about{"Varnolet", "1.3.1", "HOST", "jo", "2024-01-31T14:05:09Z"};
    // With no entries the array closes on its own line; with entries each object is spread over
    // several lines, as below.
    EXPECT_EQ(jsonText(about, {}), "{\r\n"
                                   "  \"tool\": \"Varnolet\",\r\n"
                                   "  \"version\": \"1.3.1\",\r\n"
                                   "  \"machine\": \"HOST\",\r\n"
                                   "  \"user\": \"jo\",\r\n"
                                   "  \"createdUtc\": \"2024-01-31T14:05:09Z\",\r\n"
                                   "  \"entries\": []\r\n"
                                   "}\r\n");

    EntryRecord record = named("A");
    record.estimatedSize = "3000000000"; // more than a signed 32-bit number holds
    record.noModify = true;
    // This one has no size: JSON writes null there, while an unset text is an empty string.
    EntryRecord second = named("B");
    second.broken = true;
    const std::string json = jsonText(about, {record, second});
    // The head was compared above, so only the part from the entries on is compared here. Should
    // the key be absent, find gives npos and substr throws, which fails the test.
    EXPECT_EQ(json.substr(json.find("\"entries\"")),
              std::string("\"entries\": [\r\n"
                          "    {\r\n"
                          "      \"id\": \"HKLM64\\\\A\",\r\n"
                          "      \"name\": \"A\",\r\n"
                          "      \"version\": \"\",\r\n"
                          "      \"publisher\": \"\",\r\n"
                          "      \"sizeKB\": 3000000000,\r\n"
                          "      \"installDate\": \"\",\r\n"
                          "      \"installLocation\": \"\",\r\n"
                          "      \"uninstallString\": \"\",\r\n"
                          "      \"quietUninstallString\": \"\",\r\n"
                          "      \"modifyPath\": \"\",\r\n"
                          "      \"windowsInstaller\": false,\r\n"
                          "      \"systemComponent\": false,\r\n"
                          "      \"noModify\": true,\r\n"
                          "      \"noRemove\": false,\r\n"
                          "      \"hotfix\": false,\r\n"
                          "      \"broken\": false\r\n"
                          "    },\r\n"
                          "    {\r\n"
                          "      \"id\": \"HKLM64\\\\B\",\r\n"
                          "      \"name\": \"B\",\r\n"
                          "      \"version\": \"\",\r\n"
                          "      \"publisher\": \"\",\r\n"
                          "      \"sizeKB\": null,\r\n"
                          "      \"installDate\": \"\",\r\n"
                          "      \"installLocation\": \"\",\r\n"
                          "      \"uninstallString\": \"\",\r\n"
                          "      \"quietUninstallString\": \"\",\r\n"
                          "      \"modifyPath\": \"\",\r\n"
                          "      \"windowsInstaller\": false,\r\n"
                          "      \"systemComponent\": false,\r\n"
                          "      \"noModify\": false,\r\n"
                          "      \"noRemove\": false,\r\n"
                          "      \"hotfix\": false,\r\n"
                          "      \"broken\": true\r\n"
                          "    }\r\n"
                          "  ]\r\n"
                          "}\r\n"));
}

// The quote, the backslash and control characters below 0x20 are escaped, with short forms for \b,
// \f, \n, \r and \t and four capital hex digits for the others. 0x7F, the slash and valid UTF-8
// pass unchanged. In the malformed cases each byte becomes its own U+FFFD: the cut \xE6\x97 gives
// two, the encoded surrogate three.
TEST(JsonText, EscapesWhatAStringCannotHoldPlainly)
{
    // The text with a NUL is built with its length, 5; from the bare literal the string would end
    // at the NUL.
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a \"quote\"", "\"a \\\"quote\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"CR\r\nLF\ttab", "\"CR\\r\\nLF\\ttab\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\x01\x1F\b\f", "\"\\u0001\\u001F\\b\\f\""},
        {"\x7F", "\"\x7F\""},
        {"\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80", "\"\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80\""}, // UTF-8 as it is
        {"cut \xE6\x97", "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}, // no surrogates in UTF-8
        {"/", "\"/\""},
    };
    for (const auto& c : cases) {
        // The text goes in as the tool, the first value of the document, so a fixed prefix leads
        // to it.
        const std::string json = jsonText(ExportHeader{c.text, "", "", "", ""}, {});
        const std::string line = json.substr(std::string("{\r\n  \"tool\": ").size());
        // The first comma with a line break after it ends the value: a line break inside the text
        // is escaped and cannot match.
        EXPECT_EQ(line.substr(0, line.find(",\r\n")), c.json) << c.text;
    }
}

TEST(UtcTimeText, IsoWithLeadingZeros)
{
    // Single digits are padded to two: month 1 gives 01, second 9 gives 09.
    EXPECT_EQ(utcTimeText(2024, 1, 31, 14, 5, 9), "2024-01-31T14:05:09Z");
    EXPECT_EQ(utcTimeText(2031, 12, 1, 0, 0, 0), "2031-12-01T00:00:00Z");
}
