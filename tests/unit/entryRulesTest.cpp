/*
 * Tests the text rules for registry entries: packing product codes, showing and checking key
 * names, building key paths, writing numbers, reading paths out of binary values and matching
 * names. The tests share no state and can run in any order. Narrow and wide text are both tried,
 * since a character may take several units in either: UTF-8 bytes in one, surrogate pairs in the
 * other.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "registry/entryRules.h"

// Packing takes five steps over the groups: the first three are turned round whole, the last two
// in pairs of characters. So 5E6F becomes F6E5, but 9C0D becomes C9D0. With too few groups the
// last one is used again: "{a-b-c-d}" gives a, b, c, d and d. Letters keep their case, so packed
// codes must be compared without regard to it.
TEST(PackProductCode, PacksBracedCodes)
{
    struct Case {
        const char* keyName;
        const char* packed;
    };
    const Case cases[] = {
        {"{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}", "D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D"},
        {"{1a2b3c4d-5e6f-7a8b-9c0d-e1f2a3b4c5d6}", "d4c3b2a1f6e5b8a7c9d01e2f3a4b5c6d"},
        {"{a-b-c-d}", "abcdd"},               // the last group serves every remaining step
        {"{ab-cd-ef-gh-ij-kl}", "badcfehgji"}, // a sixth group is dropped
        {"{abc}", "cbacbacbabacbac"},          // no hyphen: the whole text in every step
        {"x{12-34-56-789-ABCDE}y{zz}", "214365879BADCE"}, // first "{" and first "}", odd last piece
        {"}{AB}", ""},                         // "}" before "{": empty remainder
        {"{}", ""},
        {"Plain Product Name", ""},
        {"{no closing brace", ""},
        {"no opening brace}", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(packProductCode(c.keyName), c.packed) << c.keyName;
}

TEST(ReverseText, KeepsMultiByteCharactersWhole)
{
    EXPECT_EQ(reverseText(""), "");
    EXPECT_EQ(reverseText("abc"), "cba");
    // The literal is split before the "a" because a hex escape takes in every hex digit that
    // follows it.
    EXPECT_EQ(reverseText("a\xC3\xA9z"), "z\xC3\xA9" "a"); // "aéz"
    // The first group is a two-byte character and "1"; turned round byte by byte it would no
    // longer be UTF-8.
    EXPECT_EQ(packProductCode("{\xC3\xA9" "1-2-3-4-5}"), "1\xC3\xA9" "23" "4" "5");
}

TEST(PackProductCode, WideNamesPackAsTheirCharacters)
{
    EXPECT_EQ(packProductCode(std::wstring_view(L"{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}")),
              L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D");
    EXPECT_EQ(packProductCode(std::wstring_view(L"Plain")), L"");
    // A surrogate pair stays whole; an unpaired surrogate is a character of its own.
    const std::wstring pair = {wchar_t(0xD83D), wchar_t(0xDE00)};
    EXPECT_EQ(reverseText(std::wstring_view(L"a" + pair + L"z")), L"z" + pair + L"a");
    // A low half before a high half is no pair, so the two change places like separate characters,
    // even though they form a pair in the result.
    EXPECT_EQ(reverseText(std::wstring_view(std::wstring{L'a', wchar_t(0xDC00), wchar_t(0xD800)})),
              (std::wstring{wchar_t(0xD800), wchar_t(0xDC00), L'a'}));
}

// The name with a NUL is built with its length, 5, because the text would otherwise end after
// "Dup".
TEST(KeyNameText, ShowsEveryUnitOfTheName)
{
    const struct {
        std::wstring keyName;
        const char* shown;
    } cases[] = {
        {L"Plain {1A2B}", "Plain {1A2B}"},
        {L"\u00C9t\u00E9 \u65E5", "\xC3\x89t\xC3\xA9 \xE6\x97\xA5"},
        {{L'A', wchar_t(0xD83D), wchar_t(0xDE00)}, "A\xF0\x9F\x98\x80"}, // a pair is one character
        {{L'A', wchar_t(0xD800)}, "A\xEF\xBF\xBD"},                  // unpaired high surrogate
        {{wchar_t(0xDC00), L'B'}, "\xEF\xBF\xBD" "B"},                 // unpaired low surrogate
        {std::wstring(L"Dup\0x", 5), "Dup\xE2\x90\x80x"},               // a NUL does not end the text
    };
    for (const auto& c : cases) EXPECT_EQ(keyNameText(c.keyName), c.shown) << c.shown;
    EXPECT_TRUE(isAddressableKeyName(L"{1A2B}"));
    // Such a name can be shown but not opened through calls that take zero-ended text, which would
    // see only "Dup".
    EXPECT_FALSE(isAddressableKeyName(std::wstring(L"Dup\0x", 5)));
    EXPECT_FALSE(isValidKeyName(std::wstring_view(L"")));
    EXPECT_FALSE(isValidKeyName(std::wstring_view(L"a\\b")));
    EXPECT_EQ(entryKeyPath(std::wstring_view(L"App")), L"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\App");
}

TEST(KeyPaths, AreAbsoluteBelowTheMachineKey)
{
    EXPECT_EQ(entryKeyPath("App"), "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\App");
    // An empty name would give the path of the Uninstall key itself, and one with a backslash
    // would reach a key further down.
    EXPECT_FALSE(isValidKeyName(""));
    EXPECT_FALSE(isValidKeyName("a\\b"));
    EXPECT_FALSE(isValidKeyName("\\"));
    EXPECT_TRUE(isValidKeyName("{1A2B}"));
}

TEST(IntegerText, IsUnsignedDecimal)
{
    EXPECT_EQ(integerText(1536), "1536");
    EXPECT_EQ(integerText(0), "0");
    // As signed 32-bit numbers, this value and the next would come out negative.
    EXPECT_EQ(integerText(0xFFFFFFFFu), "4294967295");
    EXPECT_EQ(integerText(0x80000000u), "2147483648");
}

// The text starts one character before the first ":\". In "xyD:\Apps" that is the "D"; in ":\Apps"
// nothing stands before it, so the text starts at the colon. Without any ":\" the result is empty.
TEST(BinaryPathText, CutsToTheDriveLetter)
{
    auto text = [](std::vector<std::uint8_t> bytes) { return binaryPathText(bytes.data(), bytes.size()); };
    auto bytesOf = [](std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    EXPECT_EQ(text(bytesOf("xyD:\\Apps")), "D:\\Apps");
    EXPECT_EQ(text(bytesOf(":\\Apps")), ":\\Apps");
    EXPECT_EQ(text(bytesOf("no drive here")), "");
    // An empty vector may hand over a null pointer with the length zero.
    EXPECT_EQ(text({}), "");
    EXPECT_EQ(text({'C', 0, ':', 0, '\\', 0, 'P', 0, 0, 0}), "C:\\P"); // UTF-16 text
    EXPECT_EQ(text(bytesOf("a:\\b c:\\d")), "a:\\b c:\\d");           // the first ":\" counts
    EXPECT_EQ(text({0xE9, 'D', ':', '\\', 0xE9}), "D:\\\xE9");          // other bytes pass as stored
}

TEST(Hotfixes, AreNamesWithCapitalKB)
{
    EXPECT_TRUE(isHotfixName("Security Update for Windows (KB123456)"));
    // "KB" counts anywhere in the name, inside a word and without digits after it.
    EXPECT_TRUE(isHotfixName("MyKBTool"));
    EXPECT_FALSE(isHotfixName("kb123456"));
    EXPECT_FALSE(isHotfixName("Kb1"));
    EXPECT_FALSE(isHotfixName(""));
}

TEST(Filter, FoldsOnlyAsciiLetters)
{
    EXPECT_EQ(asciiLower("AbC \xC3\x89"), "abc \xC3\x89");
    EXPECT_TRUE(passesFilter("Adobe Reader", "ADOBE"));
    EXPECT_TRUE(passesFilter("anything", ""));
    // The two letters differ in their second byte, 0x89 against 0xA9, and bytes outside ASCII are
    // not folded.
    EXPECT_FALSE(passesFilter("\xC3\x89" "diteur", "\xC3\xA9")); // é does not match É
    EXPECT_TRUE(passesFilter("Two Words", " "));
    EXPECT_FALSE(passesFilter("OneWord", " "));
}
