/*
 * Builds windows from tables of component definitions and runs the message loops that serve them.
 * A Form's constructor creates its window, then the Component objects, the menus and the controls,
 * and layout places the controls against the designed client size. Keyboard messages pass from a
 * loop through Application::translate to the form's preTranslate; other messages reach
 * Form::windowProc, which asks handleMessage first and dispatch after it. User handlers are mostly
 * run through click, and what they throw ends in showError. The Application singleton keeps the
 * list of living forms, of which the first added is the main one.
 */
#include "forms/forms.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <exception>

#include "base/textRules.h"
#include "base/winText.h"

namespace forms {

namespace {

const wchar_t* const formClassName = L"VarnoletForm";

// Kept inside the function so that it is constructed at the first call, also when that call comes
// from the start-up of another global.
std::string& titleStore()
{
    static std::string title;
    return title;
}

// Empty until setModalHook is called; showModal and dispatch test it before use.
std::function<void(Form&)>& modalHook()
{
    static std::function<void(Form&)> hook;
    return hook;
}

// Posted to a modal window once it shows, to run the test hook.
const UINT modalShownMessage = WM_APP + 7;

std::function<void(const std::string&)>& errorSink()
{
    static std::function<void(const std::string&)> sink;
    return sink;
}

bool isMenuKind(Kind kind)
{
    return kind == Kind::mainMenu || kind == Kind::popupMenu || kind == Kind::menuItem;
}

// createComponents looks for child controls only inside these kinds, so a control whose parent is
// of another kind gets no window.
bool isContainer(Kind kind)
{
    return kind == Kind::groupBox || kind == Kind::panel;
}

// The buffer has room for the terminator, which GetWindowTextW writes but leaves out of its count.
// An empty text and a failed call both give an empty string.
std::wstring windowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

// Runs at each form's construction but does its work once, before the first window of the class is
// created.
void registerFormClass()
{
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = DefWindowProcW; // replaced per window at creation
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // A class background may be a system colour number plus one in place of a brush handle.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = formClassName;
    windowClass.hIcon = LoadIconW(windowClass.hInstance, L"MAINICON");
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(windowClass.hInstance, L"MAINICON", IMAGE_ICON, 16, 16, 0));
    RegisterClassExW(&windowClass);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    registered = true;
}

} // namespace

// One brush per colour, kept for the life of the program.
static HBRUSH solidBrush(COLORREF colour)
{
    // The system does not free a brush returned from WM_CTLCOLORSTATIC, so creating one at each
    // repaint would use up GDI handles. The handles given out must not be deleted by the caller.
    static std::vector<std::pair<COLORREF, HBRUSH>> brushes;
    for (const auto& [known, brush] : brushes)
        if (known == colour) return brush;
    brushes.emplace_back(colour, CreateSolidBrush(colour));
    return brushes.back().second;
}

bool sameName(std::string_view a, std::string_view b)
{
    return equalIgnoringAsciiCase(a, b);
}

// One shared font for the controls that have no size of their own; nobody may delete it. The
// height is negative to ask for character height instead of cell height: 8 points at 96 dots per
// inch is 8 * 96 / 72 = 10.67, rounded to -11.
HFONT defaultFont()
{
    static HFONT font = [] {
        HDC screen = GetDC(nullptr);
        const int height = -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72);
        ReleaseDC(nullptr, screen);
        return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
    }();
    return font;
}

void setApplicationTitle(std::string_view title)
{
    titleStore() = std::string(title);
}

const std::string& applicationTitle()
{
    return titleStore();
}

// An empty function brings the message box back, since showError tests the sink before using it.
void setErrorSink(std::function<void(const std::string& text)> sink)
{
    errorSink() = std::move(sink);
}

// Adds a full stop when the last byte is above '.' in value: "File not found" becomes "File not
// found.", while "Stop!" and a text already ending in '.' stay. The unsigned comparison makes the
// last byte of a non-ASCII UTF-8 character count as high; as a signed char it would be negative
// and get no stop. An empty text stays empty.
std::string errorBoxText(std::string_view text)
{
    std::string result(text);
    if (!result.empty() && static_cast<unsigned char>(result.back()) > static_cast<unsigned char>('.')) result += '.';
    return result;
}

void setModalHook(std::function<void(Form& form)> hook)
{
    modalHook() = std::move(hook);
}

// The sink takes the place of the box, so with one set nothing waits for the user. Both get the
// text after errorBoxText.
void showError(const std::string& text)
{
    const std::string shown = errorBoxText(text);
    if (errorSink()) {
        errorSink()(shown);
        return;
    }
    // With no active window the owner is null; MB_TASKMODAL then still blocks this thread's other
    // top-level windows while the box is up.
    MessageBoxW(GetActiveWindow(), toWide(shown).c_str(), toWide(applicationTitle()).c_str(),
                MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

// ---------------------------------------------------------------- Component

HMENU Component::containingMenu() const
{
    // The parent is the main or popup menu for a top item and another item, with its submenu, for
    // a nested one. Null without a parent.
    return parent_ ? parent_->menu_ : nullptr;
}

// Asks the window itself, so an edit gives what the user has typed and not the designed text. Menu
// items have no window and answer from the definition.
std::string Component::caption() const
{
    if (isMenuKind(kind())) return def_.caption;
    if (kind() == Kind::statusBar) {
        // The low word of the answer is the length; the high word tells how the part is drawn and
        // must be cut off.
        const auto length = LOWORD(SendMessageW(handle_, SB_GETTEXTLENGTHW, 0, 0));
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        SendMessageW(handle_, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text.data()));
        text.resize(length);
        return toUtf8(text);
    }
    return handle_ ? toUtf8(windowText(handle_)) : std::string{};
}

// The definition is changed first because updateMenuItem builds the menu text from it.
void Component::setCaption(std::string_view caption)
{
    def_.caption = std::string(caption);
    if (kind() == Kind::menuItem) {
        updateMenuItem();
    } else if (kind() == Kind::statusBar) {
        SendMessageW(handle_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(toWide(caption).c_str()));
    } else if (handle_) {
        SetWindowTextW(handle_, toWide(caption).c_str());
    }
}

// The window's own state counts where there is one; def_ serves menu items.
bool Component::enabled() const
{
    return handle_ ? IsWindowEnabled(handle_) != FALSE : def_.enabled;
}

void Component::setEnabled(bool enabled)
{
    def_.enabled = enabled;
    if (handle_) EnableWindow(handle_, enabled);
    if (kind() == Kind::menuItem) updateMenuItem();
}

// Reads the control's own style bit and not IsWindowVisible, so a shown control counts as visible
// even while its form is hidden.
bool Component::visible() const
{
    if (kind() == Kind::menuItem) return menuVisible_;
    return handle_ ? (GetWindowLongW(handle_, GWL_STYLE) & WS_VISIBLE) != 0 : def_.visible;
}

// A Windows menu cannot hide an item, so hiding takes it out and showing inserts it again at its
// place. The comparison with menuVisible_ keeps a second call with the same value from inserting
// the item twice.
void Component::setVisible(bool visible)
{
    def_.visible = visible;
    if (handle_) {
        ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
    } else if (kind() == Kind::menuItem && visible != menuVisible_) {
        if (visible) {
            // Must be set before the insertion: updateMenuItem, which fills in the text, returns
            // at once for an item not marked visible.
            menuVisible_ = true;
            insertMenuItem();
        } else {
            // RemoveMenu, unlike DeleteMenu, leaves a submenu of the item alive, so that
            // insertMenuItem can attach it again.
            RemoveMenu(containingMenu(), commandId_, MF_BYCOMMAND);
            menuVisible_ = false;
        }
        // Windows does not repaint the menu bar by itself after its items change.
        if (HWND window = form_.handle(); window && GetMenu(window)) DrawMenuBar(window);
    }
}

// The user changes check boxes and radio buttons directly, so those are asked; a menu item's tick
// changes only by setChecked and is read from the definition.
bool Component::checked() const
{
    if (kind() == Kind::checkBox || kind() == Kind::radioButton)
        return SendMessageW(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED;
    return def_.checked;
}

// BM_SETCHECK sends no BN_CLICKED, so setting the state from code does not run onClick.
void Component::setChecked(bool checked)
{
    def_.checked = checked;
    if (kind() == Kind::checkBox || kind() == Kind::radioButton)
        SendMessageW(handle_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    else if (kind() == Kind::menuItem)
        updateMenuItem();
}

// The same text is shown in the menu and parsed by runShortcut at each key press, so the new key
// works at once.
void Component::setShortcut(std::string_view shortcut)
{
    def_.shortcut = std::string(shortcut);
    updateMenuItem();
}

void Component::setHint(std::string_view hint)
{
    def_.hint = std::string(hint);
    updateTooltip();
}

void Component::setShowHint(bool show)
{
    def_.showHint = show;
    updateTooltip();
}

// Removes the control's hint and adds it again if it is still wanted, which covers a changed text,
// a hint switched off and the first call alike. Deleting a tool that was never added has no
// effect.
void Component::updateTooltip()
{
    if (!handle_) return;
    HWND tip = form_.tooltip();
    if (!tip) return;
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // The tool is identified by the control's window handle, and the tooltip subclasses the
    // control to see the mouse over it.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = form_.handle();
    tool.uId = reinterpret_cast<UINT_PTR>(handle_);
    SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    if (!def_.showHint || def_.hint.empty()) return;
    std::wstring text = toWide(def_.hint);
    tool.lpszText = text.data();
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

// Sets the font here; the blue text and the hand pointer come from dispatch, which reads link_ at
// WM_CTLCOLORSTATIC and WM_SETCURSOR. The repaint at the end makes the new colour show.
void Component::setLinkLook(bool link)
{
    link_ = link;
    if (!handle_) return;
    static HFONT underlined = [] {
        LOGFONTW font{};
        GetObjectW(defaultFont(), sizeof font, &font);
        font.lfUnderline = TRUE;
        return CreateFontIndirectW(&font);
    }();
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(link ? underlined : defaultFont()), TRUE);
    InvalidateRect(handle_, nullptr, TRUE);
}

// Takes ownership of the icon: it is destroyed when another replaces it or when the form goes. The
// control gets the new icon before the old one is destroyed, so it does not hold a dead handle.
// Passing the present icon again must return early, or it would be destroyed while still in use.
void Component::setIcon(HICON icon)
{
    if (icon == icon_) return;
    if (handle_) SendMessageW(handle_, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    if (icon_) DestroyIcon(icon_);
    icon_ = icon;
}

// The same ownership and order as in setIcon, with DeleteObject for a bitmap.
void Component::setBitmap(HBITMAP bitmap)
{
    if (bitmap == bitmap_) return;
    if (handle_) SendMessageW(handle_, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    if (bitmap_) DeleteObject(bitmap_);
    bitmap_ = bitmap;
}

// This and the item methods below send combo box messages, which a list box does not understand.
void Component::clearItems()
{
    SendMessageW(handle_, CB_RESETCONTENT, 0, 0);
}

// Gives the new entry's index, or -1 for either of the negative error codes, CB_ERR and
// CB_ERRSPACE.
int Component::addItem(std::string_view text)
{
    const auto index = SendMessageW(handle_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(toWide(text).c_str()));
    return index < 0 ? -1 : static_cast<int>(index);
}

int Component::itemIndex() const
{
    const auto index = SendMessageW(handle_, CB_GETCURSEL, 0, 0);
    return index < 0 ? -1 : static_cast<int>(index);
}

// An index of -1 clears the selection. CB_SETCURSEL sends no CBN_SELCHANGE, so onClick does not
// run.
void Component::setItemIndex(int index)
{
    SendMessageW(handle_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int Component::itemCount() const
{
    return static_cast<int>(SendMessageW(handle_, CB_GETCOUNT, 0, 0));
}

// An index outside the list makes the length CB_ERR, which is negative, and gives an empty text
// before a buffer is sized from it.
std::string Component::itemText(int index) const
{
    const auto length = SendMessageW(handle_, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(handle_, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return toUtf8(text);
}

// In client coordinates of the form, also for a control on a panel. GetWindowRect answers in
// screen coordinates, and the rectangle is mapped as its two corner points. All zeros without a
// window.
RECT Component::bounds() const
{
    RECT rect{};
    if (!handle_) return rect;
    GetWindowRect(handle_, &rect);
    MapWindowPoints(nullptr, form_.handle(), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The rectangle also becomes the one layout starts from; otherwise the next resize would go back
// to the earlier place and size.
void Component::setBounds(int left, int top, int width, int height)
{
    designRect_ = {left, top, left + width, top + height};
    if (handle_) SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Fits the control to its text and leaves its left top corner where it is. Nothing is wrapped, so
// the width is that of the longest line.
void Component::autoSize()
{
    if (!handle_) return;
    const std::wstring text = windowText(handle_);
    HDC dc = GetDC(handle_);
    // A fresh device context holds the system font, so the control's own font must be selected
    // before measuring. The old one is put back before the context is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(handle_, WM_GETFONT, 0, 0)));
    RECT rect{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT | DT_LEFT | DT_EXPANDTABS);
    SelectObject(dc, old);
    ReleaseDC(handle_, dc);
    const RECT now = bounds();
    setBounds(now.left, now.top, rect.right - rect.left, rect.bottom - rect.top);
}

// Puts a visible menu item into its menu, after the visible items that
// stand before it in the table.
void Component::insertMenuItem()
{
    // Hidden items are not in the menu and must not be counted: with A visible, B hidden and C
    // being inserted, C goes to position 1, and B, when shown later, also goes to 1 and pushes C
    // to 2.
    UINT position = 0;
    for (const auto& other : form_.components()) {
        if (other.get() == this) break;
        if (other->kind() == Kind::menuItem && other->parent_ == parent_ && other->menuVisible_) ++position;
    }
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    // Only the identifier, the type and the submenu are set here; updateMenuItem adds the text and
    // the state, finding the item by that identifier.
    item.fMask = MIIM_ID | MIIM_FTYPE;
    item.wID = commandId_;
    if (menu_) {
        item.fMask |= MIIM_SUBMENU;
        item.hSubMenu = menu_;
    }
    InsertMenuItemW(containingMenu(), position, TRUE, &item);
    updateMenuItem();
}

// A hidden item keeps its changes in def_ alone, and they take effect when insertMenuItem puts it
// back. A caption of "-" makes a separator.
void Component::updateMenuItem()
{
    if (!menuVisible_ || !containingMenu()) return;
    const bool separator = def_.caption == "-";
    std::wstring text = toWide(def_.caption);
    // The tab puts the shortcut into the menu's right-hand column. It is for display; runShortcut
    // does the work of the key.
    if (!def_.shortcut.empty()) text += L"\t" + toWide(def_.shortcut);
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_FTYPE | MIIM_STATE | (separator ? 0 : MIIM_STRING);
    item.fType = separator ? MFT_SEPARATOR : MFT_STRING;
    item.fState = (def_.enabled ? MFS_ENABLED : MFS_GRAYED) | (def_.checked ? MFS_CHECKED : MFS_UNCHECKED);
    item.dwTypeData = text.data();
    SetMenuItemInfoW(containingMenu(), commandId_, FALSE, &item);
    if (HWND window = form_.handle(); window && GetMenu(window)) DrawMenuBar(window);
}

// --------------------------------------------------------------------- Form

Form::Form(FormDef def, HWND owner) : def_(std::move(def))
{
    // The steps below depend on their order: the window first, then its link to this object, then
    // the components, and last the size, which must know whether a menu was attached.
    registerFormClass();
    Application& application = Application::instance();
    // Asked before addForm, which would make this form the main one. The main form gets
    // WS_EX_APPWINDOW, since a window with an owner otherwise has no taskbar button.
    const bool first = application.mainForm() == nullptr;
    if (!owner) owner = application.handle();
    const DWORD style = def_.dialog ? (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME)
                                    : WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU |
                                          (def_.sizeable ? (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX) : 0);
    const DWORD exStyle = WS_EX_CONTROLPARENT | (first ? WS_EX_APPWINDOW : 0) | (def_.dialog ? WS_EX_DLGMODALFRAME : 0);
    handle_ = CreateWindowExW(exStyle, formClassName, toWide(def_.caption).c_str(), style, CW_USEDEFAULT,
                              CW_USEDEFAULT, def_.clientWidth, def_.clientHeight, owner, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    // A form without a window is not entered in the application's list and has no components.
    if (!handle_) return;
    application.addForm(*this);
    // The pointer is stored before the procedure is replaced, so windowProc can find the object
    // from its first message on. Messages sent during CreateWindowExW went to DefWindowProcW.
    SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Form::windowProc));
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(defaultFont()), FALSE);
    createComponents();

    // The designed client size, with the menu bar if there is one.
    RECT frame{0, 0, def_.clientWidth, def_.clientHeight};
    // Adds the caption, the borders and one menu row to the client size. GetMenu answers correctly
    // only because createComponents has already attached the menu.
    AdjustWindowRectEx(&frame, style, GetMenu(handle_) != nullptr, exStyle);
    SetWindowPos(handle_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // WM_SIZE does not come if the size set above equals the present one, so the first layout is
    // asked for directly, with the client size really obtained.
    RECT client;
    GetClientRect(handle_, &client);
    layout(client.right, client.bottom);
    for (auto& component : components_) component->updateTooltip();
}

// The form leaves the application's list first, so that formOf no longer finds it while it is
// taken apart.
Form::~Form()
{
    Application::instance().removeForm(*this);
    for (auto& component : components_) {
        if (component->icon_) DestroyIcon(component->icon_);
        if (component->bitmap_) DeleteObject(component->bitmap_);
        if (component->font_) DeleteObject(component->font_);
    }
    if (handle_) {
        // DestroyWindow sends messages to the window. With the pointer cleared, windowProc passes
        // them to the default handling and not to an object half destroyed.
        SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
        // Must be read while the window still exists.
        HMENU mainMenu = GetMenu(handle_);
        DestroyWindow(handle_);
        if (mainMenu) DestroyMenu(mainMenu); // normally gone with the window
    }
    // A popup menu is not attached to the window and does not go with it. DestroyMenu also
    // destroys the submenus inside it.
    for (const auto& component : components_)
        if (component->kind() == Kind::popupMenu && component->menu_) DestroyMenu(component->menu_);
}

// Works in passes over the whole table, because an entry may name a parent that stands after it
// and a menu item can be inserted only once its parent's menu exists.
void Form::createComponents()
{
    for (auto& def : def_.components) components_.emplace_back(new Component(*this, def));
    for (auto& component : components_)
        if (!component->def_.parent.empty()) {
            // The names must match exactly here, letter case included, while findComponent ignores
            // case.
            for (auto& other : components_)
                if (other->def_.name == component->def_.parent) component->parent_ = other.get();
        }

    // Menus: every item with items below it carries a submenu.
    for (auto& component : components_) {
        if (!isMenuKind(component->kind())) continue;
        if (component->kind() == Kind::mainMenu) component->menu_ = CreateMenu();
        if (component->kind() == Kind::popupMenu) component->menu_ = CreatePopupMenu();
        if (component->kind() == Kind::menuItem) {
            // Menu items and controls draw their numbers from one counter, so a number belongs to
            // one component of the form and dispatch can search by it.
            component->commandId_ = nextCommandId_++;
            for (auto& other : components_)
                if (other->parent_ == component.get()) {
                    // One child is enough to need a submenu, and a hidden child counts too, so
                    // that it has a place to go when shown later.
                    component->menu_ = CreatePopupMenu();
                    break;
                }
        }
    }
    // Goes in table order, so the visible items before this one are already in the menu and the
    // position insertMenuItem counts exists.
    for (auto& component : components_) {
        if (component->kind() != Kind::menuItem) continue;
        component->menuVisible_ = component->def_.visible;
        if (component->menuVisible_) component->insertMenuItem();
    }
    for (auto& component : components_)
        if (component->kind() == Kind::mainMenu) SetMenu(handle_, component->menu_);

    // Controls: each parent's children in tab order (the rest after them, in
    // table order), a container's own children right after it, so that the
    // system's tab order and drawing order follow the table.
    std::vector<Component*> order;
    // A std::function because the lambda has to call itself for the containers.
    std::function<void(Component*)> addChildren = [&](Component* parent) {
        std::vector<Component*> children;
        for (auto& component : components_)
            if (!isMenuKind(component->kind()) && component->parent_ == parent) children.push_back(component.get());
        // Negative tab orders count as the highest, so orders 2, -1 and 0 become 0, 2 and -1. The
        // stable sort keeps equal ones in table order.
        std::stable_sort(children.begin(), children.end(), [](Component* a, Component* b) {
            const int ta = a->def_.tabOrder < 0 ? INT_MAX : a->def_.tabOrder;
            const int tb = b->def_.tabOrder < 0 ? INT_MAX : b->def_.tabOrder;
            return ta < tb;
        });
        for (Component* child : children) {
            order.push_back(child);
            if (isContainer(child->kind())) addChildren(child);
        }
    };
    addChildren(nullptr);
    // Controls are created as siblings, and Windows takes the tab order from the order of
    // siblings, which is the order of creation.
    for (Component* component : order) createControl(*component);
}

// Makes the window of one component as a direct child of the form, also when it lies on a panel,
// so that its notifications come straight to the form. Menu kinds leave by the default case and
// get no window.
void Form::createControl(Component& component)
{
    const ComponentDef& def = component.def_;
    const wchar_t* className = L"STATIC";
    DWORD style = WS_CHILD | (def.visible ? WS_VISIBLE : 0) | (def.enabled ? 0 : WS_DISABLED);
    DWORD exStyle = 0;
    // A copy, because a combo box needs extra height for its window while designRect_ keeps the
    // height of the closed box.
    int height = def.height;
    switch (def.kind) {
    case Kind::label: style |= SS_LEFT | SS_NOTIFY; break;
    case Kind::pushButton:
        className = L"BUTTON";
        style |= (def.defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP;
        break;
    case Kind::groupBox:
        className = L"BUTTON";
        style |= BS_GROUPBOX;
        break;
    case Kind::checkBox:
        className = L"BUTTON";
        style |= BS_AUTOCHECKBOX | WS_TABSTOP;
        break;
    case Kind::radioButton:
        className = L"BUTTON";
        style |= BS_AUTORADIOBUTTON | WS_TABSTOP;
        break;
    case Kind::edit:
        className = L"EDIT";
        style |= ES_AUTOHSCROLL | WS_TABSTOP;
        exStyle |= WS_EX_CLIENTEDGE;
        break;
    case Kind::memo:
        className = L"EDIT";
        style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP;
        exStyle |= WS_EX_CLIENTEDGE;
        break;
    case Kind::listBox:
        className = L"LISTBOX";
        style |= LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP;
        // Owner drawing depends on the handler being in the definition at creation. LBS_HASSTRINGS
        // makes the list keep its texts, which the search in typeAhead needs.
        if (def.onDrawItem) style |= LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
        exStyle |= WS_EX_CLIENTEDGE;
        break;
    case Kind::comboBox:
        className = L"COMBOBOX";
        style |= CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
        height += 200; // room for the drop-down list
        break;
    case Kind::image:
        // A static control's type is a number in the low bits and not a set of flags. SS_ICON, 3,
        // combined with an SS_BITMAP, 14, from the definition would give 15, another type, so
        // SS_ICON is used only when the definition names none.
        style |= ((def.style & SS_TYPEMASK) ? 0 : SS_ICON) | SS_REALSIZEIMAGE | SS_NOTIFY;
        break;
    case Kind::panel:
        style |= SS_CENTER | SS_CENTERIMAGE;
        exStyle |= WS_EX_STATICEDGE;
        break;
    case Kind::statusBar:
        className = STATUSCLASSNAMEW;
        style |= CCS_BOTTOM | (def_.sizeable ? SBARS_SIZEGRIP : 0);
        break;
    default: return;
    }
    // Done before the definition's style is added, so a WS_TABSTOP given there still holds.
    if (def.tabOrder < 0) style &= ~static_cast<DWORD>(WS_TABSTOP);
    style |= def.style;

    // Designed positions are relative to the parent, but the window is placed in the form: a
    // button at 10 on a panel at 20 gets left 30. Nested containers add up.
    int left = def.left, top = def.top;
    for (Component* parent = component.parent_; parent; parent = parent->parent_) {
        left += parent->def_.left;
        top += parent->def_.top;
    }
    component.designRect_ = {left, top, left + def.width, top + def.height};
    // Must be set before the window is created: an owner-drawn list box sends WM_MEASUREITEM
    // during its creation, when handle_ is not known yet, and dispatch finds the component by this
    // number.
    component.commandId_ = nextCommandId_++;
    component.handle_ = CreateWindowExW(exStyle, className, toWide(def.caption).c_str(), style, left, top, def.width,
                                        height, handle_, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(component.commandId_)),
                                        GetModuleHandleW(nullptr), nullptr);
    if (!component.handle_) return;
    SendMessageW(component.handle_, WM_SETFONT, reinterpret_cast<WPARAM>(defaultFont()), FALSE);
    // Points to pixels as in defaultFont: 12 points at 96 dots per inch give -16. Bold takes
    // effect only together with a size. The font belongs to the component and is deleted with the
    // form.
    if (def.fontSize > 0) {
        HDC screen = GetDC(nullptr);
        const int height = -MulDiv(def.fontSize, GetDeviceCaps(screen, LOGPIXELSY), 72);
        ReleaseDC(nullptr, screen);
        component.font_ = CreateFontW(height, 0, 0, 0, def.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                                      DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                      DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
        SendMessageW(component.handle_, WM_SETFONT, reinterpret_cast<WPARAM>(component.font_), FALSE);
    }
    // WM_MEASUREITEM is sent only for owner-drawn lists; this message sets the row height whether
    // or not the list draws its own rows.
    if (def.kind == Kind::listBox && def.itemHeight > 0)
        SendMessageW(component.handle_, LB_SETITEMHEIGHT, 0, def.itemHeight);
    if (def.kind == Kind::statusBar) {
        // The status bar keeps the system's status-bar font.
        static HFONT statusFont = [] {
            NONCLIENTMETRICSW metrics{};
            metrics.cbSize = sizeof metrics;
            SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
            return CreateFontIndirectW(&metrics.lfStatusFont);
        }();
        SendMessageW(component.handle_, WM_SETFONT, reinterpret_cast<WPARAM>(statusFont), FALSE);
        // One part, whose right edge of -1 means the end of the bar. The caption then goes into
        // that part, from which Component::caption reads it.
        int edge = -1;
        SendMessageW(component.handle_, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&edge));
        SendMessageW(component.handle_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(toWide(def.caption).c_str()));
    }
    if (def.checked && (def.kind == Kind::checkBox || def.kind == Kind::radioButton))
        SendMessageW(component.handle_, BM_SETCHECK, BST_CHECKED, 0);
}

// Moves the anchored controls for a new client size: each keeps its
// distance to the anchored edges of its parent, as designed.
void Form::layout(int clientWidth, int clientHeight)
{
    // The growth is measured from the design and not from the last size, so repeated resizing adds
    // up no errors. Both values are negative when the form is smaller than designed.
    const int dx = clientWidth - def_.clientWidth;
    const int dy = clientHeight - def_.clientHeight;
    std::vector<std::pair<Component*, RECT>> placed;
    // How much wider and higher the parent has become. It looks among the controls already placed,
    // so a container must stand before its children in the table; one not yet placed counts as not
    // grown.
    auto growthOf = [&](Component* parent) -> std::pair<int, int> {
        if (!parent) return {dx, dy};
        for (auto& [component, rect] : placed)
            if (component == parent)
                return {(rect.right - rect.left) - (parent->designRect_.right - parent->designRect_.left),
                        (rect.bottom - rect.top) - (parent->designRect_.bottom - parent->designRect_.top)};
        return {0, 0};
    };
    // Children are windows of the form and do not move with their panel, so the panel's own shift
    // is added to them by hand.
    auto originShift = [&](Component* parent) -> std::pair<int, int> {
        for (auto& [component, rect] : placed)
            if (component == parent) return {rect.left - parent->designRect_.left, rect.top - parent->designRect_.top};
        return {0, 0};
    };
    // Collects the moves so that Windows carries them out together. If a step fails the handle is
    // null, and the remaining moves and the final call are left out.
    HDWP positions = BeginDeferWindowPos(static_cast<int>(components_.size()));
    for (auto& component : components_) {
        if (!component->handle_) continue;
        if (component->kind() == Kind::statusBar) {
            // A status bar finds its own place at the bottom when it is told that its parent's
            // size changed.
            SendMessageW(component->handle_, WM_SIZE, 0, 0);
            continue;
        }
        const auto [gx, gy] = growthOf(component->parent_);
        const auto [ox, oy] = originShift(component->parent_);
        const unsigned anchors = component->def_.anchors;
        RECT rect = component->designRect_;
        OffsetRect(&rect, ox, oy);
        // With the form designed 400 wide and now 500, gx is 100 for a control placed directly on
        // it. One at 10 to 90 moves to 110 to 190 when anchored right alone, stretches to 10 to
        // 190 when anchored left and right, and stays when anchored left.
        if (anchors & anchorRight) {
            if (anchors & anchorLeft) rect.right += gx;
            else OffsetRect(&rect, gx, 0);
        }
        if (anchors & anchorBottom) {
            if (anchors & anchorTop) rect.bottom += gy;
            else OffsetRect(&rect, 0, gy);
        }
        placed.emplace_back(component.get(), rect);
        int height = rect.bottom - rect.top;
        // The same room for the drop-down list that createControl adds; without it the list would
        // lose its height at the first layout.
        if (component->kind() == Kind::comboBox) height += 200;
        if (positions)
            positions = DeferWindowPos(positions, component->handle_, nullptr, rect.left, rect.top,
                                       rect.right - rect.left, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (positions) EndDeferWindowPos(positions);
}

std::string Form::title() const
{
    return toUtf8(windowText(handle_));
}

void Form::setTitle(std::string_view title)
{
    SetWindowTextW(handle_, toWide(title).c_str());
}

// Gives the first match in table order, without regard to ASCII case, or null.
Component* Form::findComponent(std::string_view name) const
{
    for (const auto& component : components_)
        if (sameName(component->name(), name)) return component.get();
    return nullptr;
}

// Null for a window that is not a component's own, such as the edit inside a combo box;
// preTranslate tries the parent for that case.
Component* Form::componentByHandle(HWND handle) const
{
    for (const auto& component : components_)
        if (component->handle_ == handle) return component.get();
    return nullptr;
}

void Form::show()
{
    ShowWindow(handle_, SW_SHOW);
}

void Form::hide()
{
    ShowWindow(handle_, SW_HIDE);
}

// Remembered as well as focused, because WM_ACTIVATE gives the focus to savedFocus_ when the form
// becomes active later.
void Form::focusControl(Component& component)
{
    savedFocus_ = component.handle();
    SetFocus(component.handle());
}

// Keeps the height. A changed width brings WM_SIZE and with it a new layout.
void Form::setOuterWidth(int width)
{
    RECT frame;
    GetWindowRect(handle_, &frame);
    SetWindowPos(handle_, nullptr, 0, 0, width, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Returns when close has ended the form's own message loop; the window is then hidden, not
// destroyed, and can be shown again. onShow runs first, so a size it sets is used for the
// centring.
void Form::showModal()
{
    Application& application = Application::instance();
    if (onShow) onShow();
    if (!shownBefore_ && def_.dialog) {
        // Centred over the main window the first time, with the width just set.
        if (Form* main = application.mainForm(); main && main != this) {
            RECT owner, own;
            GetWindowRect(main->handle(), &owner);
            GetWindowRect(handle_, &own);
            const int width = own.right - own.left, height = own.bottom - own.top;
            // A main window from 100 to 900 and a dialog 300 wide give 100 + (800 - 300) / 2 =
            // 350. The maximum keeps the left and top edges from going negative.
            const int left = std::max(0L, owner.left + ((owner.right - owner.left) - width) / 2);
            const int top = std::max(0L, owner.top + ((owner.bottom - owner.top) - height) / 2);
            SetWindowPos(handle_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    shownBefore_ = true;

    // Every other enabled window of the program waits for this one.
    std::vector<HWND> disabled;
    // Notes only the windows disabled here. When one modal form opens another, the inner one so
    // leaves disabled what the outer one had disabled before.
    for (Form* other : application.forms())
        if (other != this && IsWindowVisible(other->handle()) && IsWindowEnabled(other->handle())) {
            EnableWindow(other->handle(), FALSE);
            disabled.push_back(other->handle());
        }
    modal_ = true;
    ShowWindow(handle_, SW_SHOW);
    SetForegroundWindow(handle_);
    // Posted and not sent, so the hook runs from the loop below, when modal_ is set and a call of
    // close can end the loop.
    if (modalHook()) PostMessageW(handle_, modalShownMessage, 0, 0);

    MSG message;
    while (modal_) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            // This loop has taken WM_QUIT out of the queue, so it is posted again for the loop
            // that called; otherwise the program would go on running. A failed GetMessageW, -1,
            // also quits, with code 0.
            PostQuitMessage(got == 0 ? static_cast<int>(message.wParam) : 0);
            break;
        }
        if (application.translate(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    modal_ = false;
    // Enabled before this window is hidden: with no enabled window of its own left, the program
    // would lose the activation to another one.
    for (HWND window : disabled) EnableWindow(window, TRUE);
    ShowWindow(handle_, SW_HIDE);
    if (!disabled.empty() && IsWindowVisible(disabled.front())) SetActiveWindow(disabled.front());
}

// Ends the modal loop or hides the form. The window and its controls live on until the destructor.
void Form::close()
{
    if (modal_)
        modal_ = false;
    else
        hide();
    // The loop tests modal_ between messages only and could otherwise stay blocked in GetMessageW.
    PostMessageW(handle_, WM_NULL, 0, 0); // wakes the modal loop
}

// A derived form overrides this to take a message before dispatch: true means handled, with the
// answer in the last argument.
bool Form::handleMessage(UINT, WPARAM, LPARAM, LRESULT&)
{
    return false;
}

// No exception leaves a handler: the error box shows it and the program goes on.
void Form::click(Component& component)
{
    click(component, component.onClick);
}

// An error is dealt with here, so the caller continues after the handler as if it had returned;
// dispatch still gives its normal answer to the message. An empty handler does nothing.
void Form::click(Component& component, const Handler& handler)
{
    if (!handler) return;
    try {
        handler(component);
    } catch (const std::exception& error) {
        showError(error.what());
    } catch (...) {
        showError("Unknown error");
    }
}

LRESULT CALLBACK Form::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null before the constructor has stored the pointer and after the destructor has cleared it.
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form) return DefWindowProcW(window, message, wParam, lParam);
    // An exception must not pass through the system code that called this procedure. A message
    // whose handling failed is answered with 0.
    try {
        LRESULT result = 0;
        if (form->handleMessage(message, wParam, lParam, result)) return result;
        return form->dispatch(message, wParam, lParam);
    } catch (const std::exception& error) {
        showError(error.what());
    } catch (...) {
        showError("Unknown error");
    }
    return 0;
}

// Made on first demand and then shared by the form's components. It is owned by the form's window,
// so the system destroys it together with that window.
HWND Form::tooltip()
{
    if (!tooltip_ && handle_) {
        tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, handle_, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
        // Setting a maximum width also lets a hint run over several lines.
        SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 600);
    }
    return tooltip_;
}

// LB_SETCURSEL sends no LBN_SELCHANGE, so the handler is called here as if the user had chosen the
// row.
void Form::selectRow(Component& listBox, int index)
{
    SendMessageW(listBox.handle(), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    click(listBox);
}

// Characters typed within 500 ms of each other form a prefix; the first row
// that begins with it, without regard to case, is selected.
void Form::typeAhead(Component& listBox, wchar_t key)
{
    // With "b" typed at 0 ms, "e" at 300 and "x" at 900, the prefix is "b", then "be", then "x",
    // as 600 ms passed before the last. The unsigned difference stays right when the tick count
    // wraps. Backspace shortens the prefix however long ago it was typed.
    const DWORD now = GetTickCount();
    if (key == L'\b') {
        if (!listBox.typedPrefix_.empty()) listBox.typedPrefix_.pop_back();
    } else {
        if (now - listBox.lastTyped_ >= 500) listBox.typedPrefix_.clear();
        listBox.typedPrefix_ += key;
    }
    listBox.lastTyped_ = now;
    if (SendMessageW(listBox.handle(), LB_GETCOUNT, 0, 0) <= 0) return;
    // A prefix emptied by backspace selects the first row.
    LRESULT row = 0;
    if (!listBox.typedPrefix_.empty()) {
        // A start of -1 searches from the top of the list. Without a match the selection stays,
        // and the prefix keeps the new character.
        row = SendMessageW(listBox.handle(), LB_FINDSTRING, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(listBox.typedPrefix_.c_str()));
        if (row == LB_ERR) return;
    }
    selectRow(listBox, static_cast<int>(row));
}

// Splits a shortcut text into a virtual key and its modifiers: "Ctrl+Shift+F5" gives FCONTROL and
// FSHIFT with VK_F1 + 4. Modifiers may come in any order but must be spelled exactly so. Gives 0
// for a key it does not know, such as "F25".
WORD shortcutKey(std::string_view text, BYTE& modifiers)
{
    modifiers = 0;
    for (;;) {
        if (text.substr(0, 5) == "Ctrl+") {
            modifiers |= FCONTROL;
            text.remove_prefix(5);
        } else if (text.substr(0, 6) == "Shift+") {
            modifiers |= FSHIFT;
            text.remove_prefix(6);
        } else if (text.substr(0, 4) == "Alt+") {
            modifiers |= FALT;
            text.remove_prefix(4);
        } else {
            break;
        }
    }
    if (text == "Del") return VK_DELETE;
    if (text == "Ins") return VK_INSERT;
    if (text == "Enter") return VK_RETURN;
    if (text == "Esc") return VK_ESCAPE;
    // At least two characters, so that a lone "F" is left for the letter test below.
    if (text.size() >= 2 && text[0] == 'F') {
        const int number = std::atoi(std::string(text.substr(1)).c_str());
        if (number >= 1 && number <= 24) return static_cast<WORD>(VK_F1 + number - 1);
    }
    // The virtual key codes of capital letters and digits equal their ASCII codes; a small letter
    // is not accepted.
    if (text.size() == 1 && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= '0' && text[0] <= '9')))
        return static_cast<WORD>(text[0]);
    return 0;
}

// Finds the menu item whose shortcut is this key and runs it. The items of
// a control's popup menu come first and only while that control has the
// focus; the main menu's anywhere in the window. A disabled item's shortcut
// is consumed and does nothing.
bool Form::runShortcut(WORD key, Component* focused)
{
    // A negative key state means the key is down. The set has to equal the item's exactly, so
    // Ctrl+Shift+S does not run an item with Ctrl+S.
    BYTE modifiers = 0;
    if (GetKeyState(VK_CONTROL) < 0) modifiers |= FCONTROL;
    if (GetKeyState(VK_SHIFT) < 0) modifiers |= FSHIFT;
    if (GetKeyState(VK_MENU) < 0) modifiers |= FALT;

    // Climbs from an item through its submenus to the main or popup menu at the root, or to null
    // if there is none.
    auto rootMenu = [](Component* item) {
        while (item && item->kind() == Kind::menuItem) item = item->parent();
        return item;
    };
    // The first pass looks at popup menu items and the second at the main menu's, so a popup item
    // wins when both have the same key, wherever they stand in the table.
    for (int pass = 0; pass < 2; ++pass) {
        for (auto& item : components_) {
            if (item->kind() != Kind::menuItem || item->shortcut().empty() || !item->visible()) continue;
            BYTE itemModifiers = 0;
            if (shortcutKey(item->shortcut(), itemModifiers) != key || itemModifiers != modifiers) continue;
            Component* menu = rootMenu(item.get());
            if (!menu) continue;
            const bool popup = menu->kind() == Kind::popupMenu;
            if (popup != (pass == 0)) continue;
            if (popup && !(focused && sameName(focused->def_.popupMenu, menu->name()))) continue;
            if (item->enabled()) click(*item);
            return true;
        }
    }
    return false;
}

// Sees a key before the control does. True means it is used up; false lets translate offer it to
// IsDialogMessageW and, after that, to the control.
bool Form::preTranslate(MSG& message)
{
    Component* focused = componentByHandle(message.hwnd);
    if (!focused && message.hwnd && GetParent(message.hwnd) != handle_)
        focused = componentByHandle(GetParent(message.hwnd)); // the edit inside a combo box
    switch (message.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        const WORD key = static_cast<WORD>(message.wParam);
        if (runShortcut(key, focused)) return true;
        const bool modified = GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_MENU) < 0;
        // Both keys are dealt with here because IsDialogMessageW would turn them into commands for
        // a dialog's OK and Cancel buttons. Enter with a modifier is left alone.
        if (key == VK_ESCAPE || (key == VK_RETURN && !modified)) {
            // A used-up key-down is never translated into WM_CHAR, so the handler is given the
            // character here. It may set it to 0 to stop any further effect.
            wchar_t character = key == VK_ESCAPE ? L'\x1b' : L'\r';
            if (focused && focused->onKeyPress) {
                focused->onKeyPress(*focused, character);
                if (character == 0) return true;
            }
            if (key == VK_ESCAPE) return true; // no cancel button here
            // Enter presses the button that has the focus in preference to the default button.
            if (focused && focused->kind() == Kind::pushButton) {
                if (focused->enabled()) click(*focused);
                return true;
            }
            if (focused && focused->kind() == Kind::memo) return false;
            // The first enabled default button in tab order.
            Component* target = nullptr;
            int targetOrder = INT_MAX;
            for (auto& component : components_)
                if (component->kind() == Kind::pushButton && component->def_.defaultButton && component->enabled() &&
                    component->visible() && component->def_.tabOrder < targetOrder) {
                    target = component.get();
                    targetOrder = component->def_.tabOrder;
                }
            if (target) click(*target);
            return true;
        }
        return false;
    }
    case WM_CHAR: {
        if (!focused) return false;
        wchar_t character = static_cast<wchar_t>(message.wParam);
        // The handler may replace the character, and the control then gets the new one, or set it
        // to 0 to drop the key.
        if (focused->onKeyPress) {
            focused->onKeyPress(*focused, character);
            if (character == 0) return true;
            message.wParam = character;
        }
        // Takes the place of the list box's own search by typed letters. Control characters other
        // than backspace go on to the control.
        if (focused->kind() == Kind::listBox && (character >= L' ' || character == L'\b')) {
            typeAhead(*focused, character);
            return true;
        }
        return false;
    }
    case WM_KEYUP:
        if (focused && focused->onKeyUp) {
            // Dispatched first, so the handler finds the control as it is after the key. The
            // result must be true, or the caller would dispatch the message a second time.
            DispatchMessageW(&message);
            focused->onKeyUp(*focused, static_cast<WORD>(message.wParam));
            return true;
        }
        return false;
    default: return false;
    }
}

// Prepares the surface with the list's font and the row's colours, so a draw handler can simply
// write its text.
void Form::drawItem(const DRAWITEMSTRUCT& item)
{
    Component* component = componentByHandle(item.hwndItem);
    if (!component || !component->onDrawItem) return;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    // An item number of -1 stands for an empty list, which has no row to draw but can still show
    // the focus.
    if (item.itemID != static_cast<UINT>(-1)) {
        SelectObject(item.hDC, reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
        SetBkColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        component->onDrawItem(*component, static_cast<int>(item.itemID), item.rcItem, selected, item.hDC);
    }
    if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &item.rcItem);
}

// A case that returns has answered the message; one that breaks leaves it to DefWindowProcW at the
// end.
LRESULT Form::dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: {
        const UINT code = HIWORD(wParam);
        // Without a control's handle the command comes from a menu, with code 0, or from an
        // accelerator, with code 1.
        if (lParam == 0) {
            if (code != 0 && code != 1) break;
            for (auto& component : components_)
                if (component->kind() == Kind::menuItem && component->commandId_ == LOWORD(wParam)) {
                    click(*component);
                    return 0;
                }
            break;
        }
        Component* component = componentByHandle(reinterpret_cast<HWND>(lParam));
        if (!component) break;
        const Kind kind = component->kind();
        // The kind must be tested with the code, since control classes reuse the numbers: 0 is
        // both BN_CLICKED and STN_CLICKED, and 1 is both LBN_SELCHANGE and CBN_SELCHANGE.
        const bool clicked = ((kind == Kind::pushButton || kind == Kind::checkBox || kind == Kind::radioButton) &&
                              code == BN_CLICKED) ||
                             (kind == Kind::listBox && code == LBN_SELCHANGE) ||
                             (kind == Kind::comboBox && code == CBN_SELCHANGE) ||
                             ((kind == Kind::label || kind == Kind::image) && code == STN_CLICKED);
        if (clicked) click(*component);
        if ((kind == Kind::edit || kind == Kind::memo) && code == EN_CHANGE) click(*component, component->onChange);
        return 0;
    }
    case modalShownMessage:
        if (modalHook()) modalHook()(*this);
        return 0;
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        for (auto& component : components_)
            if (component->commandId_ == item->CtlID && component->def_.itemHeight > 0) {
                item->itemHeight = static_cast<UINT>(component->def_.itemHeight);
                return TRUE;
            }
        break;
    }
    case WM_DRAWITEM:
        drawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_CONTEXTMENU: {
        Component* control = componentByHandle(reinterpret_cast<HWND>(wParam));
        Component* menu = control ? findComponent(control->def_.popupMenu) : nullptr;
        if (!menu || !menu->menu()) break;
        // Runs before the menu opens, so the handler can still enable, tick or hide its items.
        if (control->onContextPopup) click(*control, control->onContextPopup);
        // The casts keep the sign: on a monitor left of the main one, a low word of 0xFFF6 means
        // -10 and not 65526.
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (lParam == -1) { // from the keyboard: beside the control
            RECT rect;
            GetWindowRect(control->handle(), &rect);
            at = {rect.left + 8, rect.top + 8};
        }
        // The chosen item comes back to this window as a WM_COMMAND without a control handle.
        TrackPopupMenu(menu->menu(), TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, handle_, nullptr);
        return 0;
    }
    case WM_CTLCOLORSTATIC: {
        Component* component = componentByHandle(reinterpret_cast<HWND>(lParam));
        HDC dc = reinterpret_cast<HDC>(wParam);
        COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
        if (component && component->def_.textColor != CLR_INVALID) text = component->def_.textColor;
        // The link colour wins over a text colour in the definition.
        if (component && component->link_) text = RGB(0, 0, 255);
        SetTextColor(dc, text);
        if (component && component->def_.transparent) {
            // The empty brush leaves what lies behind the control unpainted, and the mode keeps
            // the text from filling its own background.
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
        }
        // The background of the control, else of the panel it lies on.
        COLORREF back = CLR_INVALID;
        // Climbs until a colour is found: a label without one on a yellow panel becomes yellow.
        for (Component* c = component; c && back == CLR_INVALID; c = c->parent_) back = c->def_.backColor;
        if (back == CLR_INVALID) {
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        SetBkColor(dc, back);
        return reinterpret_cast<LRESULT>(solidBrush(back));
    }
    // A control passes this question to its parent before answering it, and TRUE stops it from
    // setting its own pointer afterwards.
    case WM_SETCURSOR: {
        Component* component = componentByHandle(reinterpret_cast<HWND>(wParam));
        if (component && component->link_) {
            SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
            return TRUE;
        }
        break;
    }
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        // A minimum of 0 leaves the system's own limit. The values are for the whole window, frame
        // included.
        if (def_.minWidth > 0) info->ptMinTrackSize.x = def_.minWidth;
        if (def_.minHeight > 0) info->ptMinTrackSize.y = def_.minHeight;
        return 0;
    }
    case WM_MOUSEACTIVATE:
        if (onMouseActivate) onMouseActivate();
        // Not answered here, so the default handling still decides about the activation.
        break;
    case WM_ACTIVATE:
        // The focus comes back to the control that had it, or goes to the
        // first visible, enabled tab stop.
        if (LOWORD(wParam) == WA_INACTIVE) {
            // Saved only if it lies in this form, since the focus may already be elsewhere.
            HWND focus = GetFocus();
            if (focus && IsChild(handle_, focus)) savedFocus_ = focus;
        } else if (!IsIconic(handle_)) {
            // The saved control may have been destroyed, disabled or hidden since. Returning 0
            // skips the default handling, which would put the focus on the form's window itself.
            HWND target = savedFocus_ && IsWindow(savedFocus_) && IsWindowEnabled(savedFocus_) &&
                                  IsWindowVisible(savedFocus_)
                              ? savedFocus_
                              : GetNextDlgTabItem(handle_, nullptr, FALSE);
            if (target) SetFocus(target);
        }
        return 0;
    case WM_SIZE:
        // A minimised window reports a client size of zero, for which a layout would be useless.
        if (wParam != SIZE_MINIMIZED) layout(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_CLOSE:
        // The message never reaches the default handling, which would destroy the window while the
        // Form object still uses it.
        if (onCloseQuery && !onCloseQuery()) return 0;
        if (onClose) onClose();
        close();
        if (Application::instance().mainForm() == this) Application::instance().terminate();
        return 0;
    default: break;
    }
    return DefWindowProcW(handle_, message, wParam, lParam);
}

// ---------------------------------------------------------------- Application

Application& Application::instance()
{
    static Application application;
    return application;
}

// Makes the window that serves as owner of forms created without one, so it has to run before the
// first form is made. It is never made visible. A second call does nothing.
void Application::initialize()
{
    if (handle_) return;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Application::windowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, L"MAINICON");
    windowClass.lpszClassName = L"VarnoletApplication";
    RegisterClassExW(&windowClass);
    handle_ = CreateWindowExW(WS_EX_TOOLWINDOW, windowClass.lpszClassName, toWide(applicationTitle()).c_str(),
                              WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0, nullptr, nullptr,
                              windowClass.hInstance, nullptr);
}

// Also stored for the error box and, before initialize, for the window still to be made.
void Application::setTitle(std::string_view title)
{
    setApplicationTitle(title);
    if (handle_) SetWindowTextW(handle_, toWide(title).c_str());
}

// The list holds plain pointers and does not own the forms; each form takes itself out in its
// destructor.
void Application::addForm(Form& form)
{
    if (!mainForm_) mainForm_ = &form;
    forms_.push_back(&form);
}

void Application::removeForm(Form& form)
{
    forms_.erase(std::remove(forms_.begin(), forms_.end(), &form), forms_.end());
    // Without a main form, the next one added takes its place.
    if (mainForm_ == &form) mainForm_ = nullptr;
}

// GA_ROOT follows parents and not owners, so a control in a dialog leads to the dialog and not to
// the window that owns it.
Form* Application::formOf(HWND window) const
{
    HWND root = GetAncestor(window, GA_ROOT);
    for (Form* form : forms_)
        if (form->handle() == root) return form;
    return nullptr;
}

// Shared by the three message loops; true means the message is finished and must not be translated
// or dispatched. Only keyboard messages for a window inside a known form are looked at.
bool Application::translate(MSG& message)
{
    if (message.hwnd == nullptr) return false;
    const bool keyboard = message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST;
    if (!keyboard) return false;
    Form* form = formOf(message.hwnd);
    if (!form) return false;
    try {
        if (form->preTranslate(message)) return true;
    } catch (const std::exception& error) {
        showError(error.what());
        return true;
    } catch (...) {
        showError("Unknown error");
        return true;
    }
    // Gives the form a dialog's keyboard handling, such as moving between controls with Tab and
    // the arrow keys.
    return IsDialogMessageW(form->handle(), &message) != FALSE;
}

// The flag is tested before waiting, so a terminate called while a message was handled ends the
// loop without another one.
void Application::run()
{
    MSG message;
    while (!terminated_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (translate(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Handles what is waiting and returns without blocking, for use in the middle of long work.
// Handlers can run inside this call.
void Application::processMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            terminated_ = true;
            // WM_QUIT was taken from the queue and is posted again, because a modal loop further
            // out ends by that message and does not look at terminated_.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (translate(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The flag ends run, and the quit message ends a modal loop or wakes a waiting GetMessageW.
void Application::terminate()
{
    terminated_ = true;
    PostQuitMessage(0);
}

// The hidden application window is what another instance finds and asks to
// restore; it shows the main form instead of itself.
LRESULT CALLBACK Application::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Application& application = instance();
    switch (message) {
    case WM_WINDOWPOSCHANGING: {
        auto* position = reinterpret_cast<WINDOWPOS*>(lParam);
        if (position->flags & SWP_SHOWWINDOW) {
            // Dropping the flag keeps this window hidden. The request is posted to itself as
            // WM_APP, so the main form is shown after the position change is over.
            position->flags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
            PostMessageW(window, WM_APP, 0, 0);
        }
        return 0;
    }
    case WM_SYSCOMMAND:
        // The system uses the low four bits of the command for itself, so they are masked out
        // before the comparison.
        if ((wParam & 0xFFF0) == SC_RESTORE) {
            PostMessageW(window, WM_APP, 0, 0);
            return 0;
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) PostMessageW(window, WM_APP, 0, 0);
        return 0;
    case WM_APP:
        // With no main form the request is dropped. A minimised form is restored; another is just
        // shown, which keeps a maximised one maximised.
        if (Form* main = application.mainForm()) {
            HWND form = main->handle();
            ShowWindow(form, IsIconic(form) ? SW_RESTORE : SW_SHOW);
            SetForegroundWindow(form);
        }
        return 0;
    default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace forms
