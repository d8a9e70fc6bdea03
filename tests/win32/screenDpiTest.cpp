// Every window of the program at the screen's DPI: 96 in the test prefix,
// 144 and 192 in prefixes of their own (VARNOLET_EXPECTED_DPI says which).
// Controls are where the design puts them at that DPI, every text fits its
// control in the control's own font, every control lies inside its window,
// list rows are as tall as a line of their font and pictures are made for
// their sizes.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <commctrl.h>

#include "ui/dialogs/aboutUnit.h"
#include "ui/dialogs/cleanUpUnit.h"
#include "ui/dialogs/configUnit.h"
#include "ui/dialogs/confirmQuietUnit.h"
#include "ui/dialogs/confirmRemoveUnit.h"
#include "ui/dialogs/editKeyUnit.h"
#include "ui/dialogs/fileNotFoundUnit.h"
#include "testMainWindow.h"

using namespace testmain;
using forms::Kind;

namespace {

UINT expectedDpi()
{
    const char* value = std::getenv("VARNOLET_EXPECTED_DPI");
    return value ? static_cast<UINT>(std::atoi(value)) : 96u;
}

int px(int designLength, UINT dpi)
{
    return MulDiv(designLength, static_cast<int>(dpi), 96);
}

std::string describe(const RECT& rect)
{
    std::ostringstream text;
    text << "(" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << ")";
    return text.str();
}

bool contains(const RECT& outer, const RECT& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

LOGFONTW fontInfo(HWND control)
{
    LOGFONTW info{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof info, &info);
    return info;
}

// The height of a line of the control's font.
LONG lineHeight(HWND control)
{
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return metrics.tmHeight;
}

std::wstring textOf(HWND control)
{
    wchar_t text[1024] = {};
    GetWindowTextW(control, text, 1024);
    return text;
}

// The room a control gives its text (its client size less the parts that
// are no text), how the text is laid out there and where the control puts
// it; false for controls whose text is data.
struct TextRoom {
    int width = 0, height = 0;
    UINT format = 0;
    enum { left, centre, right } across = left;
    bool centredDown = false;
};

bool textRoom(const forms::Component& component, int width, int height, UINT dpi, TextRoom& room)
{
    const LONG style = GetWindowLongW(component.handle(), GWL_STYLE);
    room = {width, height};
    switch (component.kind()) {
    case Kind::label:
        if (style & SS_NOPREFIX) room.format |= DT_NOPREFIX;
        if ((style & SS_TYPEMASK) == SS_RIGHT) room.across = TextRoom::right;
        if ((style & SS_TYPEMASK) == SS_CENTER) room.across = TextRoom::centre;
        room.centredDown = (style & SS_CENTERIMAGE) != 0;
        // A left, centred or right label breaks its lines between words;
        // one centred down is a single line.
        if (!room.centredDown && ((style & SS_TYPEMASK) == SS_LEFT || (style & SS_TYPEMASK) == SS_CENTER ||
                                  (style & SS_TYPEMASK) == SS_RIGHT))
            room.format |= DT_WORDBREAK;
        return true;
    case Kind::pushButton:
        // Inside the edges and the focus rectangle.
        room.width -= 2 * px(3, dpi);
        room.height -= 2 * px(3, dpi);
        room.format |= (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
        room.across = TextRoom::centre;
        room.centredDown = true;
        return true;
    case Kind::checkBox:
        // Beside the box and its gap.
        room.width -= px(13 + 4, dpi);
        room.format |= DT_SINGLELINE;
        room.centredDown = true;
        return true;
    case Kind::groupBox:
        // Between the frame's start and end, on the top edge.
        room.width -= px(2 * 8, dpi);
        room.format |= DT_SINGLELINE;
        return true;
    default: return false;
    }
}

// Where a text's ink lies when drawn in a font at the top left of its cell
// (the rectangle the text takes as DrawText lays it out).
struct Ink {
    SIZE cell{};
    RECT ink{}; // empty when nothing is drawn
};

Ink inkOf(HFONT font, const std::wstring& text, const TextRoom& room)
{
    Ink result;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFont = SelectObject(dc, font);
    const UINT format = DT_EXPANDTABS | room.format;
    RECT cell{0, 0, (format & DT_WORDBREAK) ? room.width : 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &cell, DT_CALCRECT | format);
    result.cell = {cell.right, cell.bottom};
    // Drawn black on white with room to spare, then the inked pixels found.
    const int width = cell.right + 8, height = cell.bottom + 8;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP canvas = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBitmap = SelectObject(dc, canvas);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &cell, format | DT_NOCLIP);
    GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    result.ink = {width, height, 0, 0};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] & 0xFFFFFF) !=
                0xFFFFFF) {
                result.ink.left = std::min<LONG>(result.ink.left, x);
                result.ink.top = std::min<LONG>(result.ink.top, y);
                result.ink.right = std::max<LONG>(result.ink.right, x + 1);
                result.ink.bottom = std::max<LONG>(result.ink.bottom, y + 1);
            }
    if (result.ink.right == 0) result.ink = {};
    SelectObject(dc, oldBitmap);
    DeleteObject(canvas);
    SelectObject(dc, oldFont);
    DeleteDC(dc);
    return result;
}

// How many pixels of a text's ink the room cuts off, across and down, with
// the text placed as the control places it.
SIZE cutOff(const Ink& text, const TextRoom& room)
{
    if (IsRectEmpty(&text.ink)) return {};
    int x = 0;
    if (room.across == TextRoom::right) x = room.width - text.cell.cx;
    if (room.across == TextRoom::centre) x = (room.width - text.cell.cx) / 2;
    const int y = room.centredDown ? (room.height - text.cell.cy) / 2 : 0;
    const auto outside = [](int from, int to, int limit) { return std::max(0, -from) + std::max(0, to - limit); };
    return {outside(x + text.ink.left, x + text.ink.right, room.width),
            outside(y + text.ink.top, y + text.ink.bottom, room.height)};
}

SIZE iconSize(HICON icon)
{
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return {};
    BITMAP bitmap{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return {bitmap.bmWidth, info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2};
}

SIZE bitmapSize(HBITMAP picture)
{
    BITMAP bitmap{};
    GetObjectW(picture, sizeof bitmap, &bitmap);
    return {bitmap.bmWidth, bitmap.bmHeight};
}

// A window's designed client size and the places of some of its controls,
// in the client area, as the design gives them (left, top, width, height).
struct Design {
    int clientWidth, clientHeight;
    std::map<std::string, RECT> places;
};

const std::map<std::string, Design>& designs()
{
    static const std::map<std::string, Design> all = {
        {"mainForm",
         {492, 444,
          {{"appListBox", {8, 8, 378, 253}},
           {"editFilter", {66, 269, 320, 21}},
           {"buttonComponents", {394, 140, 90, 35}},
           {"boxIcon", {394, 231, 90, 60}},
           {"appIcon", {423, 249, 32, 32}},
           {"labelAppSizeValue", {108, 368, 366, 13}},
           {"labelAppProblemValue", {108, 384, 366, 13}}}}},
        {"editKeyForm", {344, 75, {{"editKey", {8, 8, 326, 21}}, {"cancelEditKey", {179, 40, 75, 25}}}}},
        {"configForm",
         {394, 259,
          {{"cBoxEditCommands", {16, 68, 334, 16}},
           {"warnEditCommands", {360, 68, 16, 16}},
           {"labelLanguageVersionValue", {78, 166, 298, 13}},
           {"configCancel", {308, 224, 75, 25}}}}},
        {"confirmQuietForm", {194, 76, {}}},
        {"confirmRemoveForm", {194, 76, {}}},
        {"fileNotFoundForm", {274, 76, {}}},
        {"cleanUpForm", {520, 300, {{"listBroken", {8, 54, 504, 202}}, {"buttonCancelCleanUp", {437, 266, 75, 25}}}}},
        {"aboutForm",
         {294, 193,
          {{"imageAbout", {4, 4, 280, 120}}, {"labelVersion", {18, 108, 260, 16}}, {"aboutOk", {212, 160, 70, 25}}}}},
    };
    return all;
}

class ScreenDpiTest : public MainWindowWithDialogsTest {
protected:
    std::string languageFolder() const override
    {
        std::string folder = std::string("Z:") + VARNOLET_LANGUAGES + "\\";
        for (char& c : folder)
            if (c == '/') c = '\\';
        return folder;
    }

    void applyLanguage(const std::string& file)
    {
        form_->language.languageFile = file;
        for (forms::Form* window : form_->windows) form_->updateLanguage(*window);
    }

    // The controls of a window, each checked against its window, its
    // container and its text.
    void checkControls(forms::Form& window)
    {
        SCOPED_TRACE(window.name());
        const UINT dpi = window.dpi();
        RECT client;
        GetClientRect(window.handle(), &client);
        for (const auto& owned : window.components()) {
            const forms::Component& component = *owned;
            HWND control = component.handle();
            if (!control || !component.visible()) continue;
            SCOPED_TRACE(component.name());
            const RECT bounds = component.bounds();
            EXPECT_TRUE(contains(client, bounds)) << describe(bounds) << " outside " << describe(client);
            if (component.parent() && component.parent()->handle()) {
                EXPECT_TRUE(contains(component.parent()->bounds(), bounds))
                    << describe(bounds) << " outside its container " << describe(component.parent()->bounds());
            }

            if (component.kind() != Kind::statusBar && component.kind() != Kind::image) {
                const LOGFONTW font = fontInfo(control);
                EXPECT_STREQ(font.lfFaceName, L"Tahoma");
                const int points = component.name() == "labelVersion" ? 10 : 8;
                EXPECT_EQ(font.lfHeight, -MulDiv(points, static_cast<int>(dpi), 72));
            }
            checkText(component, dpi);
            if (component.kind() == Kind::listBox && (GetWindowLongW(control, GWL_STYLE) & LBS_OWNERDRAWFIXED)) {
                const auto row = static_cast<LONG>(SendMessageW(control, LB_GETITEMHEIGHT, 0, 0));
                EXPECT_GE(row, lineHeight(control)) << "rows lower than a line of the list's font";
                EXPECT_GE(row, px(13, dpi));
            }
        }
    }

    // The text of a label, button, check box or group box inside the room
    // the control gives it. Where a shipped language's text is already too
    // long for the design at 96 dpi, it may lose as much of its ink scaled
    // (give or take the pixel that rounding the font's size may cost), no
    // more: scaling cuts no text that the design does not. A label that
    // sizes itself to its text has no design to compare with: nothing of it
    // may be cut.
    static void checkText(const forms::Component& component, UINT dpi)
    {
        HWND control = component.handle();
        const std::wstring text = textOf(control);
        if (text.empty()) return;
        RECT client;
        GetClientRect(control, &client);
        TextRoom room{}, room96{};
        if (!textRoom(component, client.right, client.bottom, dpi, room)) return;
        textRoom(component, MulDiv(client.right, 96, static_cast<int>(dpi)),
                 MulDiv(client.bottom, 96, static_cast<int>(dpi)), 96, room96);
        const bool sizesItself = selfSizingLabels().count(component.name()) != 0;

        HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
        LOGFONTW design = fontInfo(control);
        design.lfHeight = -MulDiv(component.name() == "labelVersion" ? 10 : 8, 96, 72);
        HFONT font96 = CreateFontIndirectW(&design);
        const SIZE cut = cutOff(inkOf(font, text, room), room);
        const SIZE cut96 = cutOff(inkOf(font96, text, room96), room96);
        DeleteObject(font96);

        const std::string shown = toUtf8(text);
        const auto allowed = [&](LONG cutAt96) {
            return sizesItself || cutAt96 == 0 ? 0 : px(static_cast<int>(cutAt96), dpi) + 1;
        };
        EXPECT_LE(cut.cx, allowed(cut96.cx)) << "\"" << shown << "\" loses " << cut.cx << " columns of ink in "
                                             << room.width << " (" << cut96.cx << " at 96 dpi)";
        EXPECT_LE(cut.cy, allowed(cut96.cy)) << "\"" << shown << "\" loses " << cut.cy << " rows of ink in "
                                             << room.height << " (" << cut96.cy << " at 96 dpi)";
        if (!sizesItself && (cut96.cx > 0 || cut96.cy > 0)) tooLongAt96().push_back(shown);
    }

    // The yes/no dialogs' messages, sized to their text at every showing.
    static const std::set<std::string>& selfSizingLabels()
    {
        static const std::set<std::string> names = {"labelQuiet", "labelRemove", "labelNotFound"};
        return names;
    }

    // The texts that do not fit the design even at 96 dpi.
    static std::vector<std::string>& tooLongAt96()
    {
        static std::vector<std::string> texts;
        return texts;
    }

    // The window's client size and the places the design gives.
    static void checkDesign(forms::Form& window)
    {
        SCOPED_TRACE(window.name());
        const UINT dpi = window.dpi();
        const Design& design = designs().at(window.name());
        RECT client;
        GetClientRect(window.handle(), &client);
        EXPECT_EQ(client.bottom, px(design.clientHeight, dpi));
        // The yes/no dialogs take their width from their text when shown.
        if (!design.places.empty()) {
            EXPECT_EQ(client.right, px(design.clientWidth, dpi));
        }
        for (const auto& [name, place] : design.places) {
            const RECT expected{px(place.left, dpi), px(place.top, dpi), px(place.left + place.right, dpi),
                                px(place.top + place.bottom, dpi)};
            const RECT bounds = window.findComponent(name)->bounds();
            EXPECT_TRUE(EqualRect(&bounds, &expected))
                << name << " at " << describe(bounds) << " instead of " << describe(expected);
        }
    }

};

} // namespace

TEST_F(ScreenDpiTest, EveryWindowOpensScaledWithItsTextsInsideTheirControls)
{
    select("Contoso Studio");
    for (const char* language : {"english.lng", "french.lng"}) {
        SCOPED_TRACE(language);
        applyLanguage(language);
        tooLongAt96().clear();
        EXPECT_EQ(form_->dpi(), expectedDpi());
        checkDesign(*form_);
        checkControls(*form_);
        // The dialogs as they show, after what they do at showing (the yes/no
        // dialogs fit themselves to their message, the settings dialog shows
        // the language's author and version).
        for (forms::Form* dialog : form_->windows) {
            if (dialog == form_.get()) continue;
            bool shown = false;
            answer_ = [&](forms::Form& window) {
                shown = true;
                EXPECT_EQ(window.dpi(), expectedDpi()) << window.name();
                checkDesign(window);
                checkControls(window);
            };
            dialog->showModal();
            EXPECT_TRUE(shown) << dialog->name() << " never showed";
        }
        // The clean-up dialog, made when it is asked for.
        {
            TcleanUpForm cleanUp(form_->language);
            bool shown = false;
            answer_ = [&](forms::Form& window) {
                shown = true;
                checkDesign(window);
                checkControls(window);
                // Its columns are scaled too.
                HWND list = window.findComponent("listBroken")->handle();
                EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), px(200, expectedDpi()));
            };
            cleanUp.choose({{"Contoso Studio", "Uninstaller missing: C:\\Contoso\\uninst.exe"}});
            EXPECT_TRUE(shown);
        }
        // The built-in texts fit the design itself.
        if (std::string(language) == "english.lng") {
            EXPECT_TRUE(tooLongAt96().empty()) << ::testing::PrintToString(tooLongAt96());
        }
    }
}

TEST_F(ScreenDpiTest, TheMainWindowShrinksToTheSmallestDesignScaled)
{
    // The design's smallest outer size is 500 x 466 with the frame of 96 dpi
    // around a client area of 492 x 420 there; at the screen's DPI that
    // client area is scaled and everything in it stays in place.
    select("Contoso Studio");
    SetWindowPos(form_->handle(), nullptr, 0, 0, 10, 10, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client;
    GetClientRect(form_->handle(), &client);
    EXPECT_EQ(client.right, px(492, expectedDpi()));
    EXPECT_EQ(client.bottom, px(420, expectedDpi()));
    checkControls(*form_);
}

TEST_F(ScreenDpiTest, ShowTimeLayoutsMeasureWithTheScaledFont)
{
    for (const char* language : {"english.lng", "french.lng"}) {
        SCOPED_TRACE(language);
        applyLanguage(language);
        for (forms::Form* dialog :
             std::initializer_list<forms::Form*>{confirmQuiet_.get(), confirmRemove_.get(), fileNotFound_.get()}) {
            bool checked = false;
            answer_ = [&](forms::Form& shown) {
                checked = true;
                const UINT dpi = shown.dpi();
                RECT outer;
                GetWindowRect(shown.handle(), &outer);
                const int outerWidth = outer.right - outer.left;
                const forms::Component& message = *shown.components().front();
                const RECT label = message.bounds();
                const RECT yes = shown.findComponent("buttonYes")->bounds();
                const RECT no = shown.findComponent("buttonNo")->bounds();
                // The label is as large as its text in its own font.
                TextRoom room{};
                textRoom(message, 0, 0, dpi, room);
                const Ink text = inkOf(reinterpret_cast<HFONT>(SendMessageW(message.handle(), WM_GETFONT, 0, 0)),
                                       textOf(message.handle()), room);
                EXPECT_EQ(label.right - label.left, text.cell.cx);
                EXPECT_EQ(label.bottom - label.top, text.cell.cy);
                EXPECT_EQ(label.left, px(8, dpi));
                EXPECT_EQ(outerWidth, label.right - label.left + px(24, dpi));
                EXPECT_EQ(yes.right - yes.left, px(75, dpi));
                EXPECT_EQ(no.right - no.left, yes.right - yes.left);
                EXPECT_EQ(no.left - yes.right, px(8, dpi));
                EXPECT_EQ(no.left, outerWidth / 2);
                EXPECT_EQ(yes.top, px(42, dpi));
            };
            dialog->showModal();
            EXPECT_TRUE(checked) << dialog->name() << " never showed";
        }
    }
}

TEST_F(ScreenDpiTest, PicturesAreMadeForTheirSizesAtEveryDpi)
{
    const auto checkPictures = [&](UINT dpi) {
        SCOPED_TRACE("at " + std::to_string(dpi) + " dpi");
        const SIZE icon{px(32, dpi), px(32, dpi)};
        select("Contoso Studio"); // notepad's icon
        EXPECT_EQ(iconSize(at("appIcon").icon()).cx, icon.cx);
        select("Fabrikam Reader"); // no DisplayIcon: the built-in picture
        EXPECT_EQ(iconSize(at("appIcon").icon()).cx, icon.cx);
        for (const char* name : {"warnEditCommands", "warningLegend"})
            EXPECT_EQ(iconSize(config_->findComponent(name)->icon()).cx, px(16, dpi)) << name;
        const SIZE banner = bitmapSize(about_->findComponent("imageAbout")->bitmap());
        EXPECT_EQ(banner.cx, px(280, dpi));
        EXPECT_EQ(banner.cy, px(120, dpi));
        for (forms::Form* window : form_->windows) {
            EXPECT_EQ(iconSize(reinterpret_cast<HICON>(SendMessageW(window->handle(), WM_GETICON, ICON_SMALL, 0))).cx,
                      px(16, dpi))
                << window->name();
            EXPECT_EQ(iconSize(reinterpret_cast<HICON>(SendMessageW(window->handle(), WM_GETICON, ICON_BIG, 0))).cx,
                      px(32, dpi))
                << window->name();
        }
    };
    checkPictures(expectedDpi());

    // Moved to monitors of other DPIs, each window makes its pictures again
    // (the shown entry's icon too) and its controls follow.
    const UINT other = expectedDpi() == 192 ? 96 : 192;
    for (const UINT dpi : {other, 120u, expectedDpi()}) {
        for (forms::Form* window : form_->windows) {
            RECT outer;
            GetWindowRect(window->handle(), &outer);
            outer.right = outer.left + MulDiv(outer.right - outer.left, static_cast<int>(dpi),
                                              static_cast<int>(window->dpi()));
            outer.bottom = outer.top + MulDiv(outer.bottom - outer.top, static_cast<int>(dpi),
                                              static_cast<int>(window->dpi()));
            SendMessageW(window->handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&outer));
            EXPECT_EQ(window->dpi(), dpi);
        }
        EXPECT_EQ(iconSize(at("appIcon").icon()).cx, px(32, dpi)) << "the shown entry's icon, made again";
        checkPictures(dpi);
        select("Contoso Studio");
        checkControls(*form_);
    }
}

TEST(BannerPicture, TheVariantOfTheSizeElseALargerOneResampled)
{
    const auto pixel = [](HBITMAP bitmap, int x, int y) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        const COLORREF colour = GetPixel(dc, x, y);
        SelectObject(dc, old);
        DeleteDC(dc);
        return colour;
    };
    const auto similar = [](COLORREF a, COLORREF b) {
        return std::abs(GetRValue(a) - GetRValue(b)) <= 3 && std::abs(GetGValue(a) - GetGValue(b)) <= 3 &&
               std::abs(GetBValue(a) - GetBValue(b)) <= 3;
    };
    HINSTANCE instance = GetModuleHandleW(nullptr);
    auto* once = static_cast<HBITMAP>(LoadImageW(instance, L"ABOUTBANNER", IMAGE_BITMAP, 0, 0, 0));
    auto* twice = static_cast<HBITMAP>(LoadImageW(instance, L"ABOUTBANNER2X", IMAGE_BITMAP, 0, 0, 0));
    ASSERT_NE(once, nullptr);
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(bitmapSize(twice).cx, 2 * bitmapSize(once).cx);

    // Sizes of their own: the variants as they are.
    HBITMAP exact = forms::loadBitmap({L"ABOUTBANNER", L"ABOUTBANNER2X"}, 280, 120);
    HBITMAP exactTwice = forms::loadBitmap({L"ABOUTBANNER", L"ABOUTBANNER2X"}, 560, 240);
    for (const auto& [x, y] : {std::pair{0, 0}, {30, 40}, {140, 60}, {279, 119}}) {
        EXPECT_EQ(pixel(exact, x, y), pixel(once, x, y));
        EXPECT_EQ(pixel(exactTwice, 2 * x, 2 * y), pixel(twice, 2 * x, 2 * y));
    }
    // At 150 %: the large one, shrunk by averaging: the list window's title
    // bar, its white page between rows and the light strip keep their colours.
    HBITMAP shrunk = forms::loadBitmap({L"ABOUTBANNER", L"ABOUTBANNER2X"}, 420, 180);
    EXPECT_EQ(bitmapSize(shrunk).cx, 420);
    EXPECT_EQ(bitmapSize(shrunk).cy, 180);
    EXPECT_TRUE(similar(pixel(shrunk, 45, 37), RGB(40, 100, 190)));
    EXPECT_TRUE(similar(pixel(shrunk, 75, 66), RGB(250, 250, 250)));
    EXPECT_TRUE(similar(pixel(shrunk, 210, 170), RGB(236, 240, 246)));
    // Larger than every variant: the largest, grown.
    HBITMAP grown = forms::loadBitmap({L"ABOUTBANNER", L"ABOUTBANNER2X"}, 700, 300);
    EXPECT_EQ(bitmapSize(grown).cx, 700);
    EXPECT_TRUE(similar(pixel(grown, 350, 290), RGB(236, 240, 246)));
    EXPECT_EQ(forms::loadBitmap({L"NOSUCHPICTURE"}, 10, 10), nullptr);
    for (HBITMAP bitmap : {once, twice, exact, exactTwice, shrunk, grown}) DeleteObject(bitmap);
}
