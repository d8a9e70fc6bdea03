// A window of the form library moved to other DPIs, as when it is dragged to
// a monitor of another scale: the system sends WM_DPICHANGED with the
// rectangle it suggests, and the window scales its 96-dpi design again.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <map>
#include <string>
#include <vector>

#include "forms/forms.h"
#include "testForms.h"

using forms::Kind;

namespace {

int at(int designLength, UINT dpi)
{
    return MulDiv(designLength, static_cast<int>(dpi), 96);
}

RECT scaledRect(int left, int top, int width, int height, UINT dpi)
{
    return {at(left, dpi), at(top, dpi), at(left + width, dpi), at(top + height, dpi)};
}

::testing::AssertionResult sameRect(const RECT& actual, const RECT& expected)
{
    if (EqualRect(&actual, &expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.left << ", " << actual.top << ", " << actual.right << ", "
                                         << actual.bottom << ") instead of (" << expected.left << ", " << expected.top
                                         << ", " << expected.right << ", " << expected.bottom << ")";
}

LONG fontHeight(HFONT font)
{
    LOGFONTW info{};
    GetObjectW(font, sizeof info, &info);
    return info.lfHeight;
}

LONG lineHeight(HFONT font)
{
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return metrics.tmHeight;
}

HFONT fontOf(HWND control)
{
    return reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
}

// The frame the system gives the window at that DPI, where it can tell.
SIZE frameAt(HWND window, UINT dpi)
{
    using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    const auto adjust = reinterpret_cast<AdjustForDpi>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    RECT rect{0, 0, 0, 0};
    const auto style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE));
    if (!adjust || !adjust(&rect, style, GetMenu(window) != nullptr, exStyle, dpi))
        AdjustWindowRectEx(&rect, style, GetMenu(window) != nullptr, exStyle);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// The sample window with a minimum size, an owner-drawn list and a hint.
forms::FormDef dpiSampleDef()
{
    forms::FormDef def = testforms::sampleFormDef();
    def.minWidth = 300;
    def.minHeight = 200;
    for (auto& component : def.components) {
        if (component.name == "appListBox") {
            component.itemHeight = 13;
            component.onDrawItem = [](forms::Component&, int, const RECT&, bool, HDC) {};
        }
        if (component.name == "buttonOk") {
            component.hint = "Confirms";
            component.showHint = true;
        }
    }
    return def;
}

class FormsDpiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form_ = std::make_unique<forms::Form>(dpiSampleDef());
        ASSERT_NE(form_->handle(), nullptr);
    }
    forms::Component& component(const char* name) { return *form_->findComponent(name); }

    // What the system does when the window reaches a monitor of that DPI:
    // it suggests the window's rectangle for the new DPI, here the one whose
    // client area is the design's at that DPI.
    RECT moveTo(UINT dpi)
    {
        RECT window;
        GetWindowRect(form_->handle(), &window);
        RECT outer{0, 0, at(400, dpi), at(300, dpi)};
        AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongW(form_->handle(), GWL_STYLE)), TRUE,
                           static_cast<DWORD>(GetWindowLongW(form_->handle(), GWL_EXSTYLE)));
        OffsetRect(&outer, window.left - outer.left, window.top - outer.top);
        SendMessageW(form_->handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&outer));
        return outer;
    }

    std::map<std::string, RECT> controlRects()
    {
        std::map<std::string, RECT> rects;
        for (const auto& component : form_->components())
            if (component->handle()) rects[component->name()] = component->bounds();
        return rects;
    }

    std::unique_ptr<forms::Form> form_;
};

} // namespace

TEST_F(FormsDpiTest, AnotherDpiScalesTheDesignAndComingBackRestoresEveryPixel)
{
    const UINT start = form_->dpi();
    const auto before = controlRects();
    RECT client;
    GetClientRect(form_->handle(), &client);
    EXPECT_EQ(client.right, at(400, start));
    EXPECT_EQ(client.bottom, at(300, start));
    const LONG listRowBefore = static_cast<LONG>(SendMessageW(component("appListBox").handle(), LB_GETITEMHEIGHT, 0, 0));
    const LONG statusFontBefore = fontHeight(fontOf(component("statusBar").handle()));
    const SIZE frame96 = frameAt(form_->handle(), 96);

    for (const UINT dpi : {192u, 144u, 120u}) {
        SCOPED_TRACE("at " + std::to_string(dpi) + " dpi");
        const RECT suggested = moveTo(dpi);
        EXPECT_EQ(form_->dpi(), dpi);
        RECT window;
        GetWindowRect(form_->handle(), &window);
        EXPECT_TRUE(sameRect(window, suggested)) << "the window takes the rectangle the system suggests";
        GetClientRect(form_->handle(), &client);
        EXPECT_EQ(client.right, at(400, dpi));
        EXPECT_EQ(client.bottom, at(300, dpi));

        // Every kind of control, a child of a group box among them, at its
        // designed place scaled edge by edge.
        const struct {
            const char* name;
            RECT design; // left, top, width, height within the client area
        } placed[] = {
            {"labelFilter", {8, 8, 60, 13}},     {"editFilter", {70, 4, 200, 21}},
            {"appListBox", {8, 30, 200, 200}},   {"boxInformation", {216, 30, 176, 120}},
            {"cBoxOption", {224, 50, 150, 17}},  {"labelInside", {224, 100, 150, 30}},
            {"buttonOk", {216, 160, 80, 25}},    {"buttonCancel", {304, 160, 80, 25}},
            {"appIcon", {8, 236, 32, 32}},       {"panelBanner", {48, 236, 100, 32}},
        };
        for (const auto& [name, design] : placed)
            EXPECT_TRUE(sameRect(component(name).bounds(),
                                 scaledRect(design.left, design.top, design.right, design.bottom, dpi)))
                << name;

        // Tahoma 8 points at that DPI; the status bar's font grows with it.
        EXPECT_EQ(fontHeight(fontOf(component("buttonOk").handle())), -MulDiv(8, static_cast<int>(dpi), 72));
        EXPECT_EQ(fontHeight(fontOf(component("cBoxOption").handle())), -MulDiv(8, static_cast<int>(dpi), 72));
        EXPECT_NEAR(fontHeight(fontOf(component("statusBar").handle())),
                    MulDiv(statusFontBefore, static_cast<int>(dpi), static_cast<int>(start)), 1);
        // The status bar stays at the bottom, as tall as its font needs.
        const RECT status = component("statusBar").bounds();
        EXPECT_EQ(status.bottom, client.bottom);
        EXPECT_GE(status.bottom - status.top, lineHeight(fontOf(component("statusBar").handle())));

        // Rows of the owner-drawn list: the design's 13 scaled, and never
        // less than a line of the list's font.
        HWND list = component("appListBox").handle();
        const LONG row = static_cast<LONG>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
        EXPECT_GE(row, at(13, dpi));
        EXPECT_GE(row, lineHeight(fontOf(list)));

        // The smallest size the user can drag the window to: the client area
        // inside the designed smallest size at 96 dpi, scaled, and the frame
        // the system gives a window at that DPI (it does not grow in
        // proportion).
        MINMAXINFO limits{};
        SendMessageW(form_->handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
        const SIZE frame = frameAt(form_->handle(), dpi);
        EXPECT_EQ(limits.ptMinTrackSize.x, at(300 - frame96.cx, dpi) + frame.cx);
        EXPECT_EQ(limits.ptMinTrackSize.y, at(200 - frame96.cy, dpi) + frame.cy);

        // The tooltip: its font and how wide it grows.
        HWND tip = form_->tooltip();
        EXPECT_EQ(SendMessageW(tip, TTM_GETMAXTIPWIDTH, 0, 0), at(600, dpi));
        EXPECT_EQ(fontHeight(fontOf(tip)), fontHeight(fontOf(component("statusBar").handle())));
    }

    // Resized at 120 dpi, the anchors keep the scaled distances.
    RECT window;
    GetWindowRect(form_->handle(), &window);
    SetWindowPos(form_->handle(), nullptr, 0, 0, window.right - window.left + 100, window.bottom - window.top + 50,
                 SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(component("editFilter").bounds().right, at(270, 120) + 100); // left and right: stretched
    EXPECT_EQ(component("buttonOk").bounds().left, at(216, 120) + 100);    // right and bottom: moved
    EXPECT_EQ(component("buttonOk").bounds().top, at(160, 120) + 50);
    EXPECT_EQ(component("cBoxOption").bounds().left, at(224, 120) + 100); // with its group box
    EXPECT_EQ(component("appListBox").bounds().bottom, at(230, 120) + 50);

    // Back at the first DPI every control is where it was, to the pixel.
    moveTo(start);
    const auto after = controlRects();
    for (const auto& [name, rect] : before) EXPECT_TRUE(sameRect(after.at(name), rect)) << name;
    EXPECT_EQ(SendMessageW(component("appListBox").handle(), LB_GETITEMHEIGHT, 0, 0), listRowBefore);
    EXPECT_EQ(fontHeight(fontOf(component("buttonOk").handle())), -MulDiv(8, static_cast<int>(start), 72));
}

TEST_F(FormsDpiTest, PlacesSetAtRunTimeAndPicturesFollowTheDpi)
{
    const UINT start = form_->dpi();
    // A picture made by a loader is made for the image's size at each DPI.
    std::vector<std::pair<int, int>> iconSizes, bitmapSizes;
    component("appIcon").showIcon([&](int width, int height) {
        iconSizes.emplace_back(width, height);
        return CreateIcon(nullptr, width, height, 1, 1, std::vector<BYTE>(static_cast<size_t>(width * height)).data(),
                          std::vector<BYTE>(static_cast<size_t>(width * height)).data());
    });
    component("panelBanner").showBitmap([&](int width, int height) {
        bitmapSizes.emplace_back(width, height);
        return CreateBitmap(width, height, 1, 32, nullptr);
    });
    // A place given in pixels at run time, as the yes/no dialogs do.
    component("labelFilter").setBounds(at(20, start), at(10, start), at(100, start), at(40, start));

    moveTo(192);
    const std::vector<std::pair<int, int>> iconsWanted = {{at(32, start), at(32, start)}, {64, 64}};
    EXPECT_EQ(iconSizes, iconsWanted);
    const std::vector<std::pair<int, int>> bitmapsWanted = {{at(100, start), at(32, start)}, {200, 64}};
    EXPECT_EQ(bitmapSizes, bitmapsWanted);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(component("appIcon").icon(), &info));
    BITMAP mask{};
    GetObjectW(info.hbmMask, sizeof mask, &mask);
    EXPECT_EQ(mask.bmWidth, 64);
    DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    EXPECT_TRUE(sameRect(component("labelFilter").bounds(), RECT{40, 20, 240, 100}));

    // A picture set as it is (no loader) stays as it is.
    const HICON fixed = CreateIcon(nullptr, 16, 16, 1, 1, std::vector<BYTE>(32).data(), std::vector<BYTE>(32).data());
    component("appIcon").setIcon(fixed);
    moveTo(96);
    EXPECT_EQ(component("appIcon").icon(), fixed);
    EXPECT_EQ(iconSizes.size(), 2u);
    EXPECT_EQ(bitmapSizes.back(), (std::pair<int, int>{100, 32}));
    EXPECT_TRUE(sameRect(component("labelFilter").bounds(), RECT{20, 10, 120, 50}));
}
