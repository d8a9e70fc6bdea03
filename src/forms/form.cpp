// Form: creating the window and its components, layout, showing (modally
// or not), focus. Its sizes, fonts and icons at its DPI are in dpi.cpp.
#include "forms/formsInternal.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "base/textRules.h"
#include "base/appError.h"
#include "base/winText.h"

namespace forms {

namespace {

const wchar_t* const formClassName = L"VarnoletForm";

// The widest a tooltip grows before it wraps, at 96 dpi.
constexpr int tooltipWidth = 600;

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
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = formClassName;
    windowClass.hIcon = LoadIconW(windowClass.hInstance, L"MAINICON");
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(windowClass.hInstance, L"MAINICON", IMAGE_ICON, 16, 16, 0));
    RegisterClassExW(&windowClass);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES |
                                                               ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    registered = true;
}

// ------------------------------------------------------------ control kinds

DWORD pushButtonStyle(const ComponentDef& def, const FormDef&)
{
    return def.defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

// An owner-drawn list box draws its rows through its draw handler.
// A list box with a row height or a draw handler of its own draws its rows
// (the handler may be given after creation; the style cannot).
DWORD listBoxStyle(const ComponentDef& def, const FormDef&)
{
    return def.onDrawItem || def.itemHeight > 0 ? LBS_OWNERDRAWFIXED | LBS_HASSTRINGS : 0;
}

// An image shows an icon unless its own style names another picture.
DWORD imageStyle(const ComponentDef& def, const FormDef&)
{
    return (def.style & SS_TYPEMASK) ? 0 : SS_ICON;
}

DWORD statusBarStyle(const ComponentDef&, const FormDef& form)
{
    return form.sizeable ? SBARS_SIZEGRIP : 0;
}

void setInitialCheck(HWND control, const ComponentDef& def)
{
    if (def.checked) SendMessageW(control, BM_SETCHECK, BST_CHECKED, 0);
}

// A check list is a report view with a check box on each row, chosen whole.
void setUpCheckList(HWND control, const ComponentDef&)
{
    // The check boxes' pictures are the list view's; which one a row shows
    // is asked of the component with its texts.
    const DWORD extended = LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT;
    SendMessageW(control, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
    SendMessageW(control, LVM_SETCALLBACKMASK, LVIS_STATEIMAGEMASK, 0);
}

// The status bar has one part, the whole width, showing the caption.
void setUpStatusBar(HWND control, const ComponentDef& def)
{
    int edge = -1;
    SendMessageW(control, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&edge));
    SendMessageW(control, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(toWide(def.caption).c_str()));
}

// How each kind of control is made: its window class, the styles every
// control of the kind has, those its definition or its window adds, the
// height added to the designed one (at 96 dpi), and what follows its
// creation. Fonts and row heights depend on the DPI: the form sets them.
struct ControlKind {
    Kind kind;
    const wchar_t* className;
    DWORD style = 0;
    DWORD exStyle = 0;
    DWORD (*extraStyle)(const ComponentDef& def, const FormDef& form) = nullptr;
    int extraHeight = 0;
    void (*afterCreate)(HWND control, const ComponentDef& def) = nullptr;
};

const ControlKind controlKinds[] = {
    {.kind = Kind::label, .className = L"STATIC", .style = SS_LEFT | SS_NOTIFY},
    {.kind = Kind::pushButton, .className = L"BUTTON", .style = WS_TABSTOP, .extraStyle = pushButtonStyle},
    {.kind = Kind::groupBox, .className = L"BUTTON", .style = BS_GROUPBOX},
    {.kind = Kind::checkBox, .className = L"BUTTON", .style = BS_AUTOCHECKBOX | WS_TABSTOP,
     .afterCreate = setInitialCheck},
    {.kind = Kind::radioButton, .className = L"BUTTON", .style = BS_AUTORADIOBUTTON | WS_TABSTOP,
     .afterCreate = setInitialCheck},
    {.kind = Kind::edit, .className = L"EDIT", .style = ES_AUTOHSCROLL | WS_TABSTOP, .exStyle = WS_EX_CLIENTEDGE},
    {.kind = Kind::memo, .className = L"EDIT",
     .style = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP, .exStyle = WS_EX_CLIENTEDGE},
    {.kind = Kind::listBox, .className = L"LISTBOX", .style = LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP,
     .exStyle = WS_EX_CLIENTEDGE, .extraStyle = listBoxStyle},
    {.kind = Kind::checkList, .className = WC_LISTVIEWW,
     .style = LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_TABSTOP,
     .exStyle = WS_EX_CLIENTEDGE, .afterCreate = setUpCheckList},
    // The extra height is the room for the drop-down list.
    {.kind = Kind::comboBox, .className = L"COMBOBOX", .style = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
     .extraHeight = 200},
    {.kind = Kind::image, .className = L"STATIC", .style = SS_REALSIZEIMAGE | SS_NOTIFY, .extraStyle = imageStyle},
    {.kind = Kind::panel, .className = L"STATIC", .style = SS_CENTER | SS_CENTERIMAGE, .exStyle = WS_EX_STATICEDGE},
    {.kind = Kind::statusBar, .className = STATUSCLASSNAMEW, .style = CCS_BOTTOM, .extraStyle = statusBarStyle,
     .afterCreate = setUpStatusBar},
    {.kind = Kind::progressBar, .className = PROGRESS_CLASSW, .style = PBS_SMOOTH},
};

// How a kind of control is made; null for menus and menu items.
const ControlKind* controlKind(Kind kind)
{
    for (const ControlKind& entry : controlKinds)
        if (entry.kind == kind) return &entry;
    return nullptr;
}

} // namespace

bool sameName(std::string_view a, std::string_view b)
{
    return equalIgnoringAsciiCase(a, b);
}

Form::Form(FormDef def, HWND owner) : def_(std::move(def))
{
    registerFormClass();
    Application& application = Application::instance();
    const bool first = application.mainForm() == nullptr;
    if (!owner) owner = application.handle();
    const DWORD style = def_.dialog ? (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME)
                                    : WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU |
                                          (def_.sizeable ? (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX) : 0);
    const DWORD exStyle = WS_EX_CONTROLPARENT | (first ? WS_EX_APPWINDOW : 0) | (def_.dialog ? WS_EX_DLGMODALFRAME : 0);
    handle_ = CreateWindowExW(exStyle, formClassName, toWide(def_.caption).c_str(), style, CW_USEDEFAULT,
                              CW_USEDEFAULT, def_.clientWidth, def_.clientHeight, owner, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    if (!handle_) return;
    application.addForm(*this);
    SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Form::windowProc));
    // The design is scaled to the DPI of the monitor the window is made on.
    dpi_ = windowDpi(handle_);
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(tahomaFont(8, false, false, dpi_)), FALSE);
    applyIcons();
    createComponents();

    // The designed client size, with the menu bar if there is one.
    const RECT frame = outerRectForClient(scaled(def_.clientWidth), scaled(def_.clientHeight), dpi_);
    SetWindowPos(handle_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client;
    GetClientRect(handle_, &client);
    layout(client.right, client.bottom);
}

Form::~Form()
{
    Application::instance().removeForm(*this);
    for (auto& component : components_) {
        if (component->icon_) DestroyIcon(component->icon_);
        if (component->bitmap_) DeleteObject(component->bitmap_);
    }
    if (handle_) {
        SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
        HMENU mainMenu = GetMenu(handle_);
        DestroyWindow(handle_);
        if (mainMenu) DestroyMenu(mainMenu); // normally gone with the window
    }
    for (HICON icon : windowIcons_)
        if (icon) DestroyIcon(icon);
    for (const auto& component : components_)
        if (component->kind() == Kind::popupMenu && component->menu_) DestroyMenu(component->menu_);
}

void Form::changeDpi(UINT dpi, const RECT& outer)
{
    if (dpi == 0) return;
    dpi_ = dpi;
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(tahomaFont(8, false, false, dpi_)), FALSE);
    for (auto& component : components_)
        if (component->handle_) applyDpiTo(*component);
    if (tooltip_) {
        SendMessageW(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(statusBarFont(dpi_)), FALSE);
        SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, scaled(tooltipWidth));
    }
    applyIcons();
    SetWindowPos(handle_, nullptr, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The size may be the same in pixels: lay out for the new DPI all the same.
    RECT client;
    GetClientRect(handle_, &client);
    layout(client.right, client.bottom);
    for (auto& component : components_) runShowingErrors([&] { component->reloadPicture(); });
    RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void Form::createComponents()
{
    for (auto& def : def_.components) components_.emplace_back(new Component(*this, def));
    for (auto& component : components_)
        if (!component->def_.parent.empty()) {
            for (auto& other : components_)
                if (other->def_.name == component->def_.parent) component->parent_ = other.get();
        }

    // Menus: every item with items below it carries a submenu.
    for (auto& component : components_) {
        if (!isMenuKind(component->kind())) continue;
        if (component->kind() == Kind::mainMenu) component->menu_ = CreateMenu();
        if (component->kind() == Kind::popupMenu) component->menu_ = CreatePopupMenu();
        if (component->kind() == Kind::menuItem) {
            component->commandId_ = nextCommandId_++;
            for (auto& other : components_)
                if (other->parent_ == component.get()) {
                    component->menu_ = CreatePopupMenu();
                    break;
                }
        }
    }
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
    std::function<void(Component*)> addChildren = [&](Component* parent) {
        std::vector<Component*> children;
        for (auto& component : components_)
            if (!isMenuKind(component->kind()) && component->parent_ == parent) children.push_back(component.get());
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
    for (Component* component : order) createControl(*component);
}

void Form::createControl(Component& component)
{
    const ComponentDef& def = component.def_;
    const ControlKind* kind = controlKind(def.kind);
    if (!kind) return;
    DWORD style = WS_CHILD | (def.visible ? WS_VISIBLE : 0) | (def.enabled ? 0 : WS_DISABLED) | kind->style;
    if (kind->extraStyle) style |= kind->extraStyle(def, def_);
    if (def.tabOrder < 0) style &= ~static_cast<DWORD>(WS_TABSTOP);
    style |= def.style;

    int left = def.left, top = def.top;
    for (Component* parent = component.parent_; parent; parent = parent->parent_) {
        left += parent->def_.left;
        top += parent->def_.top;
    }
    component.designRect_ = {left, top, left + def.width, top + def.height};
    component.designDpi_ = 96;
    component.commandId_ = nextCommandId_++;
    const RECT rect = scaledDesign(component);
    component.handle_ = CreateWindowExW(kind->exStyle, kind->className, toWide(def.caption).c_str(), style, rect.left,
                                        rect.top, rect.right - rect.left,
                                        rect.bottom - rect.top + scaled(kind->extraHeight), handle_,
                                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(component.commandId_)),
                                        GetModuleHandleW(nullptr), nullptr);
    if (!component.handle_) return;
    applyDpiTo(component);
    if (kind->afterCreate) kind->afterCreate(component.handle_, def);
}

// Moves the anchored controls for a new client size: each keeps its
// distance to the anchored edges of its parent, as designed and scaled to
// the window's DPI.
void Form::layout(int clientWidth, int clientHeight)
{
    const int dx = clientWidth - scaled(def_.clientWidth);
    const int dy = clientHeight - scaled(def_.clientHeight);
    std::vector<std::pair<Component*, RECT>> placed;
    auto growthOf = [&](Component* parent) -> std::pair<int, int> {
        if (!parent) return {dx, dy};
        const RECT design = scaledDesign(*parent);
        for (auto& [component, rect] : placed)
            if (component == parent)
                return {(rect.right - rect.left) - (design.right - design.left),
                        (rect.bottom - rect.top) - (design.bottom - design.top)};
        return {0, 0};
    };
    auto originShift = [&](Component* parent) -> std::pair<int, int> {
        if (!parent) return {0, 0};
        const RECT design = scaledDesign(*parent);
        for (auto& [component, rect] : placed)
            if (component == parent) return {rect.left - design.left, rect.top - design.top};
        return {0, 0};
    };
    HDWP positions = BeginDeferWindowPos(static_cast<int>(components_.size()));
    for (auto& component : components_) {
        if (!component->handle_) continue;
        if (component->kind() == Kind::statusBar) {
            SendMessageW(component->handle_, WM_SIZE, 0, 0);
            continue;
        }
        const auto [gx, gy] = growthOf(component->parent_);
        const auto [ox, oy] = originShift(component->parent_);
        const unsigned anchors = component->def_.anchors;
        RECT rect = scaledDesign(*component);
        OffsetRect(&rect, ox, oy);
        if (anchors & anchorRight) {
            if (anchors & anchorLeft) rect.right += gx;
            else OffsetRect(&rect, gx, 0);
        }
        if (anchors & anchorBottom) {
            if (anchors & anchorTop) rect.bottom += gy;
            else OffsetRect(&rect, 0, gy);
        }
        placed.emplace_back(component.get(), rect);
        const int height = rect.bottom - rect.top + scaled(controlKind(component->kind())->extraHeight);
        if (positions)
            positions = DeferWindowPos(positions, component->handle_, nullptr, rect.left, rect.top,
                                       rect.right - rect.left, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (positions) EndDeferWindowPos(positions);
    // A disabled control's hint covers the area where it is now.
    for (auto& component : components_)
        if (!component->def_.hint.empty()) component->updateTooltip();
}

std::string Form::title() const
{
    return toUtf8(windowText(handle_));
}

void Form::setTitle(std::string_view title)
{
    SetWindowTextW(handle_, toWide(title).c_str());
}

Component* Form::findComponent(std::string_view name) const
{
    for (const auto& component : components_)
        if (sameName(component->name(), name)) return component.get();
    return nullptr;
}

Component& Form::component(std::string_view name) const
{
    Component* found = findComponent(name);
    if (!found) throw AppError("no component " + std::string(name) + " in " + def_.name);
    return *found;
}

Component* Form::componentByHandle(HWND handle) const
{
    for (const auto& component : components_)
        if (component->handle_ == handle) return component.get();
    return nullptr;
}

void Form::show()
{
    if (std::exchange(menuBarChanged_, false)) DrawMenuBar(handle_);
    ShowWindow(handle_, SW_SHOW);
}

void Form::hide()
{
    ShowWindow(handle_, SW_HIDE);
}

void Form::focusControl(Component& component)
{
    savedFocus_ = component.handle();
    SetFocus(component.handle());
}

UINT focusCheckMessage()
{
    static const UINT message = RegisterWindowMessageW(L"VarnoletFocusCheck");
    return message;
}

namespace {

// A control that can hold the focus: shown (with its parents) and enabled.
bool canHoldFocus(HWND control)
{
    return control && IsWindowVisible(control) && IsWindowEnabled(control);
}

// The rows of a list box or a check list; -1 for other kinds.
LRESULT rowCount(const Component& component)
{
    if (component.kind() == Kind::listBox) return SendMessageW(component.handle(), LB_GETCOUNT, 0, 0);
    if (component.kind() == Kind::checkList) return SendMessageW(component.handle(), LVM_GETITEMCOUNT, 0, 0);
    return -1;
}

} // namespace

HWND Form::fallbackFocus() const
{
    if (!def_.preferredFocus.empty())
        if (const Component* preferred = findComponent(def_.preferredFocus);
            preferred && canHoldFocus(preferred->handle()) && rowCount(*preferred) != 0)
            return preferred->handle();
    HWND first = GetNextDlgTabItem(handle_, nullptr, FALSE);
    return canHoldFocus(first) && IsChild(handle_, first) ? first : nullptr;
}

void Form::keepFocusUsable()
{
    // Only the active window's focus is its own to give; another window's
    // (a dialog over this one) is left alone.
    if (!handle_ || GetActiveWindow() != handle_ || !IsWindowEnabled(handle_) || IsIconic(handle_)) return;
    HWND focus = GetFocus();
    if (focus && focus != handle_ && (!IsChild(handle_, focus) || canHoldFocus(focus))) return;
    if (HWND target = fallbackFocus()) SetFocus(target);
}

// Several controls are often disabled in one go: the focus is looked at
// once, when they all are.
void Form::askFocusCheck()
{
    if (focusCheckPosted_ || !handle_) return;
    focusCheckPosted_ = PostMessageW(handle_, focusCheckMessage(), 0, 0) != FALSE;
}

void Form::setOuterWidth(int width)
{
    RECT frame;
    GetWindowRect(handle_, &frame);
    SetWindowPos(handle_, nullptr, 0, 0, width, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

ModalResult Form::showModal()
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
            const int left = std::max(0L, owner.left + ((owner.right - owner.left) - width) / 2);
            const int top = std::max(0L, owner.top + ((owner.bottom - owner.top) - height) / 2);
            SetWindowPos(handle_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    shownBefore_ = true;

    // Every other enabled window of the program waits for this one.
    std::vector<HWND> disabled;
    for (Form* other : application.forms())
        if (other != this && IsWindowVisible(other->handle()) && IsWindowEnabled(other->handle())) {
            EnableWindow(other->handle(), FALSE);
            disabled.push_back(other->handle());
        }
    modal_ = true;
    modalResult_ = ModalResult::none;
    ShowWindow(handle_, SW_SHOW);
    SetForegroundWindow(handle_);
    if (modalHook()) PostMessageW(handle_, modalShownMessage, 0, 0);

    // The loop serves the application's watched handles too, so that the
    // windows behind the dialog stay live.
    MSG message;
    bool quit = false;
    while (modal_ && !quit) {
        application.waitForWork();
        while (modal_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(message.wParam));
                quit = true;
                break;
            }
            if (application.translate(message)) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    modal_ = false;
    for (HWND window : disabled) EnableWindow(window, TRUE);
    ShowWindow(handle_, SW_HIDE);
    if (!disabled.empty() && IsWindowVisible(disabled.front())) SetActiveWindow(disabled.front());
    return modalResult_;
}

void Form::close(ModalResult result)
{
    if (modal_) {
        modal_ = false;
        modalResult_ = result;
    } else {
        hide();
    }
    PostMessageW(handle_, WM_NULL, 0, 0); // wakes the modal loop
}

HWND Form::tooltip()
{
    if (!tooltip_ && handle_) {
        tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, handle_, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
        SendMessageW(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(statusBarFont(dpi_)), FALSE);
        SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, scaled(tooltipWidth));
    }
    if (tooltip_ && !hintsMade_) {
        hintsMade_ = true;
        for (auto& component : components_) component->updateTooltip();
    }
    return tooltip_;
}

} // namespace forms
