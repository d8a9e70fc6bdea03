/*
 * Checks that case changes touch ASCII letters only, and which names count as plain file names.
 */
#include <gtest/gtest.h>

#include "base/textRules.h"

TEST(TextRules, AsciiCaseChangesOnlyAsciiLetters)
{
    // The characters [ and @ border the range A-Z, so a range one too wide would show.
    EXPECT_EQ(asciiLower("AbC \xC3\x89[Z]@"), "abc \xC3\x89[z]@");
    EXPECT_EQ(asciiUpper("aBc \xC3\xA9{z}`"), "ABC \xC3\xA9{Z}`");
    EXPECT_TRUE(equalIgnoringAsciiCase("appListBox", "APPLISTBOX"));
    EXPECT_FALSE(equalIgnoringAsciiCase("\xC3\x89", "\xC3\xA9")); // no folding beyond ASCII
    EXPECT_FALSE(equalIgnoringAsciiCase("ab", "abc"));
}

TEST(TextRules, PlainFileNames)
{
    // The literal in "français" is split because \xA7 would otherwise take the following "a" as a
    // hex digit.
    const struct {
        const char* name;
        bool plain;
    } cases[] = {
        {"english.lng", true},     {"fran\xC3\xA7" "ais.lng", true}, {"..lng", true},
        {"", false},               {".", false},                      {"..", false},
        {"..\\x.lng", false},      {"sub/x.lng", false},              {"C:x.lng", false},
        {"\\\\host\\x.lng", false}, {"x.lng\n", false},                {"x\x01.lng", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isPlainFileName(c.name), c.plain) << c.name;
}
