// The checks of the application list's entries against the real registry
// and disk: every place, as a program of the place's bitness sees it, and
// what a partial reading checks again.
#include "registry/appList.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <map>
#include <set>

#include "base/winText.h"
#include "registry/entryPlace.h"
#include "registry/entryRules.h"
#include "registry/registryAccessor.h"
#include "registry/snapshotReader.h"
#include "testRegistry.h"

using namespace testreg;

using AppListChecksTest = RegistryTest;

namespace {

std::map<std::string, EntryProblem::Kind> brokenIn(const AppSnapshot& snapshot)
{
    std::map<std::string, EntryProblem::Kind> broken;
    for (const ListedEntry& entry : snapshot.entries) {
        const auto problems = entryProblems(entry);
        if (!problems.empty()) broken[entry.name] = problems.front().kind;
    }
    return broken;
}

} // namespace

TEST_F(AppListChecksTest, BrokenEntriesInEveryPlaceAndTheChecksOfUnchangedKeysKept)
{
    using Kind = EntryProblem::Kind;
    const std::wstring code = L"{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}";
    const std::wstring packed = L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D";
    int broken = 0;
    for (const Place& place : places()) {
        const std::wstring tag = place.root == HKEY_CURRENT_USER ? L"user" : place.view == KEY_WOW64_32KEY ? L"32" : L"64";
        addEntryAt(place, L"Gone", L"Gone " + tag, L"C:\\Gone\\uninstall.exe /S");
        addEntryAt(place, L"Here", L"Here " + tag, L"notepad.exe");
        addEntryAt(place, code, L"Product " + tag, L"MsiExec.exe /X" + code);
        ++broken;
    }
    // The product is the current user's: known to the per-user entries and
    // the machine's alike.
    RegCloseKey(createKey(userProductsPath() + L"\\" + packed + L"\\InstallProperties"));

    // %ProgramFiles% of the 32-bit view is "Program Files (x86)", in both builds.
    const bool wow = places().size() == 3;
    const std::wstring x86 = L"C:\\Program Files (x86)\\Varnolet Check";
    if (wow) {
        CreateDirectoryW(x86.c_str(), nullptr);
        CloseHandle(CreateFileW((x86 + L"\\un.exe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        for (const Place* place : {&machine32, &machine64}) {
            HKEY entry = createKeyAt(*place, place->entryPath(L"Expanded"));
            const std::wstring name = place == &machine32 ? L"Expanded 32" : L"Expanded 64";
            const std::wstring command = L"%ProgramFiles%\\Varnolet Check\\un.exe";
            RegSetValueExW(entry, L"DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                           static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t)));
            RegSetValueExW(entry, L"UninstallString", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                           static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
            RegCloseKey(entry);
        }
        ++broken; // the 64-bit view's: no such folder in "Program Files"
    }

    const AppSnapshot snapshot = readCheckedAppSnapshot();
    EXPECT_TRUE(snapshot.checked);
    EXPECT_EQ(snapshot.brokenCount, broken);
    std::map<std::string, Kind> expected = {{"Gone 64", Kind::programMissing}, {"Gone user", Kind::programMissing}};
    if (wow) {
        expected["Gone 32"] = Kind::programMissing;
        expected["Expanded 64"] = Kind::programMissing;
    }
    EXPECT_EQ(brokenIn(snapshot), expected);

    // Unchanged keys keep their checks; a key written since is checked anew;
    // when the Installer's products change, the entries that asked it are.
    // The keys are read once they are clearly older than the reading: keys
    // read in the tick of their writes would be read again.
    Sleep(40);
    AppListCache cache;
    AppSnapshot first = readAppSnapshot(cache, SnapshotRead{});
    EXPECT_FALSE(first.checked);
    ASSERT_TRUE(checkAppSnapshot(cache, first, nullptr));
    AppSnapshot same = readAppSnapshot(cache, SnapshotRead{.full = false});
    EXPECT_TRUE(same.checked);
    EXPECT_EQ(same.brokenCount, broken);
    Sleep(20); // a later write time
    setString(entryPath(L"Here"), L"UninstallString", L"C:\\Gone\\again.exe");
    deleteTree(userProductsPath() + L"\\" + packed);
    AppSnapshot changed = readAppSnapshot(cache, SnapshotRead{.full = false, .installerChanged = true});
    EXPECT_FALSE(changed.checked);
    // Until they are checked again, they show what the last checks found.
    EXPECT_EQ(changed.brokenCount, broken);
    std::vector<std::string> unchecked;
    for (const ListedEntry& entry : changed.entries) {
        EXPECT_TRUE(entry.check.done) << entry.name;
        if (entry.check.outdated) unchecked.push_back(entry.name);
    }
    std::sort(unchecked.begin(), unchecked.end());
    std::vector<std::string> rechecked = {"Here 64"};
    for (const Place& place : places())
        rechecked.push_back(place.root == HKEY_CURRENT_USER ? "Product user"
                                                             : place.view == KEY_WOW64_32KEY ? "Product 32" : "Product 64");
    std::sort(rechecked.begin(), rechecked.end());
    EXPECT_EQ(unchecked, rechecked);
    ASSERT_TRUE(checkAppSnapshot(cache, changed, nullptr));
    EXPECT_EQ(changed.brokenCount, broken + 1 + static_cast<int>(places().size()));
    // An overtaken check ends at once, and says so.
    AppSnapshot again = readAppSnapshot(cache, SnapshotRead{});
    EXPECT_FALSE(checkAppSnapshot(cache, again, [] { return true; }));

    if (wow) {
        DeleteFileW((x86 + L"\\un.exe").c_str());
        RemoveDirectoryW(x86.c_str());
    }
}

// A reading of the places whose keys changed goes through those places'
// keys only and lists what a full reading lists; a place it is not told of
// is listed as the cache holds it.
TEST_F(AppListChecksTest, APartialReadingGoesThroughTheChangedPlacesOnly)
{
    const std::vector<Place> all = places();
    ASSERT_EQ(all.size(), entryPlaces().size());
    constexpr int perPlace = 40;
    for (size_t p = 0; p < all.size(); ++p)
        for (int i = 0; i < perPlace; ++i)
            addEntryAt(all[p], L"Key" + std::to_wstring(i),
                       L"Place " + std::to_wstring(p) + L" entry " + std::to_wstring(i), L"notepad.exe");
    const auto listed = [](const AppSnapshot& snapshot) {
        std::vector<std::pair<std::string, std::wstring>> rows;
        for (const ListedEntry& entry : snapshot.entries)
            rows.emplace_back(entry.name, entry.entry.keyName + (entry.entry.place.wow32 ? L"/32" : L""));
        return rows;
    };
    Sleep(40); // the keys clearly older than the first reading
    AppListCache cache;
    readAppSnapshot(cache, SnapshotRead{});

    // The first place: one key added, one renamed, one gone; the last place: one renamed.
    Sleep(20); // a later write time
    addEntryAt(all.front(), L"Added", L"Place 0 added", L"notepad.exe");
    setString(all.front().entryPath(L"Key5"), L"DisplayName", L"Place 0 renamed");
    deleteTree(all.front().entryPath(L"Key7"));
    const std::wstring lastRenamed = L"Place " + std::to_wstring(all.size() - 1) + L" renamed";
    HKEY last = createKeyAt(all.back(), all.back().entryPath(L"Key9"));
    RegSetValueExW(last, L"DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(lastRenamed.c_str()),
                   static_cast<DWORD>((lastRenamed.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(last);

    const auto before = RegistryAccessor::callCount();
    const AppSnapshot first = readAppSnapshot(cache, SnapshotRead{.full = false, .places = 1u});
    const auto calls = RegistryAccessor::callCount() - before;
    // Its keys enumerated, the two written read again: not a call per key of the other places.
    EXPECT_LE(calls, static_cast<std::uint64_t>(perPlace + 20));
    const auto names = listed(first);
    const auto has = [&](const std::string& name) {
        return std::any_of(names.begin(), names.end(), [&](const auto& row) { return row.first == name; });
    };
    EXPECT_TRUE(has("Place 0 added"));
    EXPECT_TRUE(has("Place 0 renamed"));
    EXPECT_FALSE(has("Place 0 entry 7"));
    EXPECT_FALSE(has("Place " + std::to_string(all.size() - 1) + " renamed")); // not told of yet
    const AppSnapshot both =
        readAppSnapshot(cache, SnapshotRead{.full = false, .places = 1u | (1u << (all.size() - 1))});
    EXPECT_EQ(listed(both), listed(readAppSnapshot()));
    EXPECT_EQ(both.entries.size(), all.size() * perPlace);
}

// Keys written since the last reading move to where their new names sort,
// among names that sort alike too (places in order, then keys as
// enumerated), and an entry that lost or gained its command leaves or joins
// the list: the order a partial reading gives is a full reading's.
TEST_F(AppListChecksTest, KeysWrittenSinceMoveToWhereTheirNamesSort)
{
    const std::vector<Place> all = places();
    constexpr int perPlace = 24;
    for (size_t p = 0; p < all.size(); ++p)
        for (int i = 0; i < perPlace; ++i) {
            // Names that sort alike: "Same" and "same" in every place.
            const std::wstring name = i < 3 ? L"Same" : i == 3 ? L"same" : L"Entry " + std::to_wstring(100 + i);
            addEntryAt(all[p], L"Key" + std::to_wstring(i), name, i == 23 ? L"" : L"notepad.exe");
        }
    const auto listed = [](const AppSnapshot& snapshot) {
        std::vector<std::pair<std::string, std::wstring>> rows;
        for (const ListedEntry& entry : snapshot.entries)
            rows.emplace_back(entry.name, entry.entry.keyName + (entry.entry.place.wow32      ? L"/32"
                                                                 : entry.entry.place.root == EntryRoot::currentUser
                                                                     ? L"/user"
                                                                     : L""));
        return rows;
    };
    AppListCache cache;
    readAppSnapshot(cache, SnapshotRead{});

    Sleep(20); // a later write time
    const Place& place = all.back();
    const struct {
        const wchar_t* key;
        const wchar_t* name;
    } renames[] = {
        {L"Key10", L"AAA first"},  // to the top
        {L"Key11", L"zzz last"},   // to the end
        {L"Key0", L"Entry 115b"},  // from the run of "Same" into the middle
        {L"Key20", L"SAME"},       // into that run, after the keys enumerated before it
        {L"Key23", L"Was unlisted"}, // gains its command below
    };
    const auto setAt = [&](const wchar_t* key, const wchar_t* value, const std::wstring& text) {
        HKEY entry = createKeyAt(place, place.entryPath(key));
        RegSetValueExW(entry, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(entry);
    };
    for (const auto& rename : renames) setAt(rename.key, L"DisplayName", rename.name);
    setAt(L"Key23", L"UninstallString", L"notepad.exe");
    HKEY unlisted = createKeyAt(place, place.entryPath(L"Key12"));
    RegDeleteValueW(unlisted, L"UninstallString");
    RegCloseKey(unlisted);

    const AppSnapshot partial = readAppSnapshot(cache, SnapshotRead{.full = false, .places = ~0u});
    const AppSnapshot full = readAppSnapshot();
    EXPECT_EQ(listed(partial), listed(full));
    EXPECT_EQ(partial.entries.front().name, "AAA first");
    EXPECT_EQ(partial.entries.back().name, "zzz last");
    EXPECT_EQ(partial.entries.size(), all.size() * (perPlace - 1));
    // Read once more with nothing written: the same list.
    EXPECT_EQ(listed(readAppSnapshot(cache, SnapshotRead{.full = false, .places = ~0u})), listed(full));
}

namespace {

std::uint64_t lastWriteOf(const std::wstring& path)
{
    HKEY key = nullptr;
    FILETIME written{};
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) == ERROR_SUCCESS) {
        RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, &written);
        RegCloseKey(key);
    }
    return (std::uint64_t{written.dwHighDateTime} << 32) | written.dwLowDateTime;
}

} // namespace

// Two writes in one tick of the registry's clock leave a key the same last
// write time, so a reading between them cannot tell the second by the time:
// a key not clearly older than the reading that read it (by two ticks) is
// read again by the next reading whatever its time, one clearly older is
// taken as read, and a time ahead of the reading's clock is not older. Only
// under a held clock do the two writes share a time (ctest runs this in
// registry_tests_held_clock, the registry's server under libfaketime).
TEST_F(AppListChecksTest, AKeyReadInTheTickOfItsWriteIsReadAgain)
{
    constexpr std::int64_t tick = 156250; // 15.625 ms in 100 ns units
    const struct {
        const char* when;
        std::int64_t readAfterWrite;
        const char* shown;
    } cases[] = {
        {"in the tick of the first write", 0, "Second name"},
        {"a tick after it", tick, "Second name"},
        {"with the reading's clock an hour behind", -36000000000, "Second name"},
        {"three ticks after it", 3 * tick, "First name"},
        {"a second after it", 10000000, "First name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        addEntry(L"Racy", L"First name", L"notepad.exe");
        const std::uint64_t written = lastWriteOf(entryPath(L"Racy"));
        AppListCache cache;
        cache.clock = [&] { return written + static_cast<std::uint64_t>(c.readAfterWrite); };
        ASSERT_EQ(readAppSnapshot(cache, SnapshotRead{}).entries.at(0).name, "First name");
        setString(entryPath(L"Racy"), L"DisplayName", L"Second name");
        if (lastWriteOf(entryPath(L"Racy")) != written)
            GTEST_SKIP() << "the registry's clock moved between the two writes: run under a held clock";
        const AppSnapshot next = readAppSnapshot(cache, SnapshotRead{.full = false, .places = ~0u});
        EXPECT_EQ(next.entries.at(0).name, c.shown);
    }
}

// The reader hands a list with many entries to check over as read, then the
// same entries checked; a full reading shows what the last checks found
// until its own are in, and a change of one key is answered checked.
TEST_F(AppListChecksTest, TheReaderHandsTheListOverFirstAndItsChecksAfter)
{
    constexpr int count = 60;
    for (int i = 0; i < count; ++i)
        addEntry(L"Key" + std::to_wstring(i), L"Entry " + std::to_wstring(100 + i),
                 i % 4 == 0 ? L"C:\\Gone\\u.exe" : L"notepad.exe");
    std::mutex mutex;
    std::condition_variable ready;
    int offers = 0;
    SnapshotReader reader([&] {
        std::lock_guard lock(mutex);
        ++offers;
        ready.notify_all();
    });
    // The snapshots taken until one is checked (at most a few: a later
    // offer replaces one not taken yet).
    const auto takeUntilChecked = [&] {
        std::vector<AppSnapshot> taken;
        while (taken.empty() || !taken.back().checked) {
            std::unique_lock lock(mutex);
            EXPECT_TRUE(ready.wait_for(lock, std::chrono::seconds(30), [&] { return offers > 0; }));
            if (offers == 0) break;
            offers = 0;
            lock.unlock();
            if (auto snapshot = reader.take()) taken.push_back(std::move(*snapshot));
        }
        return taken;
    };
    const auto names = [](const AppSnapshot& snapshot) {
        std::vector<std::wstring> keys;
        for (const ListedEntry& entry : snapshot.entries) keys.push_back(entry.entry.keyName);
        return keys;
    };

    reader.request(SnapshotRead{});
    std::vector<AppSnapshot> first = takeUntilChecked();
    ASSERT_FALSE(first.empty());
    const AppSnapshot& checked = first.back();
    EXPECT_TRUE(checked.checked);
    EXPECT_EQ(checked.brokenCount, count / 4);
    // The list as read came first, unless the checked one overtook it.
    if (first.size() > 1) {
        EXPECT_FALSE(first.front().checked);
        EXPECT_EQ(names(first.front()), names(checked));
        EXPECT_EQ(first.front().reading, checked.reading);
    }

    // A full reading, made over a snapshot the window gave back: every entry
    // shows its former marks, outdated, until the reading's own checks
    // replace them.
    reader.discard(AppSnapshot(checked));
    reader.request(SnapshotRead{});
    std::vector<AppSnapshot> full = takeUntilChecked();
    ASSERT_FALSE(full.empty());
    for (const AppSnapshot& snapshot : full) {
        EXPECT_EQ(snapshot.brokenCount, count / 4);
        for (const ListedEntry& entry : snapshot.entries)
            EXPECT_EQ(entry.check.outdated, !snapshot.checked) << entry.name;
    }

    // One key written since: answered checked, the others' checks kept.
    Sleep(20);
    setString(entryPath(L"Key1"), L"UninstallString", L"C:\\Gone\\again.exe");
    reader.request(SnapshotRead{.full = false});
    std::vector<AppSnapshot> one = takeUntilChecked();
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(one.back().brokenCount, count / 4 + 1);
    EXPECT_EQ(names(one.back()), names(checked));
}

// However few entries are left to check, the list is handed over as read
// before the disk is looked at: at the first reading (nothing checked yet)
// and after one key was written. The snapshots are taken as they are
// offered, on the reader's thread, so that none replaces another unseen.
TEST_F(AppListChecksTest, TheListIsHandedOverBeforeAnyCheckHoweverFewEntries)
{
    addEntry(L"Here", L"Here", L"notepad.exe");
    addEntry(L"Gone", L"Gone", L"C:\\Gone\\u.exe");
    addEntry(L"Other", L"Other", L"notepad.exe");
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<AppSnapshot> offered;
    SnapshotReader* readerOf = nullptr;
    SnapshotReader reader([&] {
        std::lock_guard lock(mutex);
        if (auto snapshot = readerOf->take()) offered.push_back(std::move(*snapshot));
        ready.notify_all();
    });
    {
        std::lock_guard lock(mutex);
        readerOf = &reader;
    }
    const auto untilChecked = [&] {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(ready.wait_for(lock, std::chrono::seconds(30),
                                   [&] { return !offered.empty() && offered.back().checked; }));
        return std::exchange(offered, {});
    };
    const auto brokenNames = [](const AppSnapshot& snapshot) {
        std::vector<std::string> names;
        for (const ListedEntry& entry : snapshot.entries)
            if (isBroken(entry)) names.push_back(entry.name);
        return names;
    };

    reader.request(SnapshotRead{});
    std::vector<AppSnapshot> first = untilChecked();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_FALSE(first[0].checked);
    EXPECT_EQ(first[0].entries.size(), 3u);
    for (const ListedEntry& entry : first[0].entries) EXPECT_FALSE(entry.check.done) << entry.name;
    EXPECT_EQ(brokenNames(first[1]), std::vector<std::string>{"Gone"});

    Sleep(20); // a later write time
    setString(entryPath(L"Here"), L"UninstallString", L"C:\\Gone\\again.exe");
    reader.request(SnapshotRead{.full = false});
    std::vector<AppSnapshot> one = untilChecked();
    ASSERT_EQ(one.size(), 2u);
    // Until its check, the key written shows what the last one found, outdated.
    EXPECT_FALSE(one[0].checked);
    EXPECT_EQ(brokenNames(one[0]), std::vector<std::string>{"Gone"});
    EXPECT_EQ((std::vector<std::string>{"Gone", "Here"}), brokenNames(one[1]));
}

// Thousands of keys to read are read, and their entries checked, by several
// threads side by side: every entry once, with its own name or its
// product's, in name order, and exactly the broken ones found so.
TEST_F(AppListChecksTest, ThousandsOfKeysAreReadAndCheckedEachOnce)
{
    std::map<std::wstring, std::string> expected; // key name to the name listed
    std::set<std::string> broken;
    for (int i = 0; i < 3000; ++i) {
        wchar_t code[64];
        swprintf(code, 64, L"{%08X-1111-2222-3333-444455556666}", 0x10000000 + i);
        const bool product = i % 10 == 0;
        const std::wstring key = product ? std::wstring(code) : L"Entry" + std::to_wstring(i);
        addEntry(key, L"Entry " + std::to_wstring(i), i % 7 == 0 ? L"C:\\Gone\\u.exe" : L"notepad.exe");
        if (product) setString(productPath(packProductCode(std::wstring_view(key))), L"DisplayName",
                               L"Product " + std::to_wstring(i));
        expected[key] = (product ? "Product " : "Entry ") + std::to_string(i);
        if (i % 7 == 0) broken.insert(expected[key]);
    }
    const AppSnapshot snapshot = readCheckedAppSnapshot();
    EXPECT_TRUE(snapshot.checked);
    EXPECT_EQ(snapshot.brokenCount, static_cast<int>(broken.size()));
    std::set<std::string> found;
    for (const auto& [name, kind] : brokenIn(snapshot)) {
        EXPECT_EQ(kind, EntryProblem::Kind::programMissing) << name;
        found.insert(name);
    }
    EXPECT_EQ(found, broken);
    std::map<std::wstring, std::string> listed;
    for (const ListedEntry& entry : snapshot.entries) {
        EXPECT_TRUE(listed.emplace(entry.entry.keyName, entry.name).second) << entry.name << " listed twice";
        EXPECT_EQ(entry.shownName, wide(entry.name));
    }
    EXPECT_EQ(listed, expected);
    for (size_t at = 1; at < snapshot.entries.size(); ++at)
        ASSERT_LE(CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, snapshot.entries[at - 1].shownName.c_str(), -1,
                                 snapshot.entries[at].shownName.c_str(), -1),
                  CSTR_EQUAL)
            << "out of order at " << at;
}

// Many entries' folders in one folder: once enough of their paths went
// through it, it is listed and the later paths answered from its names. The
// answers are the disk's: names of any case, a file where a folder would
// be, a name whose case differs outside ASCII, a short name.
TEST_F(AppListChecksTest, PathsAnsweredFromAListedFolderAreTheDisksAnswers)
{
    const std::wstring root = L"C:\\VarnoletListed\\";
    CreateDirectoryW(root.c_str(), nullptr);
    const auto makeFile = [](const std::wstring& path) {
        CloseHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    };
    std::set<std::string> broken;
    constexpr int count = 90;
    for (int i = 0; i < count; ++i) {
        const std::wstring folder = root + L"App" + std::to_wstring(i);
        if (i % 3 != 2) CreateDirectoryW(folder.c_str(), nullptr);
        if (i % 3 == 0) makeFile(folder + L"\\uninstall.exe");
        wchar_t name[32];
        swprintf(name, 32, L"Entry %03d", i);
        // Written in another case than on the disk.
        addEntry(L"Key" + std::to_wstring(i), name, L"\"C:\\varnoletlisted\\APP" + std::to_wstring(i) + L"\\Uninstall.EXE\"");
        if (i % 3 != 1) setString(entryPath(L"Key" + std::to_wstring(i)), L"InstallLocation", root + L"app" + std::to_wstring(i));
        if (i % 3 != 0) broken.insert(toUtf8(name));
    }
    makeFile(root + L"Plain");
    addEntry(L"Plain", L"Zz plain", L"\"" + root + L"plain\\u.exe\"");
    broken.insert("Zz plain");
    const std::wstring accented = root + L"\u00DCn\u00EF";
    CreateDirectoryW(accented.c_str(), nullptr);
    makeFile(accented + L"\\u.exe");
    addEntry(L"Accented", L"Zz accented", L"\"" + root + L"\u00FCN\u00CF\\U.exe\"");
    wchar_t shortName[MAX_PATH] = {};
    const std::wstring longFolder = root + L"A Long Folder Name";
    CreateDirectoryW(longFolder.c_str(), nullptr);
    makeFile(longFolder + L"\\u.exe");
    if (GetShortPathNameW(longFolder.c_str(), shortName, MAX_PATH) && std::wstring(shortName) != longFolder)
        addEntry(L"Short", L"Zz short", L"\"" + std::wstring(shortName) + L"\\u.exe\"");

    const AppSnapshot snapshot = readCheckedAppSnapshot();
    ASSERT_TRUE(snapshot.checked);
    std::set<std::string> found;
    for (const ListedEntry& entry : snapshot.entries)
        if (isBroken(entry)) found.insert(entry.name);
    EXPECT_EQ(found, broken);
    for (const ListedEntry& entry : snapshot.entries)
        if (entry.name == "Entry 002") {
            EXPECT_EQ(entry.check.command.kind, EntryProblem::Kind::programMissing);
            EXPECT_EQ(entry.check.location.kind, EntryProblem::Kind::folderMissing);
        }

    for (int i = 0; i < count; ++i) {
        const std::wstring folder = root + L"App" + std::to_wstring(i);
        DeleteFileW((folder + L"\\uninstall.exe").c_str());
        RemoveDirectoryW(folder.c_str());
    }
    DeleteFileW((root + L"Plain").c_str());
    DeleteFileW((accented + L"\\u.exe").c_str());
    RemoveDirectoryW(accented.c_str());
    DeleteFileW((longFolder + L"\\u.exe").c_str());
    RemoveDirectoryW(longFolder.c_str());
    RemoveDirectoryW(root.c_str());
}
