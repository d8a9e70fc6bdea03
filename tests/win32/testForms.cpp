/*
 * Builds the description of one sample window as plain data; no window is created here. The
 * components form a flat list, and the tree is expressed by names: a component with a parent names
 * an entry that stands earlier in the list, and one without belongs to the form itself. Menus use
 * the same scheme, with mainMenuExport under mainMenuFile under mainMenu.
 */
#include "testForms.h"

#include <windows.h>

namespace testforms {

using forms::Kind;

forms::FormDef sampleFormDef()
{
    // Built anew on each call and returned by value, so a caller can change its own definition
    // before using it.
    forms::FormDef def;
    def.name = "sampleForm";
    def.caption = "Sample";
    // The anchored components are placed against this size: buttonCancel ends at 304 + 80 = 384,
    // 16 short of the right edge, and appListBox ends at 30 + 200 = 230, 70 above the bottom.
    // Another size changes those margins.
    def.clientWidth = 400;
    def.clientHeight = 300;
    def.sizeable = true;
    // Designated initializers must follow the order in which the members are declared, and members
    // left out keep their defaults. Tab orders count separately within each parent: 0 to 5 on the
    // form, then 0 and 1 again inside boxInformation, whose children also have positions that fit
    // its 176 by 120 area. Hidden, disabled and checked states each occur among the menu items, so
    // renaming or dropping one can take away the only example of its state.
    def.components = {
        {.name = "labelFilter", .kind = Kind::label, .left = 8, .top = 8, .width = 60, .height = 13,
         .caption = "&Filter:"},
        {.name = "editFilter", .kind = Kind::edit, .left = 70, .top = 4, .width = 200, .height = 21,
         .anchors = forms::anchorLeft | forms::anchorTop | forms::anchorRight, .tabOrder = 0},
        {.name = "appListBox", .kind = Kind::listBox, .left = 8, .top = 30, .width = 200, .height = 200,
         .anchors = forms::anchorLeft | forms::anchorTop | forms::anchorBottom, .tabOrder = 1,
         .style = LBS_SORT | LBS_HASSTRINGS},
        {.name = "boxInformation", .kind = Kind::groupBox, .left = 216, .top = 30, .width = 176, .height = 120,
         .anchors = forms::anchorTop | forms::anchorRight, .caption = "Information", .tabOrder = 2},
        {.name = "cBoxOption", .kind = Kind::checkBox, .parent = "boxInformation", .left = 8, .top = 20, .width = 150,
         .height = 17, .caption = "Option", .tabOrder = 0},
        {.name = "radioChoice", .kind = Kind::radioButton, .parent = "boxInformation", .left = 8, .top = 44,
         .width = 150, .height = 17, .caption = "Choice", .tabOrder = 1},
        {.name = "labelInside", .kind = Kind::label, .parent = "boxInformation", .left = 8, .top = 70, .width = 150,
         .height = 30, .caption = "Inside"},
        {.name = "buttonOk", .kind = Kind::pushButton, .left = 216, .top = 160, .width = 80, .height = 25,
         .anchors = forms::anchorRight | forms::anchorBottom, .caption = "&OK", .tabOrder = 3, .defaultButton = true},
        {.name = "buttonCancel", .kind = Kind::pushButton, .left = 304, .top = 160, .width = 80, .height = 25,
         .anchors = forms::anchorRight | forms::anchorBottom, .caption = "&Cancel", .tabOrder = 4},
        {.name = "memoText", .kind = Kind::memo, .left = 216, .top = 190, .width = 80, .height = 40,
         .visible = false},
        {.name = "comboLanguage", .kind = Kind::comboBox, .left = 304, .top = 190, .width = 80, .height = 21,
         .tabOrder = 5},
        {.name = "appIcon", .kind = Kind::image, .left = 8, .top = 236, .width = 32, .height = 32},
        {.name = "panelBanner", .kind = Kind::panel, .left = 48, .top = 236, .width = 100, .height = 32,
         .caption = "Panel"},
        {.name = "statusBar", .kind = Kind::statusBar, .caption = "ready"},
        {.name = "mainMenu", .kind = Kind::mainMenu},
        {.name = "mainMenuFile", .kind = Kind::menuItem, .parent = "mainMenu", .caption = "&File"},
        {.name = "mainMenuExport", .kind = Kind::menuItem, .parent = "mainMenuFile", .caption = "&Export...",
         .shortcut = "Ctrl+S"},
        {.name = "N4", .kind = Kind::menuItem, .parent = "mainMenuFile", .caption = "-"},
        {.name = "mainMenuQuit", .kind = Kind::menuItem, .parent = "mainMenuFile", .caption = "&Quit"},
        {.name = "listMenu", .kind = Kind::popupMenu},
        {.name = "menuRefreshList", .kind = Kind::menuItem, .parent = "listMenu", .caption = "&Refresh",
         .shortcut = "F5"},
        {.name = "menuHideHotfixes", .kind = Kind::menuItem, .parent = "listMenu", .caption = "&Hide hotfixes",
         .checked = true},
        {.name = "menuEditUninstall", .kind = Kind::menuItem, .parent = "listMenu", .caption = "Edit command",
         .visible = false},
        {.name = "menuRemove", .kind = Kind::menuItem, .parent = "listMenu", .caption = "Re&move", .enabled = false,
         .shortcut = "Del"},
    };
    return def;
}

} // namespace testforms
