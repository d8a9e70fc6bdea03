#include "registry/entryStore.h"

#include "base/appError.h"
#include "registry/entryRules.h"
#include "testRegistry.h"

using namespace testreg;

namespace {

const std::wstring productCode = L"{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}";
const std::wstring packedCode = L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D";
const std::string productKey = "{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}";

// Characters outside every single-byte code page.
const std::string foreignName = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80 \xE6\x97\xA5\xE6\x9C\xAC \xE2\x98\x83";

class EntryStoreTest : public RegistryTest {};

} // namespace

TEST_F(EntryStoreTest, DisplayNameTakesTheInstallerDetour)
{
    addEntry(productCode, L"Entry Name", L"msiexec /x");
    EXPECT_EQ(displayNameKeyPath(productKey), entryKeyPath(productKey));
    EXPECT_EQ(getKeyValue(productKey, "DisplayName"), "Entry Name");

    setString(productPath(packedCode), L"DisplayName", L"Product Name");
    EXPECT_EQ(displayNameKeyPath(productKey), productKeyPath("D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D"));
    EXPECT_EQ(getKeyValue(productKey, "DisplayName"), "Product Name");
    EXPECT_EQ(getKeyValue(productKey, "UninstallString"), "msiexec /x"); // other values: the entry key

    setKeyValue(productKey, "DisplayName", "Renamed");
    EXPECT_EQ(readString(productPath(packedCode), L"DisplayName"), L"Renamed");
    EXPECT_EQ(readString(entryPath(productCode), L"DisplayName"), L"Entry Name");

    // A lower-case product code finds the same product key.
    addEntry(L"{1a2b3c4d-5e6f-7a8b-9c0d-e1f2a3b4c5d6}", L"", L"u.exe");
    EXPECT_EQ(getKeyValue("{1a2b3c4d-5e6f-7a8b-9c0d-e1f2a3b4c5d6}", "DisplayName"), "Renamed");
}

TEST_F(EntryStoreTest, ProductKeyWithoutDisplayNameHidesTheEntryName)
{
    addEntry(productCode, L"Entry Name", L"msiexec /x");
    RegCloseKey(createKey(productPath(packedCode)));
    EXPECT_EQ(getKeyValue(productKey, "DisplayName"), "");
    setKeyValue(productKey, "DisplayName", "Renamed");
    EXPECT_FALSE(valueExists(productPath(packedCode), L"DisplayName"));
    EXPECT_EQ(readString(entryPath(productCode), L"DisplayName"), L"Entry Name");
}

TEST_F(EntryStoreTest, ValuesBecomeTextByTheirType)
{
    const std::wstring path = entryPath(L"Values");
    auto utf16 = [](const wchar_t* text) {
        std::vector<std::uint8_t> bytes;
        for (; *text; ++text) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(*text), 0});
        return bytes;
    };
    setString(path, L"Sz", L"C:\\App\\uninst.exe /S");
    setString(path, L"Expand", L"%ProgramFiles%\\App\\app.exe,0", REG_EXPAND_SZ);
    setBytes(path, L"EmbeddedNul", REG_SZ, {'a', 0, 'b', 0, 0, 0, 'c', 0, 0, 0});
    setDword(path, L"EstimatedSize", 1536);
    setDword(path, L"AllBits", 0xFFFFFFFFu);
    setBytes(path, L"BinaryPath", REG_BINARY, {'x', 'y', 'D', ':', '\\', 'A', 'p', 'p', 's'});
    setBytes(path, L"BinaryUtf16", REG_BINARY, utf16(L"C:\\Program Files\\App"));
    setBytes(path, L"BinaryRooted", REG_BINARY, {':', '\\', 'x'});
    setBytes(path, L"BinaryPlain", REG_BINARY, {1, 2, 3});
    setBytes(path, L"BinaryEmpty", REG_BINARY, {});
    setBytes(path, L"Multi", REG_MULTI_SZ, {'a', 0, 0, 0, 0, 0});
    setBytes(path, L"Qword", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0});
    setBytes(path, L"None", REG_NONE, {1});

    const struct {
        const char* value;
        const char* text;
    } cases[] = {
        {"Sz", "C:\\App\\uninst.exe /S"},
        {"Expand", "%ProgramFiles%\\App\\app.exe,0"},
        {"EmbeddedNul", "ab"},
        {"EstimatedSize", "1536"},
        {"AllBits", "-1"},
        {"BinaryPath", "D:\\Apps"},
        {"BinaryUtf16", "C:\\Program Files\\App"},
        {"BinaryRooted", ":\\x"},
        {"BinaryPlain", ""},
        {"BinaryEmpty", ""},
        {"Multi", ""},
        {"Qword", ""},
        {"None", ""},
        {"Missing", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(getKeyValue("Values", c.value), c.text) << c.value;
    EXPECT_EQ(getKeyValue("NoSuchEntry", "Sz"), "");

    setBytes(path, L"LongDword", REG_DWORD, {1, 0, 0, 0, 0, 0, 0, 0});
    try {
        getKeyValue("Values", "LongDword");
        ADD_FAILURE() << "a REG_DWORD longer than four bytes must fail";
    } catch (const AppError& error) {
        EXPECT_STREQ(error.what(), "Failed to get data for 'LongDword'");
    }
}

TEST_F(EntryStoreTest, SetKeyValueOverwritesOnlyExistingValues)
{
    const std::wstring path = entryPath(L"Edit");
    addEntry(L"Edit", L"Edit App", L"");
    setString(path, L"UninstallString", L"%SystemRoot%\\un.exe", REG_EXPAND_SZ);

    setKeyValue("Edit", "UninstallString", "%SystemRoot%\\un2.exe");
    EXPECT_EQ(valueType(path, L"UninstallString"), static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(readString(path, L"UninstallString"), L"%SystemRoot%\\un2.exe");

    setKeyValue("Edit", "QuietUninstallString", "created?");
    EXPECT_FALSE(valueExists(path, L"QuietUninstallString"));

    setKeyValue("Missing", "DisplayName", "x"); // silently nothing
    EXPECT_FALSE(keyExists(entryPath(L"Missing")));

    {
        ScopedDacl readOnly(path, readOnlyDacl);
        EXPECT_NO_THROW(setKeyValue("Edit", "DisplayName", "Refused"));
    }
    EXPECT_EQ(readString(path, L"DisplayName"), L"Edit App");
}

TEST_F(EntryStoreTest, ForeignCharactersSurviveReadAndWrite)
{
    const std::wstring keyName = wide(foreignName + " key");
    addEntry(keyName, wide(foreignName), L"u.exe");
    EXPECT_EQ(getKeyValue(foreignName + " key", "DisplayName"), foreignName);
    setKeyValue(foreignName + " key", "DisplayName", foreignName + " 2");
    EXPECT_EQ(readString(entryPath(keyName), L"DisplayName"), wide(foreignName + " 2"));
    EXPECT_TRUE(testKey(foreignName + " key"));
}

TEST_F(EntryStoreTest, RemoveKeyDeletesTheWholeEntryButNotTheProduct)
{
    addEntry(productCode, L"Nested", L"u.exe");
    RegCloseKey(createKey(entryPath(productCode) + L"\\a\\b\\c\\d"));
    RegCloseKey(createKey(entryPath(productCode) + L"\\z"));
    setString(productPath(packedCode), L"DisplayName", L"Product");
    addEntry(L"Neighbour", L"Neighbour", L"u.exe");

    removeKey(productKey);
    EXPECT_FALSE(keyExists(entryPath(productCode)));
    EXPECT_TRUE(keyExists(productPath(packedCode)));
    EXPECT_TRUE(keyExists(entryPath(L"Neighbour")));
    EXPECT_FALSE(testKey(productKey));
}

TEST_F(EntryStoreTest, RemoveKeyWithoutRightsDeletesNothingOrStopsPartway)
{
    addEntry(L"Guarded", L"Guarded", L"u.exe");
    RegCloseKey(createKey(entryPath(L"Guarded") + L"\\inner"));
    {
        ScopedDacl readOnly(entryPath(L"Guarded"), readOnlyDacl);
        removeKey("Guarded");
    }
    EXPECT_TRUE(keyExists(entryPath(L"Guarded") + L"\\inner"));

    // Subkeys go from the last one down; a refusal stops the deletion, and
    // what went before it stays deleted.
    addEntry(L"Partial", L"Partial", L"u.exe");
    for (const wchar_t* sub : {L"\\a", L"\\b", L"\\c"}) RegCloseKey(createKey(entryPath(L"Partial") + sub));
    {
        ScopedDacl readOnly(entryPath(L"Partial") + L"\\b", readOnlyDacl);
        removeKey("Partial");
    }
    EXPECT_FALSE(keyExists(entryPath(L"Partial") + L"\\c"));
    EXPECT_TRUE(keyExists(entryPath(L"Partial") + L"\\b"));
    EXPECT_TRUE(keyExists(entryPath(L"Partial") + L"\\a"));
    EXPECT_TRUE(keyExists(entryPath(L"Partial")));
}

TEST_F(EntryStoreTest, NothingEverActsOnTheUninstallKeyItself)
{
    addEntry(L"Survivor", L"Survivor", L"u.exe");
    for (const char* keyName : {"", "\\", "..\\Uninstall", "Survivor\\"}) {
        removeKey(keyName);
        EXPECT_FALSE(testKey(keyName)) << keyName;
        EXPECT_EQ(getKeyValue(keyName, "DisplayName"), "") << keyName;
        setKeyValue(keyName, "DisplayName", "x");
    }
    EXPECT_TRUE(keyExists(entryPath(L"Survivor")));
    EXPECT_EQ(readString(entryPath(L"Survivor"), L"DisplayName"), L"Survivor");
}

TEST_F(EntryStoreTest, TestKeyFollowsTheExistenceRights)
{
    addEntry(L"Present", L"Present", L"u.exe");
    EXPECT_TRUE(testKey("Present"));
    EXPECT_FALSE(testKey("Absent"));
    {
        ScopedDacl readOnly(entryPath(L"Present"), readOnlyDacl);
        EXPECT_TRUE(testKey("Present"));
    }
    {
        ScopedDacl nothing(entryPath(L"Present"), emptyDacl);
        EXPECT_FALSE(testKey("Present"));
        EXPECT_EQ(getKeyValue("Present", "DisplayName"), "");
    }
}
