// The small form library: windows described by tables of named components,
// created as real Win32 windows and controls. A window finds its components
// by name, which is what language files rely on. Knows nothing of any one
// window of the program.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace forms {

// The exact kind of a component. Kinds are distinct even where the system
// builds one from another's window class (a radio button is no check box).
enum class Kind {
    label,
    pushButton,
    groupBox,
    checkBox,
    radioButton,
    edit,
    memo,
    listBox,
    comboBox,
    image,
    panel,
    statusBar,
    mainMenu,
    popupMenu,
    menuItem,
};

// Which edges of its parent a control keeps its distance to when the
// window is resized; left and right together stretch it.
enum Anchor : unsigned { anchorLeft = 1, anchorTop = 2, anchorRight = 4, anchorBottom = 8 };

class Component;
class Form;
using Handler = std::function<void(Component& sender)>;

struct ComponentDef {
    std::string name;
    Kind kind = Kind::label;
    // The containing component: a group box or panel for controls (positions
    // are relative to it), a menu or a menu item for menu items; empty for
    // the window itself.
    std::string parent;
    int left = 0, top = 0, width = 0, height = 0;
    unsigned anchors = anchorLeft | anchorTop;
    std::string caption;
    // Position in the tab order among the controls of the same parent; -1
    // keeps the control out of it.
    int tabOrder = -1;
    bool visible = true;
    bool enabled = true;
    bool defaultButton = false;
    bool checked = false;
    // Shown beside a menu item's caption, such as "F5" or "Del".
    std::string shortcut;
    // Extra window styles for the control (LBS_SORT, SS_CENTER, ...).
    DWORD style = 0;
    Handler onClick;
};

struct FormDef {
    std::string name;
    std::string caption;
    int clientWidth = 0;
    int clientHeight = 0;
    bool sizeable = false;
    std::vector<ComponentDef> components;
};

class Component {
public:
    const std::string& name() const { return def_.name; }
    Kind kind() const { return def_.kind; }
    Form& form() const { return form_; }
    Component* parent() const { return parent_; }

    // The control's window; null for menus and menu items.
    HWND handle() const { return handle_; }
    // A menu's own menu; for a menu item with items of its own, its submenu.
    HMENU menu() const { return menu_; }
    // A menu item's command identifier.
    UINT commandId() const { return commandId_; }

    // For menu items without the shortcut text; "-" is a separator.
    std::string caption() const;
    void setCaption(std::string_view caption);
    bool enabled() const;
    void setEnabled(bool enabled);
    bool visible() const;
    void setVisible(bool visible);
    bool checked() const;
    void setChecked(bool checked);

    Handler onClick;

private:
    friend class Form;
    Component(Form& form, ComponentDef def) : onClick(def.onClick), form_(form), def_(std::move(def)) {}
    HMENU containingMenu() const;
    void insertMenuItem();
    void updateMenuItem();

    Form& form_;
    ComponentDef def_;
    Component* parent_ = nullptr;
    HWND handle_ = nullptr;
    HMENU menu_ = nullptr;
    UINT commandId_ = 0;
    RECT designRect_{}; // position in the window's client area as designed
    bool menuVisible_ = true;
};

class Form {
public:
    // Creates the window, hidden, and every component of the table.
    explicit Form(FormDef def, HWND owner = nullptr);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    const std::string& name() const { return def_.name; }
    HWND handle() const { return handle_; }
    std::string title() const;
    void setTitle(std::string_view title);

    // The component of that name, compared without regard to ASCII case.
    Component* findComponent(std::string_view name) const;
    Component* componentByHandle(HWND handle) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    void show();
    void hide();

protected:
    // A window may take a message before the library does; returns true
    // when it handled it, with the result in result.
    virtual bool handleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void createComponents();
    void createControl(Component& component);
    void layout(int clientWidth, int clientHeight);
    void click(Component& component);

    FormDef def_;
    HWND handle_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    UINT nextCommandId_ = 100;
};

// The font of every control: Tahoma at 8 points.
HFONT defaultFont();

// Shows an error raised in a handler: the application's title as caption,
// a stop icon and OK, with a full stop added when the text's last
// character sorts after ".". Tests may take the texts instead.
void showError(const std::string& text);
void setApplicationTitle(std::string_view title);
const std::string& applicationTitle();
void setErrorSink(std::function<void(const std::string& text)> sink);
// The text as the error box shows it.
std::string errorBoxText(std::string_view text);

// Compares names without regard to ASCII case.
bool sameName(std::string_view a, std::string_view b);

} // namespace forms
