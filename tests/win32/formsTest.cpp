#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include <windows.h>
#include <commctrl.h>

#include "base/winText.h"
#include "forms/forms.h"
#include "testForms.h"

using forms::Kind;

namespace {

// The zeroed buffer makes a failed call come back as an empty string, which then matches none of
// the expected classes.
std::string className(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return toUtf8(name);
}

// Looks the item up by position, counted from 0, so hidden items change which text a position
// gives. The text includes the tab and the shortcut after it.
std::string menuText(HMENU menu, UINT position)
{
    wchar_t text[128] = {};
    GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
    return toUtf8(text);
}

class FormsTest : public ::testing::Test {
protected:
    void SetUp() override { form_ = std::make_unique<forms::Form>(testforms::sampleFormDef()); }
    // For names that the sample definition contains, since the result is a reference. A test that
    // expects a name to be missing calls findComponent itself and compares with null.
    forms::Component& at(const char* name)
    {
        forms::Component* component = form_->findComponent(name);
        EXPECT_NE(component, nullptr) << name;
        return *component;
    }
    std::unique_ptr<forms::Form> form_;
};

} // namespace

TEST_F(FormsTest, ComponentsBecomeRealControlsOfTheirKind)
{
    ASSERT_NE(form_->handle(), nullptr);
    EXPECT_FALSE(IsWindowVisible(form_->handle()));
    EXPECT_EQ(form_->title(), "Sample");

    const struct {
        const char* name;
        const char* windowClass;
    } controls[] = {
        {"labelFilter", "Static"},     {"editFilter", "Edit"},      {"appListBox", "ListBox"},
        {"boxInformation", "Button"},  {"cBoxOption", "Button"},    {"radioChoice", "Button"},
        {"buttonOk", "Button"},        {"memoText", "Edit"},        {"comboLanguage", "ComboBox"},
        {"appIcon", "Static"},         {"panelBanner", "Static"},   {"statusBar", "msctls_statusbar32"},
    };
    // The check box sits inside the group box by design, yet its parent window is the form as
    // well: the two are siblings, and the grouping is kept by the form library, not by the window
    // tree.
    for (const auto& c : controls) {
        HWND window = at(c.name).handle();
        ASSERT_NE(window, nullptr) << c.name;
        EXPECT_EQ(GetParent(window), form_->handle()) << c.name;
        EXPECT_TRUE(forms::sameName(className(window), c.windowClass)) << c.name << " is " << className(window);
    }
    // The button types are numbers within the masked bits, not separate flags, so they are
    // compared for equality. BS_AUTOCHECKBOX is 3 and would also pass a bit test for
    // BS_DEFPUSHBUTTON, which is 1.
    const auto buttonType = [&](const char* name) { return GetWindowLongW(at(name).handle(), GWL_STYLE) & BS_TYPEMASK; };
    EXPECT_EQ(buttonType("buttonOk"), BS_DEFPUSHBUTTON);
    EXPECT_EQ(buttonType("buttonCancel"), BS_PUSHBUTTON);
    EXPECT_EQ(buttonType("boxInformation"), BS_GROUPBOX);
    EXPECT_EQ(buttonType("cBoxOption"), BS_AUTOCHECKBOX);
    EXPECT_EQ(buttonType("radioChoice"), BS_AUTORADIOBUTTON);
    EXPECT_TRUE(GetWindowLongW(at("appListBox").handle(), GWL_STYLE) & LBS_SORT);
    EXPECT_FALSE(at("memoText").visible());

    // Controls inside a group box are placed relative to it.
    RECT box, inside;
    // Both rectangles are in screen coordinates, so their difference does not depend on where the
    // window stands.
    GetWindowRect(at("boxInformation").handle(), &box);
    GetWindowRect(at("cBoxOption").handle(), &inside);
    EXPECT_EQ(inside.left - box.left, 8);
    EXPECT_EQ(inside.top - box.top, 20);

    // Tahoma at 8 points everywhere.
    LOGFONTW font{};
    // A control that was never given a font answers WM_GETFONT with 0. The structure then stays
    // zeroed, and its empty face name fails the comparison.
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(at("buttonOk").handle(), WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, L"Tahoma");
}

TEST_F(FormsTest, FindsComponentsByNameWithoutAsciiCase)
{
    EXPECT_EQ(form_->findComponent("BUTTONOK"), form_->findComponent("buttonOk"));
    EXPECT_EQ(form_->findComponent("buttonok")->kind(), Kind::pushButton);
    // A separator is an ordinary menu item to the library and can be found by name like the
    // others.
    EXPECT_EQ(form_->findComponent("n4")->kind(), Kind::menuItem);
    EXPECT_EQ(form_->findComponent("buttonOk "), nullptr);
    EXPECT_EQ(form_->findComponent("sampleForm"), nullptr); // the window is no component of itself
    EXPECT_EQ(form_->componentByHandle(at("editFilter").handle()), &at("editFilter"));
}

TEST_F(FormsTest, CaptionsAndTitleAreSetByName)
{
    at("labelFilter").setCaption("Line one\r\nline two");
    at("buttonOk").setCaption("&Yes");
    at("statusBar").setCaption("12 items");
    // The two bytes are one accented letter in UTF-8, so the title must survive the way to the
    // window's UTF-16 text and back.
    form_->setTitle("Renamed \xC3\xA9");
    EXPECT_EQ(at("labelFilter").caption(), "Line one\r\nline two");
    EXPECT_EQ(at("buttonOk").caption(), "&Yes");
    EXPECT_EQ(at("statusBar").caption(), "12 items");
    EXPECT_EQ(form_->title(), "Renamed \xC3\xA9");
}

TEST_F(FormsTest, MenusShowCaptionsShortcutsAndStates)
{
    HMENU bar = GetMenu(form_->handle());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(menuText(bar, 0), "&File");
    HMENU file = at("mainMenuFile").menu();
    ASSERT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(menuText(file, 0), "&Export...\tCtrl+S");
    EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR);

    HMENU list = at("listMenu").menu();
    ASSERT_EQ(GetMenuItemCount(list), 3); // the hidden item is not in the menu
    EXPECT_EQ(menuText(list, 0), "&Refresh\tF5");
    // Asked by command id, which stays valid whatever position the item has while others are
    // hidden or shown.
    EXPECT_TRUE(GetMenuState(list, at("menuHideHotfixes").commandId(), MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(list, at("menuRemove").commandId(), MF_BYCOMMAND) & MF_GRAYED);

    // Shown again, an item takes its place from the table.
    at("menuEditUninstall").setVisible(true);
    // The list now reads refresh, hide hotfixes, edit command, remove. With hide hotfixes taken
    // out, the edit command moves from position 2 to 1, and it moves back when the item returns.
    ASSERT_EQ(GetMenuItemCount(list), 4);
    EXPECT_EQ(menuText(list, 2), "Edit command");
    at("menuHideHotfixes").setVisible(false);
    EXPECT_EQ(menuText(list, 1), "Edit command");
    at("menuHideHotfixes").setVisible(true);
    EXPECT_EQ(menuText(list, 1), "&Hide hotfixes");
    EXPECT_TRUE(GetMenuState(list, 1, MF_BYPOSITION) & MF_CHECKED); // its state survives

    at("menuRemove").setCaption("Delete entry");
    at("menuRemove").setEnabled(true);
    at("menuHideHotfixes").setChecked(false);
    // The new caption replaces the part before the tab. The shortcut stays in the menu text, while
    // caption() gives the text without it.
    EXPECT_EQ(menuText(list, 3), "Delete entry\tDel");
    EXPECT_EQ(at("menuRemove").caption(), "Delete entry");
    EXPECT_FALSE(GetMenuState(list, 3, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_FALSE(at("menuHideHotfixes").checked());

    // A new caption turns the separator into a normal text item at the same position.
    at("N4").setCaption("Not a separator");
    EXPECT_FALSE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(menuText(file, 1), "Not a separator");
}

TEST_F(FormsTest, TabOrderFollowsTheTable)
{
    const char* expected[] = {"editFilter", "appListBox", "cBoxOption", "radioChoice", "buttonOk", "buttonCancel",
                              "comboLanguage"};
    // The first name is the starting point, so the loop checks from the second on. The hidden memo
    // is not expected, because GetNextDlgTabItem passes over invisible controls.
    HWND current = at("editFilter").handle();
    for (size_t i = 1; i < std::size(expected); ++i) {
        current = GetNextDlgTabItem(form_->handle(), current, FALSE);
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(form_->componentByHandle(current), form_->findComponent(expected[i])) << expected[i];
    }
}

TEST_F(FormsTest, AnchorsFollowAResize)
{
    RECT client;
    GetClientRect(form_->handle(), &client);
    // The figures below are unscaled design pixels. At another DPI the client area would not be
    // 400 wide, and the test stops here instead of reporting a row of wrong positions.
    ASSERT_EQ(client.right, 400);
    RECT frame;
    GetWindowRect(form_->handle(), &frame);
    SetWindowPos(form_->handle(), nullptr, 0, 0, frame.right - frame.left + 100, frame.bottom - frame.top + 50,
                 SWP_NOMOVE | SWP_NOZORDER);
    // Converts from screen to client coordinates, with the rectangle passed as its two corner
    // points. The window grows by 100 and 50: the edit field goes from 200 to 300 wide, and the OK
    // button from (216, 160) to (316, 210).
    auto rectOf = [&](const char* name) {
        RECT rect;
        GetWindowRect(at(name).handle(), &rect);
        MapWindowPoints(nullptr, form_->handle(), reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    };
    EXPECT_EQ(rectOf("editFilter").right - rectOf("editFilter").left, 300);  // left and right: stretched
    EXPECT_EQ(rectOf("appListBox").bottom - rectOf("appListBox").top, 250); // top and bottom: stretched
    EXPECT_EQ(rectOf("buttonOk").left, 316);                                 // right and bottom: moved
    EXPECT_EQ(rectOf("buttonOk").top, 210);
    EXPECT_EQ(rectOf("boxInformation").left, 316);
    EXPECT_EQ(rectOf("cBoxOption").left, 324); // moves with its group box
    EXPECT_EQ(rectOf("labelFilter").left, 8);
}

// A disabled control gets no mouse messages: its hint then covers the area
// it takes in its window, which follows it when the window is resized.
TEST_F(FormsTest, AHintCoversItsControlAlsoWhileItIsDisabled)
{
    forms::Component& button = at("buttonOk"); // anchored right and bottom
    button.setHint("Why it is disabled");
    button.setShowHint(true);
    HWND tip = form_->tooltip();
    ASSERT_NE(tip, nullptr);
    // The tool that the tooltip shows for the pointer at the point of the window; 0 for none.
    auto toolAt = [&](HWND window, POINT point) -> UINT_PTR {
        // The structure's size has to be set before the message is sent. The id that comes back is
        // the control's window handle, whether the tool is the control itself or an area of the
        // form.
        TTHITTESTINFOW hit{};
        hit.hwnd = window;
        hit.pt = point;
        hit.ti.cbSize = sizeof hit.ti;
        return SendMessageW(tip, TTM_HITTESTW, 0, reinterpret_cast<LPARAM>(&hit)) ? hit.ti.uId : 0;
    };
    auto centre = [&] {
        const RECT rect = button.bounds();
        return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    };
    const auto id = reinterpret_cast<UINT_PTR>(button.handle());

    // While the button is enabled, its own window is the tool, and the same spot asked through the
    // form finds nothing. Disabling it swaps the two.
    EXPECT_EQ(toolAt(button.handle(), {2, 2}), id);
    EXPECT_EQ(toolAt(form_->handle(), centre()), 0u);

    button.setEnabled(false);
    EXPECT_EQ(toolAt(form_->handle(), centre()), id);
    // At 96 dpi the button covers x 216 to 296, with its centre at 256. After the resize it starts
    // at 316, so the old centre lies outside it and must no longer show the hint.
    const POINT before = centre();
    RECT frame;
    GetWindowRect(form_->handle(), &frame);
    SetWindowPos(form_->handle(), nullptr, 0, 0, frame.right - frame.left + 100, frame.bottom - frame.top + 50,
                 SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_NE(centre().x, before.x);
    EXPECT_EQ(toolAt(form_->handle(), centre()), id);
    EXPECT_EQ(toolAt(form_->handle(), before), 0u);

    button.setEnabled(true);
    EXPECT_EQ(toolAt(form_->handle(), centre()), 0u);
    EXPECT_EQ(toolAt(button.handle(), {2, 2}), id);
    button.setShowHint(false);
    EXPECT_EQ(toolAt(button.handle(), {2, 2}), 0u);
}

TEST_F(FormsTest, ClicksReachHandlersAndErrorsReachTheErrorBox)
{
    std::vector<std::string> clicks, errors;
    // The sink refers to local vectors and outlasts the form, so it is reset below before they go
    // out of scope.
    forms::setErrorSink([&](const std::string& text) { errors.push_back(text); });
    for (const char* name : {"buttonOk", "cBoxOption", "menuRefreshList", "mainMenuExport"})
        at(name).onClick = [&](forms::Component& sender) { clicks.push_back(sender.name()); };
    at("buttonCancel").onClick = [](forms::Component&) { throw std::runtime_error("Stream write error"); };

    // SendMessage returns after the handler has run, so the order of the recorded names is the
    // order of these calls. For menu items WM_COMMAND is sent directly, with a zero high word as
    // for a choice from a menu.
    SendMessageW(at("buttonOk").handle(), BM_CLICK, 0, 0);
    SendMessageW(at("cBoxOption").handle(), BM_CLICK, 0, 0);
    SendMessageW(form_->handle(), WM_COMMAND, MAKEWPARAM(at("menuRefreshList").commandId(), 0), 0);
    SendMessageW(form_->handle(), WM_COMMAND, MAKEWPARAM(at("mainMenuExport").commandId(), 0), 0);
    SendMessageW(at("buttonCancel").handle(), BM_CLICK, 0, 0);
    forms::setErrorSink(nullptr);

    EXPECT_EQ(clicks, (std::vector<std::string>{"buttonOk", "cBoxOption", "menuRefreshList", "mainMenuExport"}));
    EXPECT_TRUE(at("cBoxOption").checked());
    // The exception thrown by the handler ends in the sink with a full stop added; the form's
    // window is still there afterwards.
    EXPECT_EQ(errors, (std::vector<std::string>{"Stream write error."}));
    EXPECT_TRUE(IsWindow(form_->handle()));
}

TEST(ErrorBoxText, AddsAFullStopAfterTextThatSortsAfterIt)
{
    // The last character decides: "s" and "?" have higher codes than the full stop and get one
    // added, even after a question mark. The full stop itself and the apostrophe do not, and empty
    // text stays empty.
    EXPECT_EQ(forms::errorBoxText("Unable to write to C:\\a.settings"), "Unable to write to C:\\a.settings.");
    EXPECT_EQ(forms::errorBoxText("Done."), "Done.");
    EXPECT_EQ(forms::errorBoxText("Invalid data type for 'X'"), "Invalid data type for 'X'"); // ' sorts before .
    EXPECT_EQ(forms::errorBoxText("Why?"), "Why?.");
    EXPECT_EQ(forms::errorBoxText(""), "");
}

namespace {

// A timer callback takes no pointer of the caller's, so the test leaves the address of its local
// counter here. It must be set before the timer starts, and the timer stopped before the counter
// is gone.
int* watchCalls = nullptr;

void CALLBACK closeWatchBox(HWND, UINT, UINT_PTR, DWORD)
{
    // The title must match the one given to MessageBoxW. If the box is not up yet nothing happens,
    // and the repeating timer tries again.
    if (HWND box = FindWindowW(nullptr, L"Watch test")) PostMessageW(box, WM_CLOSE, 0, 0);
}

void CALLBACK closeWatchBoxOnceServed(HWND window, UINT message, UINT_PTR id, DWORD time)
{
    // The first signal was counted before the box opened, so a count of 2 means that the box's own
    // loop has served the second.
    if (*watchCalls >= 2) closeWatchBox(window, message, id, time);
}

} // namespace

// A watched handle's handler runs on this thread each time the handle is
// signalled, from the application's loop and from a system dialog's, and no
// more once unwatched.
TEST(ApplicationWatch, RunsTheHandlerForEachSignalFromAnyLoopUntilUnwatched)
{
    auto& application = forms::Application::instance();
    // An auto-reset event: a wait that it satisfies clears it again, so one SetEvent should give
    // one call.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    const DWORD thread = GetCurrentThreadId();
    int calls = 0;
    bool onThisThread = true;
    application.watch(event, [&] {
        ++calls;
        onThisThread = onThisThread && GetCurrentThreadId() == thread;
    });
    // Messages handled for a while, or until the handler has run that often.
    auto pumpUntil = [&](int wanted, DWORD milliseconds) {
        // The wait ends after 20 ms at the latest, so the count and the deadline are looked at
        // even when no message comes. Asking for one call more than expected turns this into a
        // check that nothing further arrives within the time.
        const ULONGLONG deadline = GetTickCount64() + milliseconds;
        while (calls < wanted && GetTickCount64() < deadline) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            application.processMessages();
        }
    };
    pumpUntil(1, 200);
    EXPECT_EQ(calls, 0);
    SetEvent(event);
    pumpUntil(1, 10000);
    pumpUntil(2, 200);
    EXPECT_EQ(calls, 1);

    // A loop that is not the application's: a message box's, marked as the
    // program marks each, ended by a timer once the handler has run.
    SetEvent(event);
    watchCalls = &calls;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, closeWatchBoxOnceServed);
    // Closes the box after ten seconds if the handler never runs there, so the test fails on the
    // count instead of hanging.
    const UINT_PTR rescue = SetTimer(nullptr, 0, 10000, closeWatchBox);
    {
        const forms::Application::ForeignLoop foreign;
        MessageBoxW(nullptr, L"Waiting for the handle", L"Watch test", MB_OK);
    }
    KillTimer(nullptr, timer);
    KillTimer(nullptr, rescue);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(onThisThread);

    // Unwatched before the handle is closed. The signal that follows must leave the count at 2 for
    // the whole 300 ms.
    application.unwatch(event);
    SetEvent(event);
    pumpUntil(3, 300);
    EXPECT_EQ(calls, 2);
    CloseHandle(event);
}

namespace {

// The sample window shown and active, with the list as the control a lost
// focus prefers.
class FormsFocusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        forms::FormDef def = testforms::sampleFormDef();
        def.preferredFocus = "appListBox";
        form_ = std::make_unique<forms::Form>(def);
        form_->show();
        SetForegroundWindow(form_->handle());
        forms::Application::instance().processMessages();
    }
    forms::Component& at(const char* name) { return *form_->findComponent(name); }
    std::unique_ptr<forms::Form> form_;
};

} // namespace

// A focused control disabled or hidden hands the focus on, once the handler
// that did it has returned: to the list while it has rows, else to the first
// visible, enabled tab stop. A control that does not hold the focus takes
// nothing with it.
TEST_F(FormsFocusTest, AFocusLostToADisabledOrHiddenControlGoesToTheListOrTheFirstTabStop)
{
    const struct {
        const char* focused;
        bool hide; // else disabled
        bool listRows;
        bool listEnabled;
        const char* focusAfter;
    } cases[] = {
        {"buttonOk", false, true, true, "appListBox"},
        {"buttonCancel", true, true, true, "appListBox"},
        {"comboLanguage", false, true, true, "appListBox"},
        // A list of no rows is passed over for the first tab stop.
        {"buttonOk", false, false, true, "editFilter"},
        {"editFilter", false, false, true, "appListBox"}, // first in tab order now
        {"buttonOk", true, true, false, "editFilter"},
    };
    for (const auto& c : cases) {
        for (auto& component : form_->components()) {
            component->setEnabled(true);
            if (component->kind() != Kind::menuItem && component->name() != "memoText") component->setVisible(true);
        }
        HWND list = at("appListBox").handle();
        SendMessageW(list, LB_RESETCONTENT, 0, 0);
        if (c.listRows) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"A row"));
        at("appListBox").setEnabled(c.listEnabled);
        SetFocus(at(c.focused).handle());
        ASSERT_TRUE(GetFocus() == at(c.focused).handle() || IsChild(at(c.focused).handle(), GetFocus())) << c.focused;

        // Another control disabled: the focus stays.
        at("cBoxOption").setEnabled(false);
        forms::Application::instance().processMessages();
        EXPECT_TRUE(GetFocus() == at(c.focused).handle() || IsChild(at(c.focused).handle(), GetFocus())) << c.focused;

        if (c.hide) at(c.focused).setVisible(false);
        else at(c.focused).setEnabled(false);
        forms::Application::instance().processMessages();
        EXPECT_EQ(GetFocus(), at(c.focusAfter).handle()) << c.focused << (c.hide ? " hidden" : " disabled");
    }
}

// A window made active again whose focused control went meanwhile takes the
// same way; one that is not active is left alone.
TEST_F(FormsFocusTest, ActivationAndOtherWindowsFollowTheSameRule)
{
    SendMessageW(at("appListBox").handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"A row"));
    SetFocus(at("buttonOk").handle());
    forms::Form other(testforms::sampleFormDef());
    other.show();
    SetForegroundWindow(other.handle());
    forms::Application::instance().processMessages();
    SetFocus(other.findComponent("buttonCancel")->handle());
    // Disabled while the other window is active: that window's focus stays.
    at("buttonOk").setEnabled(false);
    forms::Application::instance().processMessages();
    EXPECT_EQ(GetFocus(), other.findComponent("buttonCancel")->handle());

    SetForegroundWindow(form_->handle());
    forms::Application::instance().processMessages();
    EXPECT_EQ(GetFocus(), at("appListBox").handle());
}

// A command that runs a nested loop (a dialog's, a message box's) is not
// started again from inside it, nor is another command of its window; once
// it has returned, both run again. What is not a command (a list's click)
// goes on meanwhile, and so do the commands of another window.
TEST_F(FormsTest, ACommandDoesNotRunWhileAnotherOfItsWindowStillRuns)
{
    forms::FormDef otherDef = testforms::sampleFormDef();
    otherDef.name = "otherForm";
    forms::Form dialog(otherDef);
    std::vector<std::string> ran;
    auto note = [&](forms::Component& sender) { ran.push_back(sender.form().name() + "." + sender.name()); };
    for (const char* name : {"menuRefreshList", "appListBox"}) at(name).onClick = note;
    dialog.findComponent("buttonOk")->onClick = note;
    auto post = [&](forms::Form& form, const char* name) {
        forms::Component& component = *form.findComponent(name);
        if (component.kind() == Kind::menuItem)
            PostMessageW(form.handle(), WM_COMMAND, MAKEWPARAM(component.commandId(), 0), 0);
        else
            PostMessageW(form.handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(component.handle()), BN_CLICKED),
                         reinterpret_cast<LPARAM>(component.handle()));
    };
    bool posted = false;
    at("buttonOk").onClick = [&](forms::Component& sender) {
        note(sender);
        if (std::exchange(posted, true)) return;
        post(*form_, "buttonOk");
        post(*form_, "menuRefreshList");
        SendMessageW(at("appListBox").handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Row"));
        SendMessageW(at("appListBox").handle(), LB_SETCURSEL, 0, 0);
        PostMessageW(form_->handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(at("appListBox").handle()), LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(at("appListBox").handle()));
        post(dialog, "buttonOk");
        forms::Application::instance().processMessages(); // the nested loop
    };
    post(*form_, "buttonOk");
    forms::Application::instance().processMessages();
    EXPECT_EQ(ran, (std::vector<std::string>{"sampleForm.buttonOk", "sampleForm.appListBox", "otherForm.buttonOk"}));

    ran.clear();
    at("buttonOk").onClick = note;
    post(*form_, "buttonOk");
    post(*form_, "menuRefreshList");
    forms::Application::instance().processMessages();
    EXPECT_EQ(ran, (std::vector<std::string>{"sampleForm.buttonOk", "sampleForm.menuRefreshList"}));
}

// A check list of many rows: set in one go, drawn from the component's rows,
// its boxes flipped by a click on them and by the space bar, each flip told
// once; a click on the row's text leaves the box alone.
TEST(CheckList, ManyRowsAtOnceAndBoxesFlippedByClickAndSpaceOnce)
{
    forms::FormDef def;
    def.name = "checkForm";
    def.clientWidth = 400;
    def.clientHeight = 300;
    def.components = {{.name = "list", .kind = Kind::checkList, .left = 0, .top = 0, .width = 400, .height = 300,
                       .tabOrder = 0}};
    forms::Form form(def);
    forms::Component& list = *form.findComponent("list");
    list.setColumns({{"Name", 150}, {"Problem", 200}});
    int changes = 0;
    list.onChange = [&](forms::Component&) { ++changes; };
    std::vector<std::vector<std::string>> rows;
    for (int at = 0; at < 20000; ++at) rows.push_back({"Row " + std::to_string(at), "Problem " + std::to_string(at)});
    list.setRows(std::move(rows), true);
    EXPECT_EQ(changes, 0);
    HWND control = list.handle();
    EXPECT_TRUE(GetWindowLongW(control, GWL_STYLE) & LVS_OWNERDATA);
    EXPECT_EQ(SendMessageW(control, LVM_GETITEMCOUNT, 0, 0), 20000);
    EXPECT_EQ(list.rowCount(), 20000);
    EXPECT_EQ(list.rowText(19999, 1), "Problem 19999");
    // What the control shows is asked of the component.
    wchar_t text[64] = {};
    LVITEMW item{};
    item.iSubItem = 1;
    item.pszText = text;
    item.cchTextMax = 64;
    SendMessageW(control, LVM_GETITEMTEXTW, 12345, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(toUtf8(text), "Problem 12345");
    EXPECT_EQ((SendMessageW(control, LVM_GETITEMSTATE, 3, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) >> 12, 2);

    form.show();
    forms::Application::instance().processMessages();
    auto clickAt = [&](POINT point) {
        SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
        SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
        forms::Application::instance().processMessages();
    };
    // The box of row 1: left of its label, at half the row's height.
    RECT label{};
    label.left = LVIR_LABEL;
    SendMessageW(control, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&label));
    RECT whole{};
    whole.left = LVIR_BOUNDS;
    SendMessageW(control, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&whole));
    LVHITTESTINFO hit{};
    hit.pt = {whole.left + 2, (whole.top + whole.bottom) / 2};
    for (; hit.pt.x < label.left; ++hit.pt.x) {
        SendMessageW(control, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if (hit.flags & LVHT_ONITEMSTATEICON) break;
    }
    ASSERT_TRUE(hit.flags & LVHT_ONITEMSTATEICON) << "no check box found on the row";
    clickAt(hit.pt);
    EXPECT_FALSE(list.rowChecked(1));
    EXPECT_TRUE(list.rowChecked(0));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ((SendMessageW(control, LVM_GETITEMSTATE, 1, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) >> 12, 1);
    // On the text: the row is selected, its box stays.
    clickAt({label.left + 10, (label.top + label.bottom) / 2});
    EXPECT_FALSE(list.rowChecked(1));
    EXPECT_EQ(changes, 1);
    // The space bar flips the focused row's box.
    SetFocus(control);
    SendMessageW(control, WM_KEYDOWN, VK_SPACE, 0);
    SendMessageW(control, WM_KEYUP, VK_SPACE, 0);
    forms::Application::instance().processMessages();
    EXPECT_TRUE(list.rowChecked(1));
    EXPECT_EQ(changes, 2);
    // The program's own ticks are told too.
    list.setRowChecked(19999, false);
    EXPECT_FALSE(list.rowChecked(19999));
    EXPECT_EQ(changes, 3);
    list.clearRows();
    EXPECT_EQ(SendMessageW(control, LVM_GETITEMCOUNT, 0, 0), 0);
}
