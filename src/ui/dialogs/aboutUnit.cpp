/*
 * Sets up a dialog from a table of components, then adds what the table doesn't hold: the banner's
 * bitmap, the look of the link and the handlers. The language texts are put in next, and the
 * version line last, as it joins a message with the program's version. While the dialog is open,
 * OK or Escape closes it, and a click on the address passes through webAddressToOpen() on its way
 * to the shell.
 */
#include "ui/dialogs/aboutUnit.h"

#include <windows.h>

#include "app/messageTable.h"
#include "app/programInfo.h"
#include "app/shell.h"
#include "base/textRules.h"

using forms::Kind;

namespace {

// The version label covers rows 106 to 122 of the panel and the image rows 2 to 122, so the label
// lies on the banner's last 16 rows; that is why it is transparent.
forms::FormDef aboutFormDef()
{
    forms::FormDef def;
    def.name = "aboutForm";
    def.caption = "About";
    def.clientWidth = 294;
    def.clientHeight = 193;
    def.dialog = true;
    const COLORREF grey = RGB(128, 128, 128);
    def.components = {
        {.name = "panelAbout", .kind = Kind::panel, .left = 2, .top = 2, .width = 290, .height = 150,
         .tabOrder = 1, .backColor = RGB(255, 255, 255)},
        {.name = "imageAbout", .kind = Kind::image, .parent = "panelAbout", .left = 2, .top = 2, .width = 280,
         .height = 120, .style = SS_BITMAP},
        {.name = "labelVersion", .kind = Kind::label, .parent = "panelAbout", .left = 16, .top = 106, .width = 260,
         .height = 16, .style = SS_RIGHT | SS_CENTERIMAGE, .fontSize = 10, .bold = true, .textColor = grey,
         .transparent = true},
        {.name = "labelAuthor", .kind = Kind::label, .parent = "panelAbout", .left = 16, .top = 124, .width = 260,
         .height = 13, .caption = "Written by the Varnolet developers", .style = SS_RIGHT | SS_CENTERIMAGE,
         .textColor = grey},
        {.name = "labelLink", .kind = Kind::label, .left = 14, .top = 160, .width = 187, .height = 25,
         .caption = "https://www.varnolet.example/", .style = SS_CENTERIMAGE},
        {.name = "aboutOk", .kind = Kind::pushButton, .left = 212, .top = 160, .width = 70, .height = 25,
         .caption = "&OK", .tabOrder = 0},
    };
    return def;
}

} // namespace

TaboutForm::TaboutForm(LanguageState& language) : forms::Form(aboutFormDef())
{
    // The banner as drawn at 96 dpi and twice as large, for sharper screens.
    component("imageAbout").showBitmap([](int width, int height) {
        return forms::loadBitmap({L"ABOUTBANNER", L"ABOUTBANNER2X"}, width, height);
    });
    auto& link = component("labelLink");
    link.setLinkLook(true);
    link.onClick = [this](forms::Component& sender) { labelLinkClick(&sender); };
    auto& ok = component("aboutOk");
    ok.onClick = [this](forms::Component&) { close(); };
    // VK_ESCAPE is 27, which is also the character that Escape types, so it can be compared with
    // key. The key is a reference: zero tells the caller that nothing is left to handle.
    ok.onKeyPress = [this](forms::Component&, wchar_t& key) {
        if (key == VK_ESCAPE) {
            key = 0;
            close();
        }
    };
    updateLanguage(*this, language);
    // Must stay after updateLanguage(), so that no caption set there can replace the finished
    // version text.
    component("labelVersion").setCaption(replaceFirst("%VERSION%", programVersion, language.messages.lookup("version")));
}

// Only a web address is opened: the text comes from the language file too,
// and must not be able to start a program.
void TaboutForm::labelLinkClick(forms::Component*)
{
    // Reads the caption at the click, so the address tested is the one on display. Without a
    // result nothing is opened.
    if (const auto address = webAddressToOpen(component("labelLink").caption())) shellOpen(handle(), *address);
}
