// Backups against the real registry and the system's registry editor as the
// peer: what we write, it imports value for value; what it exports, we put
// back byte for byte. The backup folders are real folders.
#include "actions/backups.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <set>

#include "base/systemError.h"
#include "base/winText.h"
#include "testFiles.h"
#include "testRegTree.h"
#include "testRegistry.h"

using namespace testreg;
using testfiles::namesIn;
using testfiles::readBytes;
using testfiles::writeBytes;

namespace {

// The trailing backslash lets a key name be appended directly. A test that needs the Uninstall key
// itself has to cut the backslash off first.
const std::wstring machineUninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const std::wstring userUninstall = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The three places of entries, each with a test entry of its own.
struct PlaceCase {
    // Shown through SCOPED_TRACE or streamed into the message, so that a failure inside a loop
    // tells which place it belongs to.
    const char* what;
    HKEY root;
    // Goes to the regtree helpers with the path. The two machine rows share one subkey path, and
    // this flag alone tells them apart.
    REGSAM view;
    // The same place in the terms of the code under test, which entryLocation turns into a root, a
    // path and a view.
    EntryPlace place;
    // Here the 32-bit view has to be spelled out as WOW6432Node, because a .reg file has no view
    // flag, just a path.
    const wchar_t* regeditRoot; // the path the registry editor shows
};
// Root, view, place and shown path describe one key in four ways and must agree row by row. If
// they don't, a test seeds one key and backs up or exports another.
const PlaceCase placeCases[] = {
    {"64-bit view", HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, {EntryRoot::localMachine, false},
     L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"},
    {"32-bit view", HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, {EntryRoot::localMachine, true},
     L"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"},
    {"current user", HKEY_CURRENT_USER, KEY_WOW64_64KEY, {EntryRoot::currentUser, false},
     L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"},
};

// The result carries no view, so a caller has to pass place.view along with it. Without that, the
// 32-bit row would not be told apart from the 64-bit one.
std::wstring subKeyOf(const PlaceCase& place, const std::wstring& keyName)
{
    return (place.root == HKEY_CURRENT_USER ? userUninstall : machineUninstall) + keyName;
}

// The path goes onto a command line, where a space in the temporary folder's name would otherwise
// split it into two arguments.
std::wstring quoted(const std::string& path)
{
    return L"\"" + toWide(path) + L"\"";
}

class BackupTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        if (IsSkipped()) return;
        clearPlaces();
    }
    void TearDown() override { clearPlaces(); }
    void clearPlaces()
    {
        for (const auto& place : placeCases)
            for (const wchar_t* name : {L"Backed up", L"Exported", L"Odd", L"..", L"."})
                regtree::deleteTree(place.root, subKeyOf(place, name), place.view);
    }

    // Must stay declared before folders_: members are initialized in order of declaration, and
    // folders_ is built from temp_'s paths.
    testfiles::TempFolder temp_{"backup"};
    // Both paths end in a backslash, so tests get a full file name by appending to them. The
    // second lies several folders deep, which makes the fallback create its parents too.
    BackupFolders folders_{temp_.pathOf("backups\\"), temp_.pathOf("local\\Varnolet\\backups\\")};
};

} // namespace

TEST_F(BackupTest, TheRegistryEditorImportsOurBackupValueForValue)
{
    for (const auto& place : placeCases) {
        SCOPED_TRACE(place.what);
        const std::wstring subKey = subKeyOf(place, L"Backed up");
        regtree::seedEveryType(place.root, subKey, place.view);
        const regtree::Snapshot before = regtree::snapshot(place.root, subKey, place.view);
        // A snapshot has one element per key, so this expects the entry and four keys below it. It
        // also guards the comparison at the end, since two empty snapshots would show no
        // difference.
        ASSERT_EQ(before.size(), 5u);

        const RegLocation entry = entryLocation(place.place, L"Backed up");
        // The target is the entry's location, its key name, the name of the value to change and a
        // product key. An empty value name means that the change concerns the entry as a whole.
        const auto step = backUpBeforeChange(folders_, u"remove", {entry, L"Backed up", {}, {}});
        ASSERT_TRUE(step.has_value());
        EXPECT_EQ(regFilePathOf(entry), place.regeditRoot + std::wstring(L"Backed up"));
        // The file names the key where the registry editor shows it.
        const std::string bytes = readBytes(step->backupFile);
        // Skips the two bytes of the byte order mark and reads the rest as UTF-16, two bytes per
        // character. A file of 102 bytes gives 50 characters.
        const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
        // Position 0 means that the text starts with this header and key line. A match further
        // down would not do.
        EXPECT_EQ(text.find(L"Windows Registry Editor Version 5.00\r\n\r\n[" + std::wstring(place.regeditRoot) +
                            L"Backed up]\r\n"),
                  0u);

        // An import merges into what is there, so a value missing from the file would go unnoticed
        // if the seeded key still existed.
        regtree::deleteTree(place.root, subKey, place.view);
        ASSERT_TRUE(regtree::snapshot(place.root, subKey, place.view).empty());
        // /S imports without asking for confirmation, which would otherwise hold up the test.
        EXPECT_EQ(regtree::runRegedit(L"/S " + quoted(step->backupFile)), 0u);
        // An empty string means no difference. Otherwise the text says in the test's output what
        // differs.
        EXPECT_EQ(regtree::difference(before, regtree::snapshot(place.root, subKey, place.view)), "");
    }
}

TEST_F(BackupTest, WhatTheRegistryEditorExportsIsPutBackByteForByte)
{
    for (const auto& place : placeCases) {
        SCOPED_TRACE(place.what);
        const std::wstring subKey = subKeyOf(place, L"Exported");
        regtree::seedEveryType(place.root, subKey, place.view);
        const regtree::Snapshot before = regtree::snapshot(place.root, subKey, place.view);
        const std::string file = temp_.pathOf("exported.reg");
        // /E writes the key named after the file. The key goes in as the editor shows it, so the
        // 32-bit row exports from below WOW6432Node.
        ASSERT_EQ(regtree::runRegedit(L"/E " + quoted(file) + L" \"" + place.regeditRoot + L"Exported\""), 0u);

        // What is there now goes; what the file holds comes back.
        regtree::setValue(place.root, subKey + L"\\Added later", L"x", REG_SZ, regtree::utf16(L"y"), place.view);
        // The added subkey proves that a restore removes what the file doesn't hold, and the
        // changed value proves that it overwrites. A restore that merely merged would pass the
        // second and fail the first.
        regtree::setValue(place.root, subKey, L"DisplayName", REG_SZ, regtree::utf16(L"Renamed"), place.view);
        // Reading and applying are separate steps: the file is first turned into a plan or a
        // refusal, and the registry changes when the plan is applied.
        const RestoreRequest request = readRestoreFile(file);
        ASSERT_TRUE(request.accepted()) << static_cast<int>(request.refusal.error) << " line " << request.refusal.line;
        EXPECT_EQ(request.plan.entryName, u"Exported");
        // The name has quotes and a backslash, which a .reg file writes as \" and \\, so this also
        // checks that they are unescaped.
        EXPECT_EQ(entryDisplayName(request.plan), u"Every \"type\" \\ entry");
        applyRestore(request.plan);
        EXPECT_EQ(regtree::difference(before, regtree::snapshot(place.root, subKey, place.view)), "");
        // The loop uses one file name for all places. With the file gone, a later round can't read
        // the export of the round before.
        DeleteFileW(toWide(file).c_str());
    }
}

TEST_F(BackupTest, AnsiFilesArePutBackAsTheRegistryEditorImportsThem)
{
    // The same REGEDIT4 file through both: the registry editor's import is
    // the reference for texts and string types in the ANSI code page.
    const std::string file = temp_.pathOf("ansi.reg");
    // The byte E9 stands for whatever the ANSI code page makes of it, so no expected text is
    // written down here. The literal is split after "d\xE9" because the f and a of "faut" are hex
    // digits and would be taken into the escape. Plain hex holds the same byte as raw data, which
    // must not be converted.
    writeBytes(file, "REGEDIT4\r\n\r\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Odd]\r\n"
                     "@=\"d\xE9" "faut\"\r\n"
                     "\"DisplayName\"=\"Caf\xE9 \\\"Tool\\\"\"\r\n"
                     "\"Expand\"=hex(2):25,50,41,e9,25,00\r\n"
                     "\"List\"=hex(7):61,00,00,62,00,00\r\n"
                     "\"Bytes\"=hex:e9,00,01\r\n"
                     "\"Size\"=dword:00000400\r\n"
                     "\r\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Odd\\Sub\xE9]\r\n"
                     "\"Inner\"=\"x\"\r\n");
    // The file names the key without WOW6432Node: the 64-bit view.
    const std::wstring subKey = machineUninstall + L"Odd";
    ASSERT_EQ(regtree::runRegedit(L"/S " + quoted(file)), 0u);
    const regtree::Snapshot imported = regtree::snapshot(HKEY_LOCAL_MACHINE, subKey, KEY_WOW64_64KEY);
    // The entry and its one subkey. If the import had done nothing, the comparison below would
    // have no reference.
    ASSERT_EQ(imported.size(), 2u);
    // The restore must build the key from nothing. Left in place, the imported key would match
    // itself.
    regtree::deleteTree(HKEY_LOCAL_MACHINE, subKey, KEY_WOW64_64KEY);

    const RestoreRequest request = readRestoreFile(file);
    ASSERT_TRUE(request.accepted()) << static_cast<int>(request.refusal.error) << " line " << request.refusal.line;
    applyRestore(request.plan);
    EXPECT_EQ(regtree::difference(imported, regtree::snapshot(HKEY_LOCAL_MACHINE, subKey, KEY_WOW64_64KEY)), "");
}

TEST_F(BackupTest, PutBackRestoresWhatOnlyAnExactCopyKeeps)
{
    // Strings without their NUL and the like, which the file carries as hex:
    // a change and its undo leave them exactly as they were.
    const std::wstring subKey = machineUninstall + L"Odd";
    regtree::seedEveryType(HKEY_LOCAL_MACHINE, subKey);
    regtree::seedOddValues(HKEY_LOCAL_MACHINE, subKey);
    regtree::seedOddValues(HKEY_LOCAL_MACHINE, subKey + L"\\Sub");
    const regtree::Snapshot before = regtree::snapshot(HKEY_LOCAL_MACHINE, subKey);

    const RegLocation entry = entryLocation(EntryPlace{}, L"Odd");
    // The step names one value, yet the backup covers the whole entry: the changes that follow
    // also touch subkeys, and putBack undoes them all.
    const auto step = backUpBeforeChange(folders_, u"edit", {entry, L"Odd", L"UninstallString", {}});
    ASSERT_TRUE(step.has_value());
    // Three kinds of change, each needing something else from the undo: a value to overwrite, a
    // new subkey to remove and a deleted subkey to make again.
    regtree::setValue(HKEY_LOCAL_MACHINE, subKey, L"UninstallString", REG_SZ, regtree::utf16(L"changed"));
    regtree::setValue(HKEY_LOCAL_MACHINE, subKey + L"\\New", L"", REG_SZ, regtree::utf16(L"new"));
    regtree::deleteTree(HKEY_LOCAL_MACHINE, subKey + L"\\Sub\\Deeper");
    putBack(*step);
    EXPECT_EQ(regtree::difference(before, regtree::snapshot(HKEY_LOCAL_MACHINE, subKey)), "");

    // The file on disk is as exact: read back and restored, the same again.
    regtree::deleteTree(HKEY_LOCAL_MACHINE, subKey);
    const RestoreRequest request = readRestoreFile(step->backupFile);
    ASSERT_TRUE(request.accepted());
    applyRestore(request.plan);
    EXPECT_EQ(regtree::difference(before, regtree::snapshot(HKEY_LOCAL_MACHINE, subKey)), "");

    // An undone removal: the entry was gone and is back.
    regtree::deleteTree(HKEY_LOCAL_MACHINE, subKey);
    putBack(*step);
    EXPECT_EQ(regtree::difference(before, regtree::snapshot(HKEY_LOCAL_MACHINE, subKey)), "");
    // An undone restore of an entry that was not there: gone again.
    UndoStep made{L"Odd", entry, {}, false, {}, {}};
    putBack(made);
    EXPECT_FALSE(keyExists(subKey));
}

TEST_F(BackupTest, ARenameOfAnInstallerProductKeepsTheProductsDisplayName)
{
    const std::wstring code = L"{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}";
    addEntry(code, L"Entry name", L"msiexec /x");
    // This is the product code as Windows Installer writes it in key names: the first three groups
    // are reversed and the rest is swapped in pairs. 1A2B3C4D becomes D4C3B2A1, 5E6F becomes F6E5,
    // 7A8B becomes B8A7, and 9C0D becomes C9D0. The two spellings must match, or the product would
    // not belong to the entry.
    setString(productPath(L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D"), L"DisplayName", L"Northwind Suite");
    setString(productPath(L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D"), L"LocalPackage", L"C:\\Windows\\Installer\\1.msi");
    const RegLocation entry = entryLocation(EntryPlace{}, code);
    const RegLocation product{HKEY_LOCAL_MACHINE, productPath(L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D"), KEY_WOW64_64KEY};

    // A rename is the one change here that passes a product location, because the display name is
    // then kept in two keys.
    const auto step = backUpBeforeChange(folders_, u"rename", {entry, code, L"DisplayName", product});
    ASSERT_TRUE(step.has_value());
    // The entry's key and, of the product key, the name alone.
    ASSERT_EQ(step->before.keys.size(), 2u);
    // The entry comes first in the saved keys and the product key second. LocalPackage exists
    // there too, so a count of one shows that it was left out.
    EXPECT_EQ(step->before.keys[1].values.size(), 1u);
    setString(productPath(L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D"), L"DisplayName", L"Renamed");
    // Stands for a change made by someone else between the rename and its undo, which the undo
    // must not roll back.
    setString(productPath(L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D"), L"LocalPackage", L"C:\\Windows\\Installer\\2.msi");
    putBack(*step);
    EXPECT_EQ(readString(productPath(L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D"), L"DisplayName"), L"Northwind Suite");
    // Nothing else of the product key is ours to put back.
    EXPECT_EQ(readString(productPath(L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D"), L"LocalPackage"),
              L"C:\\Windows\\Installer\\2.msi");
    EXPECT_EQ(readString(entryPath(code), L"DisplayName"), L"Entry name");

    // The registry editor takes the same file and puts the same name back.
    setString(productPath(L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D"), L"DisplayName", L"Renamed");
    // The import merges value by value, so LocalPackage is out of its reach as well, as the file
    // doesn't mention it.
    EXPECT_EQ(regtree::runRegedit(L"/S " + quoted(step->backupFile)), 0u);
    EXPECT_EQ(readString(productPath(L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D"), L"DisplayName"), L"Northwind Suite");

    // A product key that is gone is not made again by a restore.
    testreg::deleteTree(productPath(L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D"));
    testreg::deleteTree(std::wstring(productsPath) + L"\\D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D");
    putBack(*step);
    EXPECT_FALSE(keyExists(std::wstring(productsPath) + L"\\D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D"));
    // The missing product key doesn't stop the undo: the entry's own part is still put back.
    EXPECT_TRUE(keyExists(entryPath(code)));
}

TEST_F(BackupTest, NoBackupWhenTheChangeWillChangeNothing)
{
    addEntry(L"Plain", L"Plain entry", L"plain.exe");
    const RegLocation entry = entryLocation(EntryPlace{}, L"Plain");
    // No backup is an empty optional, not an error. Here the whole entry is missing, and in the
    // next line the entry exists but the value to edit doesn't.
    EXPECT_FALSE(backUpBeforeChange(folders_, u"remove", {entryLocation(EntryPlace{}, L"Missing"), L"Missing", {}, {}}));
    EXPECT_FALSE(backUpBeforeChange(folders_, u"edit", {entry, L"Plain", L"QuietUninstallString", {}}));
    // A product key without a name takes no rename either.
    const RegLocation product{HKEY_LOCAL_MACHINE, productPath(L"00000000000000000000000000000000"), KEY_WOW64_64KEY};
    // createKey hands back an open handle. It is closed at once, because the test needs just the
    // key's existence, without a DisplayName in it.
    RegCloseKey(createKey(productPath(L"00000000000000000000000000000000")));
    EXPECT_FALSE(backUpBeforeChange(folders_, u"rename", {entry, L"Plain", L"DisplayName", product}));
    // None of the three calls may leave a file behind, not even an empty one.
    EXPECT_TRUE(namesIn(folders_.primary).empty());

    // Value names compare as the registry compares them.
    EXPECT_TRUE(backUpBeforeChange(folders_, u"edit", {entry, L"Plain", L"uninstallstring", {}}));
    EXPECT_EQ(namesIn(folders_.primary).size(), 1u);
}

TEST_F(BackupTest, FilesGoToTheFirstFolderThatTakesThem)
{
    // Slash and colon are allowed in a key name but not in a file name, where each becomes an
    // underscore: {A/B:C} turns into {A_B_C}.
    addEntry(L"{A/B:C}", L"Slashed", L"slashed.exe");
    const ChangeTarget target{entryLocation(EntryPlace{}, L"{A/B:C}"), L"{A/B:C}", {}, {}};

    SYSTEMTIME before;
    GetLocalTime(&before);
    const auto first = backUpBeforeChange(folders_, u"remove", target);
    const auto second = backUpBeforeChange(folders_, u"remove", target);
    ASSERT_TRUE(first && second);
    const auto names = namesIn(folders_.primary);
    ASSERT_EQ(names.size(), 2u);
    char day[16];
    std::snprintf(day, sizeof day, "%04u%02u%02u-", before.wYear, before.wMonth, before.wDay);
    // Two changes within one millisecond get a number.
    for (const auto& name : names) {
        // A name starts with eight digits of the date and a dash, nine characters. The time takes
        // ten more, so the verb with its leading space starts at position 19.
        EXPECT_EQ(name.substr(0, 9), day) << name;
        EXPECT_TRUE(name.substr(19) == " remove {A_B_C}.reg" || name.substr(19) == " remove {A_B_C} (2).reg") << name;
    }
    // Each change has its own file; within one millisecond the first has
    // the name without a number (which sorts after the numbered one).
    const std::set<std::string> files{folders_.primary + names[0], folders_.primary + names[1]};
    // Compared as sets, because the order of the listing doesn't tell which call wrote which file.
    EXPECT_EQ((std::set<std::string>{first->backupFile, second->backupFile}), files);
    // Equal stamps mean that both calls fell into one millisecond, the one case that needs a
    // number. The 19 here is the length of the stamp, while the 19 in the next line is the length
    // of " remove {A_B_C}.reg". The two just happen to be equal.
    if (names[0].substr(0, 19) == names[1].substr(0, 19)) {
        EXPECT_EQ(first->backupFile.substr(first->backupFile.size() - 19), " remove {A_B_C}.reg");
    }
    // The entry didn't change between the calls, so the contents must match: nothing such as the
    // time of the backup goes into the file.
    EXPECT_EQ(readBytes(first->backupFile), readBytes(second->backupFile));

    // "backups" is a file: the local folder, made with its parents, takes it.
    testfiles::removeTree(folders_.primary);
    // A file of the same name makes it impossible to create the folder, with no need to change any
    // permissions.
    writeBytes(temp_.pathOf("backups"), "not a folder");
    const auto fallen = backUpBeforeChange(folders_, u"remove", target);
    ASSERT_TRUE(fallen);
    EXPECT_EQ(fallen->backupFile.substr(0, folders_.fallback.size()), folders_.fallback);
    EXPECT_EQ(namesIn(folders_.fallback).size(), 1u);

    // Neither takes it: the error names both paths with the system's reasons,
    // and no file is left anywhere.
    testfiles::removeTree(temp_.pathOf("local\\"));
    writeBytes(temp_.pathOf("local"), "not a folder either");
    // Written as try and catch instead of EXPECT_THROW, because the test looks into the
    // exception's list of failures.
    try {
        backUpBeforeChange(folders_, u"remove", target);
        ADD_FAILURE() << "no error";
    } catch (const BackupError& error) {
        ASSERT_EQ(error.failures.size(), 2u);
        EXPECT_EQ(error.failures[0].first.substr(0, folders_.primary.size()), folders_.primary);
        EXPECT_TRUE(error.failures[0].first.ends_with(" remove {A_B_C}.reg")) << error.failures[0].first;
        // Failures are pairs of path and reason, in the order in which the folders were tried.
        // Creating a folder where a file has the name fails with ERROR_ALREADY_EXISTS.
        EXPECT_EQ(error.failures[0].second, systemErrorMessage(ERROR_ALREADY_EXISTS));
        EXPECT_EQ(error.failures[1].first.substr(0, folders_.fallback.size()), folders_.fallback);
        EXPECT_FALSE(error.failures[1].second.empty());
    }
    // Just the two blocking files are left, so the failed attempt has created no folder or partial
    // file beside them.
    EXPECT_EQ(namesIn(temp_.path()), (std::vector<std::string>{"backups", "local"}));
    EXPECT_EQ(readBytes(temp_.pathOf("backups")), "not a folder");
}

TEST_F(BackupTest, AKeyNameWithHalfASurrogatePairIsBackedUpUnderASafeName)
{
    // Half a pair has no character a file name could carry: "_" stands in
    // for it, and the backup, written, reads back as the entry by its own name.
    const struct {
        const char* what;
        std::wstring keyName;
        const char* fileName;
    } cases[] = {
        {"lone high", L"Lone \xD83D high", " remove Lone _ high.reg"},
        {"lone low", L"Lone \xDE00 low", " remove Lone _ low.reg"},
        {"reversed pair", L"Reversed \xDE00\xD83D", " remove Reversed __.reg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        addEntry(c.keyName, L"Odd name", L"odd.exe");
        const auto step =
            backUpBeforeChange(folders_, u"remove", {entryLocation(EntryPlace{}, c.keyName), c.keyName, {}, {}});
        ASSERT_TRUE(step.has_value());
        EXPECT_TRUE(step->backupFile.ends_with(c.fileName)) << step->backupFile;
        const RestoreRequest request = readRestoreFile(step->backupFile);
        ASSERT_TRUE(request.accepted()) << static_cast<int>(request.refusal.error) << request.refusal.readFailure;
        // Copies the name unit by unit. A conversion by way of UTF-8 could replace the lone halves
        // and hide a loss.
        EXPECT_EQ(request.plan.entryName, std::u16string(c.keyName.begin(), c.keyName.end()));
        deleteTree(entryPath(c.keyName));
    }
    EXPECT_EQ(namesIn(folders_.primary).size(), 3u);
}

TEST_F(BackupTest, AnEntryThatCannotBeReadWholeIsNotBackedUp)
{
    addEntry(L"Guarded", L"Guarded entry", L"guarded.exe");
    setString(entryPath(L"Guarded") + L"\\Secret", L"Inner", L"x");
    // Has to be a named variable that lives through the backup, as the list stays in force for the
    // object's lifetime. The entry itself remains readable, and only its subkey refuses.
    const ScopedDacl guard(entryPath(L"Guarded") + L"\\Secret", emptyDacl);
    try {
        backUpBeforeChange(folders_, u"remove", {entryLocation(EntryPlace{}, L"Guarded"), L"Guarded", {}, {}});
        ADD_FAILURE() << "no error";
    } catch (const BackupError& error) {
        // One failure, not one per folder: the tree is read before any folder is tried, and the
        // path named is the key's instead of a file's.
        ASSERT_EQ(error.failures.size(), 1u);
        EXPECT_EQ(error.failures[0].first, toUtf8(machinePathAsShown(entryPath(L"Guarded") + L"\\Secret")));
        EXPECT_EQ(error.failures[0].second, systemErrorMessage(ERROR_ACCESS_DENIED));
    }
    EXPECT_TRUE(namesIn(folders_.primary).empty());
}

TEST_F(BackupTest, HostileFilesAreRefusedWhole)
{
    const std::string head = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\X]\r\n";
    const std::wstring head5 = L"Windows Registry Editor Version 5.00\r\n\r\n"
                               L"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    auto version5 = [](const std::wstring& text) {
        return "\xFF\xFE" + std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    };
    const struct {
        const char* what;
        std::string bytes;
        RegFileError error;
        std::size_t line;
    } cases[] = {
        {"a key outside", head + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n\"x\"=\"y\"\r\n",
         RegFileError::outside, 4},
        {"cut short", head + "\"DisplayName\"=\"Cut", RegFileError::malformed, 4},
        {"a line of 10 MB", head + "\"DisplayName\"=\"" + std::string(10u << 20, 'x') + "\"\r\n",
         RegFileError::lineTooLong, 4},
        {"too large", head + std::string(17u << 20, ';'), RegFileError::tooLarge, 0},
        {"a deletion", head + "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\X]\r\n",
         RegFileError::deletes, 4},
        {"UTF-8", "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n", RegFileError::notRegFile, 0},
        // The registry would take each name up to its NUL: the Uninstall key
        // itself, the entry AppC, the value Publisher.
        {"a NUL starting the entry's name", version5(head5 + std::wstring(L"\0x]\r\n", 5)), RegFileError::nulInName, 3},
        {"a NUL in the entry's name", version5(head5 + std::wstring(L"AppC\0zzz]\r\n", 11)), RegFileError::nulInName, 3},
        {"a NUL in a value name", version5(head5 + std::wstring(L"X]\r\n\"Publisher\0evil\"=\"x\"\r\n", 26)),
         RegFileError::nulInName, 4},
        {"a folded list cut at the end", version5(head5 + L"X]\r\n\"X\"=hex:01,02,\\\r\n"), RegFileError::malformed, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = temp_.pathOf("hostile.reg");
        writeBytes(file, c.bytes);
        const RestoreRequest request = readRestoreFile(file);
        EXPECT_FALSE(request.accepted());
        EXPECT_EQ(request.refusal.error, c.error);
        EXPECT_EQ(request.refusal.line, c.line);
        EXPECT_TRUE(request.plan.keys.empty());
    }
    const RestoreRequest missing = readRestoreFile(temp_.pathOf("missing.reg"));
    EXPECT_FALSE(missing.accepted());
    EXPECT_EQ(missing.refusal.readFailure, systemErrorMessage(ERROR_FILE_NOT_FOUND));
    // A folder is told as one, not as access denied.
    CreateDirectoryW(toWide(temp_.pathOf("folder.reg")).c_str(), nullptr);
    const RestoreRequest folder = readRestoreFile(temp_.pathOf("folder.reg"));
    EXPECT_FALSE(folder.accepted());
    EXPECT_TRUE(folder.refusal.folder);
    EXPECT_EQ(folder.refusal.readFailure, "");
}

TEST_F(BackupTest, EntriesNamedDotAndDotDotAreBackedUpAndPutBackInEveryPlace)
{
    // The registry gives "." and ".." no meaning of their own: each is an
    // entry like any other, and so are such names below an entry.
    for (const auto& place : placeCases) {
        for (const std::wstring name : {L"..", L"."}) {
            SCOPED_TRACE(std::string(place.what) + " " + toUtf8(name));
            const std::wstring subKey = subKeyOf(place, name);
            regtree::seedEveryType(place.root, subKey, place.view);
            regtree::setValue(place.root, subKey + L"\\..\\.", L"Deep", REG_SZ, regtree::utf16(L"dots"), place.view);
            const regtree::Snapshot before = regtree::snapshot(place.root, subKey, place.view);
            const std::wstring places = subKeyOf(place, L"").substr(0, subKeyOf(place, L"").size() - 1);
            const regtree::Snapshot uninstall = regtree::snapshot(place.root, places, place.view);

            const RegLocation entry = entryLocation(place.place, name);
            const auto step = backUpBeforeChange(folders_, u"remove", {entry, name, {}, {}});
            ASSERT_TRUE(step.has_value());
            regtree::deleteTree(place.root, subKey, place.view);
            ASSERT_TRUE(regtree::snapshot(place.root, subKey, place.view).empty());
            putBack(*step);
            EXPECT_EQ(regtree::difference(before, regtree::snapshot(place.root, subKey, place.view)), "");

            // The file, read back and restored over what is there.
            regtree::setValue(place.root, subKey + L"\\Added", L"x", REG_SZ, regtree::utf16(L"y"), place.view);
            const RestoreRequest request = readRestoreFile(step->backupFile);
            ASSERT_TRUE(request.accepted()) << request.refusal.key;
            EXPECT_EQ(request.plan.entryName, std::u16string(name.begin(), name.end()));
            applyRestore(request.plan);
            EXPECT_EQ(regtree::difference(before, regtree::snapshot(place.root, subKey, place.view)), "");
            // Nothing else of the place was touched.
            EXPECT_EQ(regtree::difference(uninstall, regtree::snapshot(place.root, places, place.view)), "");
            regtree::deleteTree(place.root, subKey, place.view);
        }
    }
}

TEST_F(BackupTest, AnEntryThatItsBackupWouldNotPutBackIsNotChanged)
{
    // A key name with a line break: a registry file cannot carry it, so
    // neither a restore nor an undo would bring the entry back.
    addEntry(L"Unsafe", L"Unsafe entry", L"unsafe.exe");
    setString(entryPath(L"Unsafe") + L"\\Line\nBreak", L"Inner", L"x");
    const regtree::Snapshot before = regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Unsafe"));
    for (const wchar_t* value : {L"", L"UninstallString"}) {
        SCOPED_TRACE(toUtf8(value));
        try {
            backUpBeforeChange(folders_, u"remove", {entryLocation(EntryPlace{}, L"Unsafe"), L"Unsafe", value, {}});
            ADD_FAILURE() << "no error";
        } catch (const BackupError& error) {
            ASSERT_TRUE(error.unrestorable.has_value());
            EXPECT_EQ(error.unrestorable->error, RegFileError::malformed);
            EXPECT_EQ(error.unrestorable->key, toUtf8(machinePathAsShown(entryPath(L"Unsafe") + L"\\Line\nBreak")));
            EXPECT_TRUE(error.failures.empty());
        }
    }
    EXPECT_TRUE(namesIn(folders_.primary).empty());
    EXPECT_EQ(regtree::difference(before, regtree::snapshot(HKEY_LOCAL_MACHINE, entryPath(L"Unsafe"))), "");
}

TEST_F(BackupTest, TimesTheBackupOfATypicalEntry)
{
    // A typical entry: a dozen values and an empty subkey.
    addEntry(L"{6F1A2B3C-4D5E-6F70-8192-A3B4C5D6E7F8}", L"Contoso Studio 2024", L"MsiExec.exe /X{6F1A2B3C}");
    const std::wstring path = entryPath(L"{6F1A2B3C-4D5E-6F70-8192-A3B4C5D6E7F8}");
    setString(path, L"DisplayVersion", L"24.1.3012");
    setString(path, L"Publisher", L"Contoso Ltd.");
    setString(path, L"InstallLocation", L"C:\\Program Files\\Contoso\\Studio\\");
    setString(path, L"InstallSource", L"C:\\Users\\me\\Downloads\\studio\\");
    setString(path, L"ModifyPath", L"MsiExec.exe /I{6F1A2B3C}");
    setString(path, L"DisplayIcon", L"C:\\Program Files\\Contoso\\Studio\\studio.exe,0");
    setString(path, L"UrlInfoAbout", L"https://www.contoso.example/");
    setString(path, L"InstallDate", L"20240612");
    setDword(path, L"EstimatedSize", 734003);
    setDword(path, L"VersionMajor", 24);
    setDword(path, L"NoRepair", 1);
    RegCloseKey(createKey(path + L"\\Components"));
    const ChangeTarget target{entryLocation(EntryPlace{}, L"{6F1A2B3C-4D5E-6F70-8192-A3B4C5D6E7F8}"),
                              L"{6F1A2B3C-4D5E-6F70-8192-A3B4C5D6E7F8}", {}, {}};

    constexpr int runs = 50;
    auto millisecondsEach = [](const std::function<void()>& work) {
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < runs; ++i) work();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count() / runs;
    };
    RegFileContent tree;
    const double reading = millisecondsEach([&] { tree = *readKeyTree(target.entry); });
    const double text = millisecondsEach([&] { (void)regFileBytes(tree); });
    const double check = millisecondsEach([&] { ASSERT_EQ(planBackupRestore(tree).error, RegFileError::none); });
    const double whole = millisecondsEach([&] { ASSERT_TRUE(backUpBeforeChange(folders_, u"remove", target)); });
    EXPECT_EQ(namesIn(folders_.primary).size(), static_cast<size_t>(runs));
    std::printf("backup of a typical entry (13 values, 1 subkey, %zu bytes): %.2f ms "
                "(reading the key tree %.3f ms, making the text %.3f ms, checking that it puts the entry back "
                "%.3f ms, the rest writing the file)\n",
                readBytes(folders_.primary + namesIn(folders_.primary)[0]).size(), whole, reading, text, check);
    RecordProperty("backupMicroseconds", static_cast<int>(whole * 1000));
    EXPECT_LT(whole, 100.0);
}

// Whatever a plan or a step holds, no write and no deletion of a key tree
// reaches a key that holds the entries: a NUL would end the path early (at
// the Uninstall key, for a leading one), and an empty segment names the
// key above it.
TEST_F(BackupTest, NoTreeWriteOrDeletionReachesAnUninstallKey)
{
    const std::wstring place = machineUninstall.substr(0, machineUninstall.size() - 1);
    addEntry(L"AppC", L"AppC", L"c.exe");
    addEntry(L"Neighbour", L"Neighbour", L"n.exe");
    // Covers the whole Uninstall key and not just the test's entries, so damage to a neighbour
    // would show up too.
    const regtree::Snapshot before = regtree::snapshot(HKEY_LOCAL_MACHINE, place);
    RegFileValue name{u"DisplayName", regtype::string, {'x', 0, 0, 0}};
    // The length is needed to keep the NUL: nine characters, the NUL and four more make 14.
    RegFileValue nulName{std::u16string(u"Publisher\0evil", 14), regtype::string, {'x', 0, 0, 0}};

    const struct {
        const char* what;
        std::u16string entryName;
        std::u16string subPath;
        RegFileValue value;
    } plans[] = {
        {"leading NUL", std::u16string(u"\0x", 2), u"", name},
        {"NUL inside", std::u16string(u"AppC\0zzz", 8), u"", name},
        {"empty name", u"", u"", name},
        {"empty subkey segment", u"AppC", u"a\\\\b", name},
        {"NUL in a subkey", u"AppC", std::u16string(u"\0", 1), name},
        {"NUL in a value name", u"AppC", u"", nulName},
        {"a path below", u"AppC\\..\\Neighbour", u"", name},
    };
    for (const auto& c : plans) {
        RestorePlan plan;
        plan.entryName = c.entryName;
        // The first key of each plan carries a harmless value. Where the fault is in a later key,
        // the unchanged snapshot shows that the first was not written before the refusal.
        plan.keys.push_back({u"", {name}});
        // Adds a second key just for the cases whose fault lies in a subkey path or a value name.
        // The others have their fault in the entry's name and need the one key.
        if (!c.subPath.empty() || c.value.name != name.name) plan.keys.push_back({c.subPath, {c.value}});
        EXPECT_THROW(applyRestore(plan), RegistryError) << c.what;
        EXPECT_EQ(regtree::difference(before, regtree::snapshot(HKEY_LOCAL_MACHINE, place)), "") << c.what;
    }

    // Deletions and undo steps that name such a key.
    for (const auto& keyName : {std::wstring(), std::wstring(L"\0x", 2), std::wstring(L"AppC\0z", 6)}) {
        const RegLocation entry = entryLocation(EntryPlace{}, keyName);
        EXPECT_THROW(deleteKeyTree(entry), RegistryError);
        // With no saved content the undo amounts to a bare deletion, so it must refuse the same
        // names as deleteKeyTree.
        EXPECT_THROW(putBack(UndoStep{keyName, entry, {}, false, {}, {}}), RegistryError);
    }
    for (const auto& placeCase : placeCases) {
        EXPECT_THROW(deleteKeyTree(uninstallLocation(placeCase.place)), RegistryError) << placeCase.what;
        RegLocation above = uninstallLocation(placeCase.place);
        // Cuts the last segment, which leaves the key above Uninstall. Deleting that would take
        // the entries along just the same.
        above.subKey = above.subKey.substr(0, above.subKey.find_last_of(L'\\'));
        EXPECT_THROW(deleteKeyTree(above), RegistryError) << placeCase.what;
    }
    EXPECT_EQ(regtree::difference(before, regtree::snapshot(HKEY_LOCAL_MACHINE, place)), "");
    for (const wchar_t* name : {L"AppC", L"Neighbour"}) regtree::deleteTree(HKEY_LOCAL_MACHINE, machineUninstall + name);
}

// A restore or an undo replaces an entry all or nothing: when a key of the
// entry refuses deletion, the entry stays whole as it was.
TEST_F(BackupTest, AKeyThatRefusesDeletionLeavesTheWholeEntry)
{
    const std::wstring subKey = machineUninstall + L"Backed up";
    regtree::seedEveryType(HKEY_LOCAL_MACHINE, subKey);
    // Gives the refusing key siblings and a parent. A deletion that went key by key could already
    // have removed some of them when it met the refusal.
    for (const wchar_t* sub : {L"\\a", L"\\b", L"\\b\\deep", L"\\c"})
        regtree::setValue(HKEY_LOCAL_MACHINE, subKey + sub, L"V", REG_SZ, regtree::utf16(sub));
    const regtree::Snapshot original = regtree::snapshot(HKEY_LOCAL_MACHINE, subKey);
    const RegLocation entry = entryLocation(EntryPlace{}, L"Backed up");
    const auto step = backUpBeforeChange(folders_, u"edit", {entry, L"Backed up", {}, {}});
    ASSERT_TRUE(step.has_value());
    regtree::setValue(HKEY_LOCAL_MACHINE, subKey, L"DisplayName", REG_SZ, regtree::utf16(L"Changed since"));
    // The state to be kept is the changed one, not the one in the backup. Comparing with the
    // original would miss an undo that had gone half way.
    const regtree::Snapshot before = regtree::snapshot(HKEY_LOCAL_MACHINE, subKey);
    {
        // The key can still be read, so the snapshots work, but it can't be deleted. The block
        // ends the guard's life before the last putBack.
        ScopedDacl refusing(subKey + L"\\b\\deep", readOnlyDacl);
        EXPECT_THROW(putBack(*step), RegistryError);
        EXPECT_EQ(regtree::difference(before, regtree::snapshot(HKEY_LOCAL_MACHINE, subKey)), "");
        // Takes the same saved content through a restore plan, since an undo and a restore are
        // separate entry points that must both keep the promise.
        const RestorePlan plan = planRestore(step->before);
        ASSERT_EQ(plan.error, RegFileError::none);
        EXPECT_THROW(applyRestore(plan), RegistryError);
        EXPECT_EQ(regtree::difference(before, regtree::snapshot(HKEY_LOCAL_MACHINE, subKey)), "");
    }
    // Once nothing refuses, the undo goes through.
    putBack(*step);
    // The step is still usable after a failed putBack, and this time the result is compared with
    // the state before the edit.
    EXPECT_EQ(regtree::difference(original, regtree::snapshot(HKEY_LOCAL_MACHINE, subKey)), "");
}

// A removal that the registry refused part way: the subkeys deleted before
// the refusal are gone, the refusing one and the entry's values are left.
// A put back refuses (it deletes the tree first); writing back what is
// missing, deleting nothing, makes the entry whole again.
TEST_F(BackupTest, AnEntryHalfRemovedIsMadeWholeAgainByWritingBackWhatIsMissing)
{
    const std::wstring subKey = machineUninstall + L"Backed up";
    regtree::seedEveryType(HKEY_LOCAL_MACHINE, subKey);
    for (const wchar_t* sub : {L"\\a", L"\\b", L"\\b\\deep", L"\\c"})
        regtree::setValue(HKEY_LOCAL_MACHINE, subKey + sub, L"V", REG_SZ, regtree::utf16(sub));
    const regtree::Snapshot original = regtree::snapshot(HKEY_LOCAL_MACHINE, subKey);
    const RegLocation entry = entryLocation(EntryPlace{}, L"Backed up");
    const auto step = backUpBeforeChange(folders_, u"remove", {entry, L"Backed up", {}, {}});
    ASSERT_TRUE(step.has_value());
    regtree::deleteTree(HKEY_LOCAL_MACHINE, subKey + L"\\b");
    regtree::deleteTree(HKEY_LOCAL_MACHINE, subKey + L"\\a");
    const RestorePlan plan = planRestore(step->before);
    ASSERT_EQ(plan.error, RegFileError::none);
    {
        ScopedDacl refusing(subKey + L"\\c", readOnlyDacl);
        EXPECT_THROW(putBack(*step), RegistryError);
        EXPECT_NE(regtree::difference(original, regtree::snapshot(HKEY_LOCAL_MACHINE, subKey)), "");
        restoreMissing(plan);
        EXPECT_EQ(regtree::difference(original, regtree::snapshot(HKEY_LOCAL_MACHINE, subKey)), "");
    }
    // Over a whole entry it changes nothing; over a gone one it writes it all.
    restoreMissing(plan);
    EXPECT_EQ(regtree::difference(original, regtree::snapshot(HKEY_LOCAL_MACHINE, subKey)), "");
    regtree::deleteTree(HKEY_LOCAL_MACHINE, subKey);
    restoreMissing(plan);
    EXPECT_EQ(regtree::difference(original, regtree::snapshot(HKEY_LOCAL_MACHINE, subKey)), "");
}
