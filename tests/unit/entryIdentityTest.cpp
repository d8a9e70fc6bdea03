#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registry/entryIdentity.h"

namespace {

const EntryPlace machine64{EntryRoot::localMachine, false};
const EntryPlace machine32{EntryRoot::localMachine, true};
const EntryPlace user{EntryRoot::currentUser, false};

// UTF-16 units, whatever the width of wchar_t.
std::wstring units(std::initializer_list<unsigned> list)
{
    std::wstring text;
    for (unsigned unit : list) text += static_cast<wchar_t>(unit);
    return text;
}

} // namespace

TEST(EntryIdentity, WritesThePlaceAndTheNameAndReadsThemBack)
{
    const struct {
        std::wstring keyName;
        EntryPlace place;
        std::string text;
    } cases[] = {
        {L"{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}", machine64, "HKLM64\\{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}"},
        {L"Same Name", machine32, "HKLM32\\Same Name"},
        {L"Same Name", user, "HKCU\\Same Name"},
        {L"a, \"quoted\" ; name", machine64, "HKLM64\\a, \"quoted\" ; name"},
        {units({'C', 0xE9}), machine64, "HKLM64\\C\xC3\xA9"},                  // é
        {units({0x65E5, 0x672C}), user, "HKCU\\\xE6\x97\xA5\xE6\x9C\xAC"},     // CJK
        {units({0xD83D, 0xDE00}), machine64, "HKLM64\\\xF0\x9F\x98\x80"},      // a pair: one character
        {units({'a', 0, 'b'}), machine64, "HKLM64\\a\\u0000b"},                // NUL
        {units({'x', 0xD800}), machine64, "HKLM64\\x\\uD800"},                 // a lone high half
        {units({0xDC00, 'y'}), machine32, "HKLM32\\\\uDC00y"},                 // a lone low half
        {units({0xDE00, 0xD83D}), machine64, "HKLM64\\\\uDE00\\uD83D"},        // halves the wrong way round
        {units({'a', '\\', 'b'}), machine64, "HKLM64\\a\\u005Cb"},             // never in the registry
        {units({0x2400}), machine64, "HKLM64\\\xE2\x90\x80"},                  // the NUL picture is itself
        {L"\\u0000", machine64, "HKLM64\\\\u005Cu0000"},                      // text that looks like an escape
        {std::wstring(300, L'n'), user, "HKCU\\" + std::string(300, 'n')},
    };
    for (const auto& c : cases) {
        const EntryId entry{c.keyName, c.place};
        EXPECT_EQ(identityText(entry), c.text);
        const auto back = parseIdentity(c.text);
        ASSERT_TRUE(back.has_value()) << c.text;
        EXPECT_EQ(*back, entry) << c.text;
    }
}

TEST(EntryIdentity, ReadsAnyCaseAndAnyEscape)
{
    const struct {
        const char* text;
        EntryId entry;
    } cases[] = {
        {"hklm64\\App", {L"App", machine64}},
        {"Hkcu\\App", {L"App", user}},
        {"HKLM32\\\\u0041pp", {L"App", machine32}}, // an escape of a plain character
        {"HKLM64\\a\\ud800", {units({'a', 0xD800}), machine64}},
        {"HKLM64\\a\\U0000", {units({'a', 0}), machine64}},
        {"HKLM64\\a b", {L"a b", machine64}},
    };
    for (const auto& c : cases) {
        const auto entry = parseIdentity(c.text);
        ASSERT_TRUE(entry.has_value()) << c.text;
        EXPECT_EQ(*entry, c.entry) << c.text;
    }
}

TEST(EntryIdentity, RefusesWhatNamesNoEntry)
{
    const char* const cases[] = {
        "",
        "App",
        "HKLM64",
        "HKLM64\\",            // no key name
        "HKLM\\App",           // no such place
        "HKLM64App",
        "HKEY_LOCAL_MACHINE\\App",
        "HKLM64\\a\\u12",      // an escape cut short
        "HKLM64\\a\\u12G4",
        "HKLM64\\a\\x0041",    // no other escapes
        "HKLM64\\a\\",
        "HKLM64\\a\\b",        // a second backslash is an escape or nothing
        "HKLM64\\\xC3",        // UTF-8 cut short
        "HKLM64\\\xC0\x80",    // overlong
        "HKLM64\\\xED\xA0\x80", // a surrogate encoded in UTF-8
        "HKLM64\\\xFF",
    };
    for (const char* text : cases) EXPECT_FALSE(parseIdentity(text).has_value()) << text;
}

TEST(EntryIdentity, PlaceNames)
{
    EXPECT_EQ(placeName(machine64), "HKLM64");
    EXPECT_EQ(placeName(machine32), "HKLM32");
    EXPECT_EQ(placeName(user), "HKCU");
    EXPECT_EQ(placeOfName("hkcu"), user);
    EXPECT_EQ(placeOfName("HKLM32"), machine32);
    EXPECT_FALSE(placeOfName("HKLM").has_value());
    EXPECT_FALSE(placeOfName("HKCU32").has_value());
}
