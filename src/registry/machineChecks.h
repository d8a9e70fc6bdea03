// The entry checks (entryChecks.h) answered by this machine, on the thread
// that reads the application list: its files, its program search, the
// environment and the Installer's products.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "registry/appSnapshot.h"
#include "registry/entryChecks.h"
#include "registry/entryId.h"
#include "registry/installerProducts.h"
#include "registry/registryAccessor.h"

// One checking thread's look at the disk as the thread that watches it
// sees it: the entry it checks and since when it waits for which path. A
// probe that lasts too long is given up: the watcher takes the entry as not
// known and goes on without the thread, which ends without writing anything
// once its probe returns. Until then, other probes of that path answer at
// once that they cannot tell, instead of waiting on it again.
class ProbeSlot {
public:
    using Clock = std::chrono::steady_clock;
    // The entry (an index of the caller's) that the thread checks next.
    void setEntry(std::size_t entry);
    // Before a probe of the path: false when the thread was given up or the
    // path is still being waited for by a thread given up (no probe then).
    bool begin(const std::string& path);
    // After the probe: false when the thread was given up meanwhile (its
    // answer does not count).
    bool end();
    bool givenUp() const;
    // For the watcher: when a probe has lasted longer than the bound, the
    // thread is given up; answers its entry and the path then.
    std::optional<std::pair<std::size_t, std::string>> giveUpIfOver(Clock::duration bound);

private:
    mutable std::mutex mutex_;
    bool probing_ = false, givenUp_ = false;
    Clock::time_point since_;
    std::string path_;
    std::size_t entry_ = 0;
};

// The folders that many of a reading's checked paths go through, each listed
// once when enough paths have, so that those paths are answered from its
// names instead of each looked up: looking up a name that is not there costs
// the file system a pass over the whole folder (under Wine, a read of every
// name in it), which made the checks of a large list grow with its square.
// Shared by a reading's checking threads.
class FolderListings {
public:
    // What the listing of the path's folder, or of the folder above it,
    // tells of the path: nothing when neither is listed or it cannot tell
    // (a short name, a name with other than ASCII letters that is not found
    // as written, a path with "." or ".." in it...).
    std::optional<PathKind> known(const std::wstring& path);
    // A path was looked up: the folder to list now (once enough paths went
    // through it), or nothing.
    std::optional<std::wstring> looked(const std::wstring& path);
    // The listing of a folder that looked() named, made by the caller
    // (nothing when it could not be made).
    void listed(const std::wstring& folder, std::optional<std::unordered_map<std::wstring, bool>> names);
    // The names of the folder (upper-cased in ASCII), each with whether it
    // is a folder; nothing when it cannot be listed.
    static std::optional<std::unordered_map<std::wstring, bool>> list(const std::wstring& folder);

private:
    struct Folder {
        int paths = 0;
        bool asked = false;
        std::optional<std::unordered_map<std::wstring, bool>> names;
    };
    std::mutex mutex_;
    std::unordered_map<std::wstring, Folder> folders_;
};

class MachineChecks {
public:
    // A 32-bit program on a 64-bit Windows sees the file system as a 64-bit
    // one does while this lives (on this thread only), so that both builds
    // find the same files. With a slot, each look at the disk is watched
    // through it.
    explicit MachineChecks(std::shared_ptr<ProbeSlot> slot = nullptr,
                           std::shared_ptr<FolderListings> listings = nullptr);
    ~MachineChecks();
    MachineChecks(const MachineChecks&) = delete;
    MachineChecks& operator=(const MachineChecks&) = delete;

    // The questions about an entry of that place. Its environment references
    // expand as a program of the place's bitness sees them (%ProgramFiles%
    // is "Program Files (x86)" for the 32-bit view, whichever build runs). A
    // product is known when the machine's or the current user's products
    // hold it. askedInstaller is set when a check asks the Installer. What a
    // drive letter stands for is asked once per letter while this lives.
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
    DriveState drive(char letter);
    std::optional<PathKind> pathKind(const std::string& path);
    std::shared_ptr<ProbeSlot> slot_;
    std::shared_ptr<FolderListings> listings_;
    std::map<char, DriveState> drives_;
    std::unique_ptr<InstallerProducts> machineProducts_, userProducts_;
    void* redirection_ = nullptr;
    bool redirectionOff_ = false;
};
