// Times one full refresh of the application list against a floor: the
// least registry work that reads the same entries. Seeds the registry of a
// throwaway Wine prefix with realistic entries first.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <vector>

#include "app/messageTable.h"
#include "app/settings.h"
#include "base/winText.h"
#include "forms/forms.h"
#include "ui/mainUnit.h"
#include "ui/listBoxRows.h"
#include "registry/appList.h"
#include "registry/entryPlace.h"
#include "registry/registryAccessor.h"

namespace {

const wchar_t* const uninstallPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const wchar_t* const userDataPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\";

// The three places of entries and the share of the entries each holds:
// most in the machine's views, a realistic few per user.
struct SeedPlace {
    HKEY root;
    REGSAM view;
    bool perUser;
};
const SeedPlace seedPlaces[] = {{HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, false},
                                {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, false},
                                {HKEY_CURRENT_USER, KEY_WOW64_64KEY, true}};
// Entry i goes to place placeOf(i): 6 in 10 to the 64-bit view, 3 to the
// 32-bit view, 1 to the current user.
const SeedPlace& placeOf(int i)
{
    const int tenth = (i / 10 * 7 + i) % 10;
    return seedPlaces[tenth < 6 ? 0 : tenth < 9 ? 1 : 2];
}

std::wstring productsPathOf(const SeedPlace& place)
{
    return std::wstring(userDataPath) + (place.perUser ? currentUserSid() : std::wstring(L"S-1-5-18")) + L"\\Products";
}

void setText(HKEY key, const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ)
{
    RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void setNumber(HKEY key, const wchar_t* name, DWORD value)
{
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

std::wstring hex(unsigned value, int digits)
{
    wchar_t buffer[16];
    swprintf(buffer, 16, L"%0*X", digits, value);
    return buffer;
}

// Entry i: a tenth Windows Installer products (named in their product key),
// a tenth hotfixes, a tenth without any command, the rest ordinary programs.
void seed(int count)
{
    HKEY roots[3], productRoots[3];
    for (int p = 0; p < 3; ++p) {
        const SeedPlace& place = seedPlaces[p];
        RegDeleteKeyExW(place.root, uninstallPath, place.view, 0); // a no-op unless empty
        HKEY key;
        if (RegOpenKeyExW(place.root, uninstallPath, 0, KEY_ALL_ACCESS | place.view, &key) == ERROR_SUCCESS) {
            RegDeleteTreeW(key, nullptr);
            RegCloseKey(key);
        }
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, productsPathOf(place).c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                          &key) == ERROR_SUCCESS) {
            RegDeleteTreeW(key, nullptr);
            RegCloseKey(key);
        }
        RegCreateKeyExW(place.root, uninstallPath, 0, nullptr, 0, KEY_ALL_ACCESS | place.view, nullptr, &roots[p],
                        nullptr);
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, productsPathOf(place).c_str(), 0, nullptr, 0,
                        KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &productRoots[p], nullptr);
    }
    const wchar_t* publishers[] = {L"Contoso Ltd.", L"Fabrikam, Inc.", L"Northwind Traders", L"Tailspin Toys",
                                   L"Litware Software", L"Adventure Works"};
    const wchar_t* words[] = {L"Studio", L"Reader", L"Player", L"Toolkit", L"Runtime", L"Editor", L"Viewer",
                              L"Manager", L"Driver", L"Suite", L"Client", L"Server"};
    for (int i = 0; i < count; ++i) {
        const int kind = i % 10;
        std::wstring keyName, name = std::wstring(publishers[i % 6]).substr(0, 8) + L" " + words[(i / 7) % 12] +
                                     L" " + std::to_wstring(i % 37) + L"." + std::to_wstring(i);
        if (kind == 1) {
            const unsigned a = 0x10000000u + static_cast<unsigned>(i) * 2654435761u % 0xE0000000u;
            keyName = L"{" + hex(a, 8) + L"-" + hex(i & 0xFFFF, 4) + L"-4" + hex(i % 0xFFF, 3) + L"-A" +
                      hex(i % 0xFFF, 3) + L"-" + hex(a, 8) + hex(i & 0xFFFF, 4) + L"}";
        } else if (kind == 2) {
            keyName = L"KB" + std::to_wstring(900000 + i);
            name = L"Security Update for Windows (KB" + std::to_wstring(900000 + i) + L")";
        } else {
            keyName = std::wstring(words[i % 12]) + L"_" + std::to_wstring(i);
        }
        const int p = static_cast<int>(&placeOf(i) - seedPlaces);
        HKEY entry;
        RegCreateKeyExW(roots[p], keyName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &entry, nullptr);
        setText(entry, L"DisplayName", name);
        setText(entry, L"DisplayVersion", std::to_wstring(i % 9) + L"." + std::to_wstring(i % 13) + L".1");
        setText(entry, L"Publisher", publishers[i % 6]);
        setNumber(entry, L"EstimatedSize", static_cast<DWORD>(1000 + i * 37 % 500000));
        if (kind != 3) {
            setText(entry, L"UninstallString", L"\"C:\\Program Files\\" + keyName + L"\\uninstall.exe\"");
            if (i % 4 == 0) setText(entry, L"QuietUninstallString", L"\"C:\\Program Files\\" + keyName +
                                                                       L"\\uninstall.exe\" /S");
            setText(entry, L"DisplayIcon", L"C:\\Program Files\\" + keyName + L"\\app.exe,0", REG_EXPAND_SZ);
        }
        if (kind == 1) {
            std::wstring packed;
            // The packed form: groups reversed, then the last two groups pairwise.
            const std::wstring code = keyName.substr(1, 36);
            const int groups[5][2] = {{0, 8}, {9, 4}, {14, 4}, {19, 4}, {24, 12}};
            for (int g = 0; g < 5; ++g) {
                std::wstring part = code.substr(static_cast<size_t>(groups[g][0]), static_cast<size_t>(groups[g][1]));
                if (g < 3) {
                    std::reverse(part.begin(), part.end());
                    packed += part;
                } else {
                    for (size_t p = 0; p + 1 < part.size(); p += 2) packed += std::wstring{part[p + 1], part[p]};
                }
            }
            HKEY product;
            RegCreateKeyExW(productRoots[p], (packed + L"\\InstallProperties").c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &product, nullptr);
            setText(product, L"DisplayName", name + L" (Installer)");
            setText(product, L"LocalPackage", L"C:\\Windows\\Installer\\" + hex(static_cast<unsigned>(i), 6) + L".msi");
            RegCloseKey(product);
        }
        RegCloseKey(entry);
    }
    for (int p = 0; p < 3; ++p) {
        RegCloseKey(productRoots[p]);
        RegCloseKey(roots[p]);
    }
}

// Per place, enumerate once with read rights; per entry one relative open and
// one query each of the three values into a stack buffer.
size_t floorRead()
{
    size_t bytes = 0;
    for (const SeedPlace& place : seedPlaces) {
        HKEY root;
        if (RegOpenKeyExW(place.root, uninstallPath, 0, KEY_READ | place.view, &root) != ERROR_SUCCESS) continue;
        wchar_t name[256];
        for (DWORD index = 0;; ++index) {
            DWORD length = 256;
            if (RegEnumKeyExW(root, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            HKEY entry;
            if (RegOpenKeyExW(root, name, 0, KEY_READ, &entry) != ERROR_SUCCESS) continue;
            for (const wchar_t* value : {L"DisplayName", L"UninstallString", L"QuietUninstallString"}) {
                BYTE buffer[512];
                DWORD size = sizeof buffer, type;
                if (RegQueryValueExW(entry, value, nullptr, &type, buffer, &size) == ERROR_SUCCESS) bytes += size;
            }
            RegCloseKey(entry);
        }
        RegCloseKey(root);
    }
    return bytes;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class F> double millisecondsOf(F&& action)
{
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double percentile95(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * 95 / 100)];
}

// A keystroke in the real main window's filter box: the character is in the
// box, then the key release is timed from its dispatch until the program
// has filled the list and shown the status; the repaint that follows is
// timed too, on its own.
void timeFilter(int count, int repetitions)
{
    DeleteFileW(toWide(settingsFilePath()).c_str());
    TmainForm form;
    form.show();
    forms::Application& application = forms::Application::instance();
    application.processMessages();
    HWND edit = form.component("editFilter").handle();
    SetFocus(edit);
    application.processMessages();
    double repaint = 0;
    auto keystroke = [&](const wchar_t* text, WORD key) {
        SetWindowTextW(edit, text);
        application.processMessages();
        MSG release{edit, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u), GetTickCount(), {}};
        const double handled = millisecondsOf([&] {
            if (!application.translate(release)) DispatchMessageW(&release);
        });
        repaint = millisecondsOf([&] {
            UpdateWindow(form.handle());
            application.processMessages();
        });
        return handled;
    };
    struct Kind {
        const char* what;
        const wchar_t* text;
    } kinds[] = {{"one letter", L"e"}, {"three letters", L"ont"}, {"no match", L"zqx"}};
    const int samples = std::max(41, repetitions * 6);
    for (const Kind& kind : kinds) {
        std::vector<double> times, repaints;
        for (int i = 0; i < samples; ++i) {
            times.push_back(keystroke(kind.text, static_cast<WORD>(towupper(kind.text[wcslen(kind.text) - 1]))));
            repaints.push_back(repaint);
            keystroke(L"", VK_BACK);
        }
        keystroke(kind.text, 'X');
        std::printf("filter N=%d: median %.1f ms, p95 %.1f ms  [%s \"%ls\": %d rows, %s; repaint after it: median "
                    "%.1f ms]\n",
                    count, median(times), percentile95(times), kind.what, kind.text, form.rows().count(),
                    form.component("statusBar").caption().c_str(), median(repaints));
        std::fflush(stdout);
    }
    keystroke(L"", VK_BACK);
}

} // namespace

int main(int argc, char** argv)
{
    const char* flag = std::getenv("VARNOLET_THROWAWAY_REGISTRY");
    if (flag == nullptr || std::string(flag) != "1") {
        std::fprintf(stderr, "refresh_bench rewrites the Uninstall key: run it through scripts/bench\n");
        return 2;
    }
    const int repetitions = argc > 1 ? std::max(5, std::atoi(argv[1])) : 7;
    HWND listBox = CreateWindowExW(0, L"LISTBOX", L"", WS_POPUP | LBS_HASSTRINGS | LBS_NOTIFY, 0, 0, 300, 400,
                                   nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (listBox == nullptr) {
        std::fprintf(stderr, "cannot create a list box (no display?)\n");
        return 1;
    }
    ListBoxRows rows(listBox);
    MessageTable messages;
    std::vector<EntryId> keyList;
    std::string status;
    AppListInputs inputs;
    const auto refresh = [&] {
        const AppListResult result = generateAppList(rows, keyList, inputs);
        status = appListStatusText(messages, rows.count(), inputs.hideHotfixes, result.hotfixCount,
                                   result.unreadableCount);
    };

    for (int count : {1000, 10000}) {
        seed(count);
        refresh(); // warm-up
        floorRead();
        std::vector<double> refreshTimes, floorTimes;
        std::uint64_t calls = 0;
        for (int r = 0; r < repetitions; ++r) {
            const auto before = RegistryAccessor::callCount();
            refreshTimes.push_back(millisecondsOf(refresh));
            calls = RegistryAccessor::callCount() - before;
            floorTimes.push_back(millisecondsOf([] { floorRead(); }));
        }
        const double refreshMs = median(refreshTimes), floorMs = median(floorTimes);
        std::printf("refresh N=%d: %.1f ms, floor %.1f ms, ratio %.2f, calls/entry %.2f  [%d rows; %s]\n", count,
                    refreshMs, floorMs, refreshMs / floorMs, static_cast<double>(calls) / count, rows.count(),
                    status.c_str());
        std::fflush(stdout);
        if (count == 10000) timeFilter(count, repetitions);
    }
    DestroyWindow(listBox);
    return 0;
}
