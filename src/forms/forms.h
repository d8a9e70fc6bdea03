// The small form library: windows described by tables of named components,
// created as real Win32 windows and controls. A window finds its components
// by name, which is what language files rely on. Knows nothing of any one
// window of the program.
//
// Tables are designed at 96 dots per inch: positions, sizes, fonts and row
// heights are scaled to the window's DPI when it is created and again when it
// moves to a monitor of another DPI. Code that reads or sets bounds at run
// time works in the window's pixels.
#pragma once

#include <windows.h>

#include <functional>
#include <initializer_list>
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
    // Rows of texts in columns, each row with a check box the user ticks.
    checkList,
    comboBox,
    image,
    panel,
    statusBar,
    // How much of a long task is done.
    progressBar,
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
// A character typed into a control; setting it to 0 swallows it.
using KeyPressHandler = std::function<void(Component& sender, wchar_t& key)>;
// A key released in a control, after the control has had it.
using KeyUpHandler = std::function<void(Component& sender, WORD virtualKey)>;
// Draws one row of an owner-drawn list box. The surface is prepared: the
// list's font, the fill as background colour (highlight when selected) and
// the matching text colour.
using DrawItemHandler =
    std::function<void(Component& sender, int index, const RECT& rect, bool selected, HDC dc)>;
// Makes the picture of an image for its size in the window's pixels; run
// again when that size changes with the window's DPI.
using IconLoader = std::function<HICON(int width, int height)>;
using BitmapLoader = std::function<HBITMAP(int width, int height)>;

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
    // Shown in a tooltip while showHint is on.
    std::string hint;
    bool showHint = false;
    // A list box's popup menu, opened on a context-menu request; its items'
    // shortcuts act only while that control has the focus.
    std::string popupMenu;
    // Row height of an owner-drawn list box.
    int itemHeight = 0;
    // A font of its own (points, Tahoma), colours of its own; a transparent
    // label lets what lies under it show through.
    int fontSize = 0;
    bool bold = false;
    COLORREF textColor = CLR_INVALID;
    COLORREF backColor = CLR_INVALID;
    bool transparent = false;
    Handler onClick;
    // The text of an edit changed, or a check box of a check list's row.
    Handler onChange;
    KeyPressHandler onKeyPress;
    KeyUpHandler onKeyUp;
    DrawItemHandler onDrawItem;
    // Runs before the popup menu opens.
    Handler onContextPopup;
};

struct FormDef {
    std::string name;
    std::string caption;
    int clientWidth = 0;
    int clientHeight = 0;
    bool sizeable = false;
    // The smallest outer size the user can give the window; 0 for none.
    int minWidth = 0;
    int minHeight = 0;
    // A modal dialog: fixed dialog frame, only the close box; centred over
    // the main window the first time it is shown, later where it was.
    bool dialog = false;
    // The control that takes the focus when the focused one is disabled or
    // hidden, while it is visible and enabled (a list only while it has
    // rows); else the first visible, enabled tab stop does.
    std::string preferredFocus;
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

    // A menu item's shortcut text ("F5", "Ctrl+S", "Del"); empty for none.
    const std::string& shortcut() const { return def_.shortcut; }
    void setShortcut(std::string_view shortcut);

    const std::string& hint() const { return def_.hint; }
    void setHint(std::string_view hint);
    bool showHint() const { return def_.showHint; }
    void setShowHint(bool show);

    // The link look of a label: a text colour (CLR_INVALID for the system's
    // window-text colour), underlining and the hand pointer.
    void setLinkLook(bool link);
    bool linkLook() const { return link_; }

    // The icon an image shows; the image owns it and destroys the one it
    // showed before. Null clears the picture.
    void setIcon(HICON icon);
    HICON icon() const { return icon_; }
    // An icon made for the image's size now and at every change of DPI. An
    // error of the loader leaves the picture as it was.
    void showIcon(IconLoader loader);

    // The picture of an image made for bitmaps (SS_BITMAP); owned as icons are.
    void setBitmap(HBITMAP bitmap);
    HBITMAP bitmap() const { return bitmap_; }
    void showBitmap(BitmapLoader loader);

    // The entries of a drop-down list: it places an added entry in its own
    // order and tells where; -1 for no selection.
    void clearItems();
    int addItem(std::string_view text);
    int itemIndex() const;
    void setItemIndex(int index);
    int itemCount() const;
    std::string itemText(int index) const;

    // The columns of a check list: a header and a width of the design (96
    // dpi) each, scaled to the window's DPI.
    void setColumns(const std::vector<std::pair<std::string, int>>& columns);
    // Its rows: a text per column and the check box. The list keeps them
    // itself and the control asks for what it draws, so that many rows are
    // set in one go (setRows) in no more time than a few.
    void clearRows();
    void setRows(std::vector<std::vector<std::string>> texts, bool checked);
    // Rows whose texts are asked of the source only when shown (and by
    // rowText): setting them costs nothing per row.
    using RowSource = std::function<std::string(size_t row, size_t column)>;
    void setRows(size_t count, RowSource source, bool checked);
    int rowCount() const;
    std::string rowText(int row, int column) const;
    bool rowChecked(int row) const;
    void setRowChecked(int row, bool checked);

    // A progress bar's position: done of total.
    void setProgress(size_t done, size_t total);
    size_t progress() const;

    // Position and size inside the window's client area, in its pixels.
    RECT bounds() const;
    void setBounds(int left, int top, int width, int height);
    // Sizes a label to its text: the longest line's width, all lines' height.
    void autoSize();

    Handler onClick;
    Handler onChange;
    KeyPressHandler onKeyPress;
    KeyUpHandler onKeyUp;
    DrawItemHandler onDrawItem;
    Handler onContextPopup;

private:
    friend class Form;
    friend struct FormMessages;
    Component(Form& form, ComponentDef def)
        : onClick(def.onClick), onChange(def.onChange), onKeyPress(def.onKeyPress), onKeyUp(def.onKeyUp), onDrawItem(def.onDrawItem),
          onContextPopup(def.onContextPopup), form_(form), def_(std::move(def))
    {
    }
    void updateTooltip();
    void replaceIcon(HICON icon);
    void replaceBitmap(HBITMAP bitmap);
    void reloadPicture();
    HMENU containingMenu() const;
    void insertMenuItem();
    void updateMenuItem();
    void redrawMenuBar();
    // A check list's column widths for the window's DPI.
    void scaleColumns(UINT dpi);

    Form& form_;
    ComponentDef def_;
    Component* parent_ = nullptr;
    HWND handle_ = nullptr;
    HMENU menu_ = nullptr;
    UINT commandId_ = 0;
    // Position in the window's client area as designed, at designDpi_: the
    // table's 96, or the window's DPI when setBounds placed it.
    RECT designRect_{};
    UINT designDpi_ = 96;
    bool menuVisible_ = true;
    bool link_ = false;
    // The hint as the tooltip holds it now: on the control, over the area
    // it covers in the window (while disabled), or none; its text and area.
    enum class TipTool { none, control, area };
    TipTool tipTool_ = TipTool::none;
    std::wstring tipText_;
    RECT tipArea_{};
    HICON icon_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    IconLoader iconLoader_;
    BitmapLoader bitmapLoader_;
    // A check list's column widths at 96 dpi, its rows' texts (as the
    // control asks for them) and check boxes.
    std::vector<int> columnWidths_;
    std::vector<std::vector<std::wstring>> rowTexts_;
    RowSource rowSource_;
    std::vector<bool> rowChecks_;
    // The text of a row's cell, from the rows set or their source.
    std::wstring cellText(size_t row, size_t column) const;
    // Flips a row's check box as a click or the space bar does.
    void toggleRow(int row);
    // Type-ahead of a list box.
    std::wstring typedPrefix_;
    DWORD lastTyped_ = 0;
};

// How a modal showing ended: the dialog's own answer.
enum class ModalResult { none, ok, cancel, yes, no };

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
    // The same where the window is built: a name that it lacks is the
    // program's own fault, thrown (AppError) when the window is made.
    Component& component(std::string_view name) const;
    Component* componentByHandle(HWND handle) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    void show();
    void hide();

    // Shows the window modally: the other windows are disabled and a nested
    // message loop runs until close() or the close box ends it. Answers the
    // result that close() was given (none for the close box).
    ModalResult showModal();
    // Ends the modal showing with that result (or hides the window).
    void close(ModalResult result = ModalResult::none);
    bool isModal() const { return modal_; }
    // The outer width, frame included, in pixels.
    void setOuterWidth(int width);

    // The window's dots per inch, and a length of the design (96 dpi) in
    // the window's pixels.
    UINT dpi() const { return dpi_; }
    int scaled(int designLength) const;
    // Gives a control the focus, now or when the window is next activated.
    void focusControl(Component& component);
    // While the window is active, a focus lost to a disabled or hidden
    // control (or to none) goes to the preferred control, else to the first
    // visible, enabled tab stop. Disabling or hiding the focused control
    // asks for this once the handler that did it has returned.
    void keepFocusUsable();

    // Keyboard handling before the message reaches its control: menu
    // shortcuts (a popup menu's only while its control has the focus),
    // Enter to the focused button or else the first enabled default button,
    // Escape and typed characters to the control's key handlers, type-ahead
    // in list boxes, key releases after the control. True when consumed.
    bool preTranslate(MSG& message);

    // Events of the window itself.
    std::function<void()> onMouseActivate;
    // Runs on every request to close; returning false keeps the window open.
    std::function<bool()> onCloseQuery;
    std::function<void()> onClose;
    // Runs each time the window is about to appear.
    std::function<void()> onShow;

    // The window's tooltip control with every hint in it, made when first
    // needed: when the pointer first comes over the window (the start makes
    // no tooltip), or when asked for.
    HWND tooltip();
    bool hintsMade() const { return hintsMade_; }

    // Selects the row of a list box as a user would: the click handler runs.
    void selectRow(Component& listBox, int index);

protected:
    // A window may take a message before the library does; returns true
    // when it handled it, with the result in result.
    virtual bool handleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
    friend class Component;
    friend struct FormMessages;
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void createComponents();
    void createControl(Component& component);
    void layout(int clientWidth, int clientHeight);
    // The designed rectangle of a component in the window's pixels.
    RECT scaledDesign(const Component& component) const;
    HFONT fontOf(const Component& component) const;
    int rowHeight(const Component& listBox) const;
    void applyDpiTo(Component& component);
    void applyIcons();
    // Moves to another DPI: fonts, row heights, pictures, the given outer
    // rectangle and the layout.
    void changeDpi(UINT dpi, const RECT& outer);
    RECT outerRectForClient(int clientWidth, int clientHeight, UINT dpi) const;
    // The smallest outer size the user can give the window at its DPI.
    SIZE minimumSize() const;
    // A command (a push button or a menu item) clicked: it does nothing
    // while another command of this window still runs, as one does while
    // its dialog, message box or menu is open.
    void click(Component& component);
    void click(Component& component, const Handler& handler);
    // The control the focus goes to when it has none to keep; null for none.
    HWND fallbackFocus() const;
    void askFocusCheck();
    bool runShortcut(WORD key, Component* focused);
    bool enterOrEscape(WORD key, Component* focused);
    Component* defaultButton() const;
    void typeAhead(Component& listBox, wchar_t key);

    FormDef def_;
    HWND handle_ = nullptr;
    UINT dpi_ = 96;
    std::vector<std::unique_ptr<Component>> components_;
    UINT nextCommandId_ = 100;
    HWND tooltip_ = nullptr;
    bool hintsMade_ = false;
    HWND savedFocus_ = nullptr;
    HICON windowIcons_[2] = {}; // small and big, at the window's DPI
    bool modal_ = false;
    ModalResult modalResult_ = ModalResult::none;
    bool shownBefore_ = false;
    // One of this window's commands is running (in a nested loop when
    // another arrives).
    bool commandRunning_ = false;
    // A check of the focus is posted and not yet handled.
    bool focusCheckPosted_ = false;
    // The menu bar's items changed while the window was hidden: it is laid
    // out again once, when the window shows.
    bool menuBarChanged_ = false;
};

// Tests act on a modal window once it shows (click a button, read it), as a
// person would; the hook runs inside the modal loop.
void setModalHook(std::function<void(Form& form)> hook);

// The application: its hidden window (the rendezvous of instances), title,
// message loop and the forms it routes keyboard messages to.
class Application {
public:
    static Application& instance();
    // Creates the hidden application window; its title is the application title.
    void initialize();
    HWND handle() const { return handle_; }
    void setTitle(std::string_view title);
    // The first form created becomes the main form; closing it ends the loop.
    Form* mainForm() const { return mainForm_; }
    void addForm(Form& form);
    void removeForm(Form& form);
    Form* formOf(HWND window) const;
    const std::vector<Form*>& forms() const { return forms_; }
    // The program's keyboard handling for one message; true when consumed.
    // The message filter, when set, looks at every message first.
    bool translate(MSG& message);
    // Sees each message that one of the program's loops takes, before it is
    // handled; returns true to consume it.
    std::function<bool(const MSG& message)> messageFilter;

    // Calls the handler on this thread each time the kernel object is
    // signalled (an auto-reset event, say), from whatever message loop runs
    // then: the program's and its modal forms' wait on the handles, and
    // while a loop that is not ours runs (a message box's, a system
    // dialog's, a menu's: see ForeignLoop) a short timer looks at them. The
    // handle stays the caller's; unwatch it before closing it.
    void watch(HANDLE handle, std::function<void()> onSignalled);
    void unwatch(HANDLE handle);
    // Runs the handlers of the watched handles that are signalled now.
    void serveWatched();
    // Waits until a message arrives or a watched handle is signalled, and
    // serves the handle; returns when there may be messages to handle.
    void waitForWork();

    // Marks the run of a loop that is not ours, such as MessageBox or the
    // system's file dialogs: meanwhile watched handles are looked at every
    // 100 ms from a timer, which every loop dispatches.
    class ForeignLoop {
    public:
        ForeignLoop();
        ~ForeignLoop();
        ForeignLoop(const ForeignLoop&) = delete;
        ForeignLoop& operator=(const ForeignLoop&) = delete;
    };
    void enterForeignLoop();
    void leaveForeignLoop();

    // Runs the message loop until terminate() is asked for.
    void run();
    // Handles every pending message, then returns.
    void processMessages();
    void terminate();
    bool terminated() const { return terminated_; }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND handle_ = nullptr;
    Form* mainForm_ = nullptr;
    std::vector<Form*> forms_;
    bool terminated_ = false;
    std::vector<std::pair<HANDLE, std::function<void()>>> watched_;
    int foreignLoops_ = 0;
    UINT_PTR foreignTimer_ = 0;
    static void CALLBACK foreignLoopTimer(HWND window, UINT message, UINT_PTR id, DWORD time);
};

// Tahoma at that size in points for that DPI; made once, kept for the
// program's life. Every control has Tahoma 8 unless its table says otherwise.
HFONT tahomaFont(int points, bool bold, bool underline, UINT dpi);

// The dots per inch of a window (of the monitor it is on, for a program
// aware of each monitor's DPI), and of the system.
UINT windowDpi(HWND window);
UINT systemDpi();

// An icon resource of the program at that size in pixels.
HICON loadIcon(const wchar_t* name, int width, int height);
// A bitmap resource drawn for that size: of its variants (the one drawn at
// 96 dpi first, then larger ones) the one of that very size, else the
// smallest larger one (else the largest) resampled to the size.
HBITMAP loadBitmap(std::initializer_list<const wchar_t*> variants, int width, int height);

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

// A shortcut text ("F2", "Ctrl+S", "Del", "Shift+F10") as a virtual key with
// the modifier flags FSHIFT, FCONTROL and FALT; 0 when it names no key.
WORD shortcutKey(std::string_view text, BYTE& modifiers);

} // namespace forms
