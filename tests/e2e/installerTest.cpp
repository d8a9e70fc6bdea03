// The real program on the entries of real setup programs, built from source
// by the build (tests/e2e/installers): an NSIS installer with its
// uninstaller, and a Windows Installer package installed by the system's
// msiexec. Each is installed under Wine in the test prefix, listed, and
// uninstalled through the program, driven from outside; the Uninstall keys
// of every place are compared before and after, and nothing but the entry
// may differ.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../win32/testRegTree.h"
#include "../win32/testRegistry.h"
#include "programFixture.h"

using namespace e2e;
using namespace testreg;
using namespace testwait;

namespace {

std::string utf8(const std::wstring& text)
{
    std::string result;
    for (wchar_t c : text) result.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return result;
}

// The flat colours of the installers' icons.
constexpr COLORREF magenta = RGB(255, 0, 255), cyan = RGB(0, 255, 255);

// A setup program may take longer than a window: msiexec's first start in a
// prefix sets up its service.
constexpr std::chrono::milliseconds setupDeadline{180000};

// The NSIS installer's entry, and the package's (its product code).
const std::wstring notesKey = L"FabrikamNotes";
const std::wstring toolsCode = L"{6F1E2D3C-4B5A-4978-8A6B-5C4D3E2F1A0B}";
const std::wstring toolsPackedCode = L"C3D2E1F6A5B48794A8B6C5D4E3F2A1B0";
// The uninstaller's window is called this, then ": " and its page.
const std::wstring notesUninstallTitle = L"Fabrikam Notes Uninstall";

// The Uninstall keys of every place, each taken whole.
struct UninstallKeys {
    std::vector<regtree::Snapshot> places;
};

UninstallKeys uninstallKeys()
{
    UninstallKeys keys;
    for (const Place& place : testreg::places())
        keys.places.push_back(regtree::snapshot(place.root, place.uninstall, place.view));
    return keys;
}

// The snapshot without the entry's key and its subkeys.
regtree::Snapshot without(regtree::Snapshot keys, const std::wstring& keyName)
{
    std::wstring name = keyName;
    CharUpperW(name.data());
    std::erase_if(keys, [&](const auto& key) { return key.first == name || key.first.starts_with(name + L"\\"); });
    return keys;
}

// "" when every place holds the same keys and values, the entry (if named)
// left aside; else the first difference.
std::string difference(const UninstallKeys& expected, const UninstallKeys& actual, const std::wstring& keyName = {})
{
    const auto places = testreg::places();
    for (size_t i = 0; i < places.size(); ++i) {
        const auto& wanted = expected.places[i];
        const auto& found = actual.places[i];
        const std::string first = keyName.empty() ? regtree::difference(wanted, found)
                                                  : regtree::difference(without(wanted, keyName), without(found, keyName));
        if (!first.empty()) return "in place " + std::to_string(i) + " (" + utf8(places[i].uninstall) + "): " + first;
    }
    return {};
}

// The keys that the second snapshot has and the first has not, in every place.
std::vector<std::wstring> addedKeys(const UninstallKeys& before, const UninstallKeys& after)
{
    std::vector<std::wstring> added;
    for (size_t i = 0; i < after.places.size(); ++i)
        for (const auto& [key, values] : after.places[i])
            if (!before.places[i].contains(key) && key.find(L'\\') == std::wstring::npos) added.push_back(key);
    return added;
}

// Processes running now with this file name, whoever started them.
std::vector<DWORD> processesNamed(const wchar_t* name)
{
    std::vector<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (_wcsicmp(entry.szExeFile, name) == 0) ids.push_back(entry.th32ProcessID);
    CloseHandle(snapshot);
    return ids;
}

// The NSIS uninstaller as started, and the copy of itself in the temporary
// folder that it hands over to.
std::vector<DWORD> runningUninstallers()
{
    std::vector<DWORD> ids;
    for (const wchar_t* name : {L"uninstall.exe", L"Un.exe", L"Un_A.exe"})
        for (DWORD id : processesNamed(name)) ids.push_back(id);
    return ids;
}

BOOL CALLBACK collectTopLevel(HWND window, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// The uninstaller's dialog, whichever page it shows; null while none shows.
HWND uninstallerWindow()
{
    std::vector<HWND> windows;
    EnumWindows(collectTopLevel, reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows)
        if (IsWindowVisible(window) && className(window) == L"#32770" &&
            windowText(window).starts_with(notesUninstallTitle))
            return window;
    return nullptr;
}

HWND shownWindow(const wchar_t* windowClass, const wchar_t* title)
{
    HWND window = FindWindowW(windowClass, title);
    return window && IsWindowVisible(window) ? window : nullptr;
}

// A click in the middle of the rectangle (screen coordinates), as a person would.
void click(const RECT& rect, DWORD down = MOUSEEVENTF_LEFTDOWN, DWORD up = MOUSEEVENTF_LEFTUP)
{
    SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    INPUT inputs[2] = {};
    for (auto& input : inputs) input.type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = down;
    inputs[1].mi.dwFlags = up;
    SendInput(2, inputs, sizeof(INPUT));
}

void clickInto(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    click(rect);
}

// The window's pixels on screen, 0x00RRGGBB each.
std::vector<DWORD> pixelsOf(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    BITMAPINFOHEADER header{sizeof header, width, -height, 1, 32, BI_RGB};
    std::vector<DWORD> pixels(static_cast<size_t>(width * height));
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), reinterpret_cast<BITMAPINFO*>(&header),
              DIB_RGB_COLORS);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    for (DWORD& pixel : pixels) pixel &= 0xFFFFFF;
    return pixels;
}

int countOf(const std::vector<DWORD>& pixels, COLORREF colour)
{
    const DWORD wanted = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    return static_cast<int>(std::count(pixels.begin(), pixels.end(), wanted));
}

class InstallerTest : public ProgramTest {
protected:
    void SetUp() override
    {
        // A package that an earlier run left installed would make msiexec
        // repair it rather than install it.
        if (registryIsThrowaway()) removePackage();
        ProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        installers_ = windowsPath(VARNOLET_INSTALLERS) + L"\\";
        notesFolder_ = folder_ + L"Fabrikam Notes";
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(notesFolder_), ignored);
    }
    void TearDown() override
    {
        for (HWND window : mainWindows()) PostMessageW(window, WM_CLOSE, 0, 0);
        ProgramTest::TearDown();
        // What the setup programs left: uninstallers still running, the
        // package, the installed files and the uninstaller's copies.
        for (DWORD id : runningUninstallers())
            if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id)) {
                TerminateProcess(process, 1);
                WaitForSingleObject(process, static_cast<DWORD>(deadline.count()));
                CloseHandle(process);
            }
        removePackage();
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(notesFolder_), ignored);
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        for (const auto& item : std::filesystem::directory_iterator(std::filesystem::path(temp), ignored))
            if (item.path().filename().wstring().starts_with(L"~nsu")) std::filesystem::remove_all(item.path(), ignored);
        deleteTree(entryPath(notesKey));
    }

    // Runs a program to its end; its exit code, or STILL_ACTIVE (and a
    // failure) when it runs past the deadline and is ended.
    DWORD run(const std::wstring& program, const std::wstring& arguments)
    {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        std::wstring commandLine = L"\"" + program + L"\" " + arguments;
        if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder_.c_str(),
                            &startup, &process)) {
            ADD_FAILURE() << "cannot start " << utf8(commandLine) << ": error " << GetLastError();
            return STILL_ACTIVE;
        }
        DWORD code = STILL_ACTIVE;
        if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(setupDeadline.count())) == WAIT_OBJECT_0)
            GetExitCodeProcess(process.hProcess, &code);
        else {
            ADD_FAILURE() << utf8(commandLine) << " still ran after " << setupDeadline.count() / 1000 << " s";
            TerminateProcess(process.hProcess, 1);
            WaitForSingleObject(process.hProcess, static_cast<DWORD>(deadline.count()));
        }
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        return code;
    }

    static std::wstring systemProgram(const wchar_t* name)
    {
        wchar_t folder[MAX_PATH] = {};
        GetSystemDirectoryW(folder, MAX_PATH);
        return std::wstring(folder) + L"\\" + name;
    }

    // The NSIS installer, silently, into a folder of the test's.
    void installNotes()
    {
        ASSERT_EQ(run(installers_ + L"notes-setup.exe", L"/S /D=" + notesFolder_), 0u);
        ASSERT_TRUE(keyExists(entryPath(notesKey))) << "the installer wrote no entry";
    }

    // The package, through msiexec with no user interface.
    void installTools()
    {
        ASSERT_EQ(run(systemProgram(L"msiexec.exe"), L"/i \"" + installers_ + L"tools.msi\" /qn"), 0u);
        ASSERT_TRUE(keyExists(entryPath(toolsCode))) << "msiexec wrote no entry";
    }

    // The package uninstalled, if the Installer knows it as installed.
    void removePackage()
    {
        if (keyExists(L"SOFTWARE\\Classes\\Installer\\Products\\" + toolsPackedCode)) {
            EXPECT_EQ(run(systemProgram(L"msiexec.exe"), L"/x " + toolsCode + L" /qn"), 0u);
        }
    }

    // The program with its list, the row selected.
    HWND startWith(const std::wstring& row)
    {
        start();
        window_ = waitForMainWindow();
        if (!window_) return nullptr;
        list_ = child(window_, L"ListBox");
        listStatus_ = status();
        if (!select(row)) {
            ADD_FAILURE() << "no row " << utf8(row);
            return nullptr;
        }
        return window_;
    }

    bool select(const std::wstring& text)
    {
        return e2e::selectRow(window_, list_, text);
    }

    bool listed(const std::wstring& text)
    {
        for (const auto& row : rows(list_))
            if (row == text) return true;
        return false;
    }

    std::wstring status() { return windowText(child(window_, L"msctls_statusbar32")); }

    static void press(HWND owner, const std::wstring& caption)
    {
        HWND button = childWithText(owner, caption);
        ASSERT_NE(button, nullptr) << "no button " << utf8(caption);
        PostMessageW(button, BM_CLICK, 0, 0);
    }

    // The program's tooltip that shows now; null when none shows.
    HWND shownTooltip()
    {
        DWORD programId = 0;
        GetWindowThreadProcessId(window_, &programId);
        for (HWND tip = FindWindowExW(nullptr, nullptr, L"tooltips_class32", nullptr); tip;
             tip = FindWindowExW(nullptr, tip, L"tooltips_class32", nullptr)) {
            DWORD id = 0;
            GetWindowThreadProcessId(tip, &id);
            if (id == programId && IsWindowVisible(tip)) return tip;
        }
        return nullptr;
    }

    // The text of the tooltip that shows while the pointer rests on the
    // control, as a person sees it: the pointer first rests where no hint shows.
    std::wstring hintOf(HWND control)
    {
        EXPECT_TRUE(bringToFront(window_));
        auto pointAt = [](int x, int y) {
            SetCursorPos(x, y);
            INPUT move{};
            move.type = INPUT_MOUSE;
            move.mi.dwFlags = MOUSEEVENTF_MOVE;
            SendInput(1, &move, sizeof move);
        };
        RECT rect;
        GetWindowRect(child(window_, L"msctls_statusbar32"), &rect);
        pointAt((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        EXPECT_TRUE(waitUntil([&] { return shownTooltip() == nullptr; }, "no hint to show"));
        GetWindowRect(control, &rect);
        pointAt(rect.left + 5, (rect.top + rect.bottom) / 2);
        HWND tip = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (tip = shownTooltip()) != nullptr; }, "the hint to show"));
        return tip ? windowText(tip) : L"";
    }

    // The details pane's picture of the entry's icon.
    HWND iconImage()
    {
        for (HWND c : children(window_))
            if (className(c) == L"Static" && (GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) return c;
        return nullptr;
    }

    // The picture as the screen shows it once the program has drawn it:
    // the window in front and drawn anew, then two captures in a row that agree.
    std::vector<DWORD> iconAsShown()
    {
        HWND image = iconImage();
        EXPECT_NE(image, nullptr) << "no icon picture";
        if (!image) return {};
        EXPECT_TRUE(bringToFront(window_));
        RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        EXPECT_TRUE(settle(window_));
        std::vector<DWORD> pixels = pixelsOf(image);
        EXPECT_TRUE(waitUntil(
            [&] {
                auto again = pixelsOf(image);
                const bool same = again == pixels;
                pixels = std::move(again);
                return same;
            },
            "the screen to show the icon as it stays"));
        return pixels;
    }

    std::wstring installers_, notesFolder_, listStatus_;
    HWND window_ = nullptr, list_ = nullptr;
};

} // namespace

TEST_F(InstallerTest, TheNsisEntryIsListedWithItsDetailsAndGoesWithItsUninstaller)
{
    const auto before = uninstallKeys();
    ASSERT_NO_FATAL_FAILURE(installNotes());
    const auto installed = uninstallKeys();
    EXPECT_EQ(addedKeys(before, installed), std::vector<std::wstring>{L"FABRIKAMNOTES"});
    EXPECT_EQ(difference(before, installed, notesKey), "");

    ASSERT_NE(startWith(L"Fabrikam Notes"), nullptr);
    EXPECT_EQ(valueBeside(window_, L"Registry key :"), notesKey);
    EXPECT_EQ(valueBeside(window_, L"Version :"), L"2.4.1");
    EXPECT_EQ(valueBeside(window_, L"Publisher :"), L"Fabrikam, Inc.");
    EXPECT_EQ(valueBeside(window_, L"Estimated size :"), L"1.50 Mo");
    // The uninstaller's icon, which the installer took from notes.ico: magenta.
    EXPECT_GE(countOf(iconAsShown(), magenta), 32 * 32);
    EXPECT_FALSE(IsWindowEnabled(childWithText(window_, L"&Modify"))); // no ModifyPath
    saveScreenshot(window_, L"e2e-installer-nsis.bmp");
    // The place: the machine's, named in the key's hint.
    EXPECT_EQ(hintOf(childWithText(window_, notesKey)),
              L"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall");

    // The uninstaller's own window asks; the program waits for the entry meanwhile.
    press(window_, L"&Uninstall");
    HWND uninstaller = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (uninstaller = uninstallerWindow()) != nullptr; },
                          "the uninstaller's window to show"));
    EXPECT_EQ(status(), L"Waiting for Fabrikam Notes to be uninstalled... (Esc to stop waiting)");
    press(uninstaller, L"&Uninstall");
    EXPECT_TRUE(waitUntil([&] { return !keyExists(entryPath(notesKey)); }, "the uninstaller to remove its entry"));
    EXPECT_TRUE(waitUntil([&] { return !listed(L"Fabrikam Notes"); }, "the row to go"));
    EXPECT_TRUE(waitUntil([&] { return status() == L"0 items"; }, "the program to stop waiting")) << utf8(status());
    EXPECT_TRUE(waitUntil([&] { return !IsWindow(uninstaller) && runningUninstallers().empty(); },
                          "the uninstaller to close its window and end"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(notesFolder_)));
    EXPECT_EQ(difference(before, uninstallKeys()), "");
}

TEST_F(InstallerTest, TheNsisEntryGoesQuietlyFromTheListMenu)
{
    const auto before = uninstallKeys();
    ASSERT_NO_FATAL_FAILURE(installNotes());
    ASSERT_NE(startWith(L"Fabrikam Notes"), nullptr);

    // The row's menu with a right click, and its quiet uninstall by access key.
    ASSERT_TRUE(bringToFront(window_));
    RECT row{};
    SendMessageW(list_, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    MapWindowPoints(list_, nullptr, reinterpret_cast<POINT*>(&row), 2);
    click(row, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
    ASSERT_TRUE(waitUntil([] { return shownWindow(L"#32768", nullptr) != nullptr; }, "the row's menu to open"));
    typeKeys(window_, {{'S', false}});
    HWND confirm = waitForDialog(L"Quiet uninstall");
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(keyExists(entryPath(notesKey)));
    press(confirm, L"&Yes");

    bool windowShown = false;
    EXPECT_TRUE(waitUntil(
        [&] {
            windowShown = windowShown || uninstallerWindow() != nullptr;
            return !keyExists(entryPath(notesKey));
        },
        "the quiet uninstaller to remove its entry"));
    EXPECT_TRUE(waitUntil([&] { return !listed(L"Fabrikam Notes"); }, "the row to go"));
    EXPECT_TRUE(waitUntil([&] { return status() == L"0 items"; }, "the program to stop waiting")) << utf8(status());
    EXPECT_TRUE(waitUntil([&] { return runningUninstallers().empty(); }, "the quiet uninstaller to end"));
    EXPECT_FALSE(windowShown || uninstallerWindow()) << "the quiet uninstaller showed its window";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(notesFolder_)));
    EXPECT_EQ(difference(before, uninstallKeys()), "");
}

TEST_F(InstallerTest, ACancelledUninstallLeavesTheEntryUntilTheUserClicksBack)
{
    ASSERT_NO_FATAL_FAILURE(installNotes());
    const auto installed = uninstallKeys();
    ASSERT_NE(startWith(L"Fabrikam Notes"), nullptr);

    press(window_, L"&Uninstall");
    HWND uninstaller = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (uninstaller = uninstallerWindow()) != nullptr; },
                          "the uninstaller's window to show"));
    press(uninstaller, L"Cancel");
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(uninstaller) && runningUninstallers().empty(); },
                          "the cancelled uninstaller to end"));

    // Nothing tells the program that the uninstaller gave up: it still waits
    // for the entry, which stays, with its files.
    const std::wstring waiting = L"Waiting for Fabrikam Notes to be uninstalled... (Esc to stop waiting)";
    ASSERT_TRUE(roundTrip(window_));
    EXPECT_EQ(status(), waiting);
    EXPECT_TRUE(keyExists(entryPath(notesKey)));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(notesFolder_ + L"\\uninstall.exe")));

    // A click back into the main window ends the wait; the entry stays listed.
    clickInto(child(window_, L"msctls_statusbar32"));
    EXPECT_TRUE(waitUntil([&] { return status() == listStatus_; }, "the click to end the wait")) << utf8(status());
    EXPECT_TRUE(listed(L"Fabrikam Notes"));
    EXPECT_EQ(difference(installed, uninstallKeys()), "");
}

TEST_F(InstallerTest, TheInstallerPackageIsListedWithoutModifyAndGoesThroughMsiexec)
{
    const auto before = uninstallKeys();
    ASSERT_NO_FATAL_FAILURE(installTools());
    const auto installed = uninstallKeys();
    std::wstring added;
    for (const auto& key : addedKeys(before, installed)) added += key + L" ";
    EXPECT_EQ(addedKeys(before, installed), std::vector<std::wstring>{toolsCode}) << utf8(added);
    EXPECT_EQ(difference(before, installed, toolsCode), "");

    // What msiexec wrote, in the test's output. Wine writes the uninstall
    // command as ModifyPath too, with NoModify, as Windows does for a
    // package without Modify; no DisplayIcon (the icon goes to the product
    // key, ProductIcon) and an EstimatedSize of 0.
    const std::wstring entry = entryPath(toolsCode);
    for (const wchar_t* name : {L"UninstallString", L"ModifyPath", L"DisplayIcon"})
        std::printf("msiexec wrote %s = %s\n", utf8(name).c_str(),
                    valueExists(entry, name) ? utf8(readString(entry, name)).c_str() : "(nothing)");
    const std::wstring uninstall = L"MsiExec.exe /X" + toolsCode;
    EXPECT_EQ(readString(entry, L"UninstallString"), uninstall);
    EXPECT_EQ(readString(entry, L"ModifyPath"), uninstall);
    EXPECT_EQ(valueType(entry, L"NoModify"), static_cast<DWORD>(REG_DWORD));
    const bool iconWritten = valueExists(entry, L"DisplayIcon");

    ASSERT_NE(startWith(L"Northwind Tools"), nullptr);
    EXPECT_EQ(valueBeside(window_, L"Registry key :"), toolsCode);
    EXPECT_EQ(valueBeside(window_, L"Version :"), L"3.1.4");
    EXPECT_EQ(valueBeside(window_, L"Publisher :"), L"Northwind Traders");
    EXPECT_EQ(valueBeside(window_, L"Estimated size :"), L"0.00 Mo");
    // The picture for an entry without an icon, unless msiexec named one.
    const auto icon = iconAsShown();
    if (iconWritten) EXPECT_GE(countOf(icon, cyan), 32 * 32);
    else EXPECT_EQ(countOf(icon, cyan), 0);
    EXPECT_FALSE(icon.empty());
    // The entry has a ModifyPath, but says that it cannot be modified: Modify
    // stays disabled, and its hint says why.
    HWND modify = childWithText(window_, L"&Modify");
    ASSERT_NE(modify, nullptr);
    EXPECT_FALSE(IsWindowEnabled(modify));
    EXPECT_EQ(hintOf(modify), L"This entry asks not to be modified (NoModify).");
    saveScreenshot(window_, L"e2e-installer-msi.bmp"); // with the hint

    // Uninstalled through msiexec, which asks nothing of a package without dialogs.
    press(window_, L"&Uninstall");
    EXPECT_TRUE(waitUntil([&] { return !keyExists(entry); }, "msiexec to remove the entry", setupDeadline));
    EXPECT_TRUE(waitUntil([&] { return !listed(L"Northwind Tools"); }, "the row to go"));
    EXPECT_TRUE(waitUntil([&] { return status() == L"0 items"; }, "the program to stop waiting")) << utf8(status());
    EXPECT_EQ(difference(before, uninstallKeys()), "");
}
