/*
 * Turns a place, which is a root plus a 32-bit flag, into the registry locations that belong to
 * it, and a location back into its place. Entry paths grow from uninstallLocation; product paths
 * grow from installerUserDataLocation by the owner's SID and then the packed code. No registry key
 * is opened here, only values are built. The SID and the WOW64 answer are asked for once and then
 * kept.
 */
#include "registry/entryPlace.h"

#include <sddl.h>

namespace {

constexpr std::wstring_view machineUninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr std::wstring_view userUninstall = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr std::wstring_view installerUserData = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData";
constexpr std::wstring_view machineSid = L"S-1-5-18";

// The first query fails for lack of a buffer but sets size, the second fills the buffer. The
// division rounds down, so one unit is added: 45 bytes give 23 units, or 46 bytes. A failure at
// any step gives an empty text.
std::wstring querySid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    std::wstring text;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
    if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        wchar_t* sid = nullptr;
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
            text = sid;
            LocalFree(sid);
        }
    }
    CloseHandle(token);
    return text;
}

} // namespace

REGSAM effectiveView(REGSAM view)
{
    // Other access bits are masked off: KEY_READ | KEY_WOW64_32KEY gives KEY_WOW64_32KEY alone, so
    // that placeOfLocation can compare with ==.
    if (view & (KEY_WOW64_64KEY | KEY_WOW64_32KEY)) return view & (KEY_WOW64_64KEY | KEY_WOW64_32KEY);
    return sizeof(void*) == 8 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
}

bool is64BitWindows()
{
    if (sizeof(void*) == 8) return true;
    static const bool wow64 = [] {
        BOOL under = FALSE;
        return IsWow64Process(GetCurrentProcess(), &under) && under;
    }();
    return wow64;
}

std::vector<EntryPlace> entryPlaces()
{
    std::vector<EntryPlace> places{{EntryRoot::localMachine, false}};
    // On a 32-bit Windows both flags reach the same key, so a second place would list its entries
    // twice.
    if (is64BitWindows()) places.push_back({EntryRoot::localMachine, true});
    places.push_back({EntryRoot::currentUser, false});
    return places;
}

RegLocation uninstallLocation(const EntryPlace& place)
{
    const bool user = place.root == EntryRoot::currentUser;
    // On a 32-bit Windows the 64-bit flag is ignored: its one view.
    return RegLocation{user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE,
                       std::wstring(user ? userUninstall : machineUninstall),
                       static_cast<REGSAM>(place.wow32 && !user ? KEY_WOW64_32KEY : KEY_WOW64_64KEY)};
}

RegLocation entryLocation(const EntryPlace& place, std::wstring_view keyName)
{
    RegLocation location = uninstallLocation(place);
    location.subKey += L'\\';
    location.subKey += keyName;
    return location;
}

EntryPlace placeOfLocation(const RegLocation& location)
{
    if (location.root == HKEY_CURRENT_USER) return {EntryRoot::currentUser, false};
    // Only root and view decide; the subkey is not looked at. View 0 in a 32-bit program on a
    // 64-bit Windows becomes KEY_WOW64_32KEY and so sets the flag.
    return {EntryRoot::localMachine, is64BitWindows() && effectiveView(location.view) == KEY_WOW64_32KEY};
}

const std::wstring& currentUserSid()
{
    // An empty result is kept too: a failed query is not tried again in this process.
    static const std::wstring sid = querySid();
    return sid;
}

RegLocation installerUserDataLocation()
{
    return RegLocation{HKEY_LOCAL_MACHINE, std::wstring(installerUserData), KEY_WOW64_64KEY};
}

std::optional<RegLocation> installerProductsLocation(const EntryPlace& place)
{
    // An empty SID would leave the path without an owner between UserData and Products.
    if (place.root == EntryRoot::currentUser && currentUserSid().empty()) return std::nullopt;
    RegLocation location = installerUserDataLocation();
    location.subKey += L'\\';
    location.subKey += place.root == EntryRoot::currentUser ? std::wstring_view(currentUserSid()) : machineSid;
    location.subKey += L"\\Products";
    return location;
}

std::optional<RegLocation> productLocation(const EntryPlace& place, std::wstring_view packedCode)
{
    std::optional<RegLocation> location = installerProductsLocation(place);
    if (!location) return std::nullopt;
    location->subKey += L'\\';
    location->subKey += packedCode;
    location->subKey += L"\\InstallProperties";
    return location;
}

std::wstring placePathText(const EntryPlace& place)
{
    if (place.root == EntryRoot::currentUser) return L"HKCU\\" + std::wstring(userUninstall);
    // This is text for display; uninstallLocation keeps the plain path and selects the 32-bit view
    // by its flag instead.
    if (place.wow32 && is64BitWindows()) return L"HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    return L"HKLM\\" + std::wstring(machineUninstall);
}
