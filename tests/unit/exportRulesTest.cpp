/*
 * Checks how an exported list gets its file name and its text. Every test runs a table of inputs
 * and expected results through one function, with plain values going in and a string coming out.
 * The date and time are passed in as numbers, so the expected names stay the same on every run.
 * The tests share no state, and a case can be added to a table without touching the others.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/exportRules.h"

// Fixed widths are the rule here: four digits for the year, two for each other part. The year 987
// with 2, 3, 4 and 6 therefore becomes 09870203_0406.
TEST(DefaultExportFileName, DateAndTimeWithLeadingZeros)
{
    const struct {
        int year, month, day, hour, minute;
        const char* name;
    } cases[] = {
        {2024, 1, 31, 14, 5, "vl_20240131_1405.txt"},
        {2000, 12, 1, 0, 0, "vl_20001201_0000.txt"},
        {1999, 9, 9, 23, 59, "vl_19990909_2359.txt"},
        {2031, 10, 10, 10, 10, "vl_20311010_1010.txt"},
        {987, 2, 3, 4, 6, "vl_09870203_0406.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(defaultExportFileName(c.year, c.month, c.day, c.hour, c.minute), c.name) << c.name;
}

// A dot counts anywhere in the file name, even first or last, so ".hidden" and "list." stay as
// they are. An empty path has no dot and becomes ".txt".
TEST(WithTxtExtension, AddsTheExtensionOnlyWhenTheFileNameHasNoDot)
{
    // Literals are split after \xA9 because a hex escape takes in every hex digit that follows,
    // and the "e" of "es" is one.
    const struct {
        const char* path;
        const char* result;
    } cases[] = {
        {"C:\\x\\list", "C:\\x\\list.txt"},
        {"list", "list.txt"},
        {"\\\\server\\share\\list", "\\\\server\\share\\list.txt"},
        {"C:\\Donn\xC3\xA9" "es\\liste", "C:\\Donn\xC3\xA9" "es\\liste.txt"},
        {"", ".txt"},
        {"list.csv", "list.csv"},
        {"C:\\x\\list.txt", "C:\\x\\list.txt"},
        {"C:\\x\\list.TXT", "C:\\x\\list.TXT"},
        {"list.", "list."},
        {"C:\\x\\.hidden", "C:\\x\\.hidden"},
        {"C:\\x\\list.tar.gz", "C:\\x\\list.tar.gz"},
        // A dot in a folder name does not count: only the file name decides.
        {"C:\\my.files\\list", "C:\\my.files\\list.txt"},
        {"C:\\Users\\jean.dupont\\exported", "C:\\Users\\jean.dupont\\exported.txt"},
        {"Z:\\work\\ci a.b\\main\\build\\e2e\\exported", "Z:\\work\\ci a.b\\main\\build\\e2e\\exported.txt"},
        {"C:\\my.files\\list.csv", "C:\\my.files\\list.csv"},
        {"C:\\a.b\\c.d\\list.", "C:\\a.b\\c.d\\list."},
        {".\\list", ".\\list.txt"},
        {"..\\list", "..\\list.txt"},
        {"\\\\server.example\\share\\list", "\\\\server.example\\share\\list.txt"},
        // Forward slashes separate too, and so does a mix of both.
        {"C:/my.files/list", "C:/my.files/list.txt"},
        {"C:/my.files/list.csv", "C:/my.files/list.csv"},
        {"C:\\my.files/sub\\list", "C:\\my.files/sub\\list.txt"},
        {"C:/x.y\\list", "C:/x.y\\list.txt"},
        {"C:\\x/list.csv", "C:\\x/list.csv"},
        // A blank is no dot.
        {"C:\\x\\my list", "C:\\x\\my list.txt"},
        {"C:\\x\\my list.csv", "C:\\x\\my list.csv"},
    };
    for (const auto& c : cases) EXPECT_EQ(withTxtExtension(c.path), c.result) << '"' << c.path << '"';
}

// The line break ends a line and does not merely separate two: no lines give an empty text, one
// empty line gives "\r\n". Inside a name, CR LF together is one break, while "\n\n" is two and
// leaves two blanks.
TEST(ExportFileText, EveryLineEndsWithCrLf)
{
    const struct {
        std::vector<std::string> lines;
        std::string text;
    } cases[] = {
        {{}, ""},
        {{"Alpha"}, "Alpha\r\n"},
        {{"Alpha", "Beta 2.0"}, "Alpha\r\nBeta 2.0\r\n"},
        {{""}, "\r\n"},
        {{"", "", "x"}, "\r\n\r\nx\r\n"},
        {{"\xC3\x89" "diteur"}, "\xC3\x89" "diteur\r\n"}, // UTF-8 kept: the code page comes later
        // A name with line breaks stays one line: each break is one blank.
        {{"Two\r\nlines", "CR\ronly", "LF\nonly", "\n\n"}, "Two lines\r\nCR only\r\nLF only\r\n  \r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(exportFileText(c.lines), c.text) << c.text;
}
