/*
 * Fills the registry and the disk with made-up installed programs, each worked out from its index
 * alone, so one count gives the same entries on every run. seededEntry decides an entry's place,
 * key name and display name; seed clears the earlier set and writes keys, values and uninstaller
 * files from it, while seededPaths rebuilds the matching paths without reading either. The last
 * digit of the index selects the special cases, and these functions test it separately, so they
 * have to be changed together.
 */
#include "seedEntries.h"

#include <algorithm>
#include <cwchar>

#include "registry/entryPlace.h"

namespace bench {

const wchar_t* const uninstallPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Most entries in the machine's views, a realistic few per user.
const SeedPlace seedPlaces[3] = {{HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, false},
                                 {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, false},
                                 {HKEY_CURRENT_USER, KEY_WOW64_64KEY, true}};

namespace {

const wchar_t* const userDataPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\";

// Where the seeded entries' programs are, removed with each new seed, so that
// a folder holds as many programs as there are entries.
const std::wstring benchFolder = L"C:\\Program Files\\Varnolet Bench\\";

// The folder must end in a backslash, since the search pattern and the children's names are
// appended directly. Contents go first because RemoveDirectoryW removes only an empty folder, and
// a folder that does not exist simply falls through.
void removeFolder(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) removeFolder(folder + name + L"\\");
            else DeleteFileW((folder + name).c_str());
        } while (FindNextFileW(search, &found));
        // Closed before the removal below: an open search would keep the folder in use.
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

// Entry i goes to place placeOf(i): 6 in 10 to the 64-bit view, 3 to the
// 32-bit view, 1 to the current user.
const SeedPlace& placeOf(int i)
{
    // Within each ten indexes the first term is constant, so every remainder occurs once and the
    // 6:3:1 split is exact. It also shifts by 7 from one ten to the next, so a kind is not tied to
    // one place: 1 gives 1 (64-bit view), 11 gives 18, so 8 (32-bit view), and 41 gives 69, so 9
    // (current user).
    const int tenth = (i / 10 * 7 + i) % 10;
    return seedPlaces[tenth < 6 ? 0 : tenth < 9 ? 1 : 2];
}

std::wstring productsPathOf(const SeedPlace& place)
{
    // S-1-5-18 is the local system account, under which per-machine products are recorded, so both
    // machine places share one products path.
    return std::wstring(userDataPath) + (place.perUser ? currentUserSid() : std::wstring(L"S-1-5-18")) + L"\\Products";
}

void setText(HKEY key, const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ)
{
    // The size is in bytes and counts the terminating null: "KB" is stored as 6 bytes.
    RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void setNumber(HKEY key, const wchar_t* name, DWORD value)
{
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

std::wstring hex(unsigned value, int digits)
{
    // The digits are a minimum width, not a limit: 26 in 4 digits gives 001A, but a larger value
    // would run longer, so callers mask theirs first.
    wchar_t buffer[16];
    swprintf(buffer, 16, L"%0*X", digits, value);
    return buffer;
}

// Indexed with the literal lengths 6 and 12 below; a shorter list with unchanged literals would be
// read past its end.
const wchar_t* const publishers[] = {L"Contoso Ltd.", L"Fabrikam, Inc.", L"Northwind Traders", L"Tailspin Toys",
                                     L"Litware Software", L"Adventure Works"};
const wchar_t* const words[] = {L"Studio", L"Reader", L"Player", L"Toolkit", L"Runtime", L"Editor", L"Viewer",
                                L"Manager", L"Driver", L"Suite", L"Client", L"Server"};

// The packed form of a product code: groups reversed, then the last two
// groups pairwise.
std::wstring packedCode(const std::wstring& keyName)
{
    std::wstring packed;
    const std::wstring code = keyName.substr(1, 36);
    const int groups[5][2] = {{0, 8}, {9, 4}, {14, 4}, {19, 4}, {24, 12}};
    for (int g = 0; g < 5; ++g) {
        std::wstring part = code.substr(static_cast<size_t>(groups[g][0]), static_cast<size_t>(groups[g][1]));
        if (g < 3) {
            std::reverse(part.begin(), part.end());
            packed += part;
        } else {
            // The last two groups swap the characters of each pair: A123 becomes 1A32, where the
            // first three groups would give 321A.
            for (size_t p = 0; p + 1 < part.size(); p += 2) packed += std::wstring{part[p + 1], part[p]};
        }
    }
    return packed;
}

} // namespace

SeededEntry seededEntry(int i)
{
    const int kind = i % 10;
    SeededEntry entry{&placeOf(i), {}, {}, kind == 1};
    entry.name = std::wstring(publishers[i % 6]).substr(0, 8) + L" " + words[(i / 7) % 12] + L" " +
                 std::to_wstring(i % 37) + L"." + std::to_wstring(i);
    if (kind == 1) {
        // The product wraps at 32 bits and the sum stays within 10000000 to EFFFFFFF hex, so it
        // fills exactly eight digits. Index 1 gives {AE3779B1-0001-4001-A001-AE3779B10001}, with
        // the fixed 38 characters that packedCode's offsets rely on.
        const unsigned a = 0x10000000u + static_cast<unsigned>(i) * 2654435761u % 0xE0000000u;
        entry.keyName = L"{" + hex(a, 8) + L"-" + hex(i & 0xFFFF, 4) + L"-4" + hex(i % 0xFFF, 3) + L"-A" +
                        hex(i % 0xFFF, 3) + L"-" + hex(a, 8) + hex(i & 0xFFFF, 4) + L"}";
    } else if (kind == 2) {
        entry.keyName = L"KB" + std::to_wstring(900000 + i);
        entry.name = L"Security Update for Windows (KB" + std::to_wstring(900000 + i) + L")";
    } else {
        entry.keyName = std::wstring(words[i % 12]) + L"_" + std::to_wstring(i);
    }
    return entry;
}

std::vector<std::wstring> seededPaths(int count)
{
    std::vector<std::wstring> paths;
    for (int i = 0; i < count; ++i) {
        if (i % 10 == 3) continue; // no command: not listed, not checked
        const std::wstring folder = benchFolder + seededEntry(i).keyName;
        paths.push_back(folder + L"\\uninstall.exe");
        // Even entries name their folder in seed too. Ten entries give 14 paths: nine
        // uninstallers, including the absent one, and five folders.
        if (i % 2 == 0) paths.push_back(folder);
    }
    return paths;
}

HKEY openUninstallKey(const SeedPlace& place)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(place.root, uninstallPath, 0, KEY_ALL_ACCESS | place.view, &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

void seed(int count)
{
    removeFolder(benchFolder);
    CreateDirectoryW(benchFolder.c_str(), nullptr);
    HKEY roots[3], productRoots[3];
    for (int p = 0; p < 3; ++p) {
        const SeedPlace& place = seedPlaces[p];
        RegDeleteKeyExW(place.root, uninstallPath, place.view, 0); // a no-op unless empty
        if (HKEY key = openUninstallKey(place)) {
            // Empties the key but keeps the key itself. The products key below is cleared the same
            // way, which matters because the two machine places share it: the second pass leaves
            // the handle opened by the first one valid.
            RegDeleteTreeW(key, nullptr);
            RegCloseKey(key);
        }
        HKEY key;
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
    for (int i = 0; i < count; ++i) {
        const SeededEntry seeded = seededEntry(i);
        const std::wstring& keyName = seeded.keyName;
        // The entry points into seedPlaces, so the difference is the index that roots and
        // productRoots share.
        const int p = static_cast<int>(seeded.place - seedPlaces);
        HKEY entry;
        RegCreateKeyExW(roots[p], keyName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &entry, nullptr);
        setText(entry, L"DisplayName", seeded.name);
        setText(entry, L"DisplayVersion", std::to_wstring(i % 9) + L"." + std::to_wstring(i % 13) + L".1");
        setText(entry, L"Publisher", publishers[i % 6]);
        setNumber(entry, L"EstimatedSize", static_cast<DWORD>(1000 + i * 37 % 500000));
        if (i % 10 != 3) {
            // The uninstaller is there but for one entry in ten; half the
            // entries name their install folder.
            const std::wstring folder = benchFolder + keyName;
            // Entries ending in 7 still get their command below, which then points to a file that
            // is not there. They are odd, so none of them names the folder it lacks.
            if (i % 10 != 7) {
                CreateDirectoryW(folder.c_str(), nullptr);
                HANDLE file = CreateFileW((folder + L"\\uninstall.exe").c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
                if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
            }
            if (i % 2 == 0) setText(entry, L"InstallLocation", folder);
            setText(entry, L"UninstallString", L"\"" + folder + L"\\uninstall.exe\"");
            if (i % 4 == 0) setText(entry, L"QuietUninstallString", L"\"" + folder + L"\\uninstall.exe\" /S");
            setText(entry, L"DisplayIcon", folder + L"\\app.exe,0", REG_EXPAND_SZ);
        }
        if (seeded.installerProduct) {
            HKEY product;
            // One call creates both levels, the packed product code and InstallProperties under
            // it.
            RegCreateKeyExW(productRoots[p], (packedCode(keyName) + L"\\InstallProperties").c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &product, nullptr);
            setText(product, L"DisplayName", seeded.name + L" (Installer)");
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

} // namespace bench
