#include "ui/mainUnit.h"

#include <shellapi.h>

#include <optional>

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

using forms::Kind;

namespace {

// Hotfix rows are drawn in dark red.
constexpr COLORREF hotfixColour = RGB(153, 0, 0);

constexpr unsigned left = forms::anchorLeft, top = forms::anchorTop, right = forms::anchorRight,
                   bottom = forms::anchorBottom;

forms::FormDef mainFormDef(TmainForm& form)
{
    auto click = [&form](void (TmainForm::*handler)(forms::Component*)) {
        return [&form, handler](forms::Component& sender) { (form.*handler)(&sender); };
    };
    const DWORD rowLabel = SS_CENTERIMAGE | SS_LEFTNOWORDWRAP;
    // Values show their text as it is: an ampersand is no access key there.
    const DWORD valueLabel = rowLabel | SS_NOPREFIX;

    forms::FormDef def;
    def.name = "mainForm";
    def.caption = programName;
    def.clientWidth = 492;
    def.clientHeight = 428;
    def.sizeable = true;
    def.minWidth = 500;
    def.minHeight = 450;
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
        {.name = "boxInformation", .kind = Kind::groupBox, .left = 8, .top = 302, .width = 476, .height = 90,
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
        {.name = "mainMenuExportList", .kind = Kind::menuItem, .parent = "mainMenuFile",
         .caption = "E&xport list...", .shortcut = "Ctrl+S", .onClick = click(&TmainForm::menuExportListClick)},
        {.name = "N5", .kind = Kind::menuItem, .parent = "mainMenuFile", .caption = "-"},
        {.name = "mainMenuQuit", .kind = Kind::menuItem, .parent = "mainMenuFile", .caption = "&Quitter",
         .onClick = [&form](forms::Component&) { PostMessageW(form.handle(), WM_CLOSE, 0, 0); }},
        {.name = "mainMenuOptions", .kind = Kind::menuItem, .parent = "mainMenu", .caption = "&Options"},
        {.name = "mainMenuHideHotfixes", .kind = Kind::menuItem, .parent = "mainMenuOptions",
         .caption = "&Hide hotfixes", .onClick = click(&TmainForm::menuHideHotfixesClick)},
        {.name = "N4", .kind = Kind::menuItem, .parent = "mainMenuOptions", .caption = "-"},
        {.name = "mainMenuSettings", .kind = Kind::menuItem, .parent = "mainMenuOptions", .caption = "&Settings",
         .onClick = [&form](forms::Component&) {
             if (form.configForm) form.configForm->showModal();
         }},
        {.name = "mainMenuHelp", .kind = Kind::menuItem, .parent = "mainMenu", .caption = "?"},
        {.name = "mainMenuAbout", .kind = Kind::menuItem, .parent = "mainMenuHelp", .caption = "&About",
         .onClick = [&form](forms::Component&) {
             if (form.aboutForm) form.aboutForm->showModal();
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
    };
    return def;
}

} // namespace

TmainForm::TmainForm() : forms::Form(mainFormDef(*this)), rows_(component("appListBox").handle())
{
    auto& list = component("appListBox");
    list.onDrawItem = [this](forms::Component& sender, int index, const RECT& rect, bool selected, HDC dc) {
        appListBoxDrawItem(sender, index, rect, selected, dc);
    };
    list.onContextPopup = [this](forms::Component& sender) { appListBoxContextPopup(sender); };
    auto& filter = component("editFilter");
    filter.onKeyPress = [this](forms::Component& sender, wchar_t& key) { editFilterKeyPress(sender, key); };
    filter.onKeyUp = [this](forms::Component& sender, WORD key) { editFilterKeyUp(sender, key); };
    onMouseActivate = [this] { waitingForUninstall = false; };
    onCloseQuery = [this] {
        waitingForUninstall = false;
        return true;
    };
    language.folder = executableFolder() + "languages\\";
    formCreate();
}

TmainForm::~TmainForm()
{
    for (auto& watch : watches_) forms::Application::instance().unwatch(watch.registry->event());
    if (settleTimer_) {
        forms::Application::instance().unwatch(settleTimer_);
        CloseHandle(settleTimer_);
    }
    try {
        formDestroy();
    } catch (const std::exception& error) {
        forms::showError(error.what());
    }
}

forms::Component& TmainForm::component(const char* name) const
{
    forms::Component* found = findComponent(name);
    if (!found) throw AppError(std::string("no component ") + name);
    return *found;
}

void TmainForm::formCreate()
{
    const IniFile file(settingsFilePath());
    settings = readSettings(file);
    language.languageFile = settings.languageFile;
    if (!placeWindow(handle(), settings)) centreWindow(handle());

    updateLanguage(*this);
    setTitle(programName);
    showOptions();
    component("labelRegKeyValue").setHint(toUtf8(placePathText(EntryPlace{})));
    try {
        generateAppList();
    } catch (const std::exception& error) {
        forms::showError(error.what());
    }
}

void TmainForm::showOptions()
{
    component("mainMenuHideHotfixes").setChecked(settings.hideHotfixes);
    component("menuHideHotfixes").setChecked(settings.hideHotfixes);
    for (const char* name : {"menuEditUninstall", "menuEditUninstallQuiet", "N3"})
        component(name).setVisible(settings.editCommands);
}

void TmainForm::formDestroy()
{
    settings.languageFile = language.languageFile;
    writeSettings(IniFile(settingsFilePath()), handle(), settings);
}

std::string TmainForm::entryErrorText(const EntryChangeError& error) const
{
    const char* text = nullptr;
    switch (error.kind()) {
    case EntryChangeError::Kind::write:
        text = "entryChangeRefused";
        break;
    case EntryChangeError::Kind::removal:
        text = "entryRemoveRefused";
        break;
    default:
        return language.messages.lookup("entryKeyNameUnusable");
    }
    const std::string reason = systemErrorMessage(static_cast<unsigned long>(error.status()));
    return replaceFirst("%REASON%", reason, language.messages.lookup(text));
}

void TmainForm::requireAddressableEntry() const
{
    if (!isAddressableKeyName(currentKey.keyName)) throw AppError(language.messages.lookup("entryKeyNameUnusable"));
}

void TmainForm::menuHideHotfixesClick(forms::Component*)
{
    settings.hideHotfixes = !settings.hideHotfixes;
    if (configHideHotfixesBox) configHideHotfixesBox->setChecked(settings.hideHotfixes);
    showOptions();
    generateAppList();
}

void TmainForm::uninstallClick(forms::Component* sender)
{
    if (waitRunning_) return; // one launch at a time
    const std::string uninstall = paneValue(currentKey, "UninstallString");
    if (rows_.selectedIndex() < 0) return;
    requireAddressableEntry();
    const std::string& name = sender ? sender->name() : std::string();
    if (name == "menuUninstallQuiet" || (name == "buttonUninstall" && uninstall.empty())) {
        confirm(confirmQuietForm, currentKey);
    } else {
        appUninstall(sender, "UninstallString");
    }
}

void TmainForm::modifyClick(forms::Component* sender)
{
    if (rows_.selectedIndex() >= 0) requireAddressableEntry();
    appUninstall(sender, "ModifyPath");
}

namespace {

// A flag value such as NoModify or NoRemove: set when it reads as a number
// other than 0.
bool flagSet(const std::string& text)
{
    const auto number = parseIntegerText(text);
    return number && *number != 0;
}

} // namespace

bool TmainForm::entryFlag(const EntryId& entry, const char* valueName)
{
    return flagSet(paneValue(entry, valueName));
}

void TmainForm::appUninstall(forms::Component*, const std::string& valueName)
{
    if (waitRunning_) return; // one launch at a time
    // A confirmation's yes acts on the entry it asked about; a direct
    // command on the current entry.
    const ShownEntry target = asked ? *asked : shownEntry(currentKey);
    waitingForUninstall = true;
    bool keyPresent = testKey(target.id);
    if (rows_.selectedIndex() < 0 && !asked) return;
    if (target.id.empty()) return;
    const bool modifying = valueName == "ModifyPath";
    if (modifying && entryFlag(target.id, "NoModify")) return; // the entry asks not to be modified
    if (asked && !stillAsShown(target)) return;
    if (!modifying && entryFlag(target.id, "NoRemove")) {
        const ShownEntry seen = shownEntry(target.id);
        if (!askYesNo(handle(), fillPlaceholders(language.messages.lookup("noRemoveQuestion"),
                                                 {{"%NAME%", entryNameText(target.id)}})))
            return;
        if (!stillAsShown(seen)) return;
    }
    std::string commandLine = getKeyValue(target.id, valueName);
    if (isExpandableValue(target.id, valueName)) commandLine = expandEnvironment(commandLine);
    const LaunchResult launched = launchCommandLine(commandLine);
    switch (launched.next) {
    case AfterLaunch::wait: break;
    case AfterLaunch::offerRemoval:
        confirm(fileNotFoundForm, target.id);
        return;
    case AfterLaunch::showError: {
        // A folder or a stray quote: our own words, the system's would mislead.
        std::string reason = systemErrorText(launched.error, launched.program);
        if (launched.fault == LaunchResult::Fault::folder) reason = language.messages.lookup("launchFolder");
        if (launched.fault == LaunchResult::Fault::misplacedQuote) reason = language.messages.lookup("launchQuote");
        forms::showError(launchFailedText(language.messages, launched.program, reason));
        return;
    }
    case AfterLaunch::nothing: // the user declined to let it run
    case AfterLaunch::startThroughShell: return;
    }
    if (!waitForEntryToGo(target.id, keyPresent, modifying)) {
        rows_.setSelectedIndex(-1);
        initializeItems();
        generateAppList();
    }
}

// The launched program itself is not watched: its entry's key going away is
// the sign that it is done. The entry watched is the one launched, whatever
// is selected meanwhile. The windows stay live, the list too, and the status
// bar names that entry. Answers whether the key is still there.
bool TmainForm::waitForEntryToGo(const EntryId& launched, bool keyPresent, bool modifying)
{
    struct WaitScope {
        TmainForm& form;
        explicit WaitScope(TmainForm& waiting) : form(waiting) { form.waitRunning_ = true; }
        ~WaitScope()
        {
            form.waitRunning_ = false;
            if (forms::Component* status = form.findComponent("statusBar")) status->setCaption(form.listStatus_);
        }
    } scope(*this);
    component("statusBar").setCaption(waitStatusText(language.messages, modifying, entryNameText(launched)));
    while (waitingForUninstall && keyPresent) {
        Sleep(125);
        keyPresent = testKey(launched);
        processWaitMessages();
    }
    return keyPresent;
}

// The pending messages, handled as the application handles them, after a
// look at each for the user's ways out of the wait: Esc, or a mouse button
// pressed anywhere over this window (also while it is the active window,
// which its mouse activation does not report).
void TmainForm::processWaitMessages()
{
    auto& application = forms::Application::instance();
    // The list stays live during the wait: another program's changes show.
    application.serveWatched();
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            waitingForUninstall = false;
            PostQuitMessage(static_cast<int>(message.wParam)); // for the loop that ends the program
            return;
        }
        if (message.hwnd && GetAncestor(message.hwnd, GA_ROOT) == handle()) {
            switch (message.message) {
            case WM_KEYDOWN:
                if (message.wParam == VK_ESCAPE) {
                    waitingForUninstall = false;
                    continue; // Esc ends the wait and nothing else
                }
                break;
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_MBUTTONDOWN:
            case WM_XBUTTONDOWN:
            case WM_NCLBUTTONDOWN:
            case WM_NCRBUTTONDOWN:
            case WM_NCMBUTTONDOWN:
            case WM_NCXBUTTONDOWN: waitingForUninstall = false; break;
            default: break;
            }
        }
        if (application.translate(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void TmainForm::appRemoveKey(forms::Component*)
{
    // A confirmation's yes removes the entry it asked about, and only while
    // that entry still holds what it held when asked.
    const ShownEntry target = asked ? *asked : shownEntry(currentKey);
    if (target.id.empty()) return;
    if (!stillAsShown(target)) return;
    std::optional<UndoStep> backup;
    try {
        backup = backUpBeforeChange("remove", target.id);
    } catch (const AppError& error) {
        forms::showError(error.what()); // nothing removed without a backup
        return;
    }
    // Told here rather than raised: the dialog whose Yes removes the entry
    // closes all the same, and the entry stays current and listed.
    try {
        removeKey(target.id);
    } catch (const EntryChangeError& error) {
        forms::showError(entryErrorText(error));
        return;
    }
    recordChange(std::move(backup));
    rows_.setSelectedIndex(-1);
    clearCurrentEntry();
    generateAppList();
}

void TmainForm::menuExportListClick(forms::Component*)
{
    std::vector<std::string> rows;
    for (int i = 0; i < rows_.count(); ++i) rows.push_back(rows_.row(i));
    exportList(handle(), rows, executableFolder());
}

void TmainForm::componentsClick(forms::Component*)
{
    startWindowsComponents(handle());
}

void TmainForm::renameClick(forms::Component*)
{
    if (rows_.selectedIndex() < 0) return;
    requireAddressableEntry();
    editValueName = "DisplayName";
    if (editKeyForm) editKeyForm->showModal();
}

void TmainForm::menuEditUninstallClick(forms::Component* sender)
{
    if (rows_.selectedIndex() < 0) return;
    requireAddressableEntry();
    const std::string& name = sender ? sender->name() : std::string();
    if (name == "menuEditUninstall") editValueName = "UninstallString";
    if (name == "menuEditUninstallQuiet") editValueName = "QuietUninstallString";
    if (editKeyForm) editKeyForm->showModal();
}

void TmainForm::removeClick(forms::Component*)
{
    if (rows_.selectedIndex() < 0) return;
    requireAddressableEntry();
    confirm(confirmRemoveForm, currentKey);
}

void TmainForm::appListBoxDrawItem(forms::Component&, int index, const RECT& rect, bool selected, HDC dc)
{
    const std::string text = rows_.row(index);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    if (selected)
        SetTextColor(dc, RGB(255, 255, 255));
    else if (isHotfixName(text))
        SetTextColor(dc, hotfixColour);
    else
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkMode(dc, OPAQUE);
    const std::wstring wide = toWide(text);
    TextOutW(dc, rect.left + 3, rect.top, wide.c_str(), static_cast<int>(wide.size()));
}

// A right click first selects the row under the pointer, as a left click
// would, so that the menu shows that row's commands. A menu asked for from
// the keyboard keeps the selection.
void TmainForm::appListBoxContextPopup(forms::Component& sender)
{
    if (GetAsyncKeyState(VK_RBUTTON) == 0) return;
    POINT pointer;
    GetCursorPos(&pointer);
    ScreenToClient(sender.handle(), &pointer);
    RECT client;
    GetClientRect(sender.handle(), &client);
    if (!PtInRect(&client, pointer)) return;
    const LRESULT hit =
        SendMessageW(sender.handle(), LB_ITEMFROMPOINT, 0, MAKELPARAM(pointer.x, pointer.y));
    // The high word is set when the point lies below the last row.
    if (HIWORD(hit) != 0) return;
    selectRow(sender, LOWORD(hit));
}
