// The entry checks (entryChecks.h) answered by this machine, on the thread
// that reads the application list: its files, its program search, the
// environment and the Installer's products.
#pragma once

#include <memory>
#include <string>

#include "registry/appSnapshot.h"
#include "registry/entryChecks.h"
#include "registry/entryId.h"
#include "registry/installerProducts.h"
#include "registry/registryAccessor.h"

class MachineChecks {
public:
    // A 32-bit program on a 64-bit Windows sees the file system as a 64-bit
    // one does while this lives (on this thread only), so that both builds
    // find the same files.
    MachineChecks();
    ~MachineChecks();
    MachineChecks(const MachineChecks&) = delete;
    MachineChecks& operator=(const MachineChecks&) = delete;

    // The questions about an entry of that place. Its environment references
    // expand as a program of the place's bitness sees them (%ProgramFiles%
    // is "Program Files (x86)" for the 32-bit view, whichever build runs). A
    // product is known when the machine's or the current user's products
    // hold it. askedInstaller is set when a check asks the Installer.
    CheckSystem system(const EntryPlace& place, bool& askedInstaller);

    // Checks the entry whose key the accessor (rooted at its place's
    // Uninstall key) names, with its version when asked for. A key that
    // cannot be read is checked as empty.
    EntryCheck checkEntry(RegistryAccessor& registry, const std::wstring& keyName, const EntryPlace& place,
                          bool withVersion, bool& askedInstaller);
    // Its version alone, for a check made before another place listed its name.
    static void readVersion(RegistryAccessor& registry, const std::wstring& keyName, EntryCheck& check);

private:
    InstallerProducts& products(EntryRoot owner);
    std::unique_ptr<InstallerProducts> machineProducts_, userProducts_;
    void* redirection_ = nullptr;
    bool redirectionOff_ = false;
};
