#include "registry/appList.h"

#include <algorithm>

#include "base/appError.h"
#include "app/messageTable.h"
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
        if (result.listed) status_ = appListStatusText(messages_, rows_->count(), hideHotfixes, result.hotfixCount);
        if (result.selectedBefore == -1) ++initializeCalls_;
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
        for (int i = 0; i < rows_->count(); ++i) actual.emplace_back(rows_->row(i), keyList_[static_cast<size_t>(i)]);
        std::sort(actual.begin(), actual.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(actual, expected);
    }

    HWND listBox_ = nullptr;
    std::unique_ptr<ListBoxRows> rows_;
    std::vector<std::string> keyList_;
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

TEST_F(AppListTest, WrongTypeStopsTheRefreshKeepingTheRowsSoFar)
{
    // The registry enumerates these in name order.
    addEntry(L"a1", L"First", L"u.exe");
    addEntry(L"a2", L"Second", L"u.exe");
    addEntry(L"c1", L"Third", L"u.exe");
    refresh();
    ASSERT_EQ(rowTexts(), (std::vector<std::string>{"First", "Second", "Third"}));
    SendMessageW(listBox_, LB_SETCURSEL, 1, 0);
    addEntry(L"b-bad", L"", L"u.exe");
    setDword(entryPath(L"b-bad"), L"DisplayName", 7);
    status_ = "before";
    initializeCalls_ = 0;

    try {
        refresh();
        ADD_FAILURE() << "expected the type error";
    } catch (const AppError& error) {
        EXPECT_STREQ(error.what(), "Invalid data type for 'DisplayName'");
    }
    expectPairs({{"First", "a1"}, {"Second", "a2"}});
    EXPECT_EQ(status_, "before");
    EXPECT_EQ(rows_->selectedIndex(), -1); // the selection is not put back
    EXPECT_EQ(initializeCalls_, 0);

    // The commands are read as strings too; an empty value of any type is no error.
    setBytes(entryPath(L"b-bad"), L"DisplayName", REG_DWORD, {});
    setBytes(entryPath(L"b-bad"), L"QuietUninstallString", REG_MULTI_SZ, {'x', 0, 0, 0, 0, 0});
    try {
        refresh();
        ADD_FAILURE() << "expected the type error";
    } catch (const AppError& error) {
        EXPECT_STREQ(error.what(), "Invalid data type for 'QuietUninstallString'");
    }
}

TEST_F(AppListTest, SelectionIsPutBackByNumber)
{
    for (int i = 0; i < 10; ++i) addEntry(L"e" + std::to_wstring(i), L"Entry " + std::to_wstring(i), L"u.exe");
    refresh();
    ASSERT_EQ(rows_->count(), 10);
    EXPECT_EQ(initializeCalls_, 1);
    rows_->setSelectedIndex(5);
    addEntry(L"d0", L"Another", L"u.exe"); // shifts every row by one
    refresh();
    EXPECT_EQ(rows_->selectedIndex(), 5);
    EXPECT_EQ(initializeCalls_, 1);

    refresh(false, "Entry 1"); // one row left
    EXPECT_EQ(rows_->count(), 1);
    EXPECT_EQ(rows_->selectedIndex(), -1);
    EXPECT_EQ(initializeCalls_, 1); // the pane keeps what it held
    refresh();
    EXPECT_EQ(initializeCalls_, 2);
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
    std::vector<std::string> referenceKeys;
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
        int n = WideCharToMultiByte(CP_UTF8, 0, keyName, -1, nullptr, 0, nullptr, nullptr);
        std::string key(static_cast<size_t>(n - 1), '\0');
        WideCharToMultiByte(CP_UTF8, 0, keyName, -1, key.data(), n, nullptr, nullptr);
        referenceKeys.insert(referenceKeys.begin() + at, key);
    }
    RegCloseKey(root);

    ASSERT_EQ(rows_->count(), referenceRows.count());
    for (int row = 0; row < rows_->count(); ++row) EXPECT_EQ(rows_->row(row), referenceRows.row(row)) << row;
    EXPECT_EQ(keyList_, referenceKeys);
    DestroyWindow(reference);
}
