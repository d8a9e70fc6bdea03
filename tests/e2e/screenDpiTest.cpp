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

// Polls until the condition holds or the deadline passes.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Sleep(25);
    }
    return true;
}

HWND visibleWindow(const wchar_t* title)
{
    HWND window = FindWindowW(L"VarnoletForm", title);
    return window && IsWindowVisible(window) ? window : nullptr;
}

// A control's rectangle in its window's client area.
RECT placeOf(HWND control)
{
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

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

bool contains(const RECT& outer, const RECT& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The height of a line of Tahoma 8 points at that DPI.
LONG tahomaLine(UINT dpi)
{
    HFONT font = CreateFontW(-MulDiv(8, static_cast<int>(dpi), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    DeleteObject(font);
    return metrics.tmHeight;
}

// Keys typed into the window that has the focus, as a person would.
void typeKeys(const std::vector<std::pair<WORD, bool>>& keys)
{
    for (const auto& [key, alt] : keys) {
        std::vector<INPUT> inputs;
        auto add = [&](WORD virtualKey, bool up) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = virtualKey;
            input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
            inputs.push_back(input);
        };
        if (alt) add(VK_MENU, false);
        add(key, false);
        add(key, true);
        if (alt) add(VK_MENU, true);
        SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    }
}

std::string readFile(const std::wstring& path)
{
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class ProgramAtScreenDpiTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        if (IsSkipped()) return;
        folder_ = windowsPath(VARNOLET_E2E_FOLDER) + L"\\";
        CreateDirectoryW(folder_.c_str(), nullptr);
        program_ = folder_ + L"varnolet.exe";
        ASSERT_TRUE(CopyFileW(windowsPath(VARNOLET_EXE).c_str(), program_.c_str(), FALSE));
        DeleteFileW((folder_ + L"varnolet.settings").c_str());
        addEntry(L"Contoso", L"Contoso Studio", L"C:\\Contoso\\uninst.exe");
        setString(entryPath(L"Contoso"), L"DisplayVersion", L"4.2.1");
        setString(entryPath(L"Contoso"), L"Publisher", L"Contoso Ltd.");
        setString(entryPath(L"Contoso"), L"UrlInfoAbout", L"https://www.contoso.example/");
        setDword(entryPath(L"Contoso"), L"EstimatedSize", 76800);
        setString(entryPath(L"Contoso"), L"DisplayIcon", L"C:\\windows\\notepad.exe,0");
        addEntry(L"Northwind", L"Northwind Suite", L"C:\\Northwind\\uninst.exe");
        addEntry(L"Tailspin", L"Tailspin Quiet", L"", L"tailspin.exe /S");
    }
    void TearDown() override
    {
        if (HWND window = visibleWindow(L"Varnolet")) PostMessageW(window, WM_CLOSE, 0, 0);
        for (auto& process : processes_) {
            WaitForSingleObject(process.hProcess, 20000);
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
    }

    PROCESS_INFORMATION start()
    {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        std::wstring commandLine = L"\"" + program_ + L"\"";
        EXPECT_TRUE(CreateProcessW(program_.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   folder_.c_str(), &startup, &process));
        processes_.push_back(process);
        return process;
    }

    // The main window once it is shown with its list built.
    HWND waitForMainWindow()
    {
        HWND found = nullptr;
        waitFor([&] {
            found = visibleWindow(L"Varnolet");
            return found && !windowText(child(found, L"msctls_statusbar32")).empty();
        });
        return found;
    }

    // Everything the program had to do is done and the window is drawn.
    static void settle(const PROCESS_INFORMATION& process, HWND window)
    {
        WaitForInputIdle(process.hProcess, 10000);
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &ignored);
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &ignored);
    }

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

    static void expectPlace(HWND window, const wchar_t* text, const RECT& expected)
    {
        HWND control = childWithText(window, text);
        ASSERT_NE(control, nullptr) << std::string(text, text + wcslen(text));
        const RECT place = placeOf(control);
        EXPECT_TRUE(EqualRect(&place, &expected))
            << std::string(text, text + wcslen(text)) << " at " << describe(place) << " instead of "
            << describe(expected);
    }

    void saveScreenshot(HWND window, const std::wstring& name)
    {
        RECT rect;
        GetWindowRect(window, &rect);
        const int width = rect.right - rect.left, height = rect.bottom - rect.top;
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
        BITMAPINFOHEADER header{sizeof header, width, -height, 1, 24, BI_RGB};
        const int stride = (width * 3 + 3) & ~3;
        std::vector<char> pixels(static_cast<size_t>(stride * height));
        GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), reinterpret_cast<BITMAPINFO*>(&header),
                  DIB_RGB_COLORS);
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);

        const std::wstring folder = windowsPath(VARNOLET_SCREENSHOT_FOLDER);
        CreateDirectoryW(folder.c_str(), nullptr);
        std::ofstream file(std::filesystem::path(folder + L"\\" + name), std::ios::binary);
        BITMAPFILEHEADER fileHeader{0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof header + pixels.size()),
                                    0, 0, sizeof(BITMAPFILEHEADER) + sizeof header};
        file.write(reinterpret_cast<const char*>(&fileHeader), sizeof fileHeader);
        file.write(reinterpret_cast<const char*>(&header), sizeof header);
        file.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    }

    std::wstring folder_, program_;
    std::vector<PROCESS_INFORMATION> processes_;
};

} // namespace

TEST_F(ProgramAtScreenDpiTest, MainWindowSettingsAndAboutDialogsAreScaled)
{
    const UINT dpi = expectedDpi();
    const std::wstring suffix = L"-" + std::to_wstring(dpi) + L"dpi.bmp";
    const auto process = start();
    HWND window = waitForMainWindow();
    ASSERT_NE(window, nullptr) << "the main window never showed its list";

    checkWindow(window, 492, 428, dpi);
    HWND list = child(window, L"ListBox");
    ASSERT_NE(list, nullptr);
    const RECT listPlace = placeOf(list);
    const RECT listDesign = scaledRect(8, 8, 378, 253, dpi);
    EXPECT_TRUE(EqualRect(&listPlace, &listDesign)) << describe(listPlace);
    expectPlace(window, L"&Uninstall", scaledRect(394, 8, 90, 25, dpi));
    expectPlace(window, L"Windows components...", scaledRect(394, 140, 90, 35, dpi));
    expectPlace(window, L"Information", scaledRect(8, 302, 476, 90, dpi));
    expectPlace(window, L"Estimated size :", scaledRect(18, 368, 80, 13, dpi));
    const auto row = static_cast<LONG>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    EXPECT_GE(row, px(13, dpi));
    EXPECT_GE(row, tahomaLine(dpi)) << "rows lower than a line of the list's font";
    // The status bar spans the bottom of the window.
    const RECT status = placeOf(child(window, L"msctls_statusbar32"));
    EXPECT_EQ(status.bottom, px(428, dpi));
    EXPECT_EQ(status.right, px(492, dpi));

    // An entry with its details and icon, then the picture.
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    EXPECT_NE(childWithText(window, L"Contoso Ltd."), nullptr);
    settle(process, window);
    saveScreenshot(window, L"e2e-main-window" + suffix);

    // The settings dialog, from the Options menu with the keyboard.
    SetForegroundWindow(window);
    ASSERT_TRUE(waitFor([&] { return GetForegroundWindow() == window; })) << "the main window never came forward";
    typeKeys({{'O', true}, {'S', false}});
    HWND settings = nullptr;
    ASSERT_TRUE(waitFor([&] { return (settings = visibleWindow(L"Settings")) != nullptr; }))
        << "the settings dialog did not open";
    checkWindow(settings, 394, 259, dpi);
    expectPlace(settings, L"Allow Uninstall commands modification", scaledRect(16, 68, 334, 16, dpi));
    expectPlace(settings, L"&OK", scaledRect(225, 224, 75, 25, dpi));
    expectPlace(settings, L"&Cancel", scaledRect(308, 224, 75, 25, dpi));
    expectPlace(settings, L"Language", scaledRect(8, 100, 376, 90, dpi));
    settle(process, settings);
    saveScreenshot(settings, L"e2e-settings-dialog" + suffix);
    PostMessageW(childWithText(settings, L"&Cancel"), BM_CLICK, 0, 0);
    EXPECT_TRUE(waitFor([&] { return !IsWindowVisible(settings); }));

    // The about dialog from the "?" menu: its banner fills the scaled image
    // (a picture control takes the size of its bitmap).
    SetForegroundWindow(window);
    ASSERT_TRUE(waitFor([&] { return GetForegroundWindow() == window; }));
    typeKeys({{VK_F10, false}, {VK_RIGHT, false}, {VK_RIGHT, false}, {VK_DOWN, false}, {VK_RETURN, false}});
    HWND about = nullptr;
    ASSERT_TRUE(waitFor([&] { return (about = visibleWindow(L"About")) != nullptr; })) << "the about dialog did not open";
    checkWindow(about, 294, 193, dpi);
    HWND banner = nullptr;
    for (HWND control : children(about))
        if ((GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP) banner = control;
    ASSERT_NE(banner, nullptr);
    const RECT bannerPlace = placeOf(banner);
    EXPECT_EQ(bannerPlace.right - bannerPlace.left, px(280, dpi));
    EXPECT_EQ(bannerPlace.bottom - bannerPlace.top, px(120, dpi));
    expectPlace(about, L"&OK", scaledRect(212, 160, 70, 25, dpi));
    settle(process, about);
    saveScreenshot(about, L"e2e-about-dialog" + suffix);
    typeKeys({{VK_ESCAPE, false}});
    EXPECT_TRUE(waitFor([&] { return !IsWindowVisible(about); }));

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 20000), WAIT_OBJECT_0);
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
        std::ofstream file(std::filesystem::path(folder_ + L"varnolet.settings"), std::ios::binary);
        file << "[main]\r\nleft=" << left << "\r\ntop=" << top << "\r\nwidth=" << width << "\r\nheight=" << height
             << "\r\n[options]\r\nsaveWindow=1\r\n";
    }
    const auto process = start();
    HWND window = waitForMainWindow();
    ASSERT_NE(window, nullptr);
    RECT outer;
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.left, left);
    EXPECT_EQ(outer.top, top);
    EXPECT_EQ(outer.right - outer.left, width);
    EXPECT_EQ(outer.bottom - outer.top, height);
    // The controls follow the larger window with their scaled distances.
    RECT client;
    GetClientRect(window, &client);
    const RECT list = placeOf(child(window, L"ListBox"));
    EXPECT_EQ(client.right - list.right, px(492, dpi) - px(386, dpi));
    EXPECT_EQ(list.left, px(8, dpi));

    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 20000), WAIT_OBJECT_0);
    const std::string text = readFile(folder_ + L"varnolet.settings");
    for (const std::string& line : {"left=" + std::to_string(left), "top=" + std::to_string(top),
                                    "width=" + std::to_string(width), "height=" + std::to_string(height)})
        EXPECT_NE(text.find(line + "\r\n"), std::string::npos) << line << " in\n" << text;
}
