#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>

#include "registry/registryAccessor.h"
#include "testMainWindow.h"
#include "testRegTree.h"
#include "testWait.h"

using namespace testmain;


TEST_F(MainWindowTest, StartsWithTheListBuiltAndTheEntryCommandsOff)
{
    EXPECT_EQ(form_->title(), "Varnolet");
    // Hotfixes are hidden by default; a lower-case "kb" is no hotfix.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Contoso Studio", "Fabrikam Reader", "Falcon Tools",
                                                "Lowercase kb tool"}));
    // The seeded commands name programs this disk does not have (but for the
    // hotfix's): those entries are broken, and counted.
    EXPECT_EQ(at("statusBar").caption(), "4 items (with 4 broken)");
    for (const char* name : {"buttonUninstall", "buttonModify", "buttonRename", "buttonRemove", "menuUninstall",
                             "menuRename", "menuRemove"})
        EXPECT_FALSE(at(name).enabled()) << name;
    EXPECT_TRUE(at("buttonComponents").enabled());
    EXPECT_TRUE(menuChecked("menuHideHotfixes"));
    EXPECT_TRUE(menuChecked("mainMenuHideHotfixes"));
    EXPECT_FALSE(at("menuEditUninstall").visible());
    EXPECT_EQ(at("labelRegKeyValue").hint(), "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
    EXPECT_EQ(at("menuUninstall").shortcut(), "Del");
    EXPECT_TRUE(errors_.empty());
    // The entry buttons are disabled and group boxes are no tab stops.
    EXPECT_EQ(GetFocus(), at("buttonComponents").handle());
}

// From its first paint until its first list is shown, the window counts as
// reading the list, though the reading itself starts on a timer: whoever waits
// for the list (the tests, the bench) waits for that first one too.
TEST_F(MainWindowTest, TheListCountsAsBeingReadFromTheStartUntilItIsShown)
{
    settlingWindow = nullptr;
    form_.reset();
    form_ = std::make_unique<TmainForm>();
    form_->show();
    EXPECT_TRUE(form_->reading());
    EXPECT_EQ(at("statusBar").caption(), "Reading the list of installed applications...");
    settlingWindow = form_.get();
    pump();
    EXPECT_FALSE(form_->reading());
    EXPECT_EQ(rows().size(), 4u);
    // A reading asked for before the timer fired is the first one: no second follows.
    settlingWindow = nullptr;
    form_.reset();
    form_ = std::make_unique<TmainForm>();
    form_->show();
    form_->generateAppList();
    settlingWindow = form_.get();
    pump();
    static const UINT snapshotsShown = RegisterWindowMessageW(L"VarnoletSnapshotsShown");
    const LRESULT shown = SendMessageW(form_->handle(), snapshotsShown, 0, 0);
    Sleep(50);
    pump();
    EXPECT_EQ(SendMessageW(form_->handle(), snapshotsShown, 0, 0), shown);
}

// Checks that could not tell (here a drive letter with no drive) are made
// again a while later without anything changing; checks that told are not.
TEST_F(MainWindowTest, WhatTheChecksCouldNotTellIsCheckedAgainLater)
{
    static const UINT snapshotsShown = RegisterWindowMessageW(L"VarnoletSnapshotsShown");
    const auto shown = [&] { return SendMessageW(form_->handle(), snapshotsShown, 0, 0); };
    const auto idleFor = [&](DWORD milliseconds) {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < milliseconds) {
            pump();
            Sleep(10);
        }
    };
    // Each case settles first (the readings that its own writes notify),
    // then reads everything again and waits longer than the re-check's delay.
    const auto readingsAfterARefresh = [&] {
        idleFor(500);
        form_->notKnownRecheckMilliseconds = 200;
        refresh();
        const LRESULT before = shown();
        idleFor(700);
        return shown() - before;
    };
    EXPECT_EQ(readingsAfterARefresh(), 0) << "every check told: nothing to check again";

    addEntry(L"NoDrive", L"No drive", L"\"Q:\\App\\u.exe\"");
    refresh();
    select("No drive");
    ASSERT_EQ(at("labelAppProblemValue").caption().rfind("Not known", 0), 0u) << at("labelAppProblemValue").caption();
    EXPECT_GT(readingsAfterARefresh(), 0) << "the entry that could not be told was not checked again";
}

// A same-named entry in each place is a row of its own; the pane says where
// the selected one lives, and shows its own values.
TEST_F(MainWindowTest, ThePaneNamesThePlaceOfTheSelectedEntry)
{
    struct Case {
        const Place* place;
        const char* caption;
        const char* hint;
        const wchar_t* version;
    };
    std::vector<Case> cases{
        {&machine64, "Twin", "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", L"1.64"}};
    if (places().size() == 3)
        cases.push_back({&machine32, "Twin (32-bit)",
                         "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall", L"1.32"});
    cases.push_back(
        {&currentUser, "Twin (per user)", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", L"1.0u"});
    for (const Case& c : cases) {
        addEntryAt(*c.place, L"Twin", L"Twin App", L"twin.exe");
        regtree::setValue(c.place->root, c.place->entryPath(L"Twin"), L"DisplayVersion", REG_SZ,
                          regtree::utf16(c.version), c.place->view);
    }
    refresh();
    const int first = rowOf("Twin App");
    ASSERT_GE(first, 0);
    for (size_t i = 0; i < cases.size(); ++i) {
        ASSERT_EQ(form_->rows().row(first + static_cast<int>(i)), "Twin App");
        form_->selectRow(at("appListBox"), first + static_cast<int>(i));
        EXPECT_EQ(at("labelRegKeyValue").caption(), cases[i].caption);
        EXPECT_EQ(at("labelRegKeyValue").hint(), cases[i].hint);
        EXPECT_EQ(at("labelAppVersionValue").caption(), toUtf8(cases[i].version));
    }
}

TEST_F(MainWindowTest, RightClickSelectsTheRowUnderThePointerFirst)
{
    RECT row;
    SendMessageW(at("appListBox").handle(), LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row));
    MapWindowPoints(at("appListBox").handle(), nullptr, reinterpret_cast<POINT*>(&row), 2);
    SetCursorPos(row.left + 10, row.top + 5);
    INPUT press{};
    press.type = INPUT_MOUSE;
    press.mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
    SendInput(1, &press, sizeof press);
    pump();
    at("appListBox").onContextPopup(at("appListBox"));
    // The release opens the real popup menu; a timer, which the menu's own
    // loop runs, closes it again once it shows.
    const UINT_PTR closer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, closeMenu);
    press.mi.dwFlags = MOUSEEVENTF_RIGHTUP;
    SendInput(1, &press, sizeof press);
    pump();
    KillTimer(nullptr, closer);
    EXPECT_EQ(form_->rows().selectedIndex(), 2);
    EXPECT_EQ(form_->currentKey, EntryId{L"Falcon"});
    EXPECT_TRUE(at("buttonUninstall").enabled());

    // From the keyboard (no right button since the last query), the selection stays.
    GetAsyncKeyState(VK_RBUTTON);
    SetCursorPos(row.left + 10, row.top - 8);
    at("appListBox").onContextPopup(at("appListBox"));
    EXPECT_EQ(form_->rows().selectedIndex(), 2);
}

namespace {

// Where the last popup menu opened (its window's rectangle on the screen),
// noted by a timer that the menu's own loop runs, which then ends the menu.
RECT openedMenu{};
bool menuOpened = false;
void CALLBACK noteAndCloseMenu(HWND, UINT, UINT_PTR, DWORD)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetCurrentThreadId(), &info) || !(info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE))) return;
    if (HWND menu = FindWindowW(L"#32768", nullptr); menu && IsWindowVisible(menu)) {
        GetWindowRect(menu, &openedMenu);
        menuOpened = true;
    }
    EndMenu();
}

} // namespace

// The menu asked for from the keyboard opens at the selected row (its
// lower-left corner), or at the list's top-left corner when no row is
// selected or the selected one is scrolled out of view; the mouse's opens
// at the pointer.
TEST_F(MainWindowTest, TheKeyboardsContextMenuOpensAtTheSelectedRow)
{
    for (int i = 0; i < 60; ++i) {
        wchar_t name[16];
        swprintf(name, 16, L"Row%02d", i);
        addEntry(name, std::wstring(L"Row ") + (name + 3), L"C:\\windows\\notepad.exe");
    }
    refresh();
    HWND list = at("appListBox").handle();
    SetFocus(list);
    ASSERT_EQ(GetFocus(), list);
    POINT origin{0, 0};
    ClientToScreen(list, &origin);
    auto rowCorner = [&](int row) {
        RECT rect;
        SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect));
        POINT corner{rect.left, rect.bottom - 1};
        ClientToScreen(list, &corner);
        return corner;
    };
    // Shift+F10 or the menu key typed in the list; where the menu opened.
    auto menuAt = [&](bool menuKey) -> std::optional<POINT> {
        menuOpened = false;
        const UINT_PTR closer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, noteAndCloseMenu);
        BYTE keys[256];
        GetKeyboardState(keys);
        if (menuKey) {
            PostMessageW(list, WM_KEYDOWN, VK_APPS, 1);
            PostMessageW(list, WM_KEYUP, VK_APPS, 0xC0000001);
        } else {
            keys[VK_SHIFT] = 0x80;
            SetKeyboardState(keys);
            PostMessageW(list, WM_SYSKEYDOWN, VK_F10, 1);
        }
        pump();
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
        if (!menuKey) {
            PostMessageW(list, WM_SYSKEYUP, VK_F10, 0xC0000001);
            pump();
        }
        KillTimer(nullptr, closer);
        if (!menuOpened) return std::nullopt;
        return POINT{openedMenu.left, openedMenu.top};
    };
    const int farRow = rowOf("Row 50");
    ASSERT_GE(farRow, 0);
    select("Row 50"); // scrolled into view
    const LRESULT top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
    ASSERT_GT(top, 0);
    for (bool menuKey : {false, true}) {
        const auto opened = menuAt(menuKey);
        ASSERT_TRUE(opened.has_value()) << (menuKey ? "menu key" : "Shift+F10");
        const POINT corner = rowCorner(farRow);
        EXPECT_EQ(opened->x, corner.x) << (menuKey ? "menu key" : "Shift+F10");
        EXPECT_EQ(opened->y, corner.y) << (menuKey ? "menu key" : "Shift+F10");
        EXPECT_EQ(form_->rows().selectedIndex(), farRow); // the selection stays
    }

    // Scrolled out of view, or no row selected: the list's top-left corner.
    SendMessageW(list, LB_SETTOPINDEX, 0, 0);
    ASSERT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 0);
    auto scrolledAway = menuAt(false);
    ASSERT_TRUE(scrolledAway.has_value());
    EXPECT_EQ(scrolledAway->x, origin.x);
    EXPECT_EQ(scrolledAway->y, origin.y);
    form_->selectRow(at("appListBox"), -1);
    auto none = menuAt(false);
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->x, origin.x);
    EXPECT_EQ(none->y, origin.y);

    // The mouse's menu opens where the pointer is.
    menuOpened = false;
    const UINT_PTR closer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, noteAndCloseMenu);
    PostMessageW(form_->handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list),
                 MAKELPARAM(origin.x + 40, origin.y + 30));
    pump();
    KillTimer(nullptr, closer);
    ASSERT_TRUE(menuOpened);
    EXPECT_EQ(openedMenu.left, origin.x + 40);
    EXPECT_EQ(openedMenu.top, origin.y + 30);
}

TEST_F(MainWindowTest, SelectionFillsThePaneAndEnablesWhatTheEntrySupports)
{
    select("Contoso Studio");
    EXPECT_EQ(form_->currentKey, EntryId{L"Contoso"});
    EXPECT_EQ(at("labelRegKeyValue").caption(), "Contoso");
    EXPECT_EQ(at("labelAppVersionValue").caption(), "4.2.1");
    EXPECT_EQ(at("labelAppPublisherValue").caption(), "Contoso Ltd.");
    EXPECT_TRUE(at("labelAppPublisherValue").linkLook());
    EXPECT_EQ(at("labelAppPublisherValue").hint(), "https://www.contoso.example/");
    EXPECT_EQ(at("labelAppSizeValue").caption(), "1.50 Mo");
    EXPECT_NE(at("appIcon").icon(), nullptr);
    for (const char* name : {"buttonUninstall", "buttonModify", "buttonRename", "buttonRemove", "menuUninstall",
                             "menuModify", "menuRename", "menuRemove", "menuEditUninstall"})
        EXPECT_TRUE(at(name).enabled()) << name;
    EXPECT_FALSE(at("menuUninstallQuiet").enabled());

    // Quiet command only: Del moves to the quiet item; the address is no
    // web address, so it is shown but never opened.
    select("Fabrikam Reader");
    EXPECT_EQ(at("labelAppVersionValue").caption(), "7");
    EXPECT_EQ(at("labelAppPublisherValue").caption(), "C:\\Windows\\notepad.exe");
    EXPECT_TRUE(at("buttonUninstall").enabled());
    EXPECT_FALSE(at("menuUninstall").enabled());
    EXPECT_TRUE(at("menuUninstallQuiet").enabled());
    EXPECT_EQ(at("menuUninstall").shortcut(), "");
    EXPECT_EQ(at("menuUninstallQuiet").shortcut(), "Del");
    EXPECT_FALSE(at("buttonModify").enabled());
    EXPECT_EQ(at("labelAppSizeValue").caption(), "");
    EXPECT_NE(at("appIcon").icon(), nullptr); // NOICON: no DisplayIcon at all
    form_->labelAppPublisherValueClick();
    EXPECT_TRUE(opened_.empty());

    // Plain look; version and size labels open the address of a linked entry only.
    select("Falcon Tools");
    EXPECT_FALSE(at("labelAppPublisherValue").linkLook());
    select("Contoso Studio");
    PostMessageW(form_->handle(), WM_COMMAND, MAKEWPARAM(0, STN_CLICKED),
                 reinterpret_cast<LPARAM>(at("labelAppSizeValue").handle()));
    pump();
    EXPECT_EQ(opened_, (std::vector<std::string>{"https://www.contoso.example/"}));

    // The entry vanished after the list was built.
    testreg::deleteTree(entryPath(L"Falcon"));
    select("Falcon Tools");
    EXPECT_EQ(at("labelRegKeyValue").caption(), "Falcon");
    EXPECT_EQ(at("labelAppPublisherValue").caption(), "");
    EXPECT_TRUE(at("buttonUninstall").enabled());
    EXPECT_FALSE(at("menuUninstall").enabled());
    EXPECT_EQ(at("menuUninstallQuiet").shortcut(), "Del");

    // No selection: the pane is cleared and no entry is current.
    form_->rows().setSelectedIndex(-1);
    form_->appListBoxClick();
    EXPECT_EQ(at("labelRegKeyValue").caption(), "");
    EXPECT_EQ(at("appIcon").icon(), nullptr);
    EXPECT_FALSE(at("buttonUninstall").enabled());
    EXPECT_TRUE(form_->currentKey.empty());
}

namespace {

// The pixels of an icon's colour image, to tell pictures apart whatever their handles.
std::vector<std::uint32_t> iconPixels(HICON icon)
{
    std::vector<std::uint32_t> pixels;
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return pixels;
    BITMAPINFO format{};
    format.bmiHeader = {sizeof(BITMAPINFOHEADER), 32, -32, 1, 32, BI_RGB};
    pixels.resize(32 * 32);
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, info.hbmColor ? info.hbmColor : info.hbmMask, 0, 32, pixels.data(), &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return pixels;
}

} // namespace

TEST_F(MainWindowTest, BadDetailValuesLeaveOnlyTheirOwnFieldEmpty)
{
    HICON noIcon = iconFromDisplayIcon("");
    const auto noIconPixels = iconPixels(noIcon);
    DestroyIcon(noIcon);
    ASSERT_FALSE(noIconPixels.empty());
    const struct {
        const char* what;
        std::function<void()> store; // the values of Falcon for this case
        const char* size;            // what the size field shows
        bool noIcon;                 // the picture of an entry without an icon
    } cases[] = {
        {"size with letters", [] { setString(entryPath(L"Falcon"), L"EstimatedSize", L"12a"); }, "12a", false},
        {"size of 8 bytes",
         [] { setBytes(entryPath(L"Falcon"), L"EstimatedSize", REG_DWORD, {1, 0, 0, 0, 0, 0, 0, 0}); }, "", false},
        {"size of 2^31 KB", [] { setDword(entryPath(L"Falcon"), L"EstimatedSize", 0x80000000u); }, "2,097,152.00 Mo",
         false},
        {"size with every bit set", [] { setDword(entryPath(L"Falcon"), L"EstimatedSize", 0xFFFFFFFFu); },
         "4,194,304.00 Mo", false},
        {"icon index of nothing",
         [] { setString(entryPath(L"Falcon"), L"DisplayIcon", L"C:\\windows\\notepad.exe,"); }, "", true},
        {"icon index with letters",
         [] { setString(entryPath(L"Falcon"), L"DisplayIcon", L"C:\\windows\\notepad.exe,1x"); }, "", true},
        {"version of 8 bytes",
         [] { setBytes(entryPath(L"Falcon"), L"DisplayVersion", REG_DWORD, {1, 0, 0, 0, 0, 0, 0, 0}); }, "", false},
    };
    for (const auto& c : cases) {
        resetRegistry();
        seed();
        setString(entryPath(L"Falcon"), L"ApplicationVersion", L"2.0");
        setString(entryPath(L"Falcon"), L"DisplayIcon", L"C:\\windows\\notepad.exe,0");
        c.store();
        refresh();
        select("Contoso Studio"); // a size, a version and notepad's icon on screen before
        errors_.clear();
        select("Falcon Tools");
        EXPECT_TRUE(errors_.empty()) << c.what << ": " << (errors_.empty() ? "" : errors_[0]);
        EXPECT_EQ(at("labelRegKeyValue").caption(), "Falcon") << c.what;
        EXPECT_EQ(at("labelAppPublisherValue").caption(), "Falcon Inc.") << c.what;
        EXPECT_EQ(at("labelAppVersionValue").caption(), "2.0") << c.what;
        EXPECT_EQ(at("labelAppSizeValue").caption(), c.size) << c.what;
        EXPECT_EQ(iconPixels(at("appIcon").icon()) == noIconPixels, c.noIcon) << c.what;
        EXPECT_NE(at("appIcon").icon(), nullptr) << c.what;
    }
    EXPECT_TRUE(IsWindow(form_->handle())); // the program goes on
}

TEST_F(MainWindowTest, NoIconFromNetworkPathsDevicesOrTheIconCount)
{
    const struct {
        const wchar_t* displayIcon;
        bool icon;
    } cases[] = {
        {L"C:\\windows\\system32\\shell32.dll,3", true},
        {L"C:\\windows\\missing.ico", true}, // the NOICON picture
        // Never looked at: no picture, and no error for the index.
        {L"\\\\host\\share\\x.ico", false},
        {L"\"\\\\host\\share\\x.exe\",x", false},
        {L"\\\\?\\C:\\windows\\system32\\shell32.dll,3", false},
        {L"\\\\.\\PhysicalDrive0,0", false},
        {L"NUL", false},
        {L"C:\\windows\\COM1.ico", false},
        // -1 asks for the number of icons, which is no icon.
        {L"C:\\windows\\system32\\shell32.dll,-1", false},
    };
    for (const auto& c : cases) {
        setString(entryPath(L"Falcon"), L"DisplayIcon", c.displayIcon);
        select("Contoso Studio");
        select("Falcon Tools");
        const std::string text(c.displayIcon, c.displayIcon + wcslen(c.displayIcon));
        EXPECT_EQ(at("appIcon").icon() != nullptr, c.icon) << text;
        EXPECT_TRUE(errors_.empty()) << text;
    }
}

TEST_F(MainWindowTest, FilterKeysEscapeAndOrdinaryKeys)
{
    SetFocus(at("editFilter").handle());
    key('F');
    key('A');
    key('B');
    EXPECT_EQ(at("editFilter").caption(), "fab");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Fabrikam Reader"}));
    EXPECT_EQ(at("statusBar").caption(), "1 items (with 4 broken)");

    // Any key release filters again what the last refresh read, without
    // reading the registry; a refresh reads it afresh.
    addEntry(L"Fable", L"Fable Writer", L"fable.exe");
    const auto calls = RegistryAccessor::callCount();
    key(VK_SHIFT);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Fabrikam Reader"}));
    EXPECT_EQ(RegistryAccessor::callCount(), calls);
    refresh();
    EXPECT_EQ(rows(), (std::vector<std::string>{"Fable Writer", "Fabrikam Reader"}));

    // Del, F2 and F5 are the box's own keys here.
    SendMessageW(at("editFilter").handle(), EM_SETSEL, 0, 0);
    key(VK_DELETE);
    EXPECT_EQ(at("editFilter").caption(), "ab");
    key(VK_F5);
    EXPECT_EQ(at("editFilter").caption(), "ab");

    key(VK_ESCAPE);
    EXPECT_EQ(at("editFilter").caption(), "");
    EXPECT_EQ(rows().size(), 5u);

    // After each fill the list is shown, its scroll bar set for its rows.
    HWND list = at("appListBox").handle();
    EXPECT_TRUE(IsWindowVisible(list));
    SCROLLINFO scroll{sizeof scroll, SIF_RANGE};
    ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &scroll));
    EXPECT_EQ(scroll.nMax, 4);
}

TEST_F(MainWindowTest, ShortcutsActOnlyWhileTheListHasTheFocus)
{
    std::vector<std::string> ran;
    for (const char* name : {"menuUninstall", "menuUninstallQuiet", "menuRename", "menuExportList",
                             "mainMenuExportList"})
        at(name).onClick = [&ran](forms::Component& sender) { ran.push_back(sender.name()); };

    SetFocus(at("appListBox").handle());
    select("Contoso Studio");
    key(VK_DELETE);
    key(VK_F2);
    holdControl(true);
    key('S');
    holdControl(false);
    EXPECT_EQ(ran, (std::vector<std::string>{"menuUninstall", "menuRename", "menuExportList"}));

    ran.clear();
    select("Fabrikam Reader"); // no UninstallString: Del belongs to the quiet item
    key(VK_DELETE);
    testreg::deleteTree(entryPath(L"Falcon"));
    select("Falcon Tools"); // gone: Del is on the quiet item, which is disabled, and does nothing
    key(VK_DELETE);
    EXPECT_EQ(ran, (std::vector<std::string>{"menuUninstallQuiet"}));

    ran.clear();
    SetFocus(at("editFilter").handle());
    key(VK_F2);
    holdControl(true);
    key('S');
    holdControl(false);
    EXPECT_EQ(ran, (std::vector<std::string>{"mainMenuExportList"}));

    // F5 with the list focused reads the registry again.
    addEntry(L"Fresh", L"Fresh Entry", L"fresh.exe");
    SetFocus(at("appListBox").handle());
    key(VK_F5);
    EXPECT_NE(rowOf("Fresh Entry"), -1);
}

TEST_F(MainWindowTest, EnterGoesToTheFocusedButtonOrTheFirstEnabledDefaultButton)
{
    std::vector<std::string> clicked;
    for (const char* name : {"buttonUninstall", "buttonModify", "buttonComponents"})
        at(name).onClick = [&clicked](forms::Component& sender) { clicked.push_back(sender.name()); };

    SetFocus(at("buttonComponents").handle());
    key(VK_RETURN);
    SetFocus(at("appListBox").handle());
    key(VK_RETURN); // nothing selected, both default buttons disabled
    select("Contoso Studio");
    key(VK_RETURN);
    SetFocus(at("editFilter").handle());
    key(VK_RETURN);
    EXPECT_EQ(clicked, (std::vector<std::string>{"buttonComponents", "buttonUninstall", "buttonUninstall"}));

    // The first default button that is enabled takes Enter.
    clicked.clear();
    at("buttonUninstall").setEnabled(false);
    key(VK_RETURN);
    EXPECT_EQ(clicked, (std::vector<std::string>{"buttonModify"}));
    form_->showCommands();

    clicked.clear();
    SetFocus(at("buttonComponents").handle());
    key(VK_ESCAPE); // the window has no cancel button
    EXPECT_TRUE(clicked.empty());
    EXPECT_TRUE(IsWindowVisible(form_->handle()));
}

TEST_F(MainWindowTest, TypeAheadSelectsByPrefix)
{
    SetFocus(at("appListBox").handle());
    key('F');
    EXPECT_EQ(form_->currentKey, EntryId{L"Fabrikam"});
    key('A');
    key('L');
    EXPECT_EQ(form_->currentKey, EntryId{L"Falcon"});
    key(VK_BACK);
    key(VK_BACK);
    EXPECT_EQ(form_->currentKey, EntryId{L"Fabrikam"});
    key(VK_BACK);
    EXPECT_EQ(form_->rows().selectedIndex(), 0); // an emptied prefix selects the first row
    // The pause that starts a new prefix, on the clock that the list reads.
    const DWORD typed = GetTickCount();
    ASSERT_TRUE(testwait::waitUntil([typed] { return GetTickCount() - typed > 500; }, "the type-ahead pause to pass"));
    key('L'); // a new prefix after the pause
    EXPECT_EQ(form_->currentKey, EntryId{L"kb2"});
}

TEST_F(MainWindowTest, HotfixToggleFromEitherMenu)
{
    PostMessageW(form_->handle(), WM_COMMAND, at("menuHideHotfixes").commandId(), 0);
    pump();
    EXPECT_FALSE(form_->settings.hideHotfixes);
    EXPECT_FALSE(menuChecked("menuHideHotfixes"));
    EXPECT_FALSE(menuChecked("mainMenuHideHotfixes"));
    EXPECT_NE(rowOf("Security Update for Windows (KB5001234)"), -1);
    EXPECT_EQ(at("statusBar").caption(), "5 items (with 1 hotfixes, 4 broken)");

    PostMessageW(form_->handle(), WM_COMMAND, at("mainMenuHideHotfixes").commandId(), 0);
    pump();
    EXPECT_TRUE(form_->settings.hideHotfixes);
    EXPECT_TRUE(menuChecked("menuHideHotfixes"));
    EXPECT_TRUE(menuChecked("mainMenuHideHotfixes"));
    EXPECT_EQ(at("statusBar").caption(), "4 items (with 4 broken)");
}

TEST_F(MainWindowTest, MinimumSizeAndAnchors)
{
    RECT frame;
    GetWindowRect(form_->handle(), &frame);
    EXPECT_EQ(frame.right - frame.left, 500);
    SetWindowPos(form_->handle(), nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    GetWindowRect(form_->handle(), &frame);
    EXPECT_EQ(frame.right - frame.left, 500);
    EXPECT_EQ(frame.bottom - frame.top, 466);

    SetWindowPos(form_->handle(), nullptr, 0, 0, 600, 574, SWP_NOMOVE | SWP_NOZORDER);
    auto rectOf = [&](const char* name) {
        RECT rect;
        GetWindowRect(at(name).handle(), &rect);
        MapWindowPoints(nullptr, form_->handle(), reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    };
    RECT client;
    GetClientRect(form_->handle(), &client);
    const int dx = client.right - 492, dy = client.bottom - 444;
    EXPECT_EQ(dx, 100);
    EXPECT_EQ(rectOf("appListBox").right - rectOf("appListBox").left, 378 + dx);
    EXPECT_EQ(rectOf("appListBox").bottom - rectOf("appListBox").top, 253 + dy);
    EXPECT_EQ(rectOf("editFilter").right - rectOf("editFilter").left, 320 + dx);
    EXPECT_EQ(rectOf("editFilter").top, 269 + dy);
    EXPECT_EQ(rectOf("buttonUninstall").left, 394 + dx);
    EXPECT_EQ(rectOf("buttonUninstall").top, 8);
    EXPECT_EQ(rectOf("boxIcon").top, 231 + dy);
    EXPECT_EQ(rectOf("boxInformation").right - rectOf("boxInformation").left, 476 + dx);
    EXPECT_EQ(rectOf("boxInformation").bottom - rectOf("boxInformation").top, 106); // keeps its height
    EXPECT_EQ(rectOf("labelAppSizeValue").right - rectOf("labelAppSizeValue").left, 366 + dx);
    EXPECT_EQ(rectOf("labelAppProblemValue").right - rectOf("labelAppProblemValue").left, 366 + dx);
}

TEST_F(MainWindowTest, RowColours)
{
    form_->rows().setSelectedIndex(-1);
    // Draws row `index` into a memory bitmap and tells which colours its text used.
    auto coloursOf = [&](const std::string& text, bool selected) {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 300, 13);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, bitmap);
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_LISTBOX;
        item.CtlID = GetDlgCtrlID(at("appListBox").handle());
        item.itemID = static_cast<UINT>(rowOf(text));
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = selected ? ODS_SELECTED : 0;
        item.hwndItem = at("appListBox").handle();
        item.hDC = dc;
        item.rcItem = {0, 0, 300, 13};
        SendMessageW(form_->handle(), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
        std::set<COLORREF> colours;
        for (int x = 0; x < 300; ++x)
            for (int y = 0; y < 13; ++y) colours.insert(GetPixel(dc, x, y));
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        return colours;
    };
    // The lower-case "kb" tool gets a program that the system finds, and a
    // hotfix one that is missing.
    setString(entryPath(L"kb2"), L"UninstallString", L"notepad.exe");
    addEntry(L"KB2", L"Update for Windows (KB5009999)", L"C:\\Gone\\spuninst.exe");
    PostMessageW(form_->handle(), WM_COMMAND, at("menuHideHotfixes").commandId(), 0); // show hotfixes, read again
    pump();
    const COLORREF darkRed = RGB(153, 0, 0), orange = RGB(176, 88, 0), white = RGB(255, 255, 255);
    const auto hotfix = coloursOf("Security Update for Windows (KB5001234)", false);
    EXPECT_TRUE(hotfix.count(darkRed));
    EXPECT_TRUE(hotfix.count(GetSysColor(COLOR_WINDOW)));
    const auto lowercase = coloursOf("Lowercase kb tool", false);
    EXPECT_FALSE(lowercase.count(darkRed));
    EXPECT_FALSE(lowercase.count(orange));
    EXPECT_TRUE(lowercase.count(GetSysColor(COLOR_WINDOWTEXT)));
    const auto selected = coloursOf("Security Update for Windows (KB5001234)", true);
    EXPECT_FALSE(selected.count(darkRed));
    EXPECT_TRUE(selected.count(white));
    EXPECT_TRUE(selected.count(GetSysColor(COLOR_HIGHLIGHT)));
    // Broken rows in orange, a broken hotfix too; white once selected.
    for (const char* name : {"Contoso Studio", "Update for Windows (KB5009999)"}) {
        const auto broken = coloursOf(name, false);
        EXPECT_TRUE(broken.count(orange)) << name;
        EXPECT_FALSE(broken.count(darkRed)) << name;
        EXPECT_FALSE(broken.count(GetSysColor(COLOR_WINDOWTEXT))) << name;
        const auto chosen = coloursOf(name, true);
        EXPECT_FALSE(chosen.count(orange)) << name;
        EXPECT_TRUE(chosen.count(white)) << name;
    }
}

// A publisher such as "AT&T" is shown as it is, not with an underlined T.
TEST_F(MainWindowTest, ValueLabelsShowAmpersandsAsTheyAre)
{
    for (const char* name : {"labelRegKeyValue", "labelAppVersionValue", "labelAppPublisherValue", "labelAppSizeValue"})
        EXPECT_TRUE(GetWindowLongW(at(name).handle(), GWL_STYLE) & SS_NOPREFIX) << name;
    // The caption labels keep their access keys.
    EXPECT_FALSE(GetWindowLongW(at("labelFilter").handle(), GWL_STYLE) & SS_NOPREFIX);
}

// Another program changes the selected entry: once the list is read again,
// the pane shows what the entry holds now, and the commands follow it.
TEST_F(MainWindowTest, ThePaneFollowsItsEntryAcrossALiveReRead)
{
    select("Contoso Studio");
    ASSERT_EQ(at("labelAppPublisherValue").caption(), "Contoso Ltd.");
    setString(entryPath(L"Contoso"), L"Publisher", L"Contoso Holdings");
    setString(entryPath(L"Contoso"), L"DisplayVersion", L"5.0");
    setDword(entryPath(L"Contoso"), L"NoModify", 1);
    EXPECT_TRUE(testwait::waitUntil([&] {
        pump();
        return at("labelAppPublisherValue").caption() == "Contoso Holdings";
    }, "the pane shows the new publisher"));
    EXPECT_EQ(at("labelAppVersionValue").caption(), "5.0");
    EXPECT_FALSE(at("buttonModify").enabled());
    EXPECT_EQ(form_->currentKey, EntryId{L"Contoso"});
    EXPECT_EQ(form_->rows().selectedIndex(), rowOf("Contoso Studio"));
}

// A list read again after a few changes replaces only the rows that
// changed: the rows are the new list's, the same row stays first in view,
// and a row whose entry changed behind the same name is drawn from the new
// entry. Many changes fill the list anew.
TEST_F(MainWindowTest, AFewChangesReplaceOnlyTheirRowsAndTheViewStays)
{
    // What the window draws each row from.
    const auto modelRows = [&] {
        std::vector<std::string> names;
        for (int row = 0; form_->rowEntry(row); ++row) names.push_back(form_->rowEntry(row)->name);
        return names;
    };
    for (int i = 0; i < 300; ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"Row %03d", i);
        addEntry(L"Row" + std::to_wstring(i), name, L"u.exe");
    }
    refresh();
    HWND list = at("appListBox").handle();
    form_->rows().setSelectedIndex(-1);
    SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(rowOf("Row 150")), 0);
    const auto firstInView = [&] {
        return form_->rows().row(static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0)));
    };
    ASSERT_EQ(firstInView(), "Row 150");

    const size_t before = rows().size();
    addEntry(L"Early", L"Row 140a", L"u.exe"); // before the view
    testreg::deleteTree(entryPath(L"Row145")); // before the view
    addEntry(L"Late", L"Row 160a", L"u.exe");  // in it
    setString(entryPath(L"Row155"), L"DisplayName", L"Row 155 renamed");
    refresh();
    EXPECT_EQ(rows(), modelRows());
    EXPECT_EQ(rows().size(), before + 1);
    EXPECT_EQ(firstInView(), "Row 150");

    // Most rows renamed: all anew, still the new list's.
    for (int i = 0; i < 300; i += 2) setString(entryPath(L"Row" + std::to_wstring(i)), L"DisplayName", L"Renamed");
    refresh();
    EXPECT_EQ(rows(), modelRows());
}

namespace {

std::vector<const std::wstring*> pointersTo(const std::vector<std::wstring>& names)
{
    std::vector<const std::wstring*> pointers;
    for (const auto& name : names) pointers.push_back(&name);
    return pointers;
}

std::vector<std::wstring> texts(HWND list)
{
    std::vector<std::wstring> rows;
    const auto count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        std::wstring text(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)), L'\0');
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        rows.push_back(text);
    }
    return rows;
}

// A list box of the main window's style, as a window of its own.
HWND newListBox()
{
    return CreateWindowExW(0, L"LISTBOX", L"", WS_POPUP | WS_VSCROLL | LBS_HASSTRINGS | LBS_NOTIFY, 0, 0, 200, 150,
                           nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

} // namespace

// Rows changed here and there, far apart, are deleted and inserted where
// they are: the same row stays first in view. Many changed, and the rows
// are all added again.
TEST(ListBoxRowsTest, ScatteredChangesReplaceOnlyTheirRows)
{
    HWND list = newListBox();
    ASSERT_NE(list, nullptr);
    ListBoxRows rows(list);
    std::vector<std::wstring> first;
    for (int i = 0; i < 500; ++i) first.push_back(L"row " + std::to_wstring(1000 + i));
    rows.show(pointersTo(first), -1);
    SendMessageW(list, LB_SETTOPINDEX, 300, 0);
    const auto firstInView = [&] { return texts(list).at(static_cast<size_t>(SendMessageW(list, LB_GETTOPINDEX, 0, 0))); };
    ASSERT_EQ(firstInView(), L"row 1300");

    std::vector<std::wstring> second = first;
    second.erase(second.begin() + 420);               // gone, after the view
    second[250] = L"row 1250b";                       // renamed, before it
    second.insert(second.begin() + 10, L"row 1009a"); // new, far before it
    second.insert(second.end(), L"row 1500");         // new, last
    rows.show(pointersTo(second), 302);
    EXPECT_EQ(texts(list), second);
    EXPECT_EQ(firstInView(), L"row 1300");
    EXPECT_EQ(rows.selectedIndex(), 302);

    // Nothing changed: the selection alone.
    rows.show(pointersTo(second), 305);
    EXPECT_EQ(texts(list), second);
    EXPECT_EQ(rows.selectedIndex(), 305);

    const std::vector<std::wstring> few(first.begin(), first.begin() + 20);
    rows.show(pointersTo(few), -1); // 480 rows gone
    EXPECT_EQ(texts(list), few);
    rows.show(pointersTo(first), -1);
    EXPECT_EQ(texts(list), first);
    DestroyWindow(list);
}

// A short list filled from nothing, with nothing selected, shows its first
// rows (each row is inserted where the view starts: the view must not
// follow them down).
TEST(ListBoxRowsTest, AListFilledFromNothingShowsItsFirstRows)
{
    HWND list = newListBox();
    ASSERT_NE(list, nullptr);
    ListBoxRows rows(list);
    std::vector<std::wstring> names;
    for (int i = 0; i < 40; ++i) names.push_back(L"row " + std::to_wstring(100 + i));
    rows.show(pointersTo(names), -1);
    EXPECT_EQ(texts(list), names);
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 0);
    DestroyWindow(list);
}

// The same through the window: another program renames one entry and adds
// one far from it; the selection and the view stay.
TEST_F(MainWindowTest, AnotherProgramsChangesReplaceTheirRowsAndTheListStaysWhereItWas)
{
    for (int i = 0; i < 60; ++i) {
        const std::wstring key = L"Many" + std::to_wstring(10 + i);
        addEntry(key.c_str(), (L"Many tool " + std::to_wstring(10 + i)).c_str(), L"m.exe");
    }
    refresh();
    HWND list = at("appListBox").handle();
    select("Many tool 40");
    SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(rowOf("Many tool 35")), 0);
    const LRESULT top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
    const auto before = rows();
    setString(entryPath(L"Many20"), L"DisplayName", L"Many tool 20 renamed");
    addEntry(L"ManyLast", L"Many tool 99", L"m.exe");
    EXPECT_TRUE(testwait::waitUntil([&] {
        pump();
        return rowOf("Many tool 20 renamed") >= 0 && rowOf("Many tool 99") >= 0;
    }, "the list shows the changes"));
    auto expected = before;
    expected[static_cast<size_t>(rowOf("Many tool 20 renamed"))] = "Many tool 20 renamed";
    expected.insert(expected.begin() + rowOf("Many tool 99"), "Many tool 99");
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(form_->rows().selectedIndex(), rowOf("Many tool 40"));
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), top);
}
