/*
 * Checks how the text of a settings file becomes numbers, names and key-value pairs. Integers are
 * read strictly and fall back to a default given by the caller, so a wrong text never yields half
 * a number. A section arrives as one string of NUL-ended lines and leaves as pairs in file order,
 * with quotes removed and long values cut. The base name of a program file is taken from its path
 * by text alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/profileText.h"

namespace {

// None of the valid texts below stands for this number, so getting it back can only mean that the
// text was refused.
constexpr std::int32_t fallback = 777;
constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();

// Lines as the system lists a section: each ended by a NUL.
std::string lines(std::initializer_list<const char*> list)
{
    std::string text;
    // append returns the string itself, so the NUL goes right behind the line; as a std::string it
    // can hold these NULs.
    for (const char* line : list) text.append(line).push_back('\0');
    return text;
}

} // namespace

// The order is blanks or tabs, then one sign, then a hex prefix, then digits. A leading zero does
// not mean octal: "007" is 7.
TEST(ParseProfileInteger, AcceptsDecimalAndEveryHexPrefix)
{
    struct Case {
        const char* text;
        std::int32_t value;
    };
    const Case cases[] = {
        {"2", 2},
        {"0", 0},
        {" 12", 12},
        {"\t \t12", 12},
        {"+7", 7},
        {"-5", -5},
        {"-0", 0},
        {"007", 7},
        {"0x10", 16},
        {"0X10", 16},
        {"$10", 16},
        {"x1F", 31},
        {"X1f", 31},
        {"$aBcD", 0xABCD},
        {"-0x10", -16},
        {"+$10", 16},
        {"  -x10", -16},
        {"0x0000000000000010", 16}, // leading zeros never overflow
        {"00000000000000000002", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(parseProfileInteger(c.text, fallback), c.value) << '"' << c.text << '"';
}

// Decimal numbers outside the range give the default and are not clamped. The lower limit reaches
// one further than the upper, so 2147483648 is valid only with a minus.
TEST(ParseProfileInteger, KeepsTheSigned32BitRange)
{
    EXPECT_EQ(parseProfileInteger("2147483647", fallback), int32Max);
    EXPECT_EQ(parseProfileInteger("-2147483648", fallback), int32Min);
    EXPECT_EQ(parseProfileInteger("2147483648", fallback), fallback);
    EXPECT_EQ(parseProfileInteger("+2147483648", fallback), fallback);
    EXPECT_EQ(parseProfileInteger("-2147483649", fallback), fallback);
    EXPECT_EQ(parseProfileInteger("99999999999999999999999", fallback), fallback);

    // Hexadecimal is the bit pattern, negated afterwards.
    EXPECT_EQ(parseProfileInteger("$FFFFFFFF", fallback), -1);
    EXPECT_EQ(parseProfileInteger("0x7FFFFFFF", fallback), int32Max);
    EXPECT_EQ(parseProfileInteger("0x80000000", fallback), int32Min);
    // Negating the pattern 0x80000000 in 32 bits gives the same pattern again, hence the minimum
    // with or without the minus.
    EXPECT_EQ(parseProfileInteger("-0x80000000", fallback), int32Min);
    // The pattern $FFFFFFFF is -1, and the minus turns it into 1.
    EXPECT_EQ(parseProfileInteger("-$FFFFFFFF", fallback), 1);
    EXPECT_EQ(parseProfileInteger("0x100000000", fallback), fallback);
    EXPECT_EQ(parseProfileInteger("$1FFFFFFFF", fallback), fallback);
}

// Blanks are skipped only in front, so "12 " is refused though " 12" is taken, and a line break or
// a no-break space is not skipped even there. A prefix needs at least one digit and may appear
// once.
TEST(ParseProfileInteger, AnythingElseGivesTheDefault)
{
    const char* const texts[] = {
        "",      " ",     "\t",   "yes",  "true",  "on",    "12a",   "12 ",  "1 2",   "a12",
        "-",     "+",     "+-5",  "--5",  "- 5",   "$",     "x",     "0x",   "0X",    "-0x",
        "0x1G",  "$-1",   "0x 1", "0xx1", "00x10", "x$10",  "1.5",   "1e3",  "\n12",  "\xC2\xA0" "1",
    };
    for (const char* text : texts) EXPECT_EQ(parseProfileInteger(text, fallback), fallback) << '"' << text << '"';
    EXPECT_EQ(parseProfileInteger("yes", -1), -1);
    // The length is given because the literal holds a NUL, and the literal is split because \02
    // would be read as one octal escape.
    EXPECT_EQ(parseProfileInteger(std::string("1\0" "2", 3), fallback), fallback); // an embedded NUL is text too
}

// Only what follows the last slash or backslash is searched, for ".exe" in any case. Without a
// match the result is empty, not the whole name; "tool.exes" still gives "tool".
TEST(ExeBaseName, CutsBeforeTheFirstExactExe)
{
    struct Case {
        const char* fileName;
        const char* base;
    };
    const Case cases[] = {
        {"tool.exe", "tool"},
        {"C:\\Programs\\tool.exe", "tool"},
        {"/home/me/tool.exe", "tool"},
        {"C:\\mixed/dir\\tool.exe", "tool"},
        {"C:\\dir.exe\\tool.exe", "tool"}, // the folder's ".exe" does not count
        {"a.exe.b.exe", "a"},
        {"tool.exes", "tool"},
        {"my.tool.exe", "my.tool"},
        {".exe", ""},
        {"TOOL.EXE", "TOOL"},
        {"tool.Exe", "tool"},
        {"C:\\Dir.EXE\\Tool.eXe", "Tool"},
        {"tool", ""},
        {"C:\\dir.exe\\", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(exeBaseName(c.fileName), c.base) << c.fileName;
}

// A repeated key is kept as an entry of its own, in its own spelling, but carries the value of the
// first line: "KEY=second" after "Key=first" gives KEY with "first".
TEST(ProfileSectionEntries, GiveWhatEachKeyReadsByItself)
{
    using Entries = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* what;
        std::string lines;
        Entries entries;
    };
    const Case cases[] = {
        {"file order, not sorted", lines({"b=2", "a=1"}), {{"b", "2"}, {"a", "1"}}},
        {"the first line of a key gives its value, in any case",
         lines({"Key=first", "other=x", "KEY=second", "key=\"third\""}),
         {{"Key", "first"}, {"other", "x"}, {"KEY", "first"}, {"key", "first"}}},
        {"a matching pair of quotes goes", lines({"d=\"two words\"", "s='single'", "e=\"\""}),
         {{"d", "two words"}, {"s", "single"}, {"e", ""}}},
        {"unmatched or lone quotes stay",
         lines({"a=\"open", "b=close\"", "c=\"mixed'", "d=\"", "e=in \"the\" middle"}),
         {{"a", "\"open"}, {"b", "close\""}, {"c", "\"mixed'"}, {"d", "\""}, {"e", "in \"the\" middle"}}},
        {"only the first = splits", lines({"f=a=b"}), {{"f", "a=b"}}},
        {"no = or no key is no key", lines({"bare", "=value", "g="}), {{"g", ""}}},
        {"the last line needs no NUL", "h=end", {{"h", "end"}}},
        {"nothing", "", {}},
    };
    // The limit of 2047 is longer than any value in the table, so nothing is cut here.
    for (const Case& c : cases) EXPECT_EQ(profileSectionEntries(c.lines, 2047), c.entries) << c.what;
}

TEST(ProfileSectionEntries, CutLongValuesInUtf16Units)
{
    // The change from a to b at 2000 lets the comparison see where the cut falls: 2047 units are
    // all the a's and 47 b's.
    const std::string longValue = std::string(2000, 'a') + std::string(1000, 'b');
    EXPECT_EQ(profileSectionEntries("k=" + longValue, 2047).at(0).second, longValue.substr(0, 2047));
    // The quotes go before the cut. Cutting first would leave the opening quote in the value, with
    // its partner lost.
    EXPECT_EQ(profileSectionEntries("k=\"" + longValue + "\"", 2047).at(0).second, longValue.substr(0, 2047));
    // e-acute is one unit in two bytes; U+1F600 two units in four bytes,
    // which do not fit in the last unit left.
    const std::string accented = "\xC3\xA9\xC3\xA9\xC3\xA9";
    EXPECT_EQ(profileSectionEntries("k=" + accented, 2).at(0).second, "\xC3\xA9\xC3\xA9");
    const std::string wide = "a\xF0\x9F\x98\x80" "b";
    // The "a" uses one unit and leaves one, so the two-unit character is dropped whole and never
    // split; with a limit of 3 it fits.
    EXPECT_EQ(profileSectionEntries("k=" + wide, 2).at(0).second, "a");
    EXPECT_EQ(profileSectionEntries("k=" + wide, 3).at(0).second, "a\xF0\x9F\x98\x80");
}
