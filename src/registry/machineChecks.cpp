/*
 * Reads an uninstall entry's command, install folder and version from its key, closes the key,
 * then hands command and folder to the rule functions together with callbacks that look at files,
 * the search path, the environment and the Installer's products. checkEntry drives this and gets
 * the callbacks from system, while readVersion fetches the version alone. The product lists are
 * made on first use and shared by later checks of the same object. A 32-bit build on 64-bit
 * Windows switches file redirection off for the constructing thread, so the object must be used
 * and destroyed on that thread.
 */
#include "registry/machineChecks.h"

#include <windows.h>

#include "base/files.h"
#include "base/textRules.h"
#include "base/winText.h"
#include "registry/entryPlace.h"
#include "registry/entryRules.h"

namespace {

PathKind pathKindAt(const std::string& path)
{
    // The rules never hand a network path or a device over; should one come,
    // it is not looked at, and counts as there.
    if (!isLocalFilePath(path)) return PathKind::file;
    return pathKindOf(toWide(path));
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

MachineChecks::MachineChecks()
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

CheckSystem MachineChecks::system(const EntryPlace& place, bool& askedInstaller)
{
    CheckSystem system;
    system.pathKind = pathKindAt;
    system.onSearchPath = foundOnSearchPath;
    system.environment = [place](const std::string& name) {
        return environmentVariable(variableForPlace(name, place));
    };
    // The callback holds references to this object and to askedInstaller, so both must outlive the
    // CheckSystem. One list that has the product settles a yes; a no needs both lists to be
    // readable, else the answer stays open.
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
