// Registry files: the text we write, byte for byte, and what the reader
// takes or refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "registry/regFile.h"

namespace {

// Registry string data as stored: each UTF-16 unit low byte first, then a two-byte NUL. Pass false
// for terminated to get data that lacks that NUL; an empty text gives just the two zero bytes.
std::vector<std::uint8_t> utf16Bytes(std::u16string_view text, bool terminated = true)
{
    std::vector<std::uint8_t> bytes;
    for (const char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    if (terminated) bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

// Takes name and data by value and moves them on, so the tables below can pass temporaries without
// a copy.
RegFileValue value(std::u16string name, std::uint32_t type, std::vector<std::uint8_t> data)
{
    return RegFileValue{std::move(name), type, std::move(data)};
}

// Windows-1252 is not at hand natively: Latin-1 stands in for the ANSI code page.
std::u16string latin1(std::string_view bytes)
{
    std::u16string text;
    // The step through unsigned char matters where char is signed: 0xE9 would otherwise widen to
    // 0xFFE9 instead of 0x00E9.
    for (const char c : bytes) text += static_cast<char16_t>(static_cast<unsigned char>(c));
    return text;
}

// Builds a version 5 file by hand, with the byte-order mark FF FE and then two bytes per unit, low
// byte first. It does not depend on regFileBytes, so reader tests do not lean on the writer.
std::string fileOf(std::u16string_view text)
{
    std::string bytes = "\xFF\xFE";
    for (const char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// Every reader test goes through here, so the conversion used for ANSI files is the same in all of
// them.
RegFileParse parse(std::string_view bytes)
{
    return parseRegFile(bytes, latin1);
}

// Every line in the text must end with CR LF, as the writer's lines do, because the search result
// is used without a test for "not found". Empty lines are kept, so an index into the result is the
// line number in the file less one.
std::vector<std::u16string> linesOf(const std::u16string& text)
{
    std::vector<std::u16string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const auto end = text.find(u"\r\n", start);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Compares paths, names, types and data, but not the line numbers of the keys: the reader sets
// them, while content built by hand has 0 there.
void expectSameContent(const RegFileContent& a, const RegFileContent& b)
{
    // The sizes are asserted before the loops index both sides. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    ASSERT_EQ(a.keys.size(), b.keys.size());
    for (std::size_t k = 0; k < a.keys.size(); ++k) {
        EXPECT_EQ(a.keys[k].path, b.keys[k].path);
        ASSERT_EQ(a.keys[k].values.size(), b.keys[k].values.size()) << "key " << k;
        for (std::size_t v = 0; v < a.keys[k].values.size(); ++v) {
            const auto& x = a.keys[k].values[v];
            const auto& y = b.keys[k].values[v];
            EXPECT_EQ(x.name, y.name) << "key " << k << " value " << v;
            EXPECT_EQ(x.type, y.type) << "key " << k << " value " << v;
            EXPECT_EQ(x.data, y.data) << "key " << k << " value " << v;
        }
    }
}

} // namespace

// Checks which form each value takes. The short forms, quoted text and dword:, are used only where
// they give back the very same bytes; anything else goes as hex with its type number, so nothing
// is lost on the way back.
TEST(RegFileWriter, WritesEachTypeTheWayTheRegistryEditorReadsIt)
{
    RegFileContent content;
    // Several strings here cannot be quoted. "NoNul" lacks the ending NUL, which reading a quoted
    // text would add; "Inner" has a NUL in the middle; "Odd" has three bytes, which is no whole
    // number of units; "NoBytes" has not even a NUL, while "Empty" has one and is written as "".
    // "TwoLines" goes as hex for its line break. "Short" has the dword type but only three bytes,
    // so it becomes hex(4).
    content.keys.push_back({u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{A}",
                            {
                                value(u"", regtype::string, utf16Bytes(u"default")),
                                value(u"Quoted", regtype::string, utf16Bytes(u"say \"hi\" C:\\dir\\")),
                                value(u"Name \"with\" \\", regtype::string, utf16Bytes(u"\u00E9\u2603\U0001F600")),
                                value(u"Empty", regtype::string, utf16Bytes(u"")),
                                value(u"NoBytes", regtype::string, {}),
                                value(u"NoNul", regtype::string, utf16Bytes(u"AB", false)),
                                value(u"TwoLines", regtype::string, utf16Bytes(u"A\r\nB")),
                                value(u"Inner", regtype::string, {0x41, 0, 0, 0, 0x42, 0, 0, 0}),
                                value(u"Odd", regtype::string, {0x41, 0, 0}),
                                value(u"Path", regtype::expandString, utf16Bytes(u"%P%")),
                                value(u"List", regtype::multiString, utf16Bytes(std::u16string(u"a\0\0b\0", 5))),
                                value(u"Size", regtype::dword, {0x2A, 0, 0, 0x80}),
                                value(u"Short", regtype::dword, {1, 2, 3}),
                                value(u"Big", regtype::qword, {1, 2, 3, 4, 5, 6, 7, 8}),
                                value(u"Bytes", regtype::binary, {0, 0xAB, 0xFF}),
                                value(u"NoData", regtype::binary, {}),
                                value(u"None", regtype::none, {}),
                                value(u"Odd type", 0x123ABC, {7}),
                                value(u"Line\r\nbreak", regtype::string, utf16Bytes(u"x")),
                            },
                            0});
    // A key without values still needs its header line, or it would be missing after the file is
    // read back.
    content.keys.push_back(
        {u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{A}\\Sub", {}, 0});

    // The bytes 2A 00 00 80 are a little-endian number and appear as dword:8000002a, while hex
    // lists keep the stored order. Plain hex: stands for binary; other types carry their number in
    // hex digits, so type 11 is hex(b). A value name has no hex form, so its line break is written
    // as the escapes \r\n.
    EXPECT_EQ(regFileText(content),
              u"Windows Registry Editor Version 5.00\r\n"
              u"\r\n"
              u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{A}]\r\n"
              u"@=\"default\"\r\n"
              u"\"Quoted\"=\"say \\\"hi\\\" C:\\\\dir\\\\\"\r\n"
              u"\"Name \\\"with\\\" \\\\\"=\"\u00E9\u2603\U0001F600\"\r\n"
              u"\"Empty\"=\"\"\r\n"
              u"\"NoBytes\"=hex(1):\r\n"
              u"\"NoNul\"=hex(1):41,00,42,00\r\n"
              u"\"TwoLines\"=hex(1):41,00,0d,00,0a,00,42,00,00,00\r\n"
              u"\"Inner\"=hex(1):41,00,00,00,42,00,00,00\r\n"
              u"\"Odd\"=hex(1):41,00,00\r\n"
              u"\"Path\"=hex(2):25,00,50,00,25,00,00,00\r\n"
              u"\"List\"=hex(7):61,00,00,00,00,00,62,00,00,00,00,00\r\n"
              u"\"Size\"=dword:8000002a\r\n"
              u"\"Short\"=hex(4):01,02,03\r\n"
              u"\"Big\"=hex(b):01,02,03,04,05,06,07,08\r\n"
              u"\"Bytes\"=hex:00,ab,ff\r\n"
              u"\"NoData\"=hex:\r\n"
              u"\"None\"=hex(0):\r\n"
              u"\"Odd type\"=hex(123abc):07\r\n"
              u"\"Line\\r\\nbreak\"=\"x\"\r\n"
              u"\r\n"
              u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{A}\\Sub]\r\n"
              u"\r\n");

    const auto bytes = regFileBytes(content);
    // Asserted, since the next four checks index into the bytes.
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    EXPECT_EQ(bytes[2], 'W');
    EXPECT_EQ(bytes[3], 0);
    // Two bytes for the byte-order mark, then two for each unit, with no NUL after the text.
    EXPECT_EQ(bytes.size(), 2 + 2 * regFileText(content).size());
}

// A hex list is broken by a comma and a backslash at the line end, and goes on in the next line
// after two blanks. The test checks the line widths, that no byte is lost, and that the reader
// joins the lines again.
TEST(RegFileWriter, FoldsHexBytesAtEightyColumns)
{
    std::vector<std::uint8_t> data(1000);
    // The cast keeps the low eight bits. As 7 is odd, the pattern repeats only after 256 bytes, so
    // a lost or swapped piece shows in the comparison at the end.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    const std::u16string longName(120, u'n');
    RegFileContent content;
    content.keys.push_back({u"HKEY_CURRENT_USER\\K",
                            {value(u"B", regtype::binary, data), value(longName, regtype::multiString, data),
                             value(u"Fits", regtype::binary, std::vector<std::uint8_t>(23, 1))},
                            0});
    const auto lines = linesOf(regFileText(content));

    // "B": 23 bytes fill the first line to 78 columns, as the registry editor folds them.
    EXPECT_EQ(lines[3].substr(0, 8), u"\"B\"=hex:");
    // The start "B"=hex: takes 8 columns and 23 bytes with their commas take 69, which makes 77,
    // and the backslash is the 78th. One more byte would need 81 columns.
    EXPECT_EQ(lines[3].size(), 78u);
    std::size_t bytesSeen = 0, folded = 0;
    for (std::size_t i = 3; i < lines.size(); ++i) {
        const auto& line = lines[i];
        if (line.empty()) continue;
        const bool continued = line.back() == u'\\';
        // A line that starts with a quote begins a value; the others that are not empty continue
        // one, with exactly two blanks in front.
        if (line.front() != u'"') {
            EXPECT_EQ(line.substr(0, 2), u"  ") << "line " << i;
            EXPECT_NE(line[2], u' ');
        }
        // Wider lines only where the name itself is wider.
        if (line.find(longName) == std::u16string::npos) {
            EXPECT_LE(line.size(), regFileFoldWidth) << "line " << i;
        }
        if (continued) ++folded;
        // On a folded line every byte has a comma behind it, so commas and bytes are equal in
        // number. The last line of a list has no comma after its final byte, hence the 1. No name
        // here contains a comma.
        bytesSeen += static_cast<std::size_t>(std::count(line.begin(), line.end(), u',')) + (continued ? 0 : 1);
    }
    // A loose lower bound: a continued line has room for 25 bytes (2 + 75 + 1 columns), so the 977
    // bytes left of "B" alone need 40 more lines.
    EXPECT_GT(folded, 20u);
    // The long name carries one byte on its own line before the fold.
    const auto named = std::find_if(lines.begin(), lines.end(), [&](const std::u16string& line) {
        return line.find(longName) != std::u16string::npos;
    });
    ASSERT_NE(named, lines.end());
    // The first byte of the data is 0, and the name has already passed the width, so the fold
    // comes right after that byte.
    EXPECT_EQ(named->substr(named->size() - 5), u":00,\\");
    // The two lists of 1000 bytes and the 23 of "Fits".
    EXPECT_EQ(bytesSeen, 2023u);
    // The 23 bytes of "Fits" go on one line of 79 columns, unfolded.
    std::u16string fits = u"\"Fits\"=hex:";
    // Every byte but the last has a comma: 11 columns for the start, 66 for these and 2 for the
    // last make 79. No backslash is needed, as nothing follows.
    for (int i = 0; i < 22; ++i) fits += u"01,";
    fits += u"01";
    EXPECT_EQ(fits.size(), 79u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), fits), lines.end());

    const RegFileParse back = parse(fileOf(regFileText(content)));
    ASSERT_EQ(back.error, RegFileError::none) << back.line;
    expectSameContent(back.content, content);
}

// Made-up content goes through the writer and the reader and must come back the same. It covers
// type numbers, names and sizes that the hand-written cases do not combine.
TEST(RegFileWriter, WhatItWritesReadsBackValueForValue)
{
    // Values of every kind and size, among them a text too long for one
    // line, which goes as hex so that the reader takes it.
    RegFileContent content;
    // A fixed seed gives the same content on every run, so a failure can be repeated. Another call
    // of next() put in anywhere changes all values after it.
    std::uint32_t seed = 12345;
    // Unsigned arithmetic wraps at 32 bits, which this generator relies on.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int k = 0; k < 6; ++k) {
        RegFileKey key;
        key.path = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\E";
        // Each key lies one level deeper than the one before: E, then E\Sa, then E\Sa\Sb, so the
        // paths are all different.
        for (int depth = 0; depth < k; ++depth) {
            key.path += u"\\S";
            key.path += static_cast<char16_t>(u'a' + depth);
        }
        for (int v = 0; v < 40; ++v) {
            const std::uint32_t types[] = {0, 1, 2, 3, 4, 5, 7, 11, 0x10000};
            RegFileValue made;
            // The 9 is the number of types listed above and has to change with that list.
            made.type = types[next() % 9];
            if (v > 0) { // the first one is the default value
                made.name = u"v";
                // The highest character possible is 0x301F, well below the surrogates, so a name
                // is always valid UTF-16.
                made.name += static_cast<char16_t>(0x20 + next() % 0x3000);
                made.name += static_cast<char16_t>(u'0' + v % 10);
                // Quotes and backslashes must be escaped in a name; a backslash at the very end
                // would otherwise take the closing quote with it.
                if (v % 3 == 0) made.name += u"\"\\";
            }
            // The last value is empty, the one before may have up to 4999 bytes to force many
            // folds, and the rest stay below 90.
            const std::size_t size = v == 39 ? 0 : next() % (v == 38 ? 5000 : 90);
            // The shift drops the lowest bits, which repeat after very few steps in a generator of
            // this kind.
            for (std::size_t i = 0; i < size; ++i) made.data.push_back(static_cast<std::uint8_t>(next() >> 7));
            // Random bytes are rarely a well-formed string, so half of the string values get real
            // text, which can take the quoted form; the others keep their odd bytes. The size then
            // counts characters, and the highest one, 0xD01F, stays below the surrogates.
            if (made.type == regtype::string && v % 2 == 0) {
                std::u16string text;
                for (std::size_t i = 0; i < size; ++i) text += static_cast<char16_t>(0x20 + next() % 0xD000);
                made.data = utf16Bytes(text);
            }
            key.values.push_back(std::move(made));
        }
        content.keys.push_back(std::move(key));
    }
    const std::vector<std::uint8_t> bytes = regFileBytes(content);
    // The bytes from regFileBytes are used as they are, so the byte-order mark and the byte order
    // are tested too, not just the text.
    const RegFileParse back = parse(std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(back.error, RegFileError::none) << "line " << back.line;
    expectSameContent(back.content, content);
}

// Covers both sides of the line limit: a text that passes it must change to folded hex, and one
// that reaches it exactly must stay quoted.
TEST(RegFileWriter, WritesATextTooLongForOneLineAsHex)
{
    RegFileContent content;
    // The 14 is what surrounds the text: "Just fits" with its quotes takes 11 characters, the
    // equals sign 1 and the quotes of the text 2. The line end does not count. Renaming the value
    // means changing this number.
    content.keys.push_back({u"HKEY_CURRENT_USER\\K",
                            {value(u"Huge", regtype::string, utf16Bytes(std::u16string(maxRegFileLine, u'x'))),
                             // "Just fits"="yyy...": exactly the longest line the reader takes.
                             value(u"Just fits", regtype::string, utf16Bytes(std::u16string(maxRegFileLine - 14, u'y')))},
                            0});
    const std::u16string text = regFileText(content);
    // The unit 0x0078 is "x", low byte first.
    EXPECT_NE(text.find(u"\"Huge\"=hex(1):78,00,"), std::u16string::npos);
    EXPECT_NE(text.find(u"\"Just fits\"=\"yyy"), std::u16string::npos);
    const std::vector<std::uint8_t> bytes = regFileBytes(content);
    const RegFileParse back = parse(std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(back.error, RegFileError::none) << "line " << back.line;
    expectSameContent(back.content, content);
}

TEST(RegFileReader, TakesWhatTheRegistryEditorsWrite)
{
    // As exported: escapes for line breaks, tabs as they are, an empty key,
    // values folded with blanks, "" for the default value, comments,
    // LF-only line ends and blanks at line ends.
    const std::u16string text =
        u"Windows Registry Editor Version 5.00  \n"
        u"\n"
        u"; exported for the tests\n"
        u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n"
        u"\n"
        u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\E]  \r\n"
        u"\"CR\"=\"A\\r\tB\\n\"\r\n"
        u"\"\"=\"default\"\r\n"
        u"  \"B\" = hex:00,01,\\\r\n"
        u"    02 , 0A,\\\r\n"
        u"  FF\r\n"
        u"\"Upper\"=DWORD:0000FFFF\r\n"
        u"\"Short\"=dword:1\r\n"
        u"\"T\"=hex(0010):\r\n";
    // In the text above, \\r and \\n are escapes that the file itself contains, while \t is a real
    // tab.
    const RegFileParse parsed = parse(fileOf(text));
    ASSERT_EQ(parsed.error, RegFileError::none) << parsed.line;
    ASSERT_EQ(parsed.content.keys.size(), 2u);
    EXPECT_EQ(parsed.content.keys[0].path, u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Test");
    // Lines count from 1 and include blank lines and comments: header, blank, comment, key.
    EXPECT_EQ(parsed.content.keys[0].line, 4u);
    EXPECT_TRUE(parsed.content.keys[0].values.empty());
    // A line ended by LF alone counts just like one ended by CR LF, which the mixed text above
    // shows.
    EXPECT_EQ(parsed.content.keys[1].line, 6u);
    const auto& values = parsed.content.keys[1].values;
    ASSERT_EQ(values.size(), 6u);
    // The escapes have become real characters, the tab is unchanged, and the reader has added the
    // ending NUL that the quoted form leaves out.
    EXPECT_EQ(values[0].data, utf16Bytes(u"A\r\tB\n"));
    EXPECT_EQ(values[1].name, u"");
    EXPECT_EQ(values[1].data, utf16Bytes(u"default"));
    EXPECT_EQ(values[2].type, regtype::binary);
    // One list from three lines: the indent and the blanks around a comma do not matter, and hex
    // digits may be in either case.
    EXPECT_EQ(values[2].data, (std::vector<std::uint8_t>{0, 1, 2, 10, 255}));
    EXPECT_EQ(values[3].data, (std::vector<std::uint8_t>{0xFF, 0xFF, 0, 0}));
    // A dword may have fewer than eight digits; the missing ones are leading zeros, and the data
    // is always four bytes.
    EXPECT_EQ(values[4].data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
    // The type in parentheses is hexadecimal with leading zeros allowed, so 0010 is 16. Nothing
    // after the colon is valid and means no data.
    EXPECT_EQ(values[5].type, 0x10u);
    EXPECT_TRUE(values[5].data.empty());
}

TEST(RegFileReader, ReadsAnsiFilesAsTheRegistryHoldsThem)
{
    const std::string file = "REGEDIT4\r\n\r\n"
                             "[HKEY_CURRENT_USER\\Software\\Caf\xE9]\r\n"
                             "\"Name\xE9\"=\"caf\xE9\"\r\n"
                             "\"Expand\"=hex(2):25,41,e9,25,00\r\n"
                             "\"List\"=hex(7):61,00,00\r\n"
                             "\"Text\"=hex(1):41,00\r\n"
                             "\"Bytes\"=hex:e9,00\r\n"
                             "\"Number\"=dword:00000010\r\n";
    const RegFileParse parsed = parse(file);
    ASSERT_EQ(parsed.error, RegFileError::none) << parsed.line;
    ASSERT_EQ(parsed.content.keys.size(), 1u);
    EXPECT_EQ(parsed.content.keys[0].path, u"HKEY_CURRENT_USER\\Software\\Caf\u00E9");
    const auto& values = parsed.content.keys[0].values;
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(values[0].name, u"Name\u00E9");
    EXPECT_EQ(values[0].data, utf16Bytes(u"caf\u00E9"));
    // The string types' bytes are ANSI characters, each one a UTF-16 unit now.
    EXPECT_EQ(values[1].data, utf16Bytes(u"%A\u00E9%"));
    EXPECT_EQ(values[2].data, utf16Bytes(std::u16string(u"a\0", 2)));
    // The bytes 41,00 are "A" and its NUL in ANSI, and become four bytes. Read as UTF-16 they
    // would be an "A" without an end.
    EXPECT_EQ(values[3].data, utf16Bytes(std::u16string(u"A", 1)));
    // Only the string types are converted; binary data keeps its two bytes.
    EXPECT_EQ(values[4].data, (std::vector<std::uint8_t>{0xE9, 0}));
    EXPECT_EQ(values[5].data, (std::vector<std::uint8_t>{0x10, 0, 0, 0}));
}

// One fault refuses the file as a whole, so a caller never gets the part before it. Each case pins
// the kind of error and the line to show, or 0 where the fault concerns the file and not one of
// its lines.
TEST(RegFileReader, RefusesWholeFilesWithAFault)
{
    using namespace std::string_literals;
    const std::u16string head = u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n";
    // The s suffix keeps the NULs: a plain literal would end at the first one when made into a
    // string. A list whose fold leads nowhere is reported at the line with the last backslash, not
    // the one after it. The length limit holds for comment lines too. The oversized file also has
    // a line that is too long, so its error shows that the size is checked first.
    const struct {
        const char* what;
        std::string bytes;
        RegFileError error;
        std::size_t line;
    } cases[] = {
        {"empty file", "", RegFileError::notRegFile, 0},
        {"byte-order mark alone", "\xFF\xFE", RegFileError::notRegFile, 0},
        {"UTF-8", "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n", RegFileError::notRegFile, 0},
        {"UTF-16 big-endian", "\xFE\xFF\0W", RegFileError::notRegFile, 0},
        {"UTF-16 without byte-order mark", std::string("W\0i\0n\0", 6), RegFileError::notRegFile, 0},
        {"version 5 in ANSI", "Windows Registry Editor Version 5.00\r\n", RegFileError::notRegFile, 0},
        {"REGEDIT4 in UTF-16", fileOf(u"REGEDIT4\r\n"), RegFileError::notRegFile, 0},
        {"other header", fileOf(u"Windows Registry Editor Version 6.00\r\n"), RegFileError::notRegFile, 0},
        {"text file", "hello\r\n", RegFileError::notRegFile, 0},
        {"deleted key", fileOf(head + u"\r\n[-HKEY_CURRENT_USER\\K]\r\n"), RegFileError::deletes, 5},
        {"deleted value", fileOf(head + u"\"a\"=-\r\n"), RegFileError::deletes, 4},
        {"value before a key", fileOf(u"Windows Registry Editor Version 5.00\r\n\"a\"=\"b\"\r\n"),
         RegFileError::malformed, 2},
        {"string cut short", fileOf(head + u"\"a\"=\"no end\r\n"), RegFileError::malformed, 4},
        {"name cut short", fileOf(head + u"\"a=\"b\"\r\n\"c\"=\"d\"\r\n"), RegFileError::malformed, 4},
        {"text after the string", fileOf(head + u"\"a\"=\"b\" x\r\n"), RegFileError::malformed, 4},
        {"unknown escape", fileOf(head + u"\"a\"=\"\\t\"\r\n"), RegFileError::malformed, 4},
        {"hex byte of three digits", fileOf(head + u"\"a\"=hex:001\r\n"), RegFileError::malformed, 4},
        {"no hex digit", fileOf(head + u"\"a\"=hex:0g\r\n"), RegFileError::malformed, 4},
        {"empty place in a list", fileOf(head + u"\"a\"=hex:01,,02\r\n"), RegFileError::malformed, 4},
        {"type without parenthesis", fileOf(head + u"\"a\"=hex(2:00\r\n"), RegFileError::malformed, 4},
        {"dword of nine digits", fileOf(head + u"\"a\"=dword:000000001\r\n"), RegFileError::malformed, 4},
        {"empty dword", fileOf(head + u"\"a\"=dword:\r\n"), RegFileError::malformed, 4},
        {"unknown data", fileOf(head + u"\"a\"=word:1\r\n"), RegFileError::malformed, 4},
        {"folded list at the end", fileOf(head + u"\"a\"=hex:01,\\\r\n  02,\\"), RegFileError::malformed, 5},
        {"folded list at the end, with its line end", fileOf(head + u"\"X\"=hex:01,02,\\\r\n"), RegFileError::malformed, 4},
        {"folded list at the end, blanks after it", fileOf(head + u"\"X\"=hex:01,\\  \r\n"), RegFileError::malformed, 4},
        {"folded list at the end, LF only", fileOf(head + u"\"X\"=hex:01,\\\n"), RegFileError::malformed, 4},
        {"folded list onto an empty line", fileOf(head + u"\"X\"=hex:01,\\\r\n\r\n\"Y\"=\"z\"\r\n"),
         RegFileError::malformed, 4},
        {"folded list onto a blank line", fileOf(head + u"\"X\"=hex:01,\\\r\n \t\r\n\"Y\"=\"z\"\r\n"),
         RegFileError::malformed, 4},
        {"NUL starting an entry's name",
         fileOf(u"Windows Registry Editor Version 5.00\r\n\r\n"
                u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" +
                u"\0x]\r\n"s),
         RegFileError::nulInName, 3},
        {"NUL inside a key name", fileOf(head + u"[HKEY_CURRENT_USER\\AppC" + u"\0zzz]\r\n"s),
         RegFileError::nulInName, 4},
        {"NUL in a value name", fileOf(head + u"\"Publisher" + u"\0evil\"=\"x\"\r\n"s),
         RegFileError::nulInName, 4},
        {"NUL as a value name", fileOf(head + u"\"\0\"=\"x\"\r\n"s), RegFileError::nulInName, 4},
        {"NUL in an ANSI file", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\AppC\0zzz]\r\n"s,
         RegFileError::malformed, 3},
        {"NUL in an ANSI header", "REGEDIT4\0\r\n"s, RegFileError::notRegFile, 0},
        {"key without bracket", fileOf(head + u"[HKEY_CURRENT_USER\\K\r\n"), RegFileError::malformed, 4},
        {"empty key", fileOf(head + u"[]\r\n"), RegFileError::malformed, 4},
        {"text after a key", fileOf(head + u"[HKEY_CURRENT_USER\\K] x\r\n"), RegFileError::malformed, 4},
        {"stray line", fileOf(head + u"HKEY_CURRENT_USER\\K\r\n"), RegFileError::malformed, 4},
        {"odd number of bytes", fileOf(head + u"\"a\"=\"b\"\r\n") + "\n", RegFileError::malformed, 5},
        {"line too long", fileOf(head + u"\"a\"=\"" + std::u16string(maxRegFileLine, u'x') + u"\"\r\n"),
         RegFileError::lineTooLong, 4},
        {"line too long in ANSI", "REGEDIT4\r\n" + std::string(maxRegFileLine + 1, ';'), RegFileError::lineTooLong, 2},
        {"file too large", "REGEDIT4\r\n" + std::string(maxRegFileBytes, ';'), RegFileError::tooLarge, 0},
    };
    for (const auto& c : cases) {
        // Names the case in every failure message of this pass, as the bytes themselves would be
        // unreadable there.
        SCOPED_TRACE(c.what);
        const RegFileParse parsed = parse(c.bytes);
        EXPECT_EQ(parsed.error, c.error);
        EXPECT_EQ(parsed.line, c.line);
        // Holds even where a complete key came before the fault.
        EXPECT_TRUE(parsed.content.keys.empty());
    }
}

// The text mixes characters of two, three and four bytes; the last of them takes two units in
// UTF-16.
TEST(RegFileText, ConvertsBetweenUtf8AndUtf16)
{
    const std::string utf8 = "caf\xC3\xA9 \xE2\x98\x83 \xF0\x9F\x98\x80";
    EXPECT_EQ(utf16Of(utf8), u"caf\u00E9 \u2603 \U0001F600");
    EXPECT_EQ(utf8Of(u"caf\u00E9 \u2603 \U0001F600"), utf8);
    // Half a surrogate pair has no UTF-8 form, so U+FFFD (EF BF BD) takes its place.
    EXPECT_EQ(utf8Of(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
    // A sequence cut off at the end of the text gives one U+FFFD, and what came before it is kept.
    EXPECT_EQ(utf16Of("a\xC3"), u"a\uFFFD");
    // Each of the two bytes is replaced by itself. Decoding the pair as a NUL would let one into a
    // text that shows no zero byte.
    EXPECT_EQ(utf16Of("\xC0\x80"), u"\uFFFD\uFFFD"); // an over-long NUL
}
