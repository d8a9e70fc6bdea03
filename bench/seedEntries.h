// The entries that the benchmarks seed into the registry of their throwaway
// prefix: realistic names, versions and commands in the three places, a
// tenth Windows Installer products named in their product keys, a tenth
// hotfixes, a tenth without any command; the uninstallers on the disk but
// for one entry in ten.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace bench {

extern const wchar_t* const uninstallPath;

// One place of entries: its root and registry view.
struct SeedPlace {
    HKEY root;
    REGSAM view;
    bool perUser;
};
extern const SeedPlace seedPlaces[3];

// Entry i as seed() writes it: where it goes, its key name and its display
// name in the Uninstall key (an Installer product shows its product key's
// name, which is this one followed by " (Installer)").
struct SeededEntry {
    const SeedPlace* place;
    std::wstring keyName;
    std::wstring name;
    bool installerProduct;
};
SeededEntry seededEntry(int i);

// Replaces every entry of the three places (and the Installer's products
// that name them) with entries 0 to count - 1.
void seed(int count);

// The paths that the checks of entries 0 to count - 1 look at: each listed
// entry's uninstaller and, where it names one, its install folder.
std::vector<std::wstring> seededPaths(int count);

// The place's Uninstall key, opened with every right; null when it cannot be.
HKEY openUninstallKey(const SeedPlace& place);

} // namespace bench
