// The real program at the screen's DPI: 96 in the test prefix, 144 and 192
// in prefixes of their own (VARNOLET_EXPECTED_DPI says which). Read from
// outside: the windows' client sizes and controls scaled from the design,
// every control inside its window, list rows as tall as a line of the font,
// a stored placement kept in the system's pixels; screenshots of the main
// window and the settings dialog at each DPI.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../win32/testRegistry.h"
#include "programFixture.h"

using namespace e2e;
using namespace testreg;
using testwait::waitUntil;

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

// A control's rectangle in its window's client area.
RECT placeOf(HWND control)
{
    // GetWindowRect answers in screen pixels. MapWindowPoints then treats the RECT as two points,
    // its corners, and moves both into the parent's client area, which is why the count is 2.
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Scales the four edges and not the width and height, so that neighbouring controls round alike.
// The settings dialog's OK button (left 225, width 75) at 144 dpi runs from 338 to 450, 112 pixels
// wide; adding a width scaled by itself, 113, would put its right edge at 451.
RECT scaledRect(int left, int top, int width, int height, UINT dpi)
{
    return {px(left, dpi), px(top, dpi), px(left + width, dpi), px(top + height, dpi)};
}

std::string describe(const RECT& rect)
{
    std::ostringstream text;
    text << "(" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << ")";
    return text.str();
}

// A shared edge counts as inside, since right and bottom are the first pixels beyond a rectangle.
// A control that ends exactly at the client area's border passes.
bool contains(const RECT& outer, const RECT& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The height of a line of Tahoma 8 points at that DPI.
LONG tahomaLine(UINT dpi)
{
    // A negative height asks for the size of the characters without the internal leading, which is
    // how point sizes are meant. A point is 1/72 inch, so 8 points give 11 pixels at 96 dpi, 16 at
    // 144 and 21 at 192.
    HFONT font = CreateFontW(-MulDiv(8, static_cast<int>(dpi), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    // The former font goes back first: a font must not be deleted while a device context still has
    // it selected.
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    DeleteObject(font);
    return metrics.tmHeight;
}

// Read in binary so that the line ends stay "\r\n", which the placement test searches for. A file
// that cannot be opened gives an empty string, and the searches in it then fail.
std::string readFile(const std::wstring& path)
{
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class ProgramAtScreenDpiTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // A skip or a fatal failure in the base SetUp leaves only that function, so without this
        // check the entries would be added although the fixture is not ready.
        if (IsSkipped() || HasFatalFailure()) return;
        addEntry(L"Contoso", L"Contoso Studio", L"C:\\Contoso\\uninst.exe");
        setString(entryPath(L"Contoso"), L"DisplayVersion", L"4.2.1");
        setString(entryPath(L"Contoso"), L"Publisher", L"Contoso Ltd.");
        setString(entryPath(L"Contoso"), L"UrlInfoAbout", L"https://www.contoso.example/");
        setDword(entryPath(L"Contoso"), L"EstimatedSize", 76800);
        setString(entryPath(L"Contoso"), L"DisplayIcon", L"C:\\windows\\notepad.exe,0");
        addEntry(L"Northwind", L"Northwind Suite", L"C:\\Northwind\\uninst.exe");
        addEntry(L"Tailspin", L"Tailspin Quiet", L"", L"tailspin.exe /S");
    }

    // Compares the client area with the design size, the frame and title bar left out. The client
    // rectangle starts at 0, 0, so its right and bottom are its width and height. Hidden controls
    // are passed over and may lie anywhere.
    static void checkWindow(HWND window, int designWidth, int designHeight, UINT dpi)
    {
        RECT client;
        GetClientRect(window, &client);
        EXPECT_EQ(client.right, px(designWidth, dpi));
        EXPECT_EQ(client.bottom, px(designHeight, dpi));
        for (HWND control : children(window)) {
            if (!IsWindowVisible(control)) continue;
            const RECT place = placeOf(control);
            const std::wstring text = windowText(control);
            EXPECT_TRUE(contains(client, place)) << "\"" << std::string(text.begin(), text.end()) << "\" at "
                                                 << describe(place) << " outside " << describe(client);
        }
    }

    // The place must match to the pixel. The ASSERT for a missing control leaves only this helper,
    // so the test itself goes on and reports the other controls too.
    static void expectPlace(HWND window, const wchar_t* text, const RECT& expected)
    {
        HWND control = childWithText(window, text);
        ASSERT_NE(control, nullptr) << std::string(text, text + wcslen(text));
        const RECT place = placeOf(control);
        EXPECT_TRUE(EqualRect(&place, &expected))
            << std::string(text, text + wcslen(text)) << " at " << describe(place) << " instead of "
            << describe(expected);
    }
};

} // namespace

TEST_F(ProgramAtScreenDpiTest, MainWindowSettingsAndAboutDialogsAreScaled)
{
    const UINT dpi = expectedDpi();
    // The DPI is part of the file name, as in "-144dpi.bmp", so the runs at different DPIs do not
    // overwrite each other's pictures.
    const std::wstring suffix = L"-" + std::to_wstring(dpi) + L"dpi.bmp";
    const auto process = start();
    HWND window = waitForMainWindow();
    ASSERT_NE(window, nullptr) << "the main window never showed its list";

    checkWindow(window, 492, 444, dpi);
    HWND list = child(window, L"ListBox");
    ASSERT_NE(list, nullptr);
    const RECT listPlace = placeOf(list);
    // The design's right edge is 8 + 378 = 386, the number from which the stored placement test
    // takes the list's distance to the window's right side.
    const RECT listDesign = scaledRect(8, 8, 378, 253, dpi);
    EXPECT_TRUE(EqualRect(&listPlace, &listDesign)) << describe(listPlace);
    expectPlace(window, L"&Uninstall", scaledRect(394, 8, 90, 25, dpi));
    expectPlace(window, L"Windows components...", scaledRect(394, 140, 90, 35, dpi));
    expectPlace(window, L"Information", scaledRect(8, 302, 476, 106, dpi));
    expectPlace(window, L"Estimated size :", scaledRect(18, 368, 80, 13, dpi));
    expectPlace(window, L"Problem :", scaledRect(18, 384, 80, 13, dpi));
    // The row height is held against two lower bounds: the scaled design height (13, 20 or 26
    // pixels at 96, 144 and 192 dpi) and the line measured from the font, which need not grow in
    // the same steps.
    const auto row = static_cast<LONG>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    EXPECT_GE(row, px(13, dpi));
    EXPECT_GE(row, tahomaLine(dpi)) << "rows lower than a line of the list's font";
    // The status bar spans the bottom of the window.
    const RECT status = placeOf(child(window, L"msctls_statusbar32"));
    EXPECT_EQ(status.bottom, px(444, dpi));
    EXPECT_EQ(status.right, px(492, dpi));

    // An entry with its details and icon, then the picture.
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    // LB_SETCURSEL does not notify the parent, so the notification is sent by hand. SendMessageW
    // returns once the window has handled it, and the details can be read without a wait.
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    EXPECT_NE(childWithText(window, L"Contoso Ltd."), nullptr);
    saveScreenshot(window, L"e2e-main-window" + suffix);

    // The settings dialog, from the Options menu with the keyboard.
    ASSERT_TRUE(bringToFront(window));
    // Keys reach whichever window has the focus, so they are typed only after bringToFront has
    // succeeded.
    typeKeys(window, {{'O', true}, {'S', false}});
    HWND settings = waitForDialog(L"Settings");
    ASSERT_NE(settings, nullptr);
    checkWindow(settings, 394, 259, dpi);
    expectPlace(settings, L"Allow Uninstall commands modification", scaledRect(16, 68, 334, 16, dpi));
    expectPlace(settings, L"&OK", scaledRect(225, 224, 75, 25, dpi));
    expectPlace(settings, L"&Cancel", scaledRect(308, 224, 75, 25, dpi));
    expectPlace(settings, L"Language", scaledRect(8, 100, 376, 90, dpi));
    saveScreenshot(settings, L"e2e-settings-dialog" + suffix);
    // The click is posted, so the test does not hang on the dialog's handling of it; the wait
    // below then sees the dialog go. A destroyed window counts as not visible too.
    PostMessageW(childWithText(settings, L"&Cancel"), BM_CLICK, 0, 0);
    EXPECT_TRUE(waitUntil([&] { return !IsWindowVisible(settings); }, "the settings dialog to close"));

    // The about dialog from the "?" menu: its banner fills the scaled image
    // (a picture control takes the size of its bitmap).
    ASSERT_TRUE(bringToFront(window));
    // F10 enters the menu bar at its first menu, two steps right reach the third, Down opens it on
    // its first item and Return chooses that.
    typeKeys(window, {{VK_F10, false}, {VK_RIGHT, false}, {VK_RIGHT, false}, {VK_DOWN, false}, {VK_RETURN, false}});
    HWND about = waitForDialog(L"About");
    ASSERT_NE(about, nullptr);
    checkWindow(about, 294, 193, dpi);
    HWND banner = nullptr;
    // The banner is found by its style, not by a caption. SS_BITMAP is a value within the type
    // bits and no flag of its own, so the other bits are masked off before comparing.
    for (HWND control : children(about))
        if ((GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP) banner = control;
    ASSERT_NE(banner, nullptr);
    const RECT bannerPlace = placeOf(banner);
    EXPECT_EQ(bannerPlace.right - bannerPlace.left, px(280, dpi));
    EXPECT_EQ(bannerPlace.bottom - bannerPlace.top, px(120, dpi));
    expectPlace(about, L"&OK", scaledRect(212, 160, 70, 25, dpi));
    saveScreenshot(about, L"e2e-about-dialog" + suffix);
    typeKeys(about, {{VK_ESCAPE, false}});
    EXPECT_TRUE(waitUntil([&] { return !IsWindowVisible(about); }, "the about dialog to close"));

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(exitCodeOf(process), 0u);
}

TEST_F(ProgramAtScreenDpiTest, AStoredPlacementOpensWhereItWasAndIsWrittenBackUnchanged)
{
    // A settings file as the program writes it: the normal rectangle in the
    // system's pixels, wider than designed at this DPI and less high.
    const UINT dpi = expectedDpi();
    const int left = 40, top = 30, width = px(560, dpi), height = px(470, dpi);
    ASSERT_LE(top + height, GetSystemMetrics(SM_CYSCREEN))
        << "the screen is too small for the window at " << dpi << " dpi: the tests want 1280 x 1024";
    {
        // The inner block closes the stream, so the whole file is on disk before the program
        // starts. Binary mode writes the "\r\n" as given.
        std::ofstream file(std::filesystem::path(folder_ + L"varnolet.settings"), std::ios::binary);
        file << "[main]\r\nleft=" << left << "\r\ntop=" << top << "\r\nwidth=" << width << "\r\nheight=" << height
             << "\r\n[options]\r\nsaveWindow=1\r\n";
    }
    const auto process = start();
    HWND window = waitForMainWindow();
    ASSERT_NE(window, nullptr);
    RECT outer;
    // The stored numbers are compared with the outer rectangle, frame included, in screen pixels:
    // a program that scaled them again on reading would fail here at 144 and 192 dpi.
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.left, left);
    EXPECT_EQ(outer.top, top);
    EXPECT_EQ(outer.right - outer.left, width);
    EXPECT_EQ(outer.bottom - outer.top, height);
    // The controls follow the larger window with their scaled distances.
    RECT client;
    GetClientRect(window, &client);
    const RECT list = placeOf(child(window, L"ListBox"));
    // The distance to the right side stays as designed, 106 units or 159 pixels at 144 dpi, and
    // the left edge stays too, so the list takes up the extra width.
    EXPECT_EQ(client.right - list.right, px(492, dpi) - px(386, dpi));
    EXPECT_EQ(list.left, px(8, dpi));

    PostMessageW(window, WM_CLOSE, 0, 0);
    // The file is read only after the process has ended, because the settings are written at its
    // end.
    ASSERT_EQ(exitCodeOf(process), 0u);
    const std::string text = readFile(folder_ + L"varnolet.settings");
    // Each line is searched for with its line end, otherwise "left=40" would also be found in
    // "left=400".
    for (const std::string& line : {"left=" + std::to_string(left), "top=" + std::to_string(top),
                                    "width=" + std::to_string(width), "height=" + std::to_string(height)})
        EXPECT_NE(text.find(line + "\r\n"), std::string::npos) << line << " in\n" << text;
}
