/*
 * Runs RegistryAccessor against registry entries made for each test and checks what it returns,
 * throws or refuses. The fixture's helpers create keys and values directly, an accessor then opens
 * a key, and later reads, listings and writes act on that current key. Results are checked against
 * known data or, after a refused write or delete, by looking at the registry through the helpers
 * again. Opening must come first, because values are named relative to the current key.
 */
#include "registry/registryAccessor.h"

#include <algorithm>

#include "registry/entryRules.h"
#include "testFiles.h"
#include "testRegistry.h"

using namespace testreg;
using testfiles::errorOf;

namespace {

class RegistryAccessorTest : public RegistryTest {};

} // namespace

TEST_F(RegistryAccessorTest, OpenForReadingFallsBackToNarrowerRights)
{
    addEntry(L"Narrow", L"Narrow App", L"u.exe");
    const std::string path = entryKeyPath("Narrow");
    // Set after the entry is filled, since this DACL grants no right to write values. It is
    // protected (P), so no inherited entry can widen the access.
    ScopedDacl queryOnly(entryPath(L"Narrow"), L"D:P(A;;0x1;;;WD)"); // KEY_QUERY_VALUE alone

    RegistryAccessor registry;
    EXPECT_FALSE(registry.keyExists(path)); // the existence test wants more than that
    EXPECT_FALSE(registry.openKey(path, false));
    ASSERT_TRUE(registry.openKeyReadOnly(path));
    EXPECT_EQ(registry.readString("DisplayName"), "Narrow App");
    // Listing needs KEY_ENUMERATE_SUB_KEYS, which this handle lacks; the result is an empty list,
    // not an exception.
    EXPECT_TRUE(registry.getKeyNames().empty());
}

TEST_F(RegistryAccessorTest, FailedOpenKeepsTheCurrentKey)
{
    addEntry(L"First", L"First App", L"u.exe");
    RegistryAccessor registry;
    ASSERT_TRUE(registry.openKeyReadOnly(entryKeyPath("First")));
    EXPECT_FALSE(registry.openKeyReadOnly(entryKeyPath("Missing")));
    EXPECT_EQ(registry.readString("DisplayName"), "First App");
    // A relative path is taken below the current key.
    createKey(entryPath(L"First") + L"\\Child");
    setString(entryPath(L"First") + L"\\Child", L"Inner", L"inner");
    ASSERT_TRUE(registry.openKeyReadOnly("Child"));
    EXPECT_EQ(registry.readString("Inner"), "inner");
}

TEST_F(RegistryAccessorTest, ValueQueriesAndTypedReads)
{
    const std::wstring path = entryPath(L"Types");
    setString(path, L"Text", L"hello");
    setString(path, L"Expand", L"%SystemRoot%\\x.exe", REG_EXPAND_SZ);
    setDword(path, L"Number", 0xFFFFFFFEu);
    setBytes(path, L"Bytes", REG_BINARY, {1, 2, 3});
    // Six bytes of UTF-16: the letter a, its terminator and the NUL that ends the list.
    setBytes(path, L"Multi", REG_MULTI_SZ, {'a', 0, 0, 0, 0, 0});
    setBytes(path, L"EmptyNumber", REG_DWORD, {});
    // With its terminator this takes 6002 bytes, so a read through a small fixed buffer would fail
    // or cut it.
    std::wstring longText(3000, L'x');
    setString(path, L"Long", longText);

    RegistryAccessor registry;
    ASSERT_TRUE(registry.openKeyReadOnly(entryKeyPath("Types")));
    EXPECT_TRUE(registry.valueExists("Text"));
    EXPECT_FALSE(registry.valueExists("Nope"));
    EXPECT_EQ(registry.getDataType("Text"), RegDataType::string);
    EXPECT_EQ(registry.getDataType("Expand"), RegDataType::expandString);
    EXPECT_EQ(registry.getDataType("Number"), RegDataType::integer);
    EXPECT_EQ(registry.getDataType("Bytes"), RegDataType::binary);
    // A type without a RegDataType of its own gives the same answer as a missing value, so unknown
    // does not prove absence; valueExists or a size of -1 does.
    EXPECT_EQ(registry.getDataType("Multi"), RegDataType::unknown);
    EXPECT_EQ(registry.getDataType("Nope"), RegDataType::unknown);
    // Bytes, not characters: five letters and the terminator at two bytes each.
    EXPECT_EQ(registry.getDataSize("Text"), 12);
    EXPECT_EQ(registry.getDataSize("Nope"), -1);

    // The variable comes back unexpanded.
    EXPECT_EQ(registry.readString("Expand"), "%SystemRoot%\\x.exe");
    EXPECT_EQ(registry.readString("Long"), std::string(3000, 'x'));
    // A missing string reads as empty, whereas a missing integer throws, as checked below.
    EXPECT_EQ(registry.readString("Nope"), "");
    EXPECT_EQ(registry.readString("EmptyNumber"), ""); // no data: no type check
    // The DWORD is read as signed 32-bit: 0xFFFFFFFE becomes -2.
    EXPECT_EQ(registry.readInteger("Number"), -2);
    EXPECT_EQ(registry.readBinary("Bytes"), (std::vector<std::uint8_t>{1, 2, 3}));

    EXPECT_EQ(errorOf([&] { registry.readString("Number"); }), "Invalid data type for 'Number'");
    EXPECT_EQ(errorOf([&] { registry.readString("Multi"); }), "Invalid data type for 'Multi'");
    EXPECT_EQ(errorOf([&] { registry.readInteger("Text"); }), "Failed to get data for 'Text'"); // 12 bytes
    EXPECT_EQ(errorOf([&] { registry.readInteger("Nope"); }), "Failed to get data for 'Nope'");
    // Two bytes fit into the four of an integer, so the read itself succeeds and the type check is
    // what fails; the 12 bytes of Text fail before it.
    setBytes(path, L"Short", REG_SZ, {'a', 0});
    EXPECT_EQ(errorOf([&] { registry.readInteger("Short"); }), "Invalid data type for 'Short'");
}

TEST_F(RegistryAccessorTest, RefusedWriteRaisesTheSetDataError)
{
    addEntry(L"Locked", L"Locked App", L"u.exe");
    RegistryAccessor registry;
    ASSERT_TRUE(registry.openKeyReadOnly(entryKeyPath("Locked")));
    EXPECT_EQ(errorOf([&] { registry.writeString("DisplayName", "New"); }), "Failed to set data for 'DisplayName'");
    EXPECT_EQ(readString(entryPath(L"Locked"), L"DisplayName"), L"Locked App");
}

TEST_F(RegistryAccessorTest, EveryCallIsCounted)
{
    addEntry(L"Counted", L"Counted App", L"u.exe");
    // The counter is shared by all accessors, so only the difference counts. The inner block
    // destroys the accessor before the second reading, which brings its close into the total.
    const auto before = RegistryAccessor::callCount();
    {
        RegistryAccessor registry;
        ASSERT_TRUE(registry.openKeyReadOnly(entryKeyPath("Counted"))); // 1 open
        RawValue value;
        EXPECT_TRUE(registry.queryValue("DisplayName", value));         // 1 query
    }                                                                    // 1 close
    EXPECT_EQ(RegistryAccessor::callCount() - before, 3u);
}

TEST_F(RegistryAccessorTest, DeleteKeyNeverTouchesTheBaseKey)
{
    addEntry(L"Stays", L"Stays", L"u.exe");
    RegistryAccessor registry;
    EXPECT_FALSE(registry.deleteKey("\\"));
    EXPECT_FALSE(registry.deleteKey(""));
    EXPECT_TRUE(keyExists(entryPath(L"Stays")));
}

TEST_F(RegistryAccessorTest, KeyNamesComeExactlyAndOfAnyLength)
{
    const std::wstring parent = entryPath(L"Names");
    // Names that a lossy conversion would confuse: two differ only in an unpaired surrogate, and
    // one continues past a NUL where another ends. The explicit length 5 keeps the NUL and the x.
    const std::vector<std::wstring> names{L"a", std::wstring(256, L'L'), L"Twin\xD800", L"Twin\xDC00",
                                          std::wstring(L"Dup\0x", 5), L"Dup", L"z"};
    for (const auto& name : names) createKeyNamed(parent, name);

    RegistryAccessor registry;
    ASSERT_TRUE(registry.openKeyReadOnly(std::wstring_view(L"\\" + parent)));
    auto listed = registry.getKeyNames();
    auto expected = names;
    // Both lists are sorted because the registry's order is not that of wstring comparison.
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);

    // A path with a NUL is refused, not cut short to another key's name.
    LONG status = ERROR_SUCCESS;
    // Cut at the NUL, this path would name the existing key Dup and open it.
    EXPECT_FALSE(registry.openKeyWithRights(std::wstring_view(L"\\" + parent + L"\\" + names[4]), KEY_READ, &status));
    EXPECT_EQ(status, ERROR_INVALID_NAME);
    EXPECT_FALSE(registry.keyExists(std::wstring_view(L"\\" + parent + L"\\" + names[4])));
    EXPECT_TRUE(registry.keyExists(std::wstring_view(L"\\" + parent + L"\\" + names[1])));
}

// Thousands of subkeys are enumerated in ranges side by side: every name
// once, in the key's own order, each with its last write time.
TEST_F(RegistryAccessorTest, ManyKeyNamesComeOnceEachInTheKeysOrder)
{
    const std::wstring parent = entryPath(L"Many");
    std::vector<std::wstring> names;
    // Starting at 100000 gives every number six digits, so text order equals creation order;
    // unpadded, "Key 10" would come before "Key 2".
    for (int i = 0; i < 5000; ++i) names.push_back(L"Key " + std::to_wstring(100000 + i));
    for (const auto& name : names) createKeyNamed(parent, name);

    RegistryAccessor registry;
    ASSERT_TRUE(registry.openKeyReadOnly(std::wstring_view(L"\\" + parent)));
    std::vector<std::uint64_t> lastWrites;
    const auto listed = registry.getKeyNames(lastWrites);
    EXPECT_EQ(listed, names); // the registry keeps them sorted; these sort as created
    ASSERT_EQ(lastWrites.size(), listed.size());
    // A zero would betray a slot that no range filled in.
    EXPECT_EQ(std::count(lastWrites.begin(), lastWrites.end(), std::uint64_t{0}), 0);
}
