#include "registry/machineChecks.h"

#include <windows.h>

#include <algorithm>
#include <set>

#include "base/files.h"
#include "base/textRules.h"
#include "base/winText.h"
#include "registry/entryPlace.h"
#include "registry/entryRules.h"

namespace {

// The paths that a thread given up still waits for, for the whole process
// (never freed: a thread given up may return after everything else has ended).
std::mutex& stuckMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::set<std::string>& stuckPaths()
{
    static std::set<std::string>* paths = new std::set<std::string>;
    return *paths;
}

// The probe, watched through the slot when there is one; nothing when the
// slot tells that its answer does not count.
template <class Probe>
auto watched(ProbeSlot* slot, const std::string& path, Probe probe) -> std::optional<decltype(probe())>
{
    if (!slot) return probe();
    if (!slot->begin(path)) return std::nullopt;
    auto answer = probe();
    if (!slot->end()) return std::nullopt;
    return answer;
}

PathKind pathKindAt(const std::string& path)
{
    // The rules never hand a network path or a device over; should one come,
    // it is not looked at, and counts as there.
    if (!isLocalFilePath(path)) return PathKind::file;
    return pathKindOf(toWide(path));
}

// What the drive of the letter is: a network drive, a removable or optical
// drive without its medium, no drive at all, or one to look at.
DriveState driveStateOf(char letter)
{
    const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
    switch (GetDriveTypeW(root)) {
    case DRIVE_REMOTE: return DriveState::network;
    case DRIVE_NO_ROOT_DIR: return DriveState::missing;
    case DRIVE_REMOVABLE:
    case DRIVE_CDROM: {
        // No volume to name (the system's answer for a drive without its
        // medium), or a root that holds nothing at all (Wine's, for a drive
        // whose folder is not mounted or not there): no medium in the drive.
        const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
        DWORD serial = 0, longest = 0, flags = 0;
        bool ready = GetVolumeInformationW(root, nullptr, 0, &serial, &longest, &flags, nullptr, 0) != FALSE;
        if (ready) {
            ready = false;
            const wchar_t pattern[] = {static_cast<wchar_t>(letter), L':', L'\\', L'*', L'\0'};
            WIN32_FIND_DATAW found;
            HANDLE search = FindFirstFileExW(pattern, FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
            if (search != INVALID_HANDLE_VALUE) {
                do {
                    const std::wstring_view name = found.cFileName;
                    ready = name != L"." && name != L"..";
                } while (!ready && FindNextFileW(search, &found));
                FindClose(search);
            }
        }
        SetErrorMode(oldMode);
        return ready ? DriveState::local : DriveState::notReady;
    }
    default: return DriveState::local;
    }
}

bool foundOnSearchPath(const std::string& name, std::string_view extension)
{
    const std::wstring file = toWide(name), defaultExtension = toWide(extension);
    wchar_t found[MAX_PATH];
    // For a path longer than the buffer the call returns the size it needs, which is not zero
    // either, so the name still counts as found.
    return SearchPathW(nullptr, file.c_str(), defaultExtension.c_str(), MAX_PATH, found, nullptr) != 0;
}

std::optional<std::string> environmentVariable(const std::string& name)
{
    const std::wstring wide = toWide(name);
    std::wstring value(256, L'\0');
    for (;;) {
        // A variable set to an empty text also gives length 0; clearing the last error first tells
        // it from a missing one.
        SetLastError(0);
        const DWORD length = GetEnvironmentVariableW(wide.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        // On success the length leaves out the NUL, on a short buffer it includes it: a text of
        // 300 characters returns 301, the buffer grows to that, and the next turn returns 300.
        if (length < value.size()) {
            value.resize(length);
            return toUtf8(value);
        }
        value.resize(length);
    }
}

// The variable that holds, for this program, what the name means to a
// program of the place's bitness.
std::string variableForPlace(const std::string& name, const EntryPlace& place)
{
    if (!is64BitWindows()) return name;
    const bool program32 = sizeof(void*) == 4;
    const bool place32 = place.root == EntryRoot::localMachine && place.wow32;
    const bool programFiles = equalIgnoringAsciiCase(name, "ProgramFiles");
    const bool commonFiles = equalIgnoringAsciiCase(name, "CommonProgramFiles");
    // Here plain ProgramFiles would give the 32-bit folder, so the 64-bit one is asked for by its
    // W6432 name; the branch below is the mirror case.
    if (program32 && !place32) {
        if (programFiles) return "ProgramW6432";
        if (commonFiles) return "CommonProgramW6432";
    }
    if (!program32 && place32) {
        if (programFiles) return "ProgramFiles(x86)";
        if (commonFiles) return "CommonProgramFiles(x86)";
    }
    return name;
}

// A string value of the open key: its text, and whether it is expandable.
// A value of another type reads as empty.
std::string textValue(RegistryAccessor& registry, std::string_view name, bool& expandable)
{
    RawValue value;
    registry.queryValue(name, value);
    expandable = value.found() && value.type() == REG_EXPAND_SZ;
    return RegistryAccessor::textOf(value);
}

} // namespace

void ProbeSlot::setEntry(std::size_t entry)
{
    std::lock_guard lock(mutex_);
    entry_ = entry;
}

bool ProbeSlot::begin(const std::string& path)
{
    {
        std::lock_guard stuck(stuckMutex());
        if (stuckPaths().count(path)) return false;
    }
    std::lock_guard lock(mutex_);
    if (givenUp_) return false;
    probing_ = true;
    since_ = Clock::now();
    path_ = path;
    return true;
}

bool ProbeSlot::end()
{
    std::lock_guard lock(mutex_);
    probing_ = false;
    if (!givenUp_) return true;
    // Back at last: the path may be looked at again.
    std::lock_guard stuck(stuckMutex());
    stuckPaths().erase(path_);
    return false;
}

bool ProbeSlot::givenUp() const
{
    std::lock_guard lock(mutex_);
    return givenUp_;
}

std::optional<std::pair<std::size_t, std::string>> ProbeSlot::giveUpIfOver(Clock::duration bound)
{
    std::lock_guard lock(mutex_);
    if (givenUp_ || !probing_ || Clock::now() - since_ <= bound) return std::nullopt;
    givenUp_ = true;
    {
        std::lock_guard stuck(stuckMutex());
        stuckPaths().insert(path_);
    }
    return std::pair{entry_, path_};
}

namespace {

bool isPathSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// The listings' form of a character: ASCII letters upper-cased, the rest as
// it is (the file system's own case rules go beyond ASCII; such names are
// asked of it directly when a listing does not hold them).
wchar_t listedChar(wchar_t c)
{
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// The name upper-cased in ASCII, as the listings hold it; false when it is
// no plain name that a listing can be asked about (empty, "." or "..", a
// short name, a trailing dot or blank that the system would drop, a stream).
bool listedForm(std::wstring_view name, std::wstring& folded)
{
    if (name.empty() || name == L"." || name == L"..") return false;
    if (name.back() == L'.' || name.back() == L' ') return false;
    folded.resize(name.size());
    for (size_t at = 0; at < name.size(); ++at) {
        const wchar_t c = name[at];
        if (c == L'~' || c == L':' || c == L'*' || c == L'?') return false;
        folded[at] = listedChar(c);
    }
    return true;
}

bool plainAscii(std::wstring_view name)
{
    return std::all_of(name.begin(), name.end(), [](wchar_t c) { return c < 0x80; });
}

// The path cut at its last separator: its folder (upper-cased in ASCII, as
// the listings are kept by) and its name.
bool splitPath(std::wstring_view path, std::wstring& folder, std::wstring_view& name)
{
    size_t cut = path.size();
    while (cut > 0 && !isPathSeparator(path[cut - 1])) --cut;
    // The folder keeps the separator of a drive's root ("C:\").
    if (cut < 3 || cut == path.size()) return false;
    name = path.substr(cut);
    std::wstring_view parent = path.substr(0, cut - 1);
    if (parent.size() == 2) parent = path.substr(0, 3);
    if (!parent.empty() && isPathSeparator(parent.back()) && parent.size() > 3) return false; // "\\" twice
    folder.resize(parent.size());
    for (size_t at = 0; at < parent.size(); ++at) {
        const wchar_t c = parent[at];
        folder[at] = c == L'/' ? L'\\' : listedChar(c);
    }
    return true;
}

// How many looked-up paths go through a folder before it is listed.
constexpr int pathsForListing = 32;

} // namespace

std::optional<PathKind> FolderListings::known(const std::wstring& path)
{
    std::wstring folder, folded, upper;
    std::wstring_view name;
    if (!splitPath(path, folder, name) || !listedForm(name, folded)) return std::nullopt;
    std::lock_guard lock(mutex_);
    // The path's own folder listed: the name is there or not.
    const auto own = folders_.find(folder);
    if (own != folders_.end() && own->second.names) {
        const auto found = own->second.names->find(folded);
        if (found != own->second.names->end()) return found->second ? PathKind::folder : PathKind::file;
        if (!plainAscii(name)) return std::nullopt;
        return PathKind::none;
    }
    // The folder above listed: no folder of that name there, no path below it.
    std::wstring above;
    std::wstring_view folderName;
    if (!splitPath(folder, above, folderName) || !listedForm(folderName, upper)) return std::nullopt;
    const auto parent = folders_.find(above);
    if (parent == folders_.end() || !parent->second.names) return std::nullopt;
    const auto found = parent->second.names->find(upper);
    if (found != parent->second.names->end()) {
        if (found->second) return std::nullopt; // there: the path itself is looked up
        return PathKind::none;                   // a file: nothing below it
    }
    if (!plainAscii(folderName)) return std::nullopt;
    return PathKind::none;
}

std::optional<std::wstring> FolderListings::looked(const std::wstring& path)
{
    std::wstring folder, above;
    std::wstring_view name, folderName;
    if (!splitPath(path, folder, name)) return std::nullopt;
    std::lock_guard lock(mutex_);
    // The folder above counts too: the paths of many entries' folders go
    // through it, one each.
    for (const std::wstring* at : {&folder, splitPath(folder, above, folderName) ? &above : nullptr}) {
        if (!at) continue;
        Folder& counted = folders_[*at];
        if (counted.asked || ++counted.paths < pathsForListing) continue;
        counted.asked = true;
        return *at;
    }
    return std::nullopt;
}

void FolderListings::listed(const std::wstring& folder, std::optional<std::unordered_map<std::wstring, bool>> names)
{
    std::lock_guard lock(mutex_);
    folders_[folder].names = std::move(names);
}

std::optional<std::unordered_map<std::wstring, bool>> FolderListings::list(const std::wstring& folder)
{
    std::wstring pattern = folder;
    if (!isPathSeparator(pattern.back())) pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) return std::nullopt;
    std::unordered_map<std::wstring, bool> names;
    std::wstring folded;
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        folded.assign(name);
        for (wchar_t& c : folded) c = listedChar(c);
        names.emplace(folded, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (FindNextFileW(search, &found));
    const bool whole = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(search);
    if (!whole) return std::nullopt;
    return names;
}

MachineChecks::MachineChecks(std::shared_ptr<ProbeSlot> slot, std::shared_ptr<FolderListings> listings)
    : slot_(std::move(slot)), listings_(std::move(listings))
{
    if (sizeof(void*) == 4 && is64BitWindows()) {
        PVOID old = nullptr;
        redirectionOff_ = Wow64DisableWow64FsRedirection(&old) != FALSE;
        redirection_ = old;
    }
}

MachineChecks::~MachineChecks()
{
    if (redirectionOff_) Wow64RevertWow64FsRedirection(redirection_);
}

InstallerProducts& MachineChecks::products(EntryRoot owner)
{
    auto& products = owner == EntryRoot::currentUser ? userProducts_ : machineProducts_;
    if (!products) products = std::make_unique<InstallerProducts>(EntryPlace{owner, false});
    return *products;
}

DriveState MachineChecks::drive(char letter)
{
    const auto known = drives_.find(letter);
    if (known != drives_.end()) return known->second;
    const std::string root{letter, ':', '\\'};
    const DriveState state =
        watched(slot_.get(), root, [letter] { return driveStateOf(letter); }).value_or(DriveState::tooSlow);
    drives_.emplace(letter, state);
    return state;
}

std::optional<PathKind> MachineChecks::pathKind(const std::string& path)
{
    if (!listings_ || !isLocalFilePath(path)) return watched(slot_.get(), path, [&path] { return pathKindAt(path); });
    const std::wstring wide = toWide(path);
    if (const auto known = listings_->known(wide)) return known;
    const auto kind = watched(slot_.get(), path, [&wide] { return pathKindOf(wide); });
    if (!kind) return kind;
    if (const auto folder = listings_->looked(wide)) {
        auto names = watched(slot_.get(), toUtf8(*folder), [&] { return FolderListings::list(*folder); });
        // Given up meanwhile: the folder stays unlisted, its paths looked up one by one.
        if (names) listings_->listed(*folder, std::move(*names));
    }
    return kind;
}

CheckSystem MachineChecks::system(const EntryPlace& place, bool& askedInstaller)
{
    CheckSystem system;
    ProbeSlot* slot = slot_.get();
    system.pathKind = [this](const std::string& path) { return pathKind(path); };
    system.onSearchPath = [slot](const std::string& name, std::string_view extension) {
        return watched(slot, name, [&] { return foundOnSearchPath(name, extension); });
    };
    system.drive = [this](char letter) { return drive(letter); };
    system.environment = [place](const std::string& name) {
        return environmentVariable(variableForPlace(name, place));
    };
    system.productKnown = [this, &askedInstaller](const std::string& packedCode) -> std::optional<bool> {
        askedInstaller = true;
        const std::wstring packed = toWide(packedCode);
        const std::optional<bool> machine = products(EntryRoot::localMachine).knows(packed);
        if (machine && *machine) return true;
        const std::optional<bool> user = products(EntryRoot::currentUser).knows(packed);
        if (user && *user) return true;
        if (!machine || !user) return std::nullopt;
        return false;
    };
    return system;
}

void MachineChecks::readVersion(RegistryAccessor& registry, const std::wstring& keyName, EntryCheck& check)
{
    // Set before the key is opened, so a key that cannot be read counts as asked too.
    check.versionKnown = true;
    if (!isAddressableKeyName(keyName) || !registry.openKeyReadOnly(std::wstring_view(keyName))) return;
    bool unused = false;
    check.version = textValue(registry, "DisplayVersion", unused);
    registry.closeKey();
}

EntryCheck MachineChecks::checkEntry(RegistryAccessor& registry, const std::wstring& keyName, const EntryPlace& place,
                                     bool withVersion, bool& askedInstaller)
{
    EntryCheck check;
    check.done = true;
    if (!isAddressableKeyName(keyName) || !registry.openKeyReadOnly(std::wstring_view(keyName))) return check;
    bool commandExpandable = false, locationExpandable = false, unused = false;
    std::string command = textValue(registry, "UninstallString", commandExpandable);
    // This second read also replaces the expandable flag, which must belong to the text that is
    // used.
    if (command.empty()) command = textValue(registry, "QuietUninstallString", commandExpandable);
    const std::string location = textValue(registry, "InstallLocation", locationExpandable);
    if (withVersion) check.version = textValue(registry, "DisplayVersion", unused);
    check.versionKnown = withVersion;
    registry.closeKey();

    const CheckSystem questions = system(place, askedInstaller);
    check.command = checkUninstallCommand(command, commandExpandable, questions);
    check.location = checkInstallLocation(location, locationExpandable, questions);
    return check;
}
