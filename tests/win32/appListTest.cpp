#include "registry/appList.h"

#include <algorithm>
#include <tuple>

#include "base/appError.h"
#include "app/messageTable.h"
#include "registry/entryRules.h"
#include "testRegistry.h"

using namespace testreg;

namespace {

// The list as the main window shows it: the snapshot read and sorted, the
// shown entries picked from it, the selection following its entry.
class AppListTest : public RegistryTest {
protected:
    void refresh(bool hideHotfixes = false, const std::string& filter = "")
    {
        AppListInputs inputs;
        inputs.hideHotfixes = hideHotfixes;
        inputs.filter = filter;
        AppSnapshot snapshot = readAppSnapshot();
        if (selectedRow_ == -1) ++initializeCalls_;
        if (!snapshot.listed) return; // the list stays as it was
        const std::vector<size_t> shown = shownEntries(snapshot, inputs);
        selectedRow_ = rowOfEntry(snapshot, shown, selected_);
        if (selectedRow_ < 0) selected_ = {};
        names_.clear();
        keyList_.clear();
        for (size_t at : shown) {
            names_.push_back(snapshot.entries[at].name);
            keyList_.push_back(snapshot.entries[at].entry);
        }
        status_ = appListStatusText(messages_, static_cast<int>(shown.size()), hideHotfixes, snapshot.hotfixCount,
                                    snapshot.unreadableCount);
    }
    void select(int row)
    {
        selectedRow_ = row;
        selected_ = keyList_[static_cast<size_t>(row)];
    }

    std::vector<std::string> rowTexts() const { return names_; }

    // Every row paired with its key, against the expected pairs in any order.
    void expectPairs(std::vector<std::pair<std::string, std::string>> expected)
    {
        ASSERT_EQ(keyList_.size(), names_.size());
        std::vector<std::pair<std::string, std::string>> actual;
        for (size_t i = 0; i < names_.size(); ++i) actual.emplace_back(names_[i], keyNameText(keyList_[i]));
        std::sort(actual.begin(), actual.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(actual, expected);
    }

    std::vector<std::string> names_;
    std::vector<EntryId> keyList_;
    EntryId selected_;
    int selectedRow_ = -1;
    MessageTable messages_;
    std::string status_ = "untouched";
    int initializeCalls_ = 0;
};

const std::wstring productCode = L"{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}";
const std::wstring packedCode = L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D";

} // namespace

TEST_F(AppListTest, ListsSortedNamesWithTheirKeysAndFallbacks)
{
    addEntry(L"k-zeta", L"zeta tool", L"z.exe");
    addEntry(L"k-alpha", L"Alpha Suite", L"a.exe");
    addEntry(L"k-quiet-only", L"Beta Quiet", L"", L"b.exe /S");
    addEntry(L"k-no-command", L"Gamma KB999", L"");
    addEntry(L"k-qdn", L"", L"q.exe");
    setString(entryPath(L"k-qdn"), L"QuietDisplayName", L"Delta Quiet Name");
    addEntry(L"k-nameless", L"", L"n.exe");
    addEntry(L"k-empty-commands", L"Epsilon", L"");
    setString(entryPath(L"k-empty-commands"), L"UninstallString", L"");

    refresh();
    EXPECT_EQ(rowTexts(),
              (std::vector<std::string>{"Alpha Suite", "Beta Quiet", "Delta Quiet Name", "k-nameless", "zeta tool"}));
    expectPairs({{"Alpha Suite", "k-alpha"},
                 {"Beta Quiet", "k-quiet-only"},
                 {"Delta Quiet Name", "k-qdn"},
                 {"k-nameless", "k-nameless"},
                 {"zeta tool", "k-zeta"}});
    EXPECT_EQ(status_, "5 items (with 0 hotfixes)");
    EXPECT_EQ(initializeCalls_, 1);
}

TEST_F(AppListTest, InstallerProductsNameTheirEntries)
{
    addEntry(productCode, L"Entry Name", L"msiexec /x" + productCode);
    setString(productPath(packedCode), L"DisplayName", L"Product Name");
    // Product key without a name: the entry's own name serves.
    addEntry(L"{11111111-2222-3333-4444-555555555555}", L"Own Name", L"msiexec /x");
    RegCloseKey(createKey(productPath(L"11111111222233334444555555555555")));
    // Lower-case code; the product key is found all the same.
    addEntry(L"{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}", L"", L"msiexec /x");
    setString(productPath(L"AAAAAAAABBBBCCCCDDDDEEEEEEEEEEEE"), L"DisplayName", L"Lower Product");

    refresh();
    expectPairs({{"Product Name", "{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}"},
                 {"Own Name", "{11111111-2222-3333-4444-555555555555}"},
                 {"Lower Product", "{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}"}});
}

TEST_F(AppListTest, HotfixesAreCountedBeforeHidingAndFiltering)
{
    addEntry(L"h1", L"Security Update for Windows (KB123456)", L"u.exe");
    addEntry(L"h2", L"Office Update KB2", L"u.exe");
    addEntry(L"h3", L"MyKBTool", L"u.exe");
    addEntry(L"h-none", L"Hotfix without command KB9", L"");
    addEntry(L"o1", L"Microsoft Office", L"u.exe");
    addEntry(L"o2", L"OpenOffice.org", L"u.exe");
    addEntry(L"lower", L"kb123456 and Kb1", L"u.exe");

    refresh(false, "office");
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Microsoft Office", "Office Update KB2", "OpenOffice.org"}));
    EXPECT_EQ(status_, "3 items (with 3 hotfixes)");

    refresh(true, "office");
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Microsoft Office", "OpenOffice.org"}));
    EXPECT_EQ(status_, "2 items");

    refresh(true, "");
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"kb123456 and Kb1", "Microsoft Office", "OpenOffice.org"}));
}

TEST_F(AppListTest, FilterFoldsAsciiOnly)
{
    addEntry(L"adobe", L"Adobe Reader", L"u.exe");
    addEntry(L"editor", L"\u00C9diteur", L"u.exe");
    addEntry(L"oneword", L"Oneword", L"u.exe");
    const struct {
        const char* filter;
        std::vector<std::string> rows;
    } cases[] = {
        {"ADOBE", {"Adobe Reader"}},
        {"\xC3\xA9", {}},                          // é does not match É
        {"\xC3\x89" "dit", {"\xC3\x89" "diteur"}}, // É matches itself
        {" ", {"Adobe Reader"}},
        {"", {"Adobe Reader", "\xC3\x89" "diteur", "Oneword"}},
    };
    for (const auto& c : cases) {
        refresh(false, c.filter);
        auto texts = rowTexts();
        EXPECT_EQ(texts, c.rows) << "filter '" << c.filter << "'";
    }
}

TEST_F(AppListTest, DuplicatesAndCaseTwinsKeepTheirOwnKeys)
{
    addEntry(L"dup-1", L"Same Name", L"u1.exe");
    addEntry(L"dup-2", L"Same Name", L"u2.exe");
    addEntry(L"twin-lower", L"App", L"u.exe");
    addEntry(L"twin-upper", L"APP", L"u.exe");
    refresh();
    expectPairs({{"Same Name", "dup-1"}, {"Same Name", "dup-2"}, {"App", "twin-lower"}, {"APP", "twin-upper"}});
}

TEST_F(AppListTest, ForeignNamesAreListedUnchanged)
{
    const std::string name = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80 \xE6\x97\xA5\xE6\x9C\xAC \xE2\x98\x83";
    addEntry(wide(name + " key"), wide(name), L"u.exe");
    refresh();
    expectPairs({{name, name + " key"}});
}

TEST_F(AppListTest, ValuesOfTheWrongTypeNeverStopTheList)
{
    // A name or command stored as another type than a string: the entry is
    // listed under a name it has (else its key name), every other entry
    // too, and the status text counts it once.
    const struct {
        DWORD type;
        std::vector<std::uint8_t> bytes;
    } types[] = {
        {REG_DWORD, {7, 0, 0, 0}},
        {REG_BINARY, {'x', 0, 'y', 0}},
        {REG_MULTI_SZ, {'x', 0, 0, 0, 0, 0}},
        {REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}},
        {REG_NONE, {1}},
    };
    const struct {
        const wchar_t* value;
        const char* listedAs;
    } values[] = {
        {L"DisplayName", "b-bad"},
        {L"UninstallString", "Bad Entry"},
        {L"QuietUninstallString", "Bad Entry"},
        {L"QuietDisplayName", "b-bad"},
    };
    for (const auto& type : types) {
        for (const auto& value : values) {
            resetRegistry();
            // The registry enumerates these in name order.
            addEntry(L"a1", L"First", L"u.exe");
            addEntry(L"b-bad", L"Bad Entry", L"");
            if (std::wstring(value.value) == L"DisplayName" || std::wstring(value.value) == L"QuietDisplayName") {
                setBytes(entryPath(L"b-bad"), L"DisplayName", REG_SZ, {0, 0});
                setString(entryPath(L"b-bad"), L"UninstallString", L"u.exe");
            }
            setBytes(entryPath(L"b-bad"), value.value, type.type, type.bytes);
            addEntry(L"c1", L"Third", L"u.exe");
            const std::string what = "type " + std::to_string(type.type) + " in " +
                                     std::string(value.value, value.value + wcslen(value.value));

            EXPECT_NO_THROW(refresh()) << what;
            expectPairs({{"First", "a1"}, {value.listedAs, "b-bad"}, {"Third", "c1"}});
            EXPECT_EQ(status_, "3 items (with 0 hotfixes) - 1 with unreadable values") << what;
        }
    }

    // An Installer product whose name is of the wrong type: the entry's own name serves.
    resetRegistry();
    addEntry(L"{11111111-2222-3333-4444-555555555555}", L"Own Name", L"msiexec /x");
    setDword(productPath(L"11111111222233334444555555555555"), L"DisplayName", 3);
    refresh(true, "own");
    expectPairs({{"Own Name", "{11111111-2222-3333-4444-555555555555}"}});
    EXPECT_EQ(status_, "1 items - 1 with unreadable values");

    // Empty values of any type are simply empty; an entry with no command is still no entry.
    resetRegistry();
    addEntry(L"empty", L"Empty Values", L"u.exe");
    setBytes(entryPath(L"empty"), L"QuietUninstallString", REG_DWORD, {});
    addEntry(L"nocommand", L"", L"");
    setDword(entryPath(L"nocommand"), L"DisplayName", 1);
    refresh();
    expectPairs({{"Empty Values", "empty"}});
    EXPECT_EQ(status_, "1 items (with 0 hotfixes)");
}

TEST_F(AppListTest, SelectionFollowsItsEntry)
{
    for (int i = 0; i < 10; ++i) addEntry(L"e" + std::to_wstring(i), L"Entry " + std::to_wstring(i), L"u.exe");
    refresh();
    ASSERT_EQ(names_.size(), 10u);
    EXPECT_EQ(initializeCalls_, 1);
    select(5);
    const EntryId selected = keyList_[5];
    const struct {
        const char* filter;
        const wchar_t* added; // an entry added before the refresh
        int row;              // where the selected entry is then; -1 when not listed
    } cases[] = {
        {"", L"Another", 6},  // a row before it: it moves down one
        {"entry", nullptr, 5},     // the new row is filtered out: back up
        {"entry 5", nullptr, 0},   // alone
        {"entry 1", nullptr, -1},  // filtered out: nothing is selected
        {"", nullptr, -1},         // listed again, but the selection is gone
    };
    for (const auto& c : cases) {
        if (c.added) addEntry(L"d0", c.added, L"u.exe");
        refresh(false, c.filter);
        EXPECT_EQ(selectedRow_, c.row) << c.filter;
        if (c.row >= 0) {
            EXPECT_EQ(keyList_[static_cast<size_t>(c.row)], selected) << c.filter;
        }
    }
    EXPECT_EQ(initializeCalls_, 2); // the last refresh started without a selection
}

TEST_F(AppListTest, RightsOnTheUninstallKey)
{
    addEntry(L"visible", L"Visible", L"u.exe");
    {
        // Read rights are enough to list the entries.
        ScopedDacl readOnly(uninstallPath, readOnlyDacl);
        refresh();
        EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Visible"}));
        EXPECT_EQ(status_, "1 items (with 0 hotfixes)");
    }
    {
        // A place whose key refuses the existence rights counts as missing:
        // the other places are listed.
        addEntry(L"later", L"Later", L"u.exe");
        addEntryAt(currentUser, L"mine", L"Mine", L"u.exe");
        ScopedDacl nothing(uninstallPath, emptyDacl);
        refresh();
        EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Mine"}));
        EXPECT_EQ(status_, "1 items (with 0 hotfixes)");
        EXPECT_EQ(initializeCalls_, 2);
        RegDeleteKeyExW(HKEY_CURRENT_USER, currentUser.entryPath(L"mine").c_str(), KEY_WOW64_64KEY, 0);
    }
    {
        // An entry that refuses reading yields empty values and is skipped.
        ScopedDacl nothing(entryPath(L"later"), emptyDacl);
        refresh();
        EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Visible"}));
    }
}

TEST_F(AppListTest, StatusTextComesFromTheMessageTable)
{
    addEntry(L"h", L"Update KB1", L"u.exe");
    addEntry(L"p", L"Program", L"u.exe");
    messages_.set("STATUSOBJECTS", "%COUNT% programmes");
    messages_.set("statusHotfixes", "(dont %COUNT% correctifs)");
    refresh();
    EXPECT_EQ(status_, "2 programmes (dont 1 correctifs)");

    // A text without its placeholder stays as written.
    messages_.set("statusObjects", "entries");
    refresh(true);
    EXPECT_EQ(status_, "entries");

    messages_.reset();
    EXPECT_EQ(appListStatusText(messages_, 12, false, 3), "12 items (with 3 hotfixes)");
    EXPECT_EQ(appListStatusText(messages_, 0, true, 3), "0 items");
}

TEST_F(AppListTest, SortedAsASortedListBoxWithEqualsInReadingOrder)
{
    // Equal names, case twins, accents and punctuation.
    const wchar_t* names[] = {L"same",   L"Same",   L"SAME",  L"same",   L"\u00E9cole", L"Ecole", L"ecole",
                              L"e-cole", L"e cole", L"_under", L"(paren)", L"zz",       L"Z",     L"same"};
    int i = 0;
    for (const wchar_t* name : names) addEntry(L"key" + std::to_wstring(100 + i++), name, L"u.exe");
    refresh();

    // The reference: the control sorting the same names itself.
    HWND reference = CreateWindowExW(0, L"LISTBOX", L"", WS_POPUP | LBS_SORT | LBS_HASSTRINGS, 0, 0, 100, 100,
                                     nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    for (const wchar_t* name : names) SendMessageW(reference, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    auto sameName = [](const std::wstring& a, const std::wstring& b) {
        return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_EQUAL;
    };
    ASSERT_EQ(static_cast<int>(names_.size()), static_cast<int>(std::size(names)));
    for (int row = 0; row < static_cast<int>(names_.size()); ++row) {
        wchar_t text[64] = {};
        SendMessageW(reference, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
        EXPECT_TRUE(sameName(wide(names_[static_cast<size_t>(row)]), text)) << row << ": " << names_[static_cast<size_t>(row)];
        // Names that compare equal keep the order in which they were read.
        if (row > 0 && sameName(wide(names_[static_cast<size_t>(row)]), wide(names_[static_cast<size_t>(row - 1)]))) {
            EXPECT_LT(keyList_[static_cast<size_t>(row - 1)].keyName, keyList_[static_cast<size_t>(row)].keyName);
        }
    }
    DestroyWindow(reference);
}

TEST_F(AppListTest, OddKeyNamesAreListedEachWithItsOwnEntry)
{
    // Names the old 256-character buffer could not hold, names that differ
    // only in an unpaired surrogate, and one with a NUL that the Win32 calls
    // would cut short: none of them ends the list, and each row keeps the
    // exact name of its own key.
    const std::wstring longName(256, L'L'), high = L"Twin\xD800", low = L"Twin\xDC00", nul(L"Dup\0x", 5);
    addEntry(L"A-first", L"First", L"u.exe");
    addEntry(longName, L"Long Key", L"u.exe");
    addEntry(high, L"", L"u.exe");
    addEntry(low, L"", L"u.exe");
    addEntry(L"Dup", L"Plain Dup", L"u.exe");
    createKeyNamed(uninstallPath, nul);
    addEntry(L"Z-last", L"Last", L"u.exe");

    refresh();
    const std::string replacement = "\xEF\xBF\xBD", nulSign = "\xE2\x90\x80";
    expectPairs({{"First", "A-first"},
                 {"Long Key", std::string(256, 'L')},
                 {"Twin" + replacement, "Twin" + replacement},
                 {"Twin" + replacement, "Twin" + replacement},
                 {"Plain Dup", "Dup"},
                 {"Dup" + nulSign + "x", "Dup" + nulSign + "x"},
                 {"Last", "Z-last"}});
    std::vector<EntryId> expected{{L"A-first"}, {longName}, {high}, {low}, {L"Dup"}, {nul}, {L"Z-last"}};
    for (const auto& entry : expected)
        EXPECT_EQ(std::count(keyList_.begin(), keyList_.end(), entry), 1) << testing::PrintToString(entry);
    EXPECT_EQ(status_, "7 items (with 0 hotfixes)");
}

TEST_F(AppListTest, EveryPlaceIsListedWithItsOwnIdentity)
{
    const EntryPlace machine{EntryRoot::localMachine, false}, machineWow32{EntryRoot::localMachine, true},
        user{EntryRoot::currentUser, false};
    // The same key name and name in every place: one row each.
    for (const Place& place : places()) addEntryAt(place, L"Same", L"Same App", L"u.exe");
    addEntryAt(machine64, L"only64", L"Only 64", L"u.exe");
    addEntryAt(machine32, L"only32", L"Update KB32", L"u.exe");
    addEntryAt(currentUser, L"onlyUser", L"Only User", L"u.exe");
    addEntryAt(currentUser, L"noCommand", L"No Command", L"");
    // A product of the machine names its machine entry; the user's entry with
    // the same code has no product of the user's and keeps its own name.
    addEntryAt(machine32, productCode, L"Entry 32", L"msiexec /x");
    addEntryAt(currentUser, productCode, L"Entry User", L"msiexec /x");
    setString(productPath(packedCode), L"DisplayName", L"Machine Product");
    // A per-user product is named from the user's own Installer branch.
    const std::wstring userCode = L"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
    addEntryAt(currentUser, userCode, L"Entry Of User", L"msiexec /x");
    setString(userProductsPath() + L"\\" + std::wstring(packProductCode(std::wstring_view(userCode))) +
                  L"\\InstallProperties",
              L"DisplayName", L"User Product");

    refresh();
    std::vector<std::pair<std::string, EntryId>> listed;
    for (int i = 0; i < static_cast<int>(names_.size()); ++i) listed.emplace_back(names_[static_cast<size_t>(i)], keyList_[static_cast<size_t>(i)]);
    auto byKey = [](const auto& a, const auto& b) {
        return std::tie(a.first, a.second.keyName, a.second.place.root, a.second.place.wow32) <
               std::tie(b.first, b.second.keyName, b.second.place.root, b.second.place.wow32);
    };
    std::sort(listed.begin(), listed.end(), byKey);
    std::vector<std::pair<std::string, EntryId>> expected{
        {"Same App", {L"Same", machine}},
        {"Same App", {L"Same", machineWow32}},
        {"Same App", {L"Same", user}},
        {"Only 64", {L"only64", machine}},
        {"Update KB32", {L"only32", machineWow32}},
        {"Only User", {L"onlyUser", user}},
        {"Machine Product", {productCode, machineWow32}},
        {"Entry User", {productCode, user}},
        {"User Product", {userCode, user}},
    };
    std::sort(expected.begin(), expected.end(), byKey);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(status_, "9 items (with 1 hotfixes)");

    // The filter and the hotfix option take every place alike.
    refresh(true, "same");
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Same App", "Same App", "Same App"}));
    EXPECT_EQ(status_, "3 items");
}
