// Reading the application list: one entry per uninstall entry that has an
// uninstall command, of every place, sorted by name. What the list shows of
// it is in appSnapshot.h.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "registry/appSnapshot.h"

// Reads the entries of every place, in the order a sorted list box gives
// their names (CompareStringW, the user's locale, case ignored; entries whose
// names compare equal keep their reading order: places in order, keys as
// enumerated). An entry whose key name the system cannot address (an
// embedded NUL) is listed under its key name without being read.
AppSnapshot readAppSnapshot();

// What a reading keeps for the next one: each place's keys with their last
// write times and what was read of them. Used by one thread at a time.
class AppListCache {
public:
    AppListCache();
    ~AppListCache();
    // The clock the registry stamps its keys' last writes with (the
    // system's, in 100 ns units since 1601), read as each reading begins. A
    // key written too shortly before a reading began to tell a later write
    // in the same tick from the one read is read again by the next reading
    // (a change told, or F5) whatever its time.
    std::function<std::uint64_t()> clock;
    // What is kept of one place; only the reading knows it.
    struct Place;
    // A listed key: its place's index and its own in that place's keys.
    struct Listed {
        std::uint32_t place = 0;
        std::uint32_t key = 0;
    };

private:
    friend AppSnapshot readAppSnapshot(AppListCache& cache, const struct SnapshotRead& scope, AppSnapshot spare);
    friend AppSnapshot cachedAppSnapshot(const AppListCache& cache, AppSnapshot spare);
    friend bool checkAppSnapshot(AppListCache& cache, AppSnapshot& snapshot, const std::function<bool()>& overtaken);
    std::vector<Place> places_;
    // The listed keys in the last snapshot's order, while every place's
    // keys stay where they were: a reading that finds few keys written
    // since moves those, instead of sorting every entry again.
    std::vector<Listed> order_;
    bool orderKept_ = false;
};

struct SnapshotRead {
    // Every key read again; else only the keys written since the cache's
    // reading (new ones included; gone ones are dropped).
    bool full = true;
    // The names that come from the Installer's product keys are read again
    // too: their keys may have changed without their entries'.
    bool installerChanged = false;
    // Of a partial reading without the Installer's change: the places (bit i
    // for entryPlaces()[i]) whose keys are gone through again; the others
    // are listed as the cache holds them.
    std::uint32_t places = ~std::uint32_t{0};
};

// The same, reading again only what the scope asks for, and sorted with
// the sort keys the cache keeps. The checks a
// former reading made of keys not written since (and, when the Installer's
// products changed, that did not ask the Installer) come with their
// entries; the others are left to checkAppSnapshot.
AppSnapshot readAppSnapshot(AppListCache& cache, const SnapshotRead& scope);
// The same, made in a snapshot no longer shown: its entries' texts are
// written over where they fit, instead of each allocated anew.
AppSnapshot readAppSnapshot(AppListCache& cache, const SnapshotRead& scope, AppSnapshot spare);

// The entries of the cache's last reading again, in its order, with the
// checks made since: the same entries as the snapshot that reading gave.
AppSnapshot cachedAppSnapshot(const AppListCache& cache, AppSnapshot spare = {});

// Checks the entries of a snapshot that this cache's reading made and that
// are not checked yet (on the disk and the Installer's products, so on the
// reading's thread, never the window's), keeps the checks in the cache and
// settles the snapshot's counts. overtaken is asked before each entry: a
// true answer ends the checks, and false is answered. A look at the disk
// that lasts over 2 s is not waited for: its entry is not known (checked
// again by the next reading), and the other entries' checks go on.
bool checkAppSnapshot(AppListCache& cache, AppSnapshot& snapshot, const std::function<bool()>& overtaken);
// The entries of every place read and checked, on the calling thread: for a
// caller that has no window to keep answering meanwhile (a command line).
AppSnapshot readCheckedAppSnapshot();
