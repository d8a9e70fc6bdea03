/*
 * Describes the main window as a table of controls and menus, connects them to handlers, and
 * carries the window from creation to end. The constructor builds the form from the table, finds
 * the controls by name and runs formCreate, which loads settings and language and sets a timer for
 * the first reading of the list. Option handlers then change the form's state and call
 * showOptions, which ends in showCommands, to bring ticks and commands in line with it. Rows are
 * drawn and exported from snapshot_ through the indexes in shown_, so those two must stay matched.
 */
#include "ui/mainUnit.h"

#include <shellapi.h>

#include <chrono>
#include <optional>
#include <utility>

#include "base/appError.h"
#include "base/iniFile.h"
#include "base/profileText.h"
#include "base/systemError.h"
#include "app/programInfo.h"
#include "base/files.h"
#include "base/textRules.h"
#include "base/winText.h"
#include "actions/exportList.h"
#include "actions/launcher.h"
#include "registry/entryRules.h"
#include "registry/entryPlace.h"
#include "registry/entryStore.h"
#include "ui/detailsRules.h"
#include "ui/dialogs/aboutUnit.h"
#include "ui/dialogs/configUnit.h"
#include "ui/dialogs/confirmQuietUnit.h"
#include "ui/dialogs/confirmRemoveUnit.h"
#include "ui/dialogs/editKeyUnit.h"
#include "ui/dialogs/fileNotFoundUnit.h"

using forms::Kind;

namespace {

// Hotfix rows are drawn in dark red, broken ones in dark orange (the
// broken colour wins when an entry is both).
constexpr COLORREF hotfixColour = RGB(153, 0, 0);
constexpr COLORREF brokenColour = RGB(176, 88, 0);

// Short names so that the table below can write anchors as left | top; they are the form library's
// bit flags, joined with a bitwise or.
constexpr unsigned left = forms::anchorLeft, top = forms::anchorTop, right = forms::anchorRight,
                   bottom = forms::anchorBottom;

// Runs while the base class is still being initialised, so it may only keep a reference to the
// form. Reading a member or calling a method of the form here would touch an object not yet built;
// the handlers use it later, when an event comes.
forms::FormDef mainFormDef(TmainForm& form)
{
    // Turns a member function into the callback a component stores. The sender is passed on, so
    // one handler can serve several items: uninstallClick is given to the button, to menuUninstall
    // and to menuUninstallQuiet. The form is held by reference and must outlive the components.
    auto click = [&form](void (TmainForm::*handler)(forms::Component*)) {
        return [&form, handler](forms::Component& sender) { (form.*handler)(&sender); };
    };
    // One line, centred vertically and never wrapped: in rows 13 high, a long registry path that
    // wrapped would push its text out of the label.
    const DWORD rowLabel = SS_CENTERIMAGE | SS_LEFTNOWORDWRAP;
    // Values show their text as it is: an ampersand is no access key there.
    const DWORD valueLabel = rowLabel | SS_NOPREFIX;

    forms::FormDef def;
    def.name = "mainForm";
    def.caption = programName;
    // The positions below are worked out for this size. Across, the list ends at 8 + 378 = 386,
    // the buttons start at 394 and end at 484, which leaves a margin of 8. Down, the information
    // box ends at 302 + 106 = 408, with the rest left to the status bar.
    def.clientWidth = 492;
    def.clientHeight = 444;
    def.sizeable = true;
    def.minWidth = 500;
    def.minHeight = 466;
    def.preferredFocus = "appListBox";
    // The names are keys: resolveControls, the constructor's command table and the parent and
    // popupMenu fields look components up by them, so a name changed here must change there too. A
    // parent stands before its children. Positions inside a group box count from that box: the
    // icon at 29, 32 wide, leaves 29 on its right in a box of 90. Entry commands start disabled,
    // and showCommands enables them once an entry allows it.
    def.components = {
        {.name = "appListBox", .kind = Kind::listBox, .left = 8, .top = 8, .width = 378, .height = 253,
         .anchors = left | top | right | bottom, .tabOrder = 9, .popupMenu = "popupAppList",
         .itemHeight = 13, .onClick = click(&TmainForm::appListBoxClick)},
        {.name = "labelFilter", .kind = Kind::label, .left = 8, .top = 269, .width = 50, .height = 21,
         .anchors = left | bottom, .caption = "Filter :", .style = SS_RIGHT | SS_CENTERIMAGE},
        {.name = "editFilter", .kind = Kind::edit, .left = 66, .top = 269, .width = 320, .height = 21,
         .anchors = left | right | bottom, .tabOrder = 10},
        {.name = "buttonUninstall", .kind = Kind::pushButton, .left = 394, .top = 8, .width = 90, .height = 25,
         .anchors = top | right, .caption = "&Uninstall", .tabOrder = 0, .enabled = false, .defaultButton = true,
         .style = BS_MULTILINE, .onClick = click(&TmainForm::uninstallClick)},
        {.name = "buttonModify", .kind = Kind::pushButton, .left = 394, .top = 41, .width = 90, .height = 25,
         .anchors = top | right, .caption = "&Modify", .tabOrder = 1, .enabled = false, .defaultButton = true,
         .style = BS_MULTILINE, .onClick = click(&TmainForm::modifyClick)},
        {.name = "buttonRename", .kind = Kind::pushButton, .left = 394, .top = 74, .width = 90, .height = 25,
         .anchors = top | right, .caption = "&Rename", .tabOrder = 2, .enabled = false, .style = BS_MULTILINE,
         .onClick = click(&TmainForm::renameClick)},
        {.name = "buttonRemove", .kind = Kind::pushButton, .left = 394, .top = 107, .width = 90, .height = 25,
         .anchors = top | right, .caption = "Remove &entry", .tabOrder = 3, .enabled = false, .style = BS_MULTILINE,
         .onClick = click(&TmainForm::removeClick)},
        {.name = "buttonComponents", .kind = Kind::pushButton, .left = 394, .top = 140, .width = 90, .height = 35,
         .anchors = top | right, .caption = "Windows components...", .tabOrder = 4, .style = BS_MULTILINE,
         .onClick = click(&TmainForm::componentsClick)},
        {.name = "boxIcon", .kind = Kind::groupBox, .left = 394, .top = 231, .width = 90, .height = 60,
         .anchors = right | bottom, .caption = "Icon", .tabOrder = 5},
        {.name = "appIcon", .kind = Kind::image, .parent = "boxIcon", .left = 29, .top = 18, .width = 32,
         .height = 32},
        {.name = "boxInformation", .kind = Kind::groupBox, .left = 8, .top = 302, .width = 476, .height = 106,
         .anchors = left | right | bottom, .caption = "Information", .tabOrder = 6},
        {.name = "labelRegKey", .kind = Kind::label, .parent = "boxInformation", .left = 10, .top = 18, .width = 80,
         .height = 13, .caption = "Registry key :", .style = rowLabel},
        {.name = "labelRegKeyValue", .kind = Kind::label, .parent = "boxInformation", .left = 100, .top = 18,
         .width = 366, .height = 13, .anchors = left | top | right | bottom, .style = valueLabel, .showHint = true},
        {.name = "labelAppVersion", .kind = Kind::label, .parent = "boxInformation", .left = 10, .top = 34,
         .width = 80, .height = 13, .caption = "Version :", .style = rowLabel},
        {.name = "labelAppVersionValue", .kind = Kind::label, .parent = "boxInformation", .left = 100, .top = 34,
         .width = 366, .height = 13, .anchors = left | top | right | bottom, .style = valueLabel,
         .onClick = click(&TmainForm::labelAppPublisherValueClick)},
        {.name = "labelAppPublisher", .kind = Kind::label, .parent = "boxInformation", .left = 10, .top = 50,
         .width = 80, .height = 13, .caption = "Publisher :", .style = rowLabel},
        {.name = "labelAppPublisherValue", .kind = Kind::label, .parent = "boxInformation", .left = 100, .top = 50,
         .width = 366, .height = 13, .anchors = left | top | right | bottom, .style = valueLabel},
        {.name = "labelAppSize", .kind = Kind::label, .parent = "boxInformation", .left = 10, .top = 66,
         .width = 80, .height = 13, .caption = "Estimated size :", .style = rowLabel},
        {.name = "labelAppSizeValue", .kind = Kind::label, .parent = "boxInformation", .left = 100, .top = 66,
         .width = 366, .height = 13, .anchors = left | top | right | bottom, .style = valueLabel,
         .onClick = click(&TmainForm::labelAppPublisherValueClick)},
        {.name = "labelAppProblem", .kind = Kind::label, .parent = "boxInformation", .left = 10, .top = 82,
         .width = 80, .height = 13, .caption = "Problem :", .style = rowLabel},
        {.name = "labelAppProblemValue", .kind = Kind::label, .parent = "boxInformation", .left = 100, .top = 82,
         .width = 366, .height = 13, .anchors = left | top | right | bottom, .style = valueLabel, .showHint = true},
        {.name = "mainMemo", .kind = Kind::memo, .left = 384, .top = 332, .width = 92, .height = 20, .tabOrder = 8,
         .visible = false},
        {.name = "statusBar", .kind = Kind::statusBar},

        {.name = "mainMenu", .kind = Kind::mainMenu},
        {.name = "mainMenuFile", .kind = Kind::menuItem, .parent = "mainMenu", .caption = "&File"},
        {.name = "mainMenuUndo", .kind = Kind::menuItem, .parent = "mainMenuFile", .caption = "&Undo",
         .enabled = false, .onClick = click(&TmainForm::undoClick)},
        {.name = "N6", .kind = Kind::menuItem, .parent = "mainMenuFile", .caption = "-"},
        {.name = "mainMenuRestore", .kind = Kind::menuItem, .parent = "mainMenuFile",
         .caption = "&Restore from backup...", .onClick = click(&TmainForm::restoreClick)},
        {.name = "mainMenuRemoveBroken", .kind = Kind::menuItem, .parent = "mainMenuFile",
         .caption = "Remove &broken entries...", .enabled = false, .onClick = click(&TmainForm::removeBrokenClick)},
        {.name = "mainMenuExportList", .kind = Kind::menuItem, .parent = "mainMenuFile",
         .caption = "E&xport list...", .shortcut = "Ctrl+S", .onClick = click(&TmainForm::menuExportListClick)},
        {.name = "N5", .kind = Kind::menuItem, .parent = "mainMenuFile", .caption = "-"},
        {.name = "mainMenuQuit", .kind = Kind::menuItem, .parent = "mainMenuFile", .caption = "&Quitter",
         .onClick = [&form](forms::Component&) { PostMessageW(form.handle(), WM_CLOSE, 0, 0); }},
        {.name = "mainMenuOptions", .kind = Kind::menuItem, .parent = "mainMenu", .caption = "&Options"},
        {.name = "mainMenuHideHotfixes", .kind = Kind::menuItem, .parent = "mainMenuOptions",
         .caption = "&Hide hotfixes", .onClick = click(&TmainForm::menuHideHotfixesClick)},
        {.name = "mainMenuOnlyBroken", .kind = Kind::menuItem, .parent = "mainMenuOptions",
         .caption = "Show only &broken entries", .onClick = click(&TmainForm::menuOnlyBrokenClick)},
        {.name = "N4", .kind = Kind::menuItem, .parent = "mainMenuOptions", .caption = "-"},
        {.name = "mainMenuSettings", .kind = Kind::menuItem, .parent = "mainMenuOptions", .caption = "&Settings",
         .onClick = click(&TmainForm::settingsClick)},
        {.name = "mainMenuHelp", .kind = Kind::menuItem, .parent = "mainMenu", .caption = "?"},
        {.name = "mainMenuAbout", .kind = Kind::menuItem, .parent = "mainMenuHelp", .caption = "&About",
         .onClick = [&form](forms::Component&) {
             // With no dialog to be had the click does nothing. The pointer is fetched at the
             // click, not when the table is built, as the form's members do not exist at that
             // time.
             if (TaboutForm* about = form.aboutForm.get()) about->showModal();
         }},

        {.name = "popupAppList", .kind = Kind::popupMenu},
        {.name = "menuRefreshList", .kind = Kind::menuItem, .parent = "popupAppList", .caption = "&Refresh list",
         .shortcut = "F5", .onClick = click(&TmainForm::generateAppList)},
        {.name = "menuExportList", .kind = Kind::menuItem, .parent = "popupAppList", .caption = "E&xport list...",
         .shortcut = "Ctrl+S", .onClick = click(&TmainForm::menuExportListClick)},
        {.name = "N1", .kind = Kind::menuItem, .parent = "popupAppList", .caption = "-"},
        {.name = "menuUninstall", .kind = Kind::menuItem, .parent = "popupAppList", .caption = "&Uninstall",
         .enabled = false, .shortcut = "Del", .onClick = click(&TmainForm::uninstallClick)},
        {.name = "menuUninstallQuiet", .kind = Kind::menuItem, .parent = "popupAppList",
         .caption = "Unin&stall (quiet)", .enabled = false, .onClick = click(&TmainForm::uninstallClick)},
        {.name = "menuModify", .kind = Kind::menuItem, .parent = "popupAppList", .caption = "&Modify",
         .enabled = false, .onClick = click(&TmainForm::modifyClick)},
        {.name = "menuRename", .kind = Kind::menuItem, .parent = "popupAppList", .caption = "Re&name",
         .enabled = false, .shortcut = "F2", .onClick = click(&TmainForm::renameClick)},
        {.name = "menuRemove", .kind = Kind::menuItem, .parent = "popupAppList", .caption = "Remove &entry",
         .enabled = false, .onClick = click(&TmainForm::removeClick)},
        {.name = "menuUndo", .kind = Kind::menuItem, .parent = "popupAppList", .caption = "Und&o", .enabled = false,
         .shortcut = "Ctrl+Z", .onClick = click(&TmainForm::undoClick)},
        {.name = "N2", .kind = Kind::menuItem, .parent = "popupAppList", .caption = "-"},
        {.name = "menuEditUninstall", .kind = Kind::menuItem, .parent = "popupAppList",
         .caption = "E&dit uninstall command", .visible = false, .enabled = false, .onClick = click(&TmainForm::menuEditUninstallClick)},
        {.name = "menuEditUninstallQuiet", .kind = Kind::menuItem, .parent = "popupAppList",
         .caption = "Edit &quiet uninstall command", .visible = false, .enabled = false, .onClick = click(&TmainForm::menuEditUninstallClick)},
        {.name = "N3", .kind = Kind::menuItem, .parent = "popupAppList", .caption = "-", .visible = false},
        {.name = "menuHideHotfixes", .kind = Kind::menuItem, .parent = "popupAppList", .caption = "&Hide hotfixes",
         .onClick = click(&TmainForm::menuHideHotfixesClick)},
        {.name = "menuOnlyBroken", .kind = Kind::menuItem, .parent = "popupAppList",
         .caption = "Show only &broken entries", .onClick = click(&TmainForm::menuOnlyBrokenClick)},
    };
    return def;
}

// Builds the dialog in the form's language as it is now; a later change of
// language reaches it with the form's other windows.
template <class Dialog> std::function<std::unique_ptr<Dialog>()> dialogBuilder(TmainForm& form)
{
    // Nothing is built until the returned function is called. The form is captured by reference,
    // so the function must not be called after the form is gone.
    return [&form] {
        auto dialog = std::make_unique<Dialog>(form.language);
        // The list keeps a plain pointer for settingsClick to walk, while the caller gets the
        // ownership. A dialog freed before the form would have to leave this list first.
        form.windows.push_back(dialog.get());
        return dialog;
    };
}

} // namespace

// Static, and using only what the base form offers, because it runs in the constructor's
// initialiser list before the form's own members are ready.
TmainForm::Controls TmainForm::resolveControls(const TmainForm& form)
{
    // The values are matched to the fields of Controls by position alone. The names are plain
    // strings, so the compiler cannot notice two of them swapped; a field added or moved in
    // Controls needs the same change here.
    return {form.component("appListBox"),          form.component("editFilter"),
            form.component("statusBar"),           form.component("appIcon"),
            form.component("labelRegKeyValue"),    form.component("labelAppVersionValue"),
            form.component("labelAppPublisherValue"), form.component("labelAppSizeValue"),
            form.component("labelAppProblemValue"),
            form.component("buttonModify"),        form.component("menuUninstall"),
            form.component("menuUninstallQuiet"),  form.component("mainMenuHideHotfixes"),
            form.component("menuHideHotfixes"),    form.component("mainMenuOnlyBroken"),
            form.component("menuOnlyBroken"),      form.component("N3")};
}

// The base form comes first, since the controls are looked up in it, and controls_ must be
// declared before rows_ in the class, as rows_ takes the list box's window from it. The body fills
// the tables and sets the callbacks before formCreate uses them.
TmainForm::TmainForm()
    : forms::Form(mainFormDef(*this)), controls_(resolveControls(*this)), rows_(controls_.appListBox.handle())
{
    // Every button and menu item of an entry command, from one table.
    const std::pair<Command, const char*> commandTable[] = {
        {Command::uninstall, "buttonUninstall"},
        {Command::uninstallCommand, "menuUninstall"},
        {Command::uninstallQuiet, "menuUninstallQuiet"},
        {Command::modify, "buttonModify"},
        {Command::modify, "menuModify"},
        {Command::rename, "buttonRename"},
        {Command::rename, "menuRename"},
        {Command::remove, "buttonRemove"},
        {Command::remove, "menuRemove"},
        {Command::editUninstall, "menuEditUninstall"},
        {Command::editUninstallQuiet, "menuEditUninstallQuiet"},
        {Command::undo, "mainMenuUndo"},
        {Command::undo, "menuUndo"},
        {Command::removeBroken, "mainMenuRemoveBroken"},
    };
    // A command may have several controls, as rename has buttonRename and menuRename. showCommands
    // walks these pairs, so a control missing from the table keeps the enabled state it was
    // created with.
    for (const auto& [command, name] : commandTable) commandControls_.push_back({command, &component(name)});
    // The separator N3 goes with the two edit items, so that hiding them leaves no lone line in
    // the menu.
    editCommandItems_ = {&component("menuEditUninstall"), &component("menuEditUninstallQuiet"),
                         &controls_.separatorEditCommands};

    auto& list = controls_.appListBox;
    list.onDrawItem = [this](forms::Component& sender, int index, const RECT& rect, bool selected, HDC dc) {
        appListBoxDrawItem(sender, index, rect, selected, dc);
    };
    list.onContextPopup = [this](forms::Component& sender) { appListBoxContextPopup(sender); };
    auto& filter = controls_.editFilter;
    // The two events share the work. Escape empties the box at the key press and is swallowed by
    // setting the key to 0; the list is filtered at the key's release, when the caption already
    // holds the new text. So Escape first clears the filter, and letting it go brings the rows
    // back.
    filter.onKeyPress = [this](forms::Component& sender, wchar_t& key) { editFilterKeyPress(sender, key); };
    filter.onKeyUp = [this](forms::Component& sender, WORD key) { editFilterKeyUp(sender, key); };
    // A mouse click that activates the window ends a running wait, and so does closing it.
    onMouseActivate = [this] { stopWaiting(); };
    onCloseQuery = [this] {
        stopWaiting();
        // Closing is never refused here; the query only serves to end the wait first.
        return true;
    };
    // The application object outlives this form and now holds a pointer to it, which the
    // destructor has to take back.
    forms::Application::instance().messageFilter = [this](const MSG& message) { return waitMessage(message); };
    // Needed before formCreate, which applies the language to the window.
    language.folder = executableFolder() + "languages\\";
    // Last, because its showOptions walks commandControls_ and editCommandItems_: run on empty
    // tables, it would leave the buttons and menu items untouched.
    formCreate();
}

// The order matters: first the application lets go of callbacks that hold this form, then the
// settings are written while the window still exists, and the worker is stopped last.
TmainForm::~TmainForm()
{
    auto& application = forms::Application::instance();
    application.messageFilter = nullptr;
    // The events must leave the application's waiting before watches_ is destroyed with the other
    // members; one that fired later would run a callback on a form that is gone.
    for (auto& watch : watches_)
        for (HANDLE event : watch.registry->events()) application.unwatch(event);
    // Null when no watch was ever set up or the timer could not be created. It is unwatched before
    // it is closed, as a closed handle must not be waited on.
    if (settleTimer_) {
        application.unwatch(settleTimer_);
        CloseHandle(settleTimer_);
    }
    saveSettings();
    // The worker reads and looks only, so one still in a look at the disk
    // after a moment is left behind; ending the process ends it.
    constexpr std::chrono::milliseconds patience{500};
    // When stop does not succeed in time, release gives up the object without destroying it, since
    // the thread left behind may still be using it. A reader that did stop is freed with the
    // members.
    if (reader_ && !reader_->stop(patience)) static_cast<void>(reader_.release());
}

// Writes the settings at most once, whoever asks first; the destructor calls it in case nobody
// has.
void TmainForm::saveSettings()
{
    // The flag is set before the attempt, so a write that failed is not tried again and its error
    // is shown once.
    if (std::exchange(settingsSaved_, true)) return;
    try {
        formDestroy();
    } catch (const std::exception& error) {
        // Shown here and not passed on: an exception leaving the destructor would end the program.
        forms::showError(error.what());
    }
}

void TmainForm::buildDialogsOnFirstUse()
{
    // The main window is the first in the list that a change of language goes through. The check
    // keeps a second call from listing it twice.
    if (windows.empty()) windows.push_back(this);
    // Only the builders are handed over here. A dialog joins the windows list when its builder
    // runs.
    editKeyForm.builtBy(dialogBuilder<TeditKeyForm>(*this));
    confirmQuietForm.builtBy(dialogBuilder<TconfirmQuietForm>(*this));
    confirmRemoveForm.builtBy(dialogBuilder<TconfirmRemoveForm>(*this));
    fileNotFoundForm.builtBy(dialogBuilder<TfileNotFoundForm>(*this));
    configForm.builtBy(dialogBuilder<TconfigForm>(*this));
    aboutForm.builtBy(dialogBuilder<TaboutForm>(*this));
}

// Settings are read first, because the language, the window's place and the ticks depend on them;
// the reading of the list is asked for last.
void TmainForm::formCreate()
{
    const IniFile file(settingsFilePath());
    settings = readSettings(file);
    // Must be set before updateLanguage, which puts this language's texts into the window.
    language.languageFile = settings.languageFile;
    // When the saved settings give no place that can be used, the window is centred.
    if (!placeWindow(handle(), settings)) centreWindow(handle());

    updateLanguage(*this);
    // After updateLanguage, so that the title is the program's name whatever the language changed.
    setTitle(programName);
    showOptions();
    controls_.labelRegKeyValue.setHint(toUtf8(placePathText(EntryPlace{})));
    // The window answers at once; the list follows once it is read. The
    // reading starts once the window is up and painted (a timer comes after
    // the first paint): started now, it would share the machine, and Wine's
    // server, with the building and showing of the window.
    controls_.statusBar.setCaption(language.messages.lookup("listReading"));
    // The flag also makes reading() true from now on. If a refresh is asked for before the timer
    // fires, requestSnapshot clears the flag and kills the timer, so the list is not read twice.
    firstReadingDue_ = SetTimer(handle(), firstReadingTimer, USER_TIMER_MINIMUM, nullptr) != 0;
    // SetTimer gives 0 when it fails. No message would then start the first reading, so it is
    // asked for at once.
    if (!firstReadingDue_) generateAppList();
}

// Each option has an item in the main menu and one in the list's menu, ticked here from the same
// value. Call it after a change to settings or onlyBroken; it ends with showCommands because
// settings.editCommands counts there too.
void TmainForm::showOptions()
{
    controls_.mainMenuHideHotfixes.setChecked(settings.hideHotfixes);
    controls_.menuHideHotfixes.setChecked(settings.hideHotfixes);
    controls_.mainMenuOnlyBroken.setChecked(onlyBroken);
    controls_.menuOnlyBroken.setChecked(onlyBroken);
    showCommands();
}

// Starts from what the current entry allows, kept in entryCommands_, and adds what depends on the
// window: the wait, the undo steps, the snapshot and the settings. It is put together anew at each
// call, so there is no copy to keep up to date.
CommandState TmainForm::commandState() const
{
    CommandState state = entryCommands_;
    // Both are needed: a current key whose pane is empty does not count as an entry.
    state.entry = !currentKey.empty() && !paneEmpty_;
    state.waiting = waitRunning();
    state.canUndo = !undoSteps.empty();
    // Taken from the whole snapshot and not from the rows shown, so typing in the filter does not
    // change it.
    state.hasBroken = snapshot_.brokenCount > 0;
    state.editCommands = settings.editCommands;
    return state;
}

// commandView decides and this only applies the result. It must be called after a change to
// anything commandState reads, or the controls keep showing the state before.
void TmainForm::showCommands()
{
    const CommandView view = commandView(commandState());
    for (const auto& [command, control] : commandControls_) control->setEnabled(view.on(command));
    for (forms::Component* item : editCommandItems_) item->setVisible(view.editItemsVisible);
    // Del belongs to one of the two items at a time. Both are set at each call, so the key moves:
    // with deleteOnQuiet true, menuUninstall loses it and menuUninstallQuiet gets it.
    controls_.menuUninstall.setShortcut(view.deleteOnQuiet ? "" : "Del");
    controls_.menuUninstallQuiet.setShortcut(view.deleteOnQuiet ? "Del" : "");
    auto& modify = controls_.buttonModify;
    // The hint tells why Modify is not available. It is emptied and turned off when there is
    // nothing to explain, so the text for one entry does not stay for the next.
    modify.setHint(view.explainNoModify ? language.messages.lookup("noModifyHint") : std::string());
    modify.setShowHint(view.explainNoModify);
}

void TmainForm::formDestroy()
{
    // The language in use is held by language, which settingsClick changes apart from settings, so
    // it is copied back before the write.
    settings.languageFile = language.languageFile;
    writeSettings(IniFile(settingsFilePath()), handle(), settings);
}

// For handlers about to act on the current entry's key: it throws an AppError with a translated
// text when the key's name cannot be used to address it, so the lines after the call can rely on
// the name.
void TmainForm::requireAddressableEntry() const
{
    if (!isAddressableKeyName(currentKey.keyName)) throw AppError(language.messages.lookup("entryKeyNameUnusable"));
}

void TmainForm::menuHideHotfixesClick(forms::Component*)
{
    settings.hideHotfixes = !settings.hideHotfixes;
    showOptions();
    // The rows change when the new snapshot arrives. Typing in the filter before that applies the
    // new setting already, as showAppList reads it each time.
    generateAppList();
}

void TmainForm::menuOnlyBrokenClick(forms::Component*)
{
    // Kept outside settings, so formDestroy does not pass it on to be written.
    onlyBroken = !onlyBroken;
    showOptions();
    // What the last reading found is shown again; nothing is read.
    showAppList();
}

void TmainForm::settingsClick(forms::Component*)
{
    TconfigForm* dialog = configForm.get();
    if (!dialog) return;
    const auto choice = dialog->edit(settings);
    // Empty when the dialog gave no choice; nothing has been changed up to here.
    if (!choice) return;
    if (choice->languageFile != language.languageFile) {
        language.languageFile = choice->languageFile;
        // Reaches the windows built so far. A dialog built later starts in the new language,
        // because its builder reads the form's language at that time.
        for (forms::Form* window : windows) updateLanguage(*window);
    }
    settings = choice->settings;
    // The new settings may show or hide the edit commands and change the ticks, which need not
    // wait for the reading.
    showOptions();
    generateAppList();
}

void TmainForm::menuExportListClick(forms::Component*)
{
    // Exports what the list shows, in its order and with its filter. The entries are copied
    // because takeSnapshot replaces snapshot_ and would leave pointers into it dangling if a
    // message got through during the export.
    std::vector<ListedEntry> rows;
    rows.reserve(shown_.size());
    for (size_t at : shown_) rows.push_back(snapshot_.entries[at]);
    try {
        exportList(handle(), rows, executableFolder());
    } catch (const ExportDeviceError& error) {
        // Only this error gets its own text here; other errors go on to the caller.
        forms::showError(exportDeviceText(language.messages, error.path));
    }
}

// A start that worked, or that the user declined, ends quietly. Otherwise an AppError leaves the
// handler, with one text for a program that is missing and another, naming the system's error, for
// one that would not start.
void TmainForm::componentsClick(forms::Component*)
{
    const ComponentsStart start = startWindowsComponents(handle());
    const MessageTable& messages = language.messages;
    switch (start.outcome) {
    case ComponentsStart::Outcome::started: return;
    case ComponentsStart::Outcome::missing: throw AppError(messages.lookup("windowsComponentsMissing"));
    case ComponentsStart::Outcome::failed:
        if (start.error == ERROR_CANCELLED) return; // the user declined to let it run
        throw AppError(launchFailedText(messages, start.program, systemErrorText(start.error, start.program)));
    }
}

void TmainForm::appListBoxDrawItem(forms::Component&, int index, const RECT& rect, bool selected, HDC dc)
{
    const ListedEntry* entry = rowEntry(index);
    // Draws no text: with ETO_OPAQUE and a length of 0 it fills the row with the background colour
    // set in the device context. It comes before the check below so that a row without an entry is
    // still wiped.
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    // The control can ask for a row that shown_ does not have, as showAppList replaces shown_
    // before it brings the rows in line.
    if (!entry) return;
    // The selection comes first, so a broken entry or hotfix loses its own colour while selected
    // and stays readable on the selection's background.
    if (selected)
        SetTextColor(dc, RGB(255, 255, 255));
    else if (isBroken(*entry))
        SetTextColor(dc, brokenColour);
    else if (entry->hotfix)
        SetTextColor(dc, hotfixColour);
    else
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkMode(dc, OPAQUE);
    const std::wstring& name = entry->shownName;
    // The name starts 3 pixels inside the row. The length is counted in UTF-16 units, as TextOutW
    // expects, without the closing null.
    TextOutW(dc, rect.left + 3, rect.top, name.c_str(), static_cast<int>(name.size()));
}

// A right click first selects the row under the pointer, as a left click
// would, so that the menu shows that row's commands. A menu asked for from
// the keyboard keeps the selection.
void TmainForm::appListBoxContextPopup(forms::Component& sender)
{
    // The whole value is tested, not just the bit for a button held down: the menu may be asked
    // for when the button is already up, and the low bit can still tell of the press.
    if (GetAsyncKeyState(VK_RBUTTON) == 0) return;
    POINT pointer;
    GetCursorPos(&pointer);
    // The cursor's position is in screen coordinates, while the client rectangle and
    // LB_ITEMFROMPOINT work in those of the list.
    ScreenToClient(sender.handle(), &pointer);
    RECT client;
    GetClientRect(sender.handle(), &client);
    // A point on the scroll bar or the border belongs to no row and leaves the selection alone.
    if (!PtInRect(&client, pointer)) return;
    // The answer holds the nearest row in its low word even when the point is on none. Below a
    // last row with index 5 it is 0x00010005, which without the test that follows would select row
    // 5.
    const LRESULT hit =
        SendMessageW(sender.handle(), LB_ITEMFROMPOINT, 0, MAKELPARAM(pointer.x, pointer.y));
    // The high word is set when the point lies below the last row.
    if (HIWORD(hit) != 0) return;
    selectRow(sender, LOWORD(hit));
}
