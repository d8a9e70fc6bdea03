#include "registry/appList.h"

#include <algorithm>

#include "base/appError.h"
#include "app/messageTable.h"
#include "registry/entryRules.h"
#include "ui/listBoxRows.h"
#include "testRegistry.h"

using namespace testreg;

namespace {

// A real sorted list box in a hidden window, so that the order is the control's own.
class AppListTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        if (IsSkipped()) return;
        listBox_ = CreateWindowExW(0, L"LISTBOX", L"", WS_POPUP | LBS_SORT | LBS_HASSTRINGS | LBS_NOTIFY, 0, 0, 200,
                                   200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(listBox_, nullptr);
        rows_ = std::make_unique<ListBoxRows>(listBox_);
    }
    void TearDown() override
    {
        rows_.reset();
        if (listBox_) DestroyWindow(listBox_);
    }

    void refresh(bool hideHotfixes = false, const std::string& filter = "")
    {
        AppListInputs inputs;
        inputs.hideHotfixes = hideHotfixes;
        inputs.filter = filter;
        // As the main window shows what the refresh read.
        const AppListResult result = generateAppList(*rows_, keyList_, inputs);
        if (result.listed)
            status_ = appListStatusText(messages_, rows_->count(), hideHotfixes, result.hotfixCount,
                                        result.unreadableCount);
        if (result.selectedBefore == -1) ++initializeCalls_;
        last_ = result;
    }

    std::vector<std::string> rowTexts() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < rows_->count(); ++i) texts.push_back(rows_->row(i));
        return texts;
    }

    // Every row paired with its key, against the expected pairs in any order.
    void expectPairs(std::vector<std::pair<std::string, std::string>> expected)
    {
        ASSERT_EQ(keyList_.size(), static_cast<size_t>(rows_->count()));
        std::vector<std::pair<std::string, std::string>> actual;
        for (int i = 0; i < rows_->count(); ++i)
            actual.emplace_back(rows_->row(i), keyNameText(keyList_[static_cast<size_t>(i)]));
        std::sort(actual.begin(), actual.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(actual, expected);
    }

    HWND listBox_ = nullptr;
    std::unique_ptr<ListBoxRows> rows_;
    std::vector<EntryId> keyList_;
    AppListResult last_;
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
    ASSERT_EQ(rows_->count(), 10);
    EXPECT_EQ(initializeCalls_, 1);
    rows_->setSelectedIndex(5);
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
        EXPECT_EQ(rows_->selectedIndex(), c.row) << c.filter;
        EXPECT_EQ(last_.selectedAfter, c.row) << c.filter;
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
        // A key that refuses the existence rights counts as missing: nothing changes.
        addEntry(L"later", L"Later", L"u.exe");
        ScopedDacl nothing(uninstallPath, emptyDacl);
        status_ = "kept";
        refresh();
        EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Visible"}));
        EXPECT_EQ(status_, "kept");
        EXPECT_EQ(initializeCalls_, 2);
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

TEST_F(AppListTest, BatchedAddsGiveTheOrderOfAddingOneByOne)
{
    // Equal names, case twins, accents and punctuation: where the control's
    // placement of equals decides the order of keys.
    const wchar_t* names[] = {L"same",   L"Same",   L"SAME",  L"same",   L"\u00E9cole", L"Ecole", L"ecole",
                              L"e-cole", L"e cole", L"_under", L"(paren)", L"zz",       L"Z",     L"same"};
    int i = 0;
    for (const wchar_t* name : names) addEntry(L"key" + std::to_wstring(100 + i++), name, L"u.exe");
    refresh();

    // The reference: every entry added by itself, in the registry's enumeration order.
    HWND reference = CreateWindowExW(0, L"LISTBOX", L"", WS_POPUP | LBS_SORT | LBS_HASSTRINGS, 0, 0, 100, 100,
                                     nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ListBoxRows referenceRows(reference);
    std::vector<EntryId> referenceKeys;
    HKEY root;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, uninstallPath, 0, KEY_READ, &root), ERROR_SUCCESS);
    wchar_t keyName[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = 256;
        if (RegEnumKeyExW(root, index, keyName, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        const std::wstring name = readString(entryPath(keyName), L"DisplayName");
        const int at = referenceRows.add(std::string(name.begin(), name.end()) == "" ? "" : [&] {
            int n = WideCharToMultiByte(CP_UTF8, 0, name.c_str(), -1, nullptr, 0, nullptr, nullptr);
            std::string utf8(static_cast<size_t>(n - 1), '\0');
            WideCharToMultiByte(CP_UTF8, 0, name.c_str(), -1, utf8.data(), n, nullptr, nullptr);
            return utf8;
        }());
        referenceKeys.insert(referenceKeys.begin() + at, EntryId{keyName});
    }
    RegCloseKey(root);

    ASSERT_EQ(rows_->count(), referenceRows.count());
    for (int row = 0; row < rows_->count(); ++row) EXPECT_EQ(rows_->row(row), referenceRows.row(row)) << row;
    EXPECT_EQ(keyList_, referenceKeys);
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
