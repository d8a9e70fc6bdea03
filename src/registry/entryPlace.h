// Where the places of uninstall entries are in the registry of this
// machine: their root key, their view and their paths, and where the
// Windows Installer keeps the products of each.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "registry/entryId.h"

struct RegLocation {
    HKEY root = HKEY_LOCAL_MACHINE;
    // Below the root, without a leading backslash.
    std::wstring subKey;
    // KEY_WOW64_64KEY or KEY_WOW64_32KEY; 0 for the view that this program
    // sees by itself (the 32-bit one when it runs as a 32-bit program).
    REGSAM view = 0;
};

// The view a location is reached in: its own, or the program's.
REGSAM effectiveView(REGSAM view);
// True on a 64-bit Windows, whichever build of the program runs there.
bool is64BitWindows();

// The places this machine has, in the order the list reads them: the
// machine's 64-bit view, its 32-bit view (only on a 64-bit Windows), the
// current user's.
std::vector<EntryPlace> entryPlaces();

// The Uninstall key of a place, reached in the place's view whichever build
// runs: a 32-bit program on a 64-bit Windows asks for the 64-bit view.
RegLocation uninstallLocation(const EntryPlace& place);
// An uninstall entry in its place.
RegLocation entryLocation(const EntryPlace& place, std::wstring_view keyName);
inline RegLocation entryLocation(const EntryId& entry)
{
    return entryLocation(entry.place, entry.keyName);
}
// The place an entry location lies in: its root, and the 32-bit view of
// HKLM on a 64-bit Windows.
EntryPlace placeOfLocation(const RegLocation& location);

// The Installer's products of the place's owner, always in the 64-bit view
// of HKLM (where the Installer service keeps 32-bit and 64-bit products
// alike): ...\Installer\UserData\S-1-5-18\Products for the machine's
// places, the current user's SID in place of S-1-5-18 for the user's.
// The Installer's products of every owner lie below this key.
RegLocation installerUserDataLocation();
// Nothing for the user's places when the process cannot tell its user.
std::optional<RegLocation> installerProductsLocation(const EntryPlace& place);
// "<products>\<packed code>\InstallProperties" of that owner.
std::optional<RegLocation> productLocation(const EntryPlace& place, std::wstring_view packedCode);
// The current user's SID as text; empty when the process token cannot say.
const std::wstring& currentUserSid();

// The key path of a place as the details pane shows it:
// "HKLM\SOFTWARE\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall",
// "HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall", ...
std::wstring placePathText(const EntryPlace& place);
