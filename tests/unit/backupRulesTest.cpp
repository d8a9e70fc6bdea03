// Which keys a restore may write, the paths a backup gives its keys, the
// names of backup files and the texts shown about them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/backupMessages.h"
#include "registry/backupRules.h"
#include "registry/entryRules.h"

namespace {

// Builds registry file content in memory and checks what the backup and restore rules make of it.
// The helpers feed one another: text encodes string data, displayName wraps it as a value, key
// puts values under a path, and fileOf numbers the keys before planRestore judges them. Most tests
// are tables of cases run in a loop, each case named by SCOPED_TRACE or a streamed text so that a
// failure says which one broke. The later tests check the paths and file names given to backups,
// then the exact wording of the messages.
const std::u16string machine = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// A key below this prefix must give a plan with place.wow32 set. Like the other prefixes it ends
// with a backslash, so a test appends the entry's name directly.
const std::u16string machine32 = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// The current user has one place only: the refusal table below expects WOW6432Node under
// HKEY_CURRENT_USER to be refused as outside.
const std::u16string user = u"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// Below this prefix a restore accepts just one kind of key, the InstallProperties key of the
// product that the entry itself names.
const std::u16string products =
    u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Products\\";

// Encodes text as string data lies in the registry: UTF-16, low byte first, ended by a NUL unit.
// For example "x" becomes 78 00 00 00, and an empty text still gives the two zero bytes.
std::vector<std::uint8_t> text(std::u16string_view value)
{
    std::vector<std::uint8_t> bytes;
    for (const char16_t c : value) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    // The terminator counts as part of the data, so expected data must be built with this helper
    // too or the comparison fails by two bytes.
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

RegFileValue displayName(std::u16string_view name)
{
    return RegFileValue{u"DisplayName", regtype::string, text(name)};
}

// A file of these keys, the n-th one on line n + 2.
RegFileContent fileOf(const std::vector<RegFileKey>& keys)
{
    RegFileContent content{keys};
    for (std::size_t i = 0; i < content.keys.size(); ++i) content.keys[i].line = i + 3;
    return content;
}

// The line stays 0 until fileOf sets it; a key used without fileOf therefore has no line to
// report.
RegFileKey key(std::u16string path, std::vector<RegFileValue> values = {})
{
    return RegFileKey{std::move(path), std::move(values), 0};
}

// A std::u16string cannot be streamed into a gtest message, so paths and names pass through here
// to be readable when a check fails.
std::string utf8(const std::u16string& text)
{
    return utf8Of(text);
}

} // namespace

// Accepted files: the entry's name is what follows the Uninstall prefix up to the next backslash,
// and the rest is the path below the entry. Prefixes and entry names match without regard to
// letter case, and the plan keeps the spelling of the first key, "X" rather than "x".
TEST(RestorePlan, TakesTheKeysOfOneEntryInAnyOfItsPlaces)
{
    const struct {
        const char* what;
        std::vector<RegFileKey> keys;
        EntryRoot root;
        bool wow32;
        std::u16string entry;
        // In the order of the file, with an empty text for the entry's own key. The plan neither
        // sorts nor merges: a subkey may come before its entry, and a key given twice is listed
        // twice.
        std::vector<std::u16string> subPaths;
    } cases[] = {
        {"64-bit view", {key(machine + u"{A}"), key(machine + u"{A}\\Sub"), key(machine + u"{A}\\Sub\\Deeper")},
         EntryRoot::localMachine, false, u"{A}", {u"", u"Sub", u"Sub\\Deeper"}},
        {"32-bit view", {key(machine32 + u"Tool 2.0")}, EntryRoot::localMachine, true, u"Tool 2.0", {u""}},
        {"current user", {key(user + u"Caf\u00E9")}, EntryRoot::currentUser, false, u"Caf\u00E9", {u""}},
        {"letter case", {key(u"hkey_local_machine\\software\\MICROSOFT\\windows\\currentversion\\uninstall\\X"),
                         key(machine + u"x\\Sub")},
         EntryRoot::localMachine, false, u"X", {u"", u"Sub"}},
        {"subkey first", {key(machine + u"X\\Sub"), key(machine + u"X")}, EntryRoot::localMachine, false, u"X",
         {u"Sub", u""}},
        {"the same key twice", {key(machine + u"X"), key(machine + u"X")}, EntryRoot::localMachine, false, u"X",
         {u"", u""}},
        // The registry gives "." and ".." no meaning: they are names like any
        // other, of an entry or of a key below one.
        {"dot dot as the entry", {key(machine + u".."), key(machine + u"..\\..")}, EntryRoot::localMachine, false,
         u"..", {u"", u".."}},
        {"dot as the entry", {key(user + u".")}, EntryRoot::currentUser, false, u".", {u""}},
        {"dots below an entry", {key(machine32 + u"X"), key(machine32 + u"X\\..\\..\\..\\Run")},
         EntryRoot::localMachine, true, u"X", {u"", u"..\\..\\..\\Run"}},
        {"the longest key name", {key(machine + std::u16string(255, u'n'))}, EntryRoot::localMachine, false,
         std::u16string(255, u'n'), {u""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RestorePlan plan = planRestore(fileOf(c.keys));
        // The remaining checks read fields that matter only for an accepted plan, so a refusal
        // ends the test here and shows the key at fault.
        ASSERT_EQ(plan.error, RegFileError::none) << utf8(plan.key);
        EXPECT_EQ(plan.place.root, c.root);
        EXPECT_EQ(plan.place.wow32, c.wow32);
        EXPECT_EQ(plan.entryName, c.entry);
        std::vector<std::u16string> subPaths;
        for (const auto& k : plan.keys) subPaths.push_back(k.subPath);
        EXPECT_EQ(subPaths, c.subPaths);
        // None of these files has a product key, so the optional value must stay unset.
        EXPECT_FALSE(plan.productDisplayName);
    }
}

// One bad key refuses the whole file, even when the keys before it are fine. The prefix must match
// a full path with its long root name, and an empty segment anywhere counts as outside.
TEST(RestorePlan, RefusesEveryKeyOutsideOneEntry)
{
    using namespace std::string_literals;
    const struct {
        const char* what;
        // Names with a NUL need the s suffix on their literals: a plain literal would be read as a
        // C string and end at the NUL, and the case would then test an ordinary name.
        std::vector<RegFileKey> keys;
        // A NUL is reported ahead of the place: a key outside the entries whose name holds one
        // gives nulInName, not outside.
        RegFileError error;
        std::size_t line; // of the key at fault, 0 for the whole file
    } cases[] = {
        {"another key of the machine", {key(machine + u"X"), key(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil")},
         RegFileError::outside, 4},
        {"the Uninstall key itself", {key(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall")},
         RegFileError::outside, 3},
        {"the Uninstall key with a backslash", {key(machine)}, RegFileError::outside, 3},
        {"a parent of it", {key(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft")}, RegFileError::outside, 3},
        {"a root key", {key(u"HKEY_LOCAL_MACHINE")}, RegFileError::outside, 3},
        {"another root", {key(u"HKEY_CLASSES_ROOT\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\X")},
         RegFileError::outside, 3},
        {"HKCU spelt short", {key(u"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\X")},
         RegFileError::outside, 3},
        {"the machine path below HKCU",
         {key(u"HKEY_CURRENT_USER\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\X")},
         RegFileError::outside, 3},
        {"empty segment", {key(machine + u"X\\\\Sub")}, RegFileError::outside, 3},
        {"trailing backslash", {key(machine + u"X\\")}, RegFileError::outside, 3},
        {"doubled backslash in the place", {key(u"HKEY_LOCAL_MACHINE\\\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\X")},
         RegFileError::outside, 3},
        {"name longer than a key name", {key(machine + std::u16string(256, u'n'))}, RegFileError::outside, 3},
        {"empty entry name before a subkey", {key(machine + u"\\Sub")}, RegFileError::outside, 3},
        // The registry takes a name up to its first NUL: the whole Uninstall
        // key, another entry, another value than the file names.
        {"NUL starting the entry's name", {key(machine + u"\0x"s)}, RegFileError::nulInName, 3},
        {"NUL inside the entry's name", {key(machine + u"AppC"), key(machine + u"AppC\0zzz"s)},
         RegFileError::nulInName, 4},
        {"NUL in a subkey's name", {key(machine + u"X"), key(machine + u"X\\Sub\0"s)}, RegFileError::nulInName, 4},
        {"NUL in a value name", {key(machine + u"X", {RegFileValue{u"Publisher\0evil"s, regtype::string, text(u"x")}})},
         RegFileError::nulInName, 3},
        {"NUL as a value name", {key(machine + u"X", {RegFileValue{u"\0"s, regtype::string, text(u"x")}})},
         RegFileError::nulInName, 3},
        {"NUL in the product key's value name",
         {key(machine + u"{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}"),
          key(products + u"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D\\InstallProperties",
              {RegFileValue{u"DisplayName\0x"s, regtype::string, text(u"N")}})},
         RegFileError::nulInName, 4},
        {"NUL in a key outside", {key(machine + u"X"), key(u"HKEY_CURRENT_USER\0"s)}, RegFileError::nulInName, 4},
        {"two entries", {key(machine + u"X"), key(machine + u"Y")}, RegFileError::severalEntries, 4},
        {"one entry in two places", {key(machine + u"X"), key(machine32 + u"X")}, RegFileError::severalEntries, 4},
        {"one entry for two users", {key(machine + u"X"), key(user + u"X")}, RegFileError::severalEntries, 4},
        {"only a subkey", {key(machine + u"X\\Sub")}, RegFileError::noEntry, 0},
        {"no key at all", {}, RegFileError::noEntry, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RestorePlan plan = planRestore(fileOf(c.keys));
        EXPECT_EQ(plan.error, c.error);
        EXPECT_EQ(plan.line, c.line);
        if (c.line) {
            EXPECT_EQ(plan.key, c.keys[c.line - 3].path);
        }
        // A refused plan carries no keys at all, not even the good ones before the fault, so a
        // caller cannot write half a file.
        EXPECT_TRUE(plan.keys.empty());
    }
}

// A file may hold one key beyond the entry: the InstallProperties key of the product whose code is
// the entry's name, with DisplayName as its single value.
TEST(RestorePlan, TakesOnlyTheDisplayNameOfTheEntrysOwnProductKey)
{
    const std::u16string entry = machine + u"{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}";
    // The product code in Windows Installer's packed form: the first three groups are reversed and
    // the digits of each later pair swapped. So 1A2B3C4D becomes D4C3B2A1, 5E6F becomes F6E5, and
    // 9C0D becomes C9D0.
    const std::u16string product = products + u"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D\\InstallProperties";

    const RestorePlan plan = planRestore(fileOf({key(entry, {displayName(u"Entry name")}),
                                                 key(product, {displayName(u"Northwind Suite")})}));
    ASSERT_EQ(plan.error, RegFileError::none);
    ASSERT_TRUE(plan.productDisplayName);
    EXPECT_EQ(plan.productDisplayName->data, text(u"Northwind Suite"));
    EXPECT_FALSE(plan.productWow32);
    // The product key is held apart in productDisplayName and is not counted among the entry's
    // keys.
    EXPECT_EQ(plan.keys.size(), 1u);
    // The product's name wins over the entry's own DisplayName, which is "Entry name" here.
    EXPECT_EQ(entryDisplayName(plan), u"Northwind Suite");

    // The packed code is in lower case here, and must still match the entry's code.
    const std::u16string product32 = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\"
                                     u"Installer\\UserData\\S-1-5-18\\Products\\d4c3b2a1f6e5b8a7c9d01e2f3a4b5c6d\\"
                                     u"InstallProperties";
    // The product key comes before the entry it belongs to, so it can be judged only once the
    // entry is known from the whole file.
    const RestorePlan plan32 = planRestore(fileOf({key(product32, {displayName(u"N")}), key(entry)}));
    ASSERT_EQ(plan32.error, RegFileError::none);
    // The view of the product key is its own: here it is the 32-bit one while the entry lies in
    // the 64-bit one.
    EXPECT_TRUE(plan32.productWow32);

    const struct {
        const char* what;
        std::vector<RegFileKey> keys;
    } refused[] = {
        {"another value", {key(entry), key(product, {displayName(u"N"), RegFileValue{u"LocalPackage", 1, text(u"x.msi")}})}},
        {"a value of another type", {key(entry), key(product, {RegFileValue{u"DisplayName", 3, {1}}})}},
        {"no value", {key(entry), key(product)}},
        {"another product", {key(entry), key(products + u"00000000000000000000000000000000\\InstallProperties",
                                              {displayName(u"N")})}},
        {"a subkey of it", {key(entry), key(product + u"\\Sub", {displayName(u"N")})}},
        {"the product's other keys", {key(entry), key(products + u"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D\\Patches",
                                                      {displayName(u"N")})}},
        {"an entry that is no product", {key(machine + u"Plain"), key(product, {displayName(u"N")})}},
        // Only one product key is kept: one in each view would lose one.
        {"the product key in both views", {key(entry), key(product, {displayName(u"N")}), key(product32, {displayName(u"M")})}},
        {"an entry of the current user",
         {key(user + u"{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}"), key(product, {displayName(u"N")})}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const RestorePlan refusedPlan = planRestore(fileOf(c.keys));
        EXPECT_EQ(refusedPlan.error, RegFileError::outside);
        EXPECT_EQ(refusedPlan.line, c.keys.size() + 2);
    }
}

// A name is valid from 1 to 255 units long, the registry's own limit for a key name. Dots, blanks,
// line breaks and lone surrogates are allowed; a backslash would make it a path and a NUL would
// cut it short.
TEST(EntryKeyNames, AreOneKeyNameOfAnyTextWithoutABackslashOrANul)
{
    using namespace std::string_literals;
    const struct {
        std::u16string name;
        bool entry;
    } cases[] = {
        {u"App", true},
        {u".", true},
        {u"..", true},
        {u"...", true},
        {u" ", true},
        {u"{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}", true},
        {u"Caf\u00E9 \U0001F600", true},
        {u"A\xD800", true}, // half a surrogate pair: the registry holds any unit
        {u"Line\r\nBreak", true},
        {std::u16string(255, u'n'), true},
        {std::u16string(256, u'n'), false},
        {u"", false},
        {u"a\\b", false},
        {u"\\", false},
        {u"..\\Run", false},
        {u"Dup\0x"s, false},
        {u"\0"s, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isEntryKeyName(c.name), c.entry) << utf8(c.name);
        // The same rule decides which entries a restore takes.
        EXPECT_EQ(planRestore(fileOf({key(machine + c.name)})).error == RegFileError::none, c.entry) << utf8(c.name);
    }
}

// planBackupRestore judges keys about to be backed up, and also refuses those that a registry file
// could not carry: a line break is accepted in a value's name but not in a key's. The too large
// case has 3145728 bytes of data; written as "ab," in UTF-16 each takes 6 bytes, 18874368 in all,
// over the limit of 16777216.
TEST(BackupRestorePlan, TakesWhatItsFileGivesBackAndNamesTheKeyItWouldNot)
{
    using namespace std::string_literals;
    const RegFileValue binary{u"Blob", regtype::binary, {0, 1, 2}};
    const RegFileValue lineBreak{u"Two\r\nLines", regtype::string, text(u"a\r\nb")};
    const struct {
        const char* what;
        std::vector<RegFileKey> keys;
        RegFileError error;
        std::u16string key; // at fault
    } cases[] = {
        {"an entry named ..", {key(machine + u"..", {displayName(u"Dots")}), key(machine + u"..\\.", {binary})},
         RegFileError::none, u""},
        {"names with line breaks in values", {key(user + u"X", {lineBreak})}, RegFileError::none, u""},
        {"a subkey with a line break in its name", {key(machine + u"X"), key(machine + u"X\\Line\nBreak", {binary})},
         RegFileError::malformed, machine + u"X\\Line\nBreak"},
        {"an entry with a line break in its name", {key(machine + u"A\r\nB")}, RegFileError::malformed,
         machine + u"A\r\nB"},
        {"a value name with a NUL", {key(machine + u"X", {RegFileValue{u"a\0b"s, regtype::string, text(u"x")}})},
         RegFileError::nulInName, machine + u"X"},
        {"a key outside the entries", {key(machine + u"X"), key(u"HKEY_CURRENT_USER\\Software\\X")},
         RegFileError::outside, u"HKEY_CURRENT_USER\\Software\\X"},
        {"a file too large", {key(machine + u"X", {RegFileValue{u"Big", regtype::binary,
                                                                std::vector<std::uint8_t>(3u << 20, 0xAB)}})},
         RegFileError::tooLarge, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The keys do not go through fileOf, since they come from no file and have no line. The
        // plan must name the key at fault by its path instead.
        const RegFileContent content{c.keys};
        const RestorePlan plan = planBackupRestore(content);
        EXPECT_EQ(plan.error, c.error);
        EXPECT_EQ(utf8(plan.key), utf8(c.key));
        // A refused case has nothing more to compare; an accepted one must match what planRestore
        // makes of the same keys.
        if (c.error != RegFileError::none) continue;
        const RestorePlan direct = planRestore(content);
        EXPECT_EQ(plan.entryName, direct.entryName);
        // Stops the test when the sizes differ, since the loop below indexes both lists with one
        // counter.
        ASSERT_EQ(plan.keys.size(), direct.keys.size());
        for (std::size_t i = 0; i < plan.keys.size(); ++i) {
            EXPECT_EQ(plan.keys[i].subPath, direct.keys[i].subPath);
            EXPECT_EQ(plan.keys[i].values, direct.keys[i].values);
        }
    }
}

// The order of choice is the product's name, then a DisplayName of the entry's own key, then the
// key's name.
TEST(RestorePlan, NamesTheEntryByItsDisplayNameOrElseItsKeyName)
{
    EXPECT_EQ(entryDisplayName(planRestore(fileOf({key(machine + u"K", {displayName(u"Shown")})}))), u"Shown");
    // An empty DisplayName counts as none.
    EXPECT_EQ(entryDisplayName(planRestore(fileOf({key(machine + u"K", {displayName(u"")})}))), u"K");
    // The bytes 65, 0 would spell "A" in UTF-16, but the value is not of a string type and so is
    // passed over.
    EXPECT_EQ(entryDisplayName(planRestore(fileOf({key(machine + u"K", {RegFileValue{u"DisplayName", 3, {65, 0}}})}))),
              u"K");
    // The subkey is first in the file and has a DisplayName, yet it must not name the entry: the
    // entry's own key is the one with the empty subPath, not the first in the list.
    EXPECT_EQ(entryDisplayName(planRestore(fileOf({key(machine + u"K\\Sub", {displayName(u"Sub's")}),
                                                   key(machine + u"K")}))),
              u"K");
}

// WOW6432Node goes in after a first segment that is "Software" in any letter case, and the segment
// keeps its spelling. Nothing is inserted for another first segment, for the current user, or
// where the node is already there, which would otherwise double it.
TEST(BackupPaths, PutWow6432NodeAfterSoftwareForThe32BitViewOfTheMachine)
{
    const struct {
        const char16_t* root;
        const char16_t* subKey;
        bool wow32;
        const char16_t* path;
    } cases[] = {
        {u"HKEY_LOCAL_MACHINE", u"SOFTWARE\\Microsoft\\X", false, u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\X"},
        {u"HKEY_LOCAL_MACHINE", u"SOFTWARE\\Microsoft\\X", true,
         u"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\X"},
        {u"HKEY_LOCAL_MACHINE", u"Software\\Microsoft\\X", true, u"HKEY_LOCAL_MACHINE\\Software\\WOW6432Node\\Microsoft\\X"},
        {u"HKEY_LOCAL_MACHINE", u"SOFTWARE\\WOW6432Node\\Microsoft\\X", true,
         u"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\X"},
        {u"HKEY_LOCAL_MACHINE", u"SOFTWARE", true, u"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node"},
        {u"HKEY_LOCAL_MACHINE", u"SYSTEM\\X", true, u"HKEY_LOCAL_MACHINE\\SYSTEM\\X"},
        {u"HKEY_CURRENT_USER", u"Software\\Microsoft\\X", true, u"HKEY_CURRENT_USER\\Software\\Microsoft\\X"},
        {u"HKEY_CURRENT_USER", u"", false, u"HKEY_CURRENT_USER"},
    };
    // The path is streamed as UTF-8 because the cases have no name of their own.
    for (const auto& c : cases) EXPECT_EQ(regFileKeyPath(c.root, c.subKey, c.wow32), c.path) << utf8(c.path);

    // What a backup writes, a restore reads back to the same place.
    const RestorePlan plan = planRestore(fileOf(
        {key(regFileKeyPath(u"HKEY_LOCAL_MACHINE", std::u16string(uninstallSubKey(EntryRoot::localMachine)) + u"\\E", true))}));
    ASSERT_EQ(plan.error, RegFileError::none);
    EXPECT_TRUE(plan.place.wow32);
    // The result has no root and no WOW6432Node; the view of the registry is not part of this
    // path.
    EXPECT_EQ(productSubKey(u"P"),
              u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Products\\P\\InstallProperties");
}

// A name is the time, the action, the cleaned key name and ".reg". The time comes first with fixed
// widths, so plain text order is time order: 09:59:59.999 sorts before 10:00:00.000 whatever the
// action or the key.
TEST(BackupFileNames, SortByTimeAndCarryOnlySafeCharacters)
{
    const BackupTime time{2026, 12, 16, 14, 30, 5, 123};
    EXPECT_EQ(backupFileName(time, u"remove", u"{1A2B3C4D-5E6F}"), u"20261216-143005-123 remove {1A2B3C4D-5E6F}.reg");
    // Each part is padded with zeros: the year 987 becomes 0987 and 6 milliseconds become 006.
    // Without that a shorter number would sort wrongly.
    EXPECT_EQ(backupFileName(BackupTime{987, 1, 2, 3, 4, 5, 6}, u"rename", u"Tool"), u"09870102-030405-006 rename Tool.reg");
    // Each character that Windows forbids in a file name, and the tab, becomes one underscore, so
    // the length stays the same.
    EXPECT_EQ(backupFileName(time, u"edit", u"a\\b/c:d*e?f\"g<h>i|j\tk"), u"20261216-143005-123 edit a_b_c_d_e_f_g_h_i_j_k.reg");
    EXPECT_EQ(backupFileName(time, u"edit", u"Caf\u00E9 \U0001F600"), u"20261216-143005-123 edit Caf\u00E9 \U0001F600.reg");
    // Just the last character is replaced when it is a dot or a blank; the blanks inside the name
    // stay.
    EXPECT_EQ(backupFileName(time, u"edit", u"Ends with a dot."), u"20261216-143005-123 edit Ends with a dot_.reg");
    EXPECT_EQ(backupFileName(time, u"edit", u"Blank "), u"20261216-143005-123 edit Blank_.reg");
    // The key name is cut to 100 UTF-16 units. The emoji takes units 100 and 101, so the cut would
    // split it; the whole pair is dropped and 99 units remain.
    const std::u16string longName = std::u16string(99, u'x') + u"\U0001F600" + u"yyy";
    EXPECT_EQ(backupFileName(time, u"edit", longName), u"20261216-143005-123 edit " + std::u16string(99, u'x') + u".reg");

    // Half a surrogate pair has no character a file name could carry.
    const struct {
        const char* what;
        // The literals are split after an escape such as \xD83D because a hex escape takes in
        // every hex digit that follows, and the B would become part of it.
        std::u16string keyName;
        // Each lone half becomes one underscore, while a valid pair stays. At the cut a lone high
        // half still fits as unit 100 and gives its underscore, unlike a pair, which is dropped.
        std::u16string inName;
    } surrogates[] = {
        {"lone high", u"A\xD83D" u"B", u"A_B"},
        {"lone low", u"A\xDE00" u"B", u"A_B"},
        {"lone high at the end", u"AB\xD83D", u"AB_"},
        {"lone low first", u"\xDE00" u"AB", u"_AB"},
        {"reversed pair", u"A\xDE00\xD83D" u"B", u"A__B"},
        {"two highs then a low", u"\xD83D\xD83D\xDE00", u"_\U0001F600"},
        {"valid pair", u"A\U0001F600" u"B", u"A\U0001F600" u"B"},
        {"lone high at the cut", std::u16string(99, u'x') + u"\xD83D" u"yyy", std::u16string(99, u'x') + u"_"},
        {"lone low after the cut", std::u16string(100, u'x') + u"\xDE00", std::u16string(100, u'x')},
    };
    for (const auto& c : surrogates)
        EXPECT_EQ(backupFileName(time, u"remove", c.keyName), u"20261216-143005-123 remove " + c.inName + u".reg")
            << c.what;
    // Names of one run sort in the order they were made.
    EXPECT_LT(backupFileName(BackupTime{2026, 12, 16, 9, 59, 59, 999}, u"remove", u"Z"),
              backupFileName(BackupTime{2026, 12, 16, 10, 0, 0, 0}, u"edit", u"A"));
}

TEST(BackupMessages, NameThePathsTheReasonAndTheLine)
{
    // A table with nothing set gives the English wording, which the checks compare in full, so any
    // change of wording must be made here too.
    MessageTable messages;
    // One line for each path tried, with its reason, and no line break after the last.
    EXPECT_EQ(backupFailedText(messages, {{"C:\\p\\backups\\x.reg", "Access denied."}, {"C:\\l\\x.reg", "Full."}}),
              "No backup could be written, so nothing was changed.\r\nC:\\p\\backups\\x.reg: Access denied.\r\n"
              "C:\\l\\x.reg: Full.");

    const struct {
        // The fields are the error, the line, the key, the reason a read failed, and whether the
        // path is a folder. The last two count where the error is none: the file could not be read
        // at all, so its content was never judged.
        RestoreRefusal refusal;
        const char* reason;
    } cases[] = {
        {{RegFileError::notRegFile, 0, "", ""},
         "it is not a registry file (\"Windows Registry Editor Version 5.00\" in UTF-16, or \"REGEDIT4\")."},
        {{RegFileError::tooLarge, 0, "", ""}, "it is larger than 16777216 bytes."},
        {{RegFileError::lineTooLong, 7, "", ""}, "line 7 is longer than 1048576 characters."},
        {{RegFileError::malformed, 12, "", ""}, "line 12 is not valid registry file text, or the file is cut short."},
        {{RegFileError::nulInName, 4, "", ""},
         "line 4 names a key or a value with a NUL character in it, which the registry would take as another name."},
        {{RegFileError::deletes, 3, "", ""}, "line 3 deletes registry keys or values."},
        {{RegFileError::outside, 5, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil", ""},
         "line 5 writes outside the uninstall entries: HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil"},
        {{RegFileError::severalEntries, 9, "HKEY_CURRENT_USER\\K", ""},
         "line 9 holds another entry than the first key: HKEY_CURRENT_USER\\K"},
        {{RegFileError::noEntry, 0, "", ""}, "it holds no uninstall entry key."},
        {{RegFileError::none, 0, "", "Access denied."}, "it cannot be read (Access denied.)."},
        {{RegFileError::none, 0, "", "", true}, "it is a folder, not a file."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(restoreRefusedText(messages, "C:\\b.reg", c.refusal),
                  std::string("Nothing was restored from \"C:\\b.reg\":\r\n") + c.reason);

    EXPECT_EQ(restoreQuestionText(messages, "Tool", "HKEY_CURRENT_USER\\K", false),
              "Restore the entry \"Tool\" (HKEY_CURRENT_USER\\K) from this backup?");
    EXPECT_EQ(restoreQuestionText(messages, "Tool", "K", true),
              "Restore the entry \"Tool\" (K) from this backup?\r\n\r\nThis entry exists: the backup will replace it.");
    EXPECT_EQ(putBackFailedText(messages, "K: Access denied.", "C:\\b.reg"),
              "The entry could not be written back: K: Access denied.\r\nWhat it held before is kept in \"C:\\b.reg\".");
    // With no backup path the second sentence is left out, rather than naming an empty file.
    EXPECT_EQ(putBackFailedText(messages, "K: Access denied.", ""), "The entry could not be written back: K: Access denied.");

    // A change that its backup would not undo.
    const struct {
        // The line is 0 because the refusal concerns a live entry and not a file, so these texts
        // name the key where the restore texts name a line.
        RestoreRefusal refusal;
        const char* reason;
    } unrestorable[] = {
        {{RegFileError::malformed, 0, "HKEY_CURRENT_USER\\K\\A\nB", ""},
         "the name of HKEY_CURRENT_USER\\K\\A\nB or of one of its values cannot be written to a registry file and read "
         "back as it is."},
        {{RegFileError::nulInName, 0, "HKEY_CURRENT_USER\\K", ""},
         "HKEY_CURRENT_USER\\K has a key or a value whose name holds a NUL character, which the registry would take as "
         "another name."},
        {{RegFileError::tooLarge, 0, "", ""}, "it is larger than 16777216 bytes."},
    };
    for (const auto& c : unrestorable)
        EXPECT_EQ(unrestorableText(messages, c.refusal),
                  std::string("Nothing was changed, since a backup of this entry would not put it back as it is: ") +
                      c.reason);

    // A language file's wording is used, placeholders and all.
    messages.set("restoreLineTooLong", "la ligne %LINE% d\xC3\xA9passe %LIMIT% caract\xC3\xA8res.");
    // Set only after the English checks, since the table keeps the new wording for every later
    // call.
    messages.set("restoreRefused", "Rien n'a \xC3\xA9t\xC3\xA9 restaur\xC3\xA9 depuis \"%FILE%\" :");
    // The placeholders are filled in the translated texts as well: %FILE% gives b.reg, %LINE%
    // gives 2 and %LIMIT% gives 1048576. The line break between the two texts is added by the
    // function, not by the language file.
    EXPECT_EQ(restoreRefusedText(messages, "b.reg", {RegFileError::lineTooLong, 2, "", ""}),
              "Rien n'a \xC3\xA9t\xC3\xA9 restaur\xC3\xA9 depuis \"b.reg\" :\r\nla ligne 2 d\xC3\xA9passe 1048576 caract\xC3\xA8res.");
}
