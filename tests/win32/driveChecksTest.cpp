// The checks of entries on drives of every kind, in a prefix whose drives
// are made with Wine's drive settings (cmake/drives-prefix.sh): N: a network
// drive, D: and E: optical drives and R: a floppy drive without a medium,
// F: an optical drive with its disc, no drive Q:.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>

#include "registry/appList.h"
#include "testRegistry.h"

using namespace testreg;

namespace {

using Kind = EntryProblem::Kind;

struct Found {
    Kind command = Kind::none, location = Kind::none;
    std::string subject;
    friend bool operator==(const Found&, const Found&) = default;
};

void PrintTo(const Found& found, std::ostream* out)
{
    *out << "{" << static_cast<int>(found.command) << ", " << static_cast<int>(found.location) << ", "
         << found.subject << "}";
}

using DriveChecksTest = RegistryTest;

} // namespace

TEST_F(DriveChecksTest, ANetworkDriveIsNeverLookedAtAndADriveWithoutItsMediumIsNotKnown)
{
    UINT types[26] = {};
    for (char letter : std::string("CDEFNQR")) {
        const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
        types[letter - 'A'] = GetDriveTypeW(root);
    }
    // The prefix's drives are what the test wants.
    ASSERT_EQ(types['N' - 'A'], static_cast<UINT>(DRIVE_REMOTE));
    ASSERT_EQ(types['D' - 'A'], static_cast<UINT>(DRIVE_CDROM));
    ASSERT_EQ(types['E' - 'A'], static_cast<UINT>(DRIVE_CDROM));
    ASSERT_EQ(types['F' - 'A'], static_cast<UINT>(DRIVE_CDROM));
    ASSERT_EQ(types['R' - 'A'], static_cast<UINT>(DRIVE_REMOVABLE));
    ASSERT_EQ(types['Q' - 'A'], static_cast<UINT>(DRIVE_NO_ROOT_DIR));

    addEntry(L"Network", L"On network", L"\"N:\\Tools\\uninstall.exe\" /S");
    setString(entryPath(L"Network"), L"InstallLocation", L"N:\\Tools");
    addEntry(L"NoDisc", L"No disc", L"\"D:\\Setup\\setup.exe\"");
    addEntry(L"DiscFolder", L"Disc folder", L"notepad.exe");
    setString(entryPath(L"DiscFolder"), L"InstallLocation", L"E:\\Setup");
    addEntry(L"Floppy", L"Floppy", L"R:\\Tool Dir\\run.exe /remove");
    addEntry(L"NoDrive", L"No drive", L"\"Q:\\App\\u.exe\"");
    addEntry(L"DiscIn", L"Disc in", L"\"F:\\Setup\\setup.exe\"");
    addEntry(L"DiscInGone", L"Disc in, gone", L"\"F:\\Gone\\u.exe\"");
    addEntry(L"GoneOnC", L"Gone on C", L"\"C:\\Gone\\u.exe\"");

    const AppSnapshot snapshot = readCheckedAppSnapshot();
    ASSERT_TRUE(snapshot.checked);
    std::map<std::string, Found> found;
    for (const ListedEntry& entry : snapshot.entries) {
        const EntryProblem& shown = entry.check.command.kind != Kind::none ? entry.check.command : entry.check.location;
        found[entry.name] = Found{entry.check.command.kind, entry.check.location.kind, shown.subject};
    }
    const std::map<std::string, Found> expected = {
        {"On network", {}},
        {"No disc", {Kind::driveNotReady, Kind::none, "D:\\Setup\\setup.exe"}},
        {"Disc folder", {Kind::none, Kind::driveNotReady, "E:\\Setup"}},
        {"Floppy", {Kind::driveNotReady, Kind::none, "R:\\Tool Dir\\run.exe"}},
        {"No drive", {Kind::driveMissing, Kind::none, "Q:\\App\\u.exe"}},
        {"Disc in", {}},
        {"Disc in, gone", {Kind::programMissing, Kind::none, "F:\\Gone\\u.exe"}},
        {"Gone on C", {Kind::programMissing, Kind::none, "C:\\Gone\\u.exe"}},
    };
    EXPECT_EQ(found, expected);
    // Only the entries whose files are gone from a drive that can tell are broken.
    EXPECT_EQ(snapshot.brokenCount, 2);
}
