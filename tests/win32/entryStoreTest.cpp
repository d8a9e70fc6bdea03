/*
 * Reads, writes, finds and removes uninstall entries in the registry through the store, then looks
 * at the keys again with the test helpers, so that the store's own answers are not its only
 * witness. Each test first makes the keys it needs and addresses them by an EntryId, which holds a
 * wide key name and a place. Refusals are provoked with a ScopedDacl that lasts for a block, and a
 * refused change has to arrive as an EntryChangeError with its kind. Reads of things that are
 * missing give empty text instead. The last tests cover names that are hard to pass on unchanged,
 * and the separation of the registry places.
 */
#include "registry/entryStore.h"

#include <functional>
#include <vector>

#include "base/appError.h"
#include "registry/entryRules.h"
#include "testRegTree.h"
#include "testRegistry.h"

using namespace testreg;

namespace {

const std::wstring productCode = L"{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}";
// The same code as Windows Installer writes it in its key names: the first three groups are
// reversed digit by digit (1A2B3C4D becomes D4C3B2A1, 5E6F becomes F6E5), and in the rest each
// pair of digits is swapped (9C0D becomes C9D0, E1F2 becomes 1E2F). Change one constant and the
// other must follow.
const std::wstring packedCode = L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D";
const std::string productKey = "{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}";

// Characters outside every single-byte code page.
const std::string foreignName = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80 \xE6\x97\xA5\xE6\x9C\xAC \xE2\x98\x83";

class EntryStoreTest : public RegistryTest {};

// Gives only the name, so the place is the default one of EntryId. The tests pair it with
// addEntry() and entryPath(), which take no place either.
EntryId id(const std::string& utf8)
{
    return EntryId{wide(utf8)};
}

} // namespace

TEST_F(EntryStoreTest, DisplayNameTakesTheInstallerDetour)
{
    // Without a product key there is no detour: the name is both located and read in the entry
    // key.
    addEntry(productCode, L"Entry Name", L"msiexec /x");
    EXPECT_EQ(displayNameLocation(id(productKey)).subKey, entryPath(productCode));
    EXPECT_EQ(getKeyValue(id(productKey), "DisplayName"), "Entry Name");

    // As soon as the product key exists it takes over, and the name in the entry key is no longer
    // the one that is read.
    setString(productPath(packedCode), L"DisplayName", L"Product Name");
    EXPECT_EQ(displayNameLocation(id(productKey)).subKey, productPath(packedCode));
    EXPECT_EQ(getKeyValue(id(productKey), "DisplayName"), "Product Name");
    EXPECT_EQ(getKeyValue(id(productKey), "UninstallString"), "msiexec /x"); // other values: the entry key

    // A write takes the same way as a read. If it changed the entry key instead, the new name
    // would never show.
    setKeyValue(id(productKey), "DisplayName", "Renamed");
    EXPECT_EQ(readString(productPath(packedCode), L"DisplayName"), L"Renamed");
    EXPECT_EQ(readString(entryPath(productCode), L"DisplayName"), L"Entry Name");

    // A lower-case product code finds the same product key.
    addEntry(L"{1a2b3c4d-5e6f-7a8b-9c0d-e1f2a3b4c5d6}", L"", L"u.exe");
    // "Renamed" comes from the write above, in the product key. Reading it here shows that the
    // code is packed without regard to the case of its letters.
    EXPECT_EQ(getKeyValue(id("{1a2b3c4d-5e6f-7a8b-9c0d-e1f2a3b4c5d6}"), "DisplayName"), "Renamed");
}

TEST_F(EntryStoreTest, ProductKeyWithoutDisplayNameHidesTheEntryName)
{
    addEntry(productCode, L"Entry Name", L"msiexec /x");
    // The key is made without any value. Its existence alone decides where the name is looked for,
    // so there is no falling back to "Entry Name".
    RegCloseKey(createKey(productPath(packedCode)));
    EXPECT_EQ(getKeyValue(id(productKey), "DisplayName"), "");
    // The write is dropped without an error: it neither creates the value in the product key nor
    // lands in the entry key.
    setKeyValue(id(productKey), "DisplayName", "Renamed");
    EXPECT_FALSE(valueExists(productPath(packedCode), L"DisplayName"));
    EXPECT_EQ(readString(entryPath(productCode), L"DisplayName"), L"Entry Name");
}

TEST_F(EntryStoreTest, ValuesBecomeTextByTheirType)
{
    const std::wstring path = entryPath(L"Values");
    // Spells out little-endian UTF-16 without a terminator: "C:" becomes 43 00 3A 00. The high
    // byte is always 0, so it is right only for characters below 0x100.
    auto utf16 = [](const wchar_t* text) {
        std::vector<std::uint8_t> bytes;
        for (; *text; ++text) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(*text), 0});
        return bytes;
    };
    setString(path, L"Sz", L"C:\\App\\uninst.exe /S");
    setString(path, L"Expand", L"%ProgramFiles%\\App\\app.exe,0", REG_EXPAND_SZ);
    // The units a, b, NUL, c, NUL. The text has to end at the first NUL, so "c" must not appear in
    // it.
    setBytes(path, L"EmbeddedNul", REG_SZ, {'a', 0, 'b', 0, 0, 0, 'c', 0, 0, 0});
    setDword(path, L"EstimatedSize", 1536);
    setDword(path, L"AllBits", 0xFFFFFFFFu);
    setDword(path, L"HighBit", 0x80000000u);
    // Binary data counts as text only where it holds a path, recognised by ":\". The text starts
    // one byte before that, at the drive letter, so the leading "xy" is dropped and "D:\Apps" is
    // left.
    setBytes(path, L"BinaryPath", REG_BINARY, {'x', 'y', 'D', ':', '\\', 'A', 'p', 'p', 's'});
    setBytes(path, L"BinaryUtf16", REG_BINARY, utf16(L"C:\\Program Files\\App"));
    // Here ":\" is at the very start and no drive letter comes before it. The text must then begin
    // at the first byte, not one before the data.
    setBytes(path, L"BinaryRooted", REG_BINARY, {':', '\\', 'x'});
    // No ":\" anywhere gives empty text, and so does data of no length in the next value.
    setBytes(path, L"BinaryPlain", REG_BINARY, {1, 2, 3});
    setBytes(path, L"BinaryEmpty", REG_BINARY, {});
    // The types from here on have no text form in the store: they read as empty, just like a value
    // that does not exist.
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
        {"AllBits", "4294967295"}, // a DWORD is unsigned
        {"HighBit", "2147483648"},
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
    for (const auto& c : cases) EXPECT_EQ(getKeyValue(id("Values"), c.value), c.text) << c.value;
    // A missing entry reads like a missing value, as empty text and without an exception.
    EXPECT_EQ(getKeyValue(id("NoSuchEntry"), "Sz"), "");

    // Eight bytes under a type that stands for four. The read has to fail rather than take the
    // first four bytes, which would pass for a plausible 1.
    setBytes(path, L"LongDword", REG_DWORD, {1, 0, 0, 0, 0, 0, 0, 0});
    try {
        getKeyValue(id("Values"), "LongDword");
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
    // A number where a command belongs, so that the write below has to change the type as well as
    // the data.
    setDword(path, L"QuietUninstallString", 7);

    // An expandable command stays expandable; a value of the wrong type becomes a string.
    setKeyValue(id("Edit"), "UninstallString", "%SystemRoot%\\un2.exe");
    EXPECT_EQ(valueType(path, L"UninstallString"), static_cast<DWORD>(REG_EXPAND_SZ));
    EXPECT_EQ(readString(path, L"UninstallString"), L"%SystemRoot%\\un2.exe");
    setKeyValue(id("Edit"), "QuietUninstallString", "q.exe /S");
    EXPECT_EQ(valueType(path, L"QuietUninstallString"), static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(readString(path, L"QuietUninstallString"), L"q.exe /S");

    // A value that is not there is not created by an edit, and nothing is raised about it.
    setKeyValue(id("Edit"), "ModifyPath", "created?");
    EXPECT_FALSE(valueExists(path, L"ModifyPath"));

    setKeyValue(id("Missing"), "DisplayName", "x"); // silently nothing
    EXPECT_FALSE(keyExists(entryPath(L"Missing")));
}

// A missing value or key is passed over in silence, but a key that is there and refuses must
// raise, or the user would take the change as made.
TEST_F(EntryStoreTest, RefusedChangesRaiseWhatTheSystemSaid)
{
    const std::wstring path = entryPath(L"Locked");
    addEntry(L"Locked", L"Locked App", L"u.exe");
    const struct {
        const char* value;
        const wchar_t* dacl;
    } cases[] = {
        {"DisplayName", readOnlyDacl},
        {"UninstallString", readOnlyDacl},
        {"DisplayName", emptyDacl},
    };
    for (const auto& c : cases) {
        // In force only for this round of the loop. The reads after the loop need the key's own
        // rights back, above all after the empty DACL, which grants nothing at all.
        ScopedDacl refusing(path, c.dacl);
        try {
            setKeyValue(id("Locked"), c.value, "Changed");
            ADD_FAILURE() << c.value << ": a refused write must raise";
        } catch (const EntryChangeError& error) {
            // The kind tells a refused write from a refused removal, and the status keeps the
            // system's own error code for the message.
            EXPECT_EQ(error.kind(), EntryChangeError::Kind::write) << c.value;
            EXPECT_EQ(error.status(), ERROR_ACCESS_DENIED) << c.value;
        }
    }
    EXPECT_EQ(readString(path, L"DisplayName"), L"Locked App");
    EXPECT_EQ(readString(path, L"UninstallString"), L"u.exe");

    // Renaming an entry listed under its key name gives it a name of its own.
    addEntry(L"Nameless", L"", L"u.exe");
    setKeyValue(id("Nameless"), "DisplayName", "Now Named");
    EXPECT_EQ(readString(entryPath(L"Nameless"), L"DisplayName"), L"Now Named");
}

TEST_F(EntryStoreTest, ForeignCharactersSurviveReadAndWrite)
{
    // The key name holds the foreign characters too, so both finding the key and reading its value
    // would fail if either went through a single-byte code page.
    const std::wstring keyName = wide(foreignName + " key");
    addEntry(keyName, wide(foreignName), L"u.exe");
    EXPECT_EQ(getKeyValue(id(foreignName + " key"), "DisplayName"), foreignName);
    setKeyValue(id(foreignName + " key"), "DisplayName", foreignName + " 2");
    EXPECT_EQ(readString(entryPath(keyName), L"DisplayName"), wide(foreignName + " 2"));
    EXPECT_TRUE(testKey(id(foreignName + " key")));
}

TEST_F(EntryStoreTest, RemoveKeyDeletesTheWholeEntryButNotTheProduct)
{
    addEntry(productCode, L"Nested", L"u.exe");
    // Windows does not delete a key that still has subkeys with a plain RegDeleteKey, so a chain
    // of four levels shows that the removal works from the bottom up.
    RegCloseKey(createKey(entryPath(productCode) + L"\\a\\b\\c\\d"));
    RegCloseKey(createKey(entryPath(productCode) + L"\\z"));
    setString(productPath(packedCode), L"DisplayName", L"Product");
    addEntry(L"Neighbour", L"Neighbour", L"u.exe");

    removeKey(id(productKey));
    EXPECT_FALSE(keyExists(entryPath(productCode)));
    // The detour to the product key is for DisplayName alone. A removal that followed it would
    // damage the installer's own record of the product.
    EXPECT_TRUE(keyExists(productPath(packedCode)));
    EXPECT_TRUE(keyExists(entryPath(L"Neighbour")));
    EXPECT_FALSE(testKey(id(productKey)));
}

TEST_F(EntryStoreTest, RemoveKeyDeletesAllOrNothing)
{
    // Every key of the entry is checked before any is deleted: a refusal
    // anywhere in the tree leaves all of it and says why.
    const struct {
        // The places differ in how far a removal without a check would get: with "\b" refusing,
        // "\a" could already be gone, and "\c\deep" refuses although its parent does not. With the
        // empty DACL on "\a" the subkey cannot even be opened to look below it.
        const wchar_t* refusing; // below the entry key; empty for the entry key itself
        const wchar_t* dacl;
    } cases[] = {
        {L"", readOnlyDacl},
        {L"\\b", readOnlyDacl},
        {L"\\c\\deep", readOnlyDacl},
        {L"\\a", emptyDacl},
    };
    for (const auto& c : cases) {
        // Each case starts from a whole tree, so a key lost in one round cannot be blamed on the
        // next.
        resetRegistry();
        addEntry(L"Guarded", L"Guarded", L"u.exe");
        for (const wchar_t* sub : {L"\\a", L"\\b", L"\\c", L"\\c\\deep", L"\\d"})
            RegCloseKey(createKey(entryPath(L"Guarded") + sub));
        {
            // The inner braces end the refusal before the keys are counted below. With the DACL
            // still on, a key could look missing only because it does not let itself be opened.
            ScopedDacl refusing(entryPath(L"Guarded") + c.refusing, c.dacl);
            try {
                removeKey(id("Guarded"));
                ADD_FAILURE() << "a refused removal must raise";
            } catch (const EntryChangeError& error) {
                EXPECT_EQ(error.kind(), EntryChangeError::Kind::removal);
                EXPECT_EQ(error.status(), ERROR_ACCESS_DENIED);
            }
        }
        for (const wchar_t* sub : {L"\\a", L"\\b", L"\\c", L"\\c\\deep", L"\\d"})
            EXPECT_TRUE(keyExists(entryPath(L"Guarded") + sub)) << "case " << (&c - cases);
    }
    // Once nothing refuses, it all goes.
    removeKey(id("Guarded"));
    // The tree removed here is the one the last case left whole, which shows that the refused
    // attempt did no harm to later ones.
    EXPECT_FALSE(keyExists(entryPath(L"Guarded")));
    EXPECT_NO_THROW(removeKey(id("Guarded"))); // gone already: nothing to say
}

TEST_F(EntryStoreTest, NothingEverActsOnTheUninstallKeyItself)
{
    addEntry(L"Survivor", L"Survivor", L"u.exe");
    // Joined to the path of the Uninstall key, the first three names could lead back to that key
    // itself and the last to "Survivor". Each must count as no entry: the calls do nothing, and
    // they do not raise, since an exception here would fail the test.
    for (const char* keyName : {"", "\\", "..\\Uninstall", "Survivor\\"}) {
        removeKey(id(keyName));
        EXPECT_FALSE(testKey(id(keyName))) << keyName;
        EXPECT_EQ(getKeyValue(id(keyName), "DisplayName"), "") << keyName;
        setKeyValue(id(keyName), "DisplayName", "x");
    }
    EXPECT_TRUE(keyExists(entryPath(L"Survivor")));
    EXPECT_EQ(readString(entryPath(L"Survivor"), L"DisplayName"), L"Survivor");
}

TEST_F(EntryStoreTest, TestKeyFollowsTheExistenceRights)
{
    addEntry(L"Present", L"Present", L"u.exe");
    EXPECT_TRUE(testKey(id("Present")));
    EXPECT_FALSE(testKey(id("Absent")));
    {
        // Read rights are enough to count as present, although a change of this key would be
        // refused.
        ScopedDacl readOnly(entryPath(L"Present"), readOnlyDacl);
        EXPECT_TRUE(testKey(id("Present")));
    }
    {
        // Without any rights the key counts as absent and reads as empty. Only changes report the
        // refusal, as the write to the locked entry does above.
        ScopedDacl nothing(entryPath(L"Present"), emptyDacl);
        EXPECT_FALSE(testKey(id("Present")));
        EXPECT_EQ(getKeyValue(id("Present"), "DisplayName"), "");
    }
}

TEST_F(EntryStoreTest, TheStoredKeyNameIsTheOneTheKeyWasMadeWith)
{
    // The registry finds a key named in any case; its own name is kept.
    const std::vector<EntryPlace> entryPlaces{{EntryRoot::localMachine, false}, {EntryRoot::currentUser, false},
                                              {EntryRoot::localMachine, true}};
    const auto all = places();
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        addEntryAt(all[i], L"MixedCase \u00C9diteur", L"Mixed", L"mixed.exe");
        // The root is compared first, because the user's place has a single form here. The view
        // then only has to tell the two machine places apart.
        const EntryPlace place = all[i].root == HKEY_CURRENT_USER ? entryPlaces[1]
                                 : all[i].view == KEY_WOW64_32KEY ? entryPlaces[2]
                                                                  : entryPlaces[0];
        // The accented letter changes case along with the others, so a comparison that folds only
        // A to Z would miss the key.
        for (const wchar_t* named : {L"MixedCase \u00C9diteur", L"mixedcase \u00E9diteur", L"MIXEDCASE \u00C9DITEUR"})
            EXPECT_EQ(storedKeyName(EntryId{named, place}), L"MixedCase \u00C9diteur");
        EXPECT_EQ(storedKeyName(EntryId{L"Absent", place}), std::nullopt);
        // An empty name must not answer with the name of the Uninstall key itself.
        EXPECT_EQ(storedKeyName(EntryId{L"", place}), std::nullopt);
    }
}

TEST_F(EntryStoreTest, KeyNamesReachTheRegistryExactly)
{
    // Names that one conversion to UTF-8 and back would merge: unpaired
    // surrogates, and a name that the Win32 calls would cut at its NUL.
    const std::wstring high = L"Twin\xD800", low = L"Twin\xDC00";
    // The length 5 counts D, u, p, NUL and x. Without it the constructor would stop at the NUL and
    // make plain "Dup".
    const std::wstring nul(L"Dup\0x", 5);
    addEntry(high, L"High Twin", L"high.exe");
    addEntry(low, L"Low Twin", L"low.exe");
    addEntry(L"Dup", L"Plain Dup", L"dup.exe");
    setStringNamed(uninstallPath, nul, L"DisplayName", L"Hidden Dup");

    EXPECT_EQ(getKeyValue(EntryId{high}, "DisplayName"), "High Twin");
    EXPECT_EQ(getKeyValue(EntryId{low}, "DisplayName"), "Low Twin");
    EXPECT_EQ(getKeyValue(EntryId{nul}, "DisplayName"), ""); // never the data of "Dup"
    EXPECT_TRUE(testKey(EntryId{high}));
    // The key does exist, as keyExistsNamed() confirms below, but it cannot be addressed by this
    // name through the ordinary calls. Saying yes would invite actions that end up on "Dup".
    EXPECT_FALSE(testKey(EntryId{nul}));

    setKeyValue(EntryId{low}, "DisplayName", "Low Renamed");
    EXPECT_EQ(readString(entryPath(high), L"DisplayName"), L"High Twin");
    EXPECT_EQ(readString(entryPath(low), L"DisplayName"), L"Low Renamed");

    // The entry with a NUL in its name refuses every change, and "Dup" is untouched.
    for (const auto& change : std::vector<std::function<void()>>{
             [&] { setKeyValue(EntryId{nul}, "DisplayName", "x"); }, [&] { removeKey(EntryId{nul}); }}) {
        try {
            change();
            ADD_FAILURE() << "a change of an entry whose name holds a NUL must raise";
        } catch (const EntryChangeError& error) {
            // A kind of its own, since no access was denied: the name is what stops the change.
            EXPECT_EQ(error.kind(), EntryChangeError::Kind::keyName);
        }
    }
    EXPECT_EQ(readString(entryPath(L"Dup"), L"DisplayName"), L"Plain Dup");
    EXPECT_TRUE(keyExistsNamed(uninstallPath, nul));

    removeKey(EntryId{high});
    EXPECT_FALSE(keyExists(entryPath(high)));
    EXPECT_TRUE(keyExists(entryPath(low)));
    EXPECT_TRUE(keyExists(entryPath(L"Dup")));

    // An entry with a subkey whose name holds a NUL cannot be removed whole: nothing goes.
    createKeyNamed(entryPath(L"Dup"), nul);
    // This sibling is the key that a name cut at its NUL would hit. It must still be there after
    // the refused removal.
    RegCloseKey(createKey(entryPath(L"Dup") + L"\\Dup"));
    try {
        removeKey(EntryId{L"Dup"});
        ADD_FAILURE() << "a subkey that cannot be addressed must stop the removal";
    } catch (const EntryChangeError& error) {
        EXPECT_EQ(error.kind(), EntryChangeError::Kind::keyName);
    }
    EXPECT_TRUE(keyExists(entryPath(L"Dup") + L"\\Dup"));
    EXPECT_TRUE(keyExistsNamed(entryPath(L"Dup"), nul));
}

TEST_F(EntryStoreTest, NamesLongerThanTheUsualLimitAreReadAndRemoved)
{
    // The registry here takes a key name one character longer than 255.
    const std::wstring longName(256, L'L');
    addEntry(longName, L"Long Name", L"u.exe");
    // The subkey's name is just as long, because a removal has to list the subkeys: a buffer for
    // 255 characters and a terminator would be too small for it.
    RegCloseKey(createKey(entryPath(longName) + L"\\" + std::wstring(256, L'S')));
    RegCloseKey(createKey(entryPath(longName) + L"\\short"));
    EXPECT_EQ(getKeyValue(EntryId{longName}, "DisplayName"), "Long Name");
    setKeyValue(EntryId{longName}, "DisplayName", "Long Renamed");
    EXPECT_EQ(readString(entryPath(longName), L"DisplayName"), L"Long Renamed");
    removeKey(EntryId{longName});
    EXPECT_FALSE(keyExists(entryPath(longName)));
}

// Every operation acts in the entry's own place: the same key name in the
// other places, and every other key there, stay exactly as they were.
TEST_F(EntryStoreTest, EachOperationActsOnlyInTheEntrysPlace)
{
    // One registry place in two forms: as the test helpers address it and as the store does. A
    // wrong pair would make the checks look in a different place from the one the store changed.
    struct Case {
        const Place* place;
        EntryPlace entryPlace;
    };
    std::vector<Case> cases{{&machine64, {EntryRoot::localMachine, false}},
                            {&currentUser, {EntryRoot::currentUser, false}}};
    // The 32-bit view is a place of its own only where places() lists three.
    if (places().size() == 3) cases.push_back({&machine32, {EntryRoot::localMachine, true}});
    auto snapshots = [] {
        std::vector<regtree::Snapshot> all;
        for (const Place& place : places()) all.push_back(regtree::snapshot(place.root, place.uninstall, place.view));
        return all;
    };
    // Compares root and view, not addresses, since the elements of places() are not the named
    // constants. A place that is not found gives the size of the list. No place is then left out
    // of the comparison, and the first edit shows up as a difference.
    auto placeIndex = [](const Place* wanted) {
        const auto all = places();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].root == wanted->root && all[i].view == wanted->view) return i;
        return all.size();
    };
    for (const Case& c : cases) {
        resetRegistry();
        for (const Place& place : places()) {
            // Values of many types beside the entry's own, so that the snapshots also notice
            // damage to data that the store does not handle itself.
            regtree::seedEveryType(place.root, place.entryPath(L"Twin"), place.view);
            addEntryAt(place, L"Twin", L"Twin App", L"twin.exe");
        }
        const EntryId twin{L"Twin", c.entryPlace};
        // Taken after the seeding and before the first operation. Both checks below compare with
        // this one state, so a change made by the edits cannot be hidden by the removal.
        const std::vector<regtree::Snapshot> before = snapshots();
        const size_t target = placeIndex(c.place);
        SCOPED_TRACE(target);
        auto othersUntouched = [&] {
            const std::vector<regtree::Snapshot> after = snapshots();
            for (size_t i = 0; i < after.size(); ++i)
                if (i != target) {
                    EXPECT_EQ(regtree::difference(before[i], after[i]), "") << "place " << i;
                }
        };

        EXPECT_TRUE(testKey(twin));
        EXPECT_EQ(getKeyValue(twin, "UninstallString"), "twin.exe");
        setKeyValue(twin, "DisplayName", "Renamed");
        setKeyValue(twin, "UninstallString", "edited.exe");
        EXPECT_EQ(readStringAt(*c.place, c.place->entryPath(L"Twin"), L"DisplayName"), L"Renamed");
        EXPECT_EQ(getKeyValue(twin, "UninstallString"), "edited.exe");
        othersUntouched();

        removeKey(twin);
        EXPECT_FALSE(testKey(twin));
        EXPECT_FALSE(keyExistsAt(*c.place, c.place->entryPath(L"Twin")));
        EXPECT_TRUE(keyExistsAt(*c.place, c.place->uninstall)); // never the Uninstall key itself
        othersUntouched();
    }
}
