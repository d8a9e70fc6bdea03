// The real program, started as a process on a seeded registry, found by its
// title and read back from outside through its windows.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../win32/testRegistry.h"

using namespace testreg;

namespace {

// The build puts the program's Unix path here; Wine sees it on drive Z:.
std::wstring windowsPath(const std::string& unixPath)
{
    std::wstring path = L"Z:" + wide(unixPath);
    for (auto& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

std::wstring windowText(HWND window)
{
    wchar_t text[512] = {};
    SendMessageW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
    return text;
}

std::wstring className(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

BOOL CALLBACK collectChild(HWND child, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

std::vector<HWND> children(HWND parent)
{
    std::vector<HWND> found;
    EnumChildWindows(parent, collectChild, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::vector<HWND> mainWindows()
{
    std::vector<HWND> found;
    for (HWND window = FindWindowExW(nullptr, nullptr, L"VarnoletForm", L"Varnolet"); window;
         window = FindWindowExW(nullptr, window, L"VarnoletForm", L"Varnolet"))
        found.push_back(window);
    return found;
}

// The program in a folder of its own, so that its settings file is its own.
class ProgramTest : public RegistryTest {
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
    }
    void TearDown() override
    {
        for (HWND window : mainWindows()) PostMessageW(window, WM_CLOSE, 0, 0);
        for (auto& process : processes_) {
            WaitForSingleObject(process.hProcess, 10000);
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
        for (int i = 0; i < 400; ++i) {
            auto windows = mainWindows();
            if (!windows.empty() && IsWindowVisible(windows[0]) && !windowText(child(windows[0], L"msctls_statusbar32")).empty())
                return windows[0];
            Sleep(50);
        }
        return nullptr;
    }

    static HWND child(HWND window, const wchar_t* wantedClass)
    {
        for (HWND c : children(window))
            if (_wcsicmp(className(c).c_str(), wantedClass) == 0) return c;
        return nullptr;
    }

    // The value label beside a row label of the information box.
    static std::wstring valueBeside(HWND window, const wchar_t* rowCaption)
    {
        RECT row{};
        for (HWND c : children(window))
            if (windowText(c) == rowCaption) GetWindowRect(c, &row);
        for (HWND c : children(window)) {
            RECT rect;
            GetWindowRect(c, &rect);
            if (rect.top == row.top && rect.left > row.right && className(c) == L"Static") return windowText(c);
        }
        return L"<none>";
    }

    static std::vector<std::wstring> rows(HWND list)
    {
        std::vector<std::wstring> texts;
        const auto count = SendMessageW(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            wchar_t text[512] = {};
            SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            texts.push_back(text);
        }
        return texts;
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

DWORD exitCodeOf(const PROCESS_INFORMATION& process, DWORD timeout)
{
    if (WaitForSingleObject(process.hProcess, timeout) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process.hProcess, &code);
    return code;
}

} // namespace

TEST_F(ProgramTest, ShowsTheListAndDetailsRunsOnceAndSavesItsSettings)
{
    addEntry(L"Contoso", L"Contoso Studio", L"C:\\Contoso\\uninst.exe");
    setString(entryPath(L"Contoso"), L"DisplayVersion", L"4.2.1");
    setString(entryPath(L"Contoso"), L"Publisher", L"Contoso Ltd.");
    setDword(entryPath(L"Contoso"), L"EstimatedSize", 76800);
    setString(entryPath(L"Contoso"), L"DisplayIcon", L"C:\\windows\\notepad.exe,0");
    addEntry(L"{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}", L"Entry name", L"MsiExec.exe /X{1A2B3C4D}");
    setString(productPath(L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D"), L"DisplayName", L"Northwind Suite");
    addEntry(L"KB5001234", L"Security Update for Windows (KB5001234)", L"wusa.exe");
    addEntry(L"Quiet", L"Tailspin Quiet", L"", L"tailspin.exe /S");

    const auto first = start();
    HWND window = waitForMainWindow();
    ASSERT_NE(window, nullptr) << "the main window never showed its list";
    HWND list = child(window, L"ListBox");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(rows(list), (std::vector<std::wstring>{L"Contoso Studio", L"Northwind Suite", L"Tailspin Quiet"}));
    EXPECT_EQ(windowText(child(window, L"msctls_statusbar32")), L"3 items");

    SendMessageW(list, LB_SETCURSEL, 0, 0);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(valueBeside(window, L"Registry key :"), L"Contoso");
    EXPECT_EQ(valueBeside(window, L"Version :"), L"4.2.1");
    EXPECT_EQ(valueBeside(window, L"Publisher :"), L"Contoso Ltd.");
    EXPECT_EQ(valueBeside(window, L"Estimated size :"), L"75.00 Mo");
    Sleep(300);
    UpdateWindow(window);
    saveScreenshot(window, L"e2e-main-window.bmp");

    // A second start brings the first one forward and ends at once.
    ShowWindow(window, SW_MINIMIZE);
    const auto second = start();
    EXPECT_EQ(exitCodeOf(second, 20000), 0u);
    EXPECT_EQ(mainWindows().size(), 1u);
    for (int i = 0; i < 100 && IsIconic(window); ++i) Sleep(50);
    EXPECT_FALSE(IsIconic(window));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(exitCodeOf(first, 0), static_cast<DWORD>(STILL_ACTIVE));

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(exitCodeOf(first, 20000), 0u);
    std::ifstream settings(std::filesystem::path(folder_ + L"varnolet.settings"));
    std::stringstream text;
    text << settings.rdbuf();
    EXPECT_NE(text.str().find("[options]"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("language=english.lng"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("hideHotfixes=1"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("left=-1"), std::string::npos) << text.str();
}

TEST_F(ProgramTest, StartsWithAThousandEntries)
{
    for (int i = 0; i < 1000; ++i)
        addEntry(L"Entry" + std::to_wstring(i), L"Program " + std::to_wstring(i), L"uninstall.exe");
    const auto started = std::chrono::steady_clock::now();
    const auto process = start();
    HWND window = waitForMainWindow();
    const auto elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(windowText(child(window, L"msctls_statusbar32")), L"1000 items");
    std::printf("start-up to a shown, filled window with 1,000 entries: %.0f ms\n", elapsed);
    RecordProperty("startupMilliseconds", static_cast<int>(elapsed));
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(exitCodeOf(process, 20000), 0u);
}

namespace {

HWND childWithText(HWND window, const wchar_t* text)
{
    for (HWND c : children(window))
        if (windowText(c) == text) return c;
    return nullptr;
}

HWND waitForDialog(const wchar_t* title)
{
    for (int i = 0; i < 200; ++i) {
        HWND dialog = FindWindowW(L"VarnoletForm", title);
        if (dialog && IsWindowVisible(dialog)) return dialog;
        Sleep(50);
    }
    return nullptr;
}

} // namespace

TEST_F(ProgramTest, EntryActionsThroughTheRealProgram)
{
    const std::wstring uninstallKey = L"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    addEntry(L"SelfRemoving", L"Self-removing demo",
             L"C:\\windows\\system32\\reg.exe delete \"" + uninstallKey + L"SelfRemoving\" /f");
    addEntry(L"QuietSelfRemoving", L"Quiet self-removing demo", L"",
             L"C:\\windows\\system32\\reg.exe delete \"" + uninstallKey + L"QuietSelfRemoving\" /f");
    addEntry(L"Missing", L"Missing uninstaller demo", L"C:\\Program Files\\Missing Demo\\uninstall.exe");
    addEntry(L"{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}", L"Entry name", L"MsiExec.exe /X{1A2B3C4D}");
    setString(productPath(L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D"), L"DisplayName", L"Zeta Suite");
    addEntry(L"Removable", L"Removable entry", L"C:\\removable\\uninstall.exe");

    start();
    HWND window = waitForMainWindow();
    ASSERT_NE(window, nullptr);
    HWND list = child(window, L"ListBox");
    auto selectRow = [&](const wchar_t* text) {
        const auto all = rows(list);
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == text) {
                SendMessageW(list, LB_SETCURSEL, i, 0);
                SendMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(list));
                return true;
            }
        return false;
    };
    auto listed = [&](const wchar_t* text) {
        const auto all = rows(list);
        return std::find(all.begin(), all.end(), text) != all.end();
    };
    auto press = [](HWND owner, const wchar_t* caption) {
        HWND button = childWithText(owner, caption);
        EXPECT_NE(button, nullptr) << "no button " << std::string(caption, caption + wcslen(caption));
        PostMessageW(button, BM_CLICK, 0, 0);
    };

    // The uninstaller removes its entry; the list follows within a second.
    ASSERT_TRUE(selectRow(L"Self-removing demo"));
    press(window, L"&Uninstall");
    auto keyGone = std::chrono::steady_clock::now();
    for (int i = 0; i < 200 && keyExists(entryPath(L"SelfRemoving")); ++i) {
        Sleep(25);
        keyGone = std::chrono::steady_clock::now();
    }
    EXPECT_FALSE(keyExists(entryPath(L"SelfRemoving")));
    while (listed(L"Self-removing demo") && std::chrono::steady_clock::now() - keyGone < std::chrono::seconds(3))
        Sleep(25);
    const double lag = std::chrono::duration<double>(std::chrono::steady_clock::now() - keyGone).count();
    EXPECT_FALSE(listed(L"Self-removing demo"));
    EXPECT_LT(lag, 1.0);

    // A quiet uninstall asks first.
    ASSERT_TRUE(selectRow(L"Quiet self-removing demo"));
    press(window, L"&Uninstall");
    HWND quiet = waitForDialog(L"Quiet uninstall");
    ASSERT_NE(quiet, nullptr);
    EXPECT_TRUE(keyExists(entryPath(L"QuietSelfRemoving")));
    press(quiet, L"&Yes");
    for (int i = 0; i < 200 && listed(L"Quiet self-removing demo"); ++i) Sleep(25);
    EXPECT_FALSE(keyExists(entryPath(L"QuietSelfRemoving")));
    EXPECT_FALSE(listed(L"Quiet self-removing demo"));

    // A missing uninstaller: "File not found", whose Yes removes the entry.
    ASSERT_TRUE(selectRow(L"Missing uninstaller demo"));
    press(window, L"&Uninstall");
    HWND notFound = waitForDialog(L"File not found");
    ASSERT_NE(notFound, nullptr);
    press(notFound, L"&Yes");
    for (int i = 0; i < 200 && listed(L"Missing uninstaller demo"); ++i) Sleep(25);
    EXPECT_FALSE(keyExists(entryPath(L"Missing")));

    // Rename: an Installer product's name lives in its product key; the list re-sorts.
    ASSERT_TRUE(selectRow(L"Zeta Suite"));
    press(window, L"&Rename");
    HWND edit = waitForDialog(L"Edit key value");
    ASSERT_NE(edit, nullptr);
    HWND field = child(edit, L"Edit");
    EXPECT_EQ(windowText(field), L"Zeta Suite");
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Alpha Suite"));
    press(edit, L"&OK");
    for (int i = 0; i < 200 && !listed(L"Alpha Suite"); ++i) Sleep(25);
    EXPECT_EQ(rows(list).front(), L"Alpha Suite");
    EXPECT_EQ(readString(productPath(L"D4C3B2A1F6E5B8A7C9D01E2F3A4B5C6D"), L"DisplayName"), L"Alpha Suite");

    // Removal after confirmation.
    ASSERT_TRUE(selectRow(L"Removable entry"));
    press(window, L"Remove &entry");
    HWND remove = waitForDialog(L"Remove key");
    ASSERT_NE(remove, nullptr);
    Sleep(200);
    saveScreenshot(remove, L"e2e-remove-dialog.bmp");
    press(remove, L"&Yes");
    for (int i = 0; i < 200 && listed(L"Removable entry"); ++i) Sleep(25);
    EXPECT_FALSE(keyExists(entryPath(L"Removable")));
    EXPECT_FALSE(listed(L"Removable entry"));
}

namespace {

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
        Sleep(150);
    }
}

} // namespace

TEST_F(ProgramTest, SettingsSwitchToFrenchAndTheAboutDialog)
{
    for (const wchar_t* file : {L"english.lng", L"french.lng"}) {
        CreateDirectoryW((folder_ + L"languages").c_str(), nullptr);
        ASSERT_TRUE(CopyFileW((windowsPath(VARNOLET_LANGUAGES) + L"\\" + file).c_str(),
                              (folder_ + L"languages\\" + file).c_str(), FALSE));
    }
    addEntry(L"Contoso", L"Contoso Studio", L"C:\\Contoso\\uninst.exe");
    addEntry(L"KB1", L"Security Update for Windows (KB5001234)", L"wusa.exe");
    start();
    HWND window = waitForMainWindow();
    ASSERT_NE(window, nullptr);
    HWND about = FindWindowW(L"VarnoletForm", L"About");
    ASSERT_NE(about, nullptr);
    EXPECT_NE(childWithText(about, L"version 1.3.1"), nullptr);

    SetForegroundWindow(window);
    Sleep(300);
    typeKeys({{'O', true}, {'S', false}}); // Options, Settings
    HWND settings = waitForDialog(L"Settings");
    ASSERT_NE(settings, nullptr) << "the settings dialog did not open";
    Sleep(300);
    saveScreenshot(settings, L"e2e-settings-dialog.bmp");
    HWND combo = child(settings, L"ComboBox");
    ASSERT_NE(combo, nullptr);
    const auto french = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(L"Fran\u00E7ais"));
    ASSERT_GE(french, 0);
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(french), 0);
    SendMessageW(settings, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    PostMessageW(childWithText(settings, L"&OK"), BM_CLICK, 0, 0);
    for (int i = 0; i < 100 && IsWindowVisible(settings); ++i) Sleep(50);

    // Every window at once, and the status text.
    EXPECT_NE(childWithText(window, L"&D\u00E9sinstaller"), nullptr);
    EXPECT_NE(childWithText(window, L"Filtre :"), nullptr);
    EXPECT_EQ(windowText(child(window, L"msctls_statusbar32")), L"1 \u00E9l\u00E9ments");
    for (const wchar_t* title : {L"Modifier la valeur de la cl\u00E9", L"Param\u00E8tres", L"D\u00E9sinstallation silencieuse",
                                 L"Supprimer la cl\u00E9", L"Fichier introuvable", L"\u00C0 propos"})
        EXPECT_NE(FindWindowW(L"VarnoletForm", title), nullptr);
    // The version line keeps the text composed at start.
    EXPECT_NE(childWithText(FindWindowW(L"VarnoletForm", L"\u00C0 propos"), L"version 1.3.1"), nullptr);
    Sleep(300);
    saveScreenshot(window, L"e2e-main-window-french.bmp");

    // The about dialog, opened from the "?" menu with the keyboard.
    SetForegroundWindow(window);
    Sleep(200);
    typeKeys({{VK_F10, false}, {VK_RIGHT, false}, {VK_RIGHT, false}, {VK_DOWN, false}, {VK_RETURN, false}});
    HWND shown = waitForDialog(L"\u00C0 propos");
    ASSERT_NE(shown, nullptr) << "the about dialog did not open";
    Sleep(300);
    saveScreenshot(shown, L"e2e-about-dialog.bmp");
    typeKeys({{VK_ESCAPE, false}});
    for (int i = 0; i < 100 && IsWindowVisible(shown); ++i) Sleep(50);
    EXPECT_FALSE(IsWindowVisible(shown));
}

TEST_F(ProgramTest, ExportWritesTheDisplayedRowsThroughTheSaveDialog)
{
    addEntry(L"Contoso", L"Contoso Studio", L"C:\\Contoso\\uninst.exe");
    addEntry(L"Fabrikam", L"Fabrikam Reader", L"C:\\Fabrikam\\uninst.exe");
    addEntry(L"KB1", L"Security Update for Windows (KB5001234)", L"wusa.exe"); // hidden
    start();
    HWND window = waitForMainWindow();
    ASSERT_NE(window, nullptr);
    SetForegroundWindow(window);
    Sleep(300);
    // Ctrl+S, from anywhere in the window.
    INPUT keys[4] = {};
    for (auto& key : keys) key.type = INPUT_KEYBOARD;
    keys[0].ki.wVk = VK_CONTROL;
    keys[1].ki.wVk = 'S';
    keys[2].ki.wVk = 'S';
    keys[2].ki.dwFlags = KEYEVENTF_KEYUP;
    keys[3].ki.wVk = VK_CONTROL;
    keys[3].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(4, keys, sizeof(INPUT));

    HWND dialog = nullptr;
    for (int i = 0; i < 200 && !dialog; ++i) {
        HWND found = FindWindowW(L"#32770", nullptr);
        if (found && IsWindowVisible(found) && GetWindow(found, GW_OWNER) == window) dialog = found;
        else Sleep(50);
    }
    ASSERT_NE(dialog, nullptr) << "no save dialog";
    Sleep(300);
    saveScreenshot(dialog, L"e2e-save-dialog.bmp");
    // The proposed name: vl_yyyymmdd_hhmm.txt in the program's folder.
    wchar_t proposed[MAX_PATH] = {};
    GetDlgItemTextW(dialog, 1148, proposed, MAX_PATH); // the file name box
    if (!proposed[0]) GetDlgItemTextW(dialog, 1152, proposed, MAX_PATH);
    EXPECT_EQ(std::wstring(proposed).substr(0, 3), L"vl_") << std::string(proposed, proposed + wcslen(proposed));
    const std::wstring target = folder_ + L"exported";
    // ".txt" is added only to a path without a dot anywhere, and the build
    // folder may have one (a clone in "a.b", say).
    const std::wstring written = target.find(L'.') == std::wstring::npos ? target + L".txt" : target;
    DeleteFileW(written.c_str());
    SetDlgItemTextW(dialog, 1148, target.c_str());
    SetDlgItemTextW(dialog, 1152, target.c_str());
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    std::string text;
    for (int i = 0; i < 100 && text.empty(); ++i) {
        Sleep(50);
        std::ifstream file(std::filesystem::path(written), std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(text, "Contoso Studio\r\nFabrikam Reader\r\n");
}

TEST_F(ProgramTest, ClosingDuringAWaitEndsTheProgramAndSavesTheSettings)
{
    addEntry(L"Stays", L"Stays installed", L"C:\\windows\\system32\\cmd.exe /c exit 0");
    const auto process = start();
    HWND window = waitForMainWindow();
    ASSERT_NE(window, nullptr);
    HWND list = child(window, L"ListBox");
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    PostMessageW(childWithText(window, L"&Uninstall"), BM_CLICK, 0, 0);
    Sleep(1000); // the uninstaller has ended, its entry stays: the program keeps waiting
    EXPECT_EQ(exitCodeOf(process, 0), static_cast<DWORD>(STILL_ACTIVE));
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(exitCodeOf(process, 20000), 0u);
    EXPECT_NE(GetFileAttributesW((folder_ + L"varnolet.settings").c_str()), INVALID_FILE_ATTRIBUTES);
}
