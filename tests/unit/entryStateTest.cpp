// How two reads of one entry differ, and the words that name the difference.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registry/entryState.h"

namespace {

// Changes below this key are named relative to it, as in "Sub\V".
const std::u16string entry = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\App";

// The data is a single byte and the type has a default, so a row can change either one alone.
RegFileValue value(std::u16string name, std::uint8_t byte, std::uint32_t type = regtype::binary)
{
    return RegFileValue{std::move(name), type, {byte}};
}

RegFileContent read(std::vector<RegFileKey> keys)
{
    return RegFileContent{std::move(keys)};
}

// The expected side of most rows. The value with the empty name is the key's default value, shown
// as "(default)". It must stay below the path constant, as objects in one file are initialized
// from top to bottom.
const RegFileContent base = read({
    {entry, {value(u"DisplayName", 1), value(u"", 2)}},
    {entry + u"\\Sub", {value(u"V", 3)}},
});

} // namespace

// A missing entry is std::nullopt. When the whole entry is removed or created, only the flag is
// set and both lists stay empty. A missing subkey is likewise named once, as "Sub", without
// listing its value V.
TEST(EntryState, NamesWhatChangedBetweenTwoReads)
{
    const struct {
        const char* what;
        EntryState expected, now;
        bool removed, created;
        std::vector<std::u16string> values, keys;
    } cases[] = {
        {"same", base, base, false, false, {}, {}},
        {"both missing", std::nullopt, std::nullopt, false, false, {}, {}},
        {"removed", base, std::nullopt, true, false, {}, {}},
        {"created", std::nullopt, base, false, true, {}, {}},
        {"bytes", base, read({{entry, {value(u"DisplayName", 9), value(u"", 2)}}, {entry + u"\\Sub", {value(u"V", 3)}}}),
         false, false, {u"DisplayName"}, {}},
        {"type", base,
         read({{entry, {value(u"DisplayName", 1, regtype::none), value(u"", 2)}}, {entry + u"\\Sub", {value(u"V", 3)}}}),
         false, false, {u"DisplayName"}, {}},
        {"default value and a subkey's value", base,
         read({{entry, {value(u"DisplayName", 1), value(u"", 7)}}, {entry + u"\\Sub", {value(u"V", 4), value(u"W", 5)}}}),
         false, false, {u"(default)", u"Sub\\V", u"Sub\\W"}, {}},
        {"subkey gone", base, read({{entry, {value(u"DisplayName", 1), value(u"", 2)}}}), false, false, {}, {u"Sub"}},
        // The registry matches names without regard to case.
        {"case of names", base,
         read({{entry, {value(u"DISPLAYNAME", 1), value(u"", 2)}}, {entry + u"\\SUB", {value(u"v", 3)}}}), false, false,
         {}, {}},
    };
    for (const auto& c : cases) {
        // The order matters: with the two states swapped, a removed entry would count as created.
        const EntryStateChange change = compareEntryStates(c.expected, c.now);
        EXPECT_EQ(change.removed, c.removed) << c.what;
        EXPECT_EQ(change.created, c.created) << c.what;
        EXPECT_EQ(change.values, c.values) << c.what;
        EXPECT_EQ(change.keys, c.keys) << c.what;
    }
}

TEST(EntryState, TheTextNamesAFewChangesAtMost)
{
    EntryStateChange change;
    EXPECT_EQ(entryStateChangeText(change, u"gone", u"new"), u"");
    change.removed = true;
    EXPECT_EQ(entryStateChangeText(change, u"gone", u"new"), u"gone");
    // Cleared between the cases, so that no flag from the one before decides the text.
    change = {};
    change.created = true;
    EXPECT_EQ(entryStateChangeText(change, u"gone", u"new"), u"new");
    change = {};
    change.values = {u"A", u"B"};
    change.keys = {u"Sub"};
    // Values come before keys, and a key is marked by a backslash behind its name.
    EXPECT_EQ(entryStateChangeText(change, u"gone", u"new"), u"A, B, Sub\\");
    // The key from above is still set, so there are eight names; the first five are written and
    // "..." stands for the rest.
    change.values = {u"A", u"B", u"C", u"D", u"E", u"F", u"G"};
    EXPECT_EQ(entryStateChangeText(change, u"gone", u"new"), u"A, B, C, D, E, ...");
}
