#include "forms/forms.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <exception>

#include "app/winText.h"

namespace forms {

namespace {

const wchar_t* const formClassName = L"VarnoletForm";

std::string& titleStore()
{
    static std::string title = "Varnolet";
    return title;
}

std::function<void(const std::string&)>& errorSink()
{
    static std::function<void(const std::string&)> sink;
    return sink;
}

char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isMenuKind(Kind kind)
{
    return kind == Kind::mainMenu || kind == Kind::popupMenu || kind == Kind::menuItem;
}

bool isContainer(Kind kind)
{
    return kind == Kind::groupBox || kind == Kind::panel;
}

std::wstring windowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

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
    RegisterClassExW(&windowClass);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    registered = true;
}

} // namespace

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    return true;
}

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

void setErrorSink(std::function<void(const std::string& text)> sink)
{
    errorSink() = std::move(sink);
}

std::string errorBoxText(std::string_view text)
{
    std::string result(text);
    if (!result.empty() && static_cast<unsigned char>(result.back()) > static_cast<unsigned char>('.')) result += '.';
    return result;
}

void showError(const std::string& text)
{
    const std::string shown = errorBoxText(text);
    if (errorSink()) {
        errorSink()(shown);
        return;
    }
    MessageBoxW(GetActiveWindow(), toWide(shown).c_str(), toWide(applicationTitle()).c_str(),
                MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

// ---------------------------------------------------------------- Component

HMENU Component::containingMenu() const
{
    return parent_ ? parent_->menu_ : nullptr;
}

std::string Component::caption() const
{
    if (isMenuKind(kind())) return def_.caption;
    if (kind() == Kind::statusBar) {
        const auto length = LOWORD(SendMessageW(handle_, SB_GETTEXTLENGTHW, 0, 0));
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        SendMessageW(handle_, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text.data()));
        text.resize(length);
        return toUtf8(text);
    }
    return handle_ ? toUtf8(windowText(handle_)) : std::string{};
}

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

bool Component::visible() const
{
    if (kind() == Kind::menuItem) return menuVisible_;
    return handle_ ? (GetWindowLongW(handle_, GWL_STYLE) & WS_VISIBLE) != 0 : def_.visible;
}

void Component::setVisible(bool visible)
{
    def_.visible = visible;
    if (handle_) {
        ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
    } else if (kind() == Kind::menuItem && visible != menuVisible_) {
        if (visible) {
            menuVisible_ = true;
            insertMenuItem();
        } else {
            RemoveMenu(containingMenu(), commandId_, MF_BYCOMMAND);
            menuVisible_ = false;
        }
        if (HWND window = form_.handle(); window && GetMenu(window)) DrawMenuBar(window);
    }
}

bool Component::checked() const
{
    if (kind() == Kind::checkBox || kind() == Kind::radioButton)
        return SendMessageW(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED;
    return def_.checked;
}

void Component::setChecked(bool checked)
{
    def_.checked = checked;
    if (kind() == Kind::checkBox || kind() == Kind::radioButton)
        SendMessageW(handle_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    else if (kind() == Kind::menuItem)
        updateMenuItem();
}

// Puts a visible menu item into its menu, after the visible items that
// stand before it in the table.
void Component::insertMenuItem()
{
    UINT position = 0;
    for (const auto& other : form_.components()) {
        if (other.get() == this) break;
        if (other->kind() == Kind::menuItem && other->parent_ == parent_ && other->menuVisible_) ++position;
    }
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_ID | MIIM_FTYPE;
    item.wID = commandId_;
    if (menu_) {
        item.fMask |= MIIM_SUBMENU;
        item.hSubMenu = menu_;
    }
    InsertMenuItemW(containingMenu(), position, TRUE, &item);
    updateMenuItem();
}

void Component::updateMenuItem()
{
    if (!menuVisible_ || !containingMenu()) return;
    const bool separator = def_.caption == "-";
    std::wstring text = toWide(def_.caption);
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
    registerFormClass();
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN |
                        (def_.sizeable ? (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX) : 0);
    handle_ = CreateWindowExW(WS_EX_CONTROLPARENT, formClassName, toWide(def_.caption).c_str(), style, CW_USEDEFAULT,
                              CW_USEDEFAULT, def_.clientWidth, def_.clientHeight, owner, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    if (!handle_) return;
    SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Form::windowProc));
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(defaultFont()), FALSE);
    createComponents();

    // The designed client size, with the menu bar if there is one.
    RECT frame{0, 0, def_.clientWidth, def_.clientHeight};
    AdjustWindowRectEx(&frame, style, GetMenu(handle_) != nullptr, WS_EX_CONTROLPARENT);
    SetWindowPos(handle_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client;
    GetClientRect(handle_, &client);
    layout(client.right, client.bottom);
}

Form::~Form()
{
    if (handle_) {
        SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
        HMENU mainMenu = GetMenu(handle_);
        DestroyWindow(handle_);
        if (mainMenu) DestroyMenu(mainMenu); // normally gone with the window
    }
    for (const auto& component : components_)
        if (component->kind() == Kind::popupMenu && component->menu_) DestroyMenu(component->menu_);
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
    const wchar_t* className = L"STATIC";
    DWORD style = WS_CHILD | (def.visible ? WS_VISIBLE : 0) | (def.enabled ? 0 : WS_DISABLED);
    DWORD exStyle = 0;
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
        exStyle |= WS_EX_CLIENTEDGE;
        break;
    case Kind::comboBox:
        className = L"COMBOBOX";
        style |= CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
        height += 200; // room for the drop-down list
        break;
    case Kind::image: style |= SS_ICON | SS_CENTERIMAGE; break;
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
    if (def.tabOrder < 0) style &= ~static_cast<DWORD>(WS_TABSTOP);
    style |= def.style;

    int left = def.left, top = def.top;
    for (Component* parent = component.parent_; parent; parent = parent->parent_) {
        left += parent->def_.left;
        top += parent->def_.top;
    }
    component.designRect_ = {left, top, left + def.width, top + def.height};
    component.commandId_ = nextCommandId_++;
    component.handle_ = CreateWindowExW(exStyle, className, toWide(def.caption).c_str(), style, left, top, def.width,
                                        height, handle_, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(component.commandId_)),
                                        GetModuleHandleW(nullptr), nullptr);
    if (!component.handle_) return;
    SendMessageW(component.handle_, WM_SETFONT, reinterpret_cast<WPARAM>(defaultFont()), FALSE);
    if (def.kind == Kind::statusBar) {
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
    const int dx = clientWidth - def_.clientWidth;
    const int dy = clientHeight - def_.clientHeight;
    std::vector<std::pair<Component*, RECT>> placed;
    auto growthOf = [&](Component* parent) -> std::pair<int, int> {
        if (!parent) return {dx, dy};
        for (auto& [component, rect] : placed)
            if (component == parent)
                return {(rect.right - rect.left) - (parent->designRect_.right - parent->designRect_.left),
                        (rect.bottom - rect.top) - (parent->designRect_.bottom - parent->designRect_.top)};
        return {0, 0};
    };
    auto originShift = [&](Component* parent) -> std::pair<int, int> {
        for (auto& [component, rect] : placed)
            if (component == parent) return {rect.left - parent->designRect_.left, rect.top - parent->designRect_.top};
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
        RECT rect = component->designRect_;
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
        int height = rect.bottom - rect.top;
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

Component* Form::findComponent(std::string_view name) const
{
    for (const auto& component : components_)
        if (sameName(component->name(), name)) return component.get();
    return nullptr;
}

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

bool Form::handleMessage(UINT, WPARAM, LPARAM, LRESULT&)
{
    return false;
}

// No exception leaves a handler: the error box shows it and the program goes on.
void Form::click(Component& component)
{
    if (!component.onClick) return;
    try {
        component.onClick(component);
    } catch (const std::exception& error) {
        showError(error.what());
    } catch (...) {
        showError("Unknown error");
    }
}

LRESULT CALLBACK Form::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form) return DefWindowProcW(window, message, wParam, lParam);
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

LRESULT Form::dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: {
        const UINT code = HIWORD(wParam);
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
        const bool clicked = ((kind == Kind::pushButton || kind == Kind::checkBox || kind == Kind::radioButton) &&
                              code == BN_CLICKED) ||
                             (kind == Kind::listBox && code == LBN_SELCHANGE) ||
                             (kind == Kind::comboBox && code == CBN_SELCHANGE) ||
                             ((kind == Kind::label || kind == Kind::image) && code == STN_CLICKED);
        if (clicked) click(*component);
        return 0;
    }
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) layout(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_CLOSE:
        hide();
        return 0;
    default: break;
    }
    return DefWindowProcW(handle_, message, wParam, lParam);
}

} // namespace forms
