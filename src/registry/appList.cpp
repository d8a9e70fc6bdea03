#include "registry/appList.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "base/sideBySide.h"
#include "base/textRules.h"
#include "base/winText.h"
#include "registry/entryPlace.h"
#include "registry/entryRules.h"
#include "registry/installerProducts.h"
#include "registry/machineChecks.h"
#include "registry/registryAccessor.h"

namespace {

// What the refresh reads of one entry.
struct ListedName {
    std::string name;
    // It has an uninstall or quiet uninstall command (a value of the wrong
    // type counts, so that the entry can be seen and removed).
    bool listed = false;
    // A name or command value held another type than a string.
    bool unreadable = false;
    // The name came from the Installer's product key.
    bool fromProductKey = false;
};

// One string value of the open key: a value of the wrong type reads as
// empty and is noted.
std::string readText(RegistryAccessor& registry, std::string_view valueName, bool& unreadable)
{
    RawValue value;
    registry.queryValue(valueName, value);
    if (RegistryAccessor::isWrongType(value)) {
        unreadable = true;
        return {};
    }
    return RegistryAccessor::textOf(value);
}

// Whether a command value of the open key is present: a non-empty string,
// or data of the wrong type, which is noted.
bool hasCommand(RegistryAccessor& registry, std::string_view valueName, bool& unreadable)
{
    RawValue value;
    registry.queryValue(valueName, value);
    if (RegistryAccessor::isWrongType(value)) {
        unreadable = true;
        return true;
    }
    return RegistryAccessor::hasText(value);
}

// The display name of an entry, with the list's fallbacks (the Installer's
// name, the entry's own, the quiet name, the key name), and whether it has
// a command to list it by.
// The entry is read through an accessor rooted at its place's Uninstall key.
ListedName readListedName(RegistryAccessor& registry, const InstallerProducts* products, RegistryAccessor& productKeys,
                          const std::wstring& keyName)
{
    ListedName entry;
    if (!isAddressableKeyName(keyName)) {
        // Any read would reach the key named by the text before the NUL.
        entry.name = keyNameText(keyName);
        entry.listed = true;
        return entry;
    }
    bool fromProductKey = false;
    const std::wstring packed = packProductCode(std::wstring_view(keyName));
    if (!packed.empty() && products && products->mayHave(packed)) {
        if (productKeys.openKeyWithRights(products->productPath(packed), existenceRights)) {
            fromProductKey = true;
            entry.fromProductKey = true;
            entry.name = readText(productKeys, "DisplayName", entry.unreadable);
            productKeys.closeKey();
        }
    }
    if (registry.openKeyReadOnly(keyName)) {
        if (!fromProductKey) entry.name = readText(registry, "DisplayName", entry.unreadable);
        const bool hasUninstall = hasCommand(registry, "UninstallString", entry.unreadable);
        const bool hasQuietUninstall = hasCommand(registry, "QuietUninstallString", entry.unreadable);
        entry.listed = hasUninstall || hasQuietUninstall;
        if (entry.name.empty() && fromProductKey) entry.name = readText(registry, "DisplayName", entry.unreadable);
        if (entry.name.empty()) entry.name = readText(registry, "QuietDisplayName", entry.unreadable);
        registry.closeKey();
    }
    if (entry.name.empty()) entry.name = keyNameText(keyName);
    return entry;
}

} // namespace

namespace {

// The key that sorts a name as CompareStringW does (the user's locale, case
// ignored): one conversion per name instead of one comparison call per pair.
std::string sortKeyOf(const std::wstring& name)
{
    const int length = static_cast<int>(name.size());
    const DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE;
    std::string key(static_cast<size_t>(length) * 8 + 16, '\0');
    int size = LCMapStringW(LOCALE_USER_DEFAULT, flags, name.c_str(), length, reinterpret_cast<wchar_t*>(key.data()),
                            static_cast<int>(key.size()));
    if (size == 0) {
        size = LCMapStringW(LOCALE_USER_DEFAULT, flags, name.c_str(), length, nullptr, 0);
        key.assign(static_cast<size_t>(size), '\0');
        size = LCMapStringW(LOCALE_USER_DEFAULT, flags, name.c_str(), length, reinterpret_cast<wchar_t*>(key.data()),
                            size);
    }
    key.resize(static_cast<size_t>(std::max(size, 0)));
    key.shrink_to_fit();
    return key;
}

} // namespace

struct AppListCache::Place {
    struct Key {
        std::uint64_t lastWrite = 0;
        ListedName read;
        // The shown name as the list needs it, made when the key was read:
        // wide, ASCII-lower-cased for the filter, its sort key, and whether
        // it names a hotfix.
        std::wstring shownName;
        std::string lowerName;
        std::string sortKey;
        bool hotfix = false;
        // What the checks found, kept with the reading of the key.
        EntryCheck check;
        bool checkAskedInstaller = false;
        // Written too shortly before the reading that read it: a later
        // write may have left the same time (see AppListCache::clock).
        bool uncertain = false;
    };
    // The keys in the order the place's enumeration gave them.
    std::vector<std::pair<std::wstring, Key>> keys;
    // Key name to its place in keys (the views look into keys, which is
    // reserved before it is filled and then only replaced whole).
    std::unordered_map<std::wstring_view, size_t> index;
    // The place was enumerated (and its Uninstall key existed).
    bool read = false;
    // Some of its keys are uncertain: the next reading goes through it.
    bool uncertain = false;

    Key* find(std::wstring_view name)
    {
        const auto found = index.find(name);
        return found == index.end() ? nullptr : &keys[found->second].second;
    }
};

namespace {

// Past this many keys to read or entries to check, they are shared among
// threads.
constexpr size_t keysForThreads = 2048;

// Reads the keys of the place at the indices given, with their sort keys.
// Entry keys are opened below the open Uninstall key, which is in the
// place's view already (asking for a view again costs Wine a lookup).
void readKeys(HKEY uninstallKey, const InstallerProducts* products, AppListCache::Place& place,
              const std::vector<size_t>& toRead)
{
    const size_t parts = toRead.size() >= keysForThreads ? registryThreads : 1;
    sideBySide(toRead.size(), parts, [&](size_t, size_t first, size_t last) {
        RegistryAccessor registry(uninstallKey, 0);
        const auto [productsRoot, productsView] =
            products ? products->productKeysRoot() : std::pair<HKEY, REGSAM>{HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY};
        RegistryAccessor productKeys(productsRoot, productsView);
        for (size_t at = first; at < last; ++at) {
            auto& [keyName, key] = place.keys[toRead[at]];
            key.read = readListedName(registry, products, productKeys, keyName);
            if (!key.read.listed) continue;
            key.shownName = toWide(key.read.name);
            key.lowerName = asciiLower(key.read.name);
            key.sortKey = sortKeyOf(key.shownName);
            key.hotfix = isHotfixName(key.read.name);
        }
    });
}

} // namespace

namespace {

// A key's last write is clearly older than a reading when it is older by
// more than two ticks of the system's coarse clock (15.6 ms each): a write
// after the reading began is then stamped with a later time.
constexpr std::uint64_t settledAge = 320000; // 32 ms in 100 ns units

std::uint64_t systemTime()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
}

} // namespace

AppListCache::AppListCache() : clock(systemTime) {}
AppListCache::~AppListCache() = default;

AppSnapshot readAppSnapshot()
{
    AppListCache cache;
    AppSnapshot snapshot = readAppSnapshot(cache, SnapshotRead{});
    return snapshot;
}

namespace {

// What a former reading found of a key read again: shown until the checks
// of this reading replace it.
EntryCheck outdatedCheck(EntryCheck check)
{
    if (check.done) check.outdated = true;
    return check;
}

// A key whose last write time has not moved is taken as it was read, unless
// its name came from a product key and the Installer's products changed, or
// it was read too soon after that write to be sure of it. The times are
// compared for equality: a clock set back still counts as a change.
bool unchangedSince(const AppListCache::Place::Key& known, std::uint64_t lastWrite, const SnapshotRead& scope)
{
    return !scope.full && lastWrite != 0 && known.lastWrite == lastWrite && !known.uncertain &&
           !(scope.installerChanged && known.read.fromProductKey);
}

// A key to read again: until this reading's checks, it keeps what the last
// ones found of it, outdated, so that no mark goes off and on again. Read
// by a reading that began at start, it is uncertain unless its last write is
// clearly older (a time ahead of the clock counts as not older).
AppListCache::Place::Key toReadAgain(const AppListCache::Place::Key* former, std::uint64_t lastWrite,
                                     std::uint64_t start)
{
    AppListCache::Place::Key key;
    key.lastWrite = lastWrite;
    key.uncertain = lastWrite != 0 && lastWrite + settledAge > start;
    if (former) {
        key.check = outdatedCheck(former->check);
        key.checkAskedInstaller = former->checkAskedInstaller;
    }
    return key;
}

// The enumeration gave the keys the place held, in the same order.
bool sameKeys(const std::vector<std::wstring>& names, const AppListCache::Place& known)
{
    if (names.size() != known.keys.size()) return false;
    for (size_t k = 0; k < names.size(); ++k)
        if (names[k] != known.keys[k].first) return false;
    return true;
}

} // namespace

AppSnapshot readAppSnapshot(AppListCache& cache, const SnapshotRead& scope)
{
    return readAppSnapshot(cache, scope, AppSnapshot{});
}

AppSnapshot readAppSnapshot(AppListCache& cache, const SnapshotRead& scope, AppSnapshot spare)
{
    using Place = AppListCache::Place;
    using Listed = AppListCache::Listed;
    AppSnapshot snapshot;
    const std::vector<EntryPlace> places = entryPlaces();
    if (cache.places_.size() != places.size()) {
        cache.places_.assign(places.size(), {});
        cache.orderKept_ = false;
    }
    // The keys read again where they were: the order of the last snapshot
    // holds for every other key.
    std::vector<Listed> moved;
    bool orderKept = cache.orderKept_ && !scope.full;
    // Taken before any key is read: a key written after it bears a time
    // that is no older than this, less a tick.
    const std::uint64_t start = cache.clock();
    // Read rights are enough to list the entries; asking for full access
    // here would show an empty list to every user who may not write the key.
    // The machine's two views share the machine's products.
    std::unique_ptr<InstallerProducts> machineProducts, userProducts;
    for (size_t at = 0; at < places.size(); ++at) {
        const EntryPlace& place = places[at];
        Place& known = cache.places_[at];
        // A place that nothing says has changed is taken as the cache holds
        // it, without going through its keys again.
        const bool enumerate = scope.full || scope.installerChanged || ((scope.places >> at) & 1u) != 0 ||
                               !known.read || known.uncertain;
        if (!enumerate) continue;
        const RegLocation uninstall = uninstallLocation(place);
        RegistryAccessor uninstallKey(uninstall.root, uninstall.view);
        const std::wstring path = L"\\" + uninstall.subKey;
        if (!uninstallKey.keyExists(std::wstring_view(path)) || !uninstallKey.openKeyReadOnly(std::wstring_view(path))) {
            if (!known.keys.empty()) orderKept = false;
            known = Place{};
            continue;
        }
        // Each key's last write time comes with its name: a key written
        // since the last reading is read again, the others are taken as
        // they were read then, unless the whole list is to be read again.
        std::vector<std::uint64_t> lastWrites;
        std::vector<std::wstring> keyNames = uninstallKey.getKeyNames(lastWrites);
        const auto lastWriteOf = [&](size_t k) { return k < lastWrites.size() ? lastWrites[k] : std::uint64_t{0}; };
        auto& owner = place.root == EntryRoot::currentUser ? userProducts : machineProducts;
        std::vector<size_t> toRead;
        if (!scope.full && known.read && sameKeys(keyNames, known)) {
            // The same keys where they were: those written since are read
            // again in place, and only they move in the list's order.
            for (size_t k = 0; k < known.keys.size(); ++k) {
                Place::Key& key = known.keys[k].second;
                const std::uint64_t lastWrite = lastWriteOf(k);
                if (unchangedSince(key, lastWrite, scope)) {
                    // Whether the Installer knows a product may have changed.
                    if (scope.installerChanged && key.checkAskedInstaller) key.check = outdatedCheck(key.check);
                    continue;
                }
                key = toReadAgain(&key, lastWrite, start);
                toRead.push_back(k);
                moved.push_back(Listed{static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(k)});
            }
        } else {
            orderKept = false;
            Place now;
            now.read = true;
            now.keys.reserve(keyNames.size());
            now.index.reserve(keyNames.size());
            for (size_t k = 0; k < keyNames.size(); ++k) {
                std::wstring& keyName = keyNames[k];
                // A key listed twice by an enumeration that a change crossed.
                if (now.index.count(keyName)) continue;
                const std::uint64_t lastWrite = lastWriteOf(k);
                Place::Key key;
                Place::Key* cached = known.find(keyName);
                if (cached && unchangedSince(*cached, lastWrite, scope)) {
                    // The cache's place is replaced below: its keys move over.
                    key = std::move(*cached);
                    if (scope.installerChanged && key.checkAskedInstaller) key.check = outdatedCheck(key.check);
                } else {
                    key = toReadAgain(cached, lastWrite, start);
                    toRead.push_back(now.keys.size());
                }
                // Reserved: the element, which the index views, never moves.
                auto& added = now.keys.emplace_back(std::move(keyName), std::move(key));
                now.index.emplace(std::wstring_view(added.first), now.keys.size() - 1);
            }
            // Keys gone since are forgotten with the rest.
            known = std::move(now);
        }
        if (!toRead.empty()) {
            // The products are listed for keys named by a product code only:
            // at a large size, listing them costs more than reading a few keys.
            const bool products = std::any_of(toRead.begin(), toRead.end(), [&](size_t k) {
                return !packProductCode(std::wstring_view(known.keys[k].first)).empty();
            });
            if (products && !owner) owner = std::make_unique<InstallerProducts>(place);
            readKeys(uninstallKey.currentHandle(), products ? owner.get() : nullptr, known, toRead);
        }
        known.uncertain =
            std::any_of(toRead.begin(), toRead.end(), [&](size_t k) { return known.keys[k].second.uncertain; });
    }

    // The list's order: by sort key, then places in order and keys as
    // enumerated (what a stable sort of the reading order gives).
    const auto keyOf = [&](const Listed& listed) -> const Place::Key& {
        return cache.places_[listed.place].keys[listed.key].second;
    };
    const auto before = [&](const Listed& a, const Listed& b) {
        const int order = keyOf(a).sortKey.compare(keyOf(b).sortKey);
        if (order != 0) return order < 0;
        return a.place != b.place ? a.place < b.place : a.key < b.key;
    };
    std::vector<Listed>& order = cache.order_;
    // Few keys move as a rule; many are sorted with the rest.
    if (moved.size() > 64) orderKept = false;
    if (orderKept && !moved.empty()) {
        const auto isMoved = [&](const Listed& listed) {
            return std::any_of(moved.begin(), moved.end(),
                               [&](const Listed& m) { return m.place == listed.place && m.key == listed.key; });
        };
        order.erase(std::remove_if(order.begin(), order.end(), isMoved), order.end());
        for (const Listed& listed : moved)
            if (keyOf(listed).read.listed)
                order.insert(std::upper_bound(order.begin(), order.end(), listed, before), listed);
    }
    if (!orderKept) {
        order.clear();
        for (size_t at = 0; at < cache.places_.size(); ++at) {
            const auto& keys = cache.places_[at].keys;
            for (size_t k = 0; k < keys.size(); ++k)
                if (keys[k].second.read.listed)
                    order.push_back(Listed{static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(k)});
        }
        std::sort(order.begin(), order.end(), before);
    }
    cache.orderKept_ = true;

    return cachedAppSnapshot(cache, std::move(spare));
}

AppSnapshot cachedAppSnapshot(const AppListCache& cache, AppSnapshot spare)
{
    using Place = AppListCache::Place;
    const std::vector<EntryPlace> places = entryPlaces();
    // The spare's entries are kept, only its figures start again.
    AppSnapshot snapshot;
    snapshot.entries = std::move(spare.entries);
    if (cache.places_.size() != places.size()) {
        snapshot.entries.clear();
        return snapshot;
    }
    const std::vector<AppListCache::Listed>& order = cache.order_;
    snapshot.listed = std::any_of(cache.places_.begin(), cache.places_.end(), [](const Place& p) { return p.read; });
    snapshot.entries.resize(order.size());
    for (size_t at = 0; at < order.size(); ++at) {
        const AppListCache::Listed& listed = order[at];
        const auto& [keyName, key] = cache.places_[listed.place].keys[listed.key];
        const ListedName& read = key.read;
        if (read.unreadable) ++snapshot.unreadableCount;
        // Assigned field by field: a text that fits where the spare held
        // another is copied there.
        ListedEntry& entry = snapshot.entries[at];
        entry.hotfix = key.hotfix;
        if (entry.hotfix) ++snapshot.hotfixCount;
        entry.shownName = key.shownName;
        entry.lowerName = key.lowerName;
        entry.name = read.name;
        entry.entry.keyName = keyName;
        entry.entry.place = places[listed.place];
        entry.check = key.check;
        entry.alsoListedIn.clear();
    }
    settleChecks(snapshot);
    return snapshot;
}

AppSnapshot readCheckedAppSnapshot()
{
    AppListCache cache;
    AppSnapshot snapshot = readAppSnapshot(cache, SnapshotRead{});
    checkAppSnapshot(cache, snapshot, nullptr);
    return snapshot;
}

namespace {

// A look at the disk that lasts longer than this leaves its entry not known
// for this reading; the checks go on without waiting for it.
constexpr auto probeBound = std::chrono::seconds(2);
// How often the checking threads' probes are looked at.
constexpr auto watchEvery = std::chrono::milliseconds(100);

// What the checking threads share with the thread that watches them. Each
// holds it, so that a thread given up can still end after the checks.
struct CheckRun {
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable ended;
    size_t running = 0;
};

// A check whose answer is not known is looked at again by the next reading.
EntryCheck kept(const EntryCheck& check)
{
    EntryCheck cached = check;
    if (check.command.notKnown() || check.location.notKnown()) cached.outdated = true;
    return cached;
}

} // namespace

bool checkAppSnapshot(AppListCache& cache, AppSnapshot& snapshot, const std::function<bool()>& overtaken)
{
    const std::vector<EntryPlace> places = entryPlaces();
    if (cache.places_.size() != places.size()) return false;
    // Only a name that another place lists needs the version too.
    const std::vector<bool> needsVersion = namesInOtherPlaces(snapshot);
    std::vector<size_t> toCheck;
    for (size_t index = 0; index < snapshot.entries.size(); ++index) {
        const EntryCheck& check = snapshot.entries[index].check;
        if (!check.done || check.outdated || (!check.versionKnown && needsVersion[index])) toCheck.push_back(index);
    }
    // Each check waits on the disk or the registry: past keysForThreads
    // entries, several threads take the entries in turn, each with its own
    // checks and keys; an entry and its cached key are touched by one thread.
    // This thread watches them: a thread whose look at the disk lasts too
    // long is given up (its entry not known) and another takes its place.
    const size_t parts = toCheck.size() >= keysForThreads ? registryThreads : 1;
    const auto run = std::make_shared<CheckRun>();
    const auto listings = std::make_shared<FolderListings>();
    const int priority = GetThreadPriority(GetCurrentThread());
    const auto checkEntries = [&, run, listings](std::shared_ptr<ProbeSlot> slot) {
        if (priority != THREAD_PRIORITY_ERROR_RETURN) SetThreadPriority(GetCurrentThread(), priority);
        {
            MachineChecks machine(slot, listings);
            // Each place's Uninstall key, opened when its first entry is checked.
            std::vector<std::unique_ptr<RegistryAccessor>> uninstallKeys(places.size()), entryKeys(places.size());
            // Past a probe given up, nothing here is touched again: what the
            // thread looks at is its own.
            while (!run->stop.load(std::memory_order_relaxed)) {
                if (overtaken && overtaken()) {
                    run->stop = true;
                    break;
                }
                const size_t i = run->next.fetch_add(1);
                if (i >= toCheck.size()) break;
                const size_t index = toCheck[i];
                slot->setEntry(index);
                ListedEntry& entry = snapshot.entries[index];
                const size_t at = static_cast<size_t>(
                    std::find(places.begin(), places.end(), entry.entry.place) - places.begin());
                if (at == places.size()) continue;
                if (!uninstallKeys[at]) {
                    const RegLocation uninstall = uninstallLocation(places[at]);
                    uninstallKeys[at] = std::make_unique<RegistryAccessor>(uninstall.root, uninstall.view);
                    if (uninstallKeys[at]->openKeyReadOnly(std::wstring_view(L"\\" + uninstall.subKey)))
                        entryKeys[at] = std::make_unique<RegistryAccessor>(uninstallKeys[at]->currentHandle(), 0);
                }
                // A place gone since its reading: its entries are gone too, nothing to check.
                if (!entryKeys[at]) {
                    entry.check = EntryCheck{};
                    entry.check.done = true;
                    continue;
                }
                AppListCache::Place::Key* cached = cache.places_[at].find(entry.entry.keyName);
                if (entry.check.done && !entry.check.outdated) {
                    MachineChecks::readVersion(*entryKeys[at], entry.entry.keyName, entry.check);
                    if (cached) cached->check = entry.check;
                    continue;
                }
                bool askedInstaller = false;
                const std::wstring keyName = entry.entry.keyName;
                const EntryPlace place = places[at];
                const EntryCheck check =
                    machine.checkEntry(*entryKeys[at], keyName, place, needsVersion[index], askedInstaller);
                if (slot->givenUp()) break;
                entry.check = check;
                if (cached) {
                    cached->check = kept(check);
                    cached->checkAskedInstaller = askedInstaller;
                }
            }
        }
        if (slot->givenUp()) return;
        {
            std::lock_guard lock(run->mutex);
            --run->running;
        }
        run->ended.notify_all();
    };
    struct Checker {
        std::thread thread;
        std::shared_ptr<ProbeSlot> slot;
    };
    std::vector<Checker> checkers;
    const auto startChecker = [&] {
        auto slot = std::make_shared<ProbeSlot>();
        {
            std::lock_guard lock(run->mutex);
            ++run->running;
        }
        checkers.push_back(Checker{std::thread(checkEntries, slot), slot});
    };
    for (size_t part = 0; part < std::min(parts, std::max<size_t>(toCheck.size(), 1)); ++part) startChecker();
    // The entries whose probe was given up, and the path it waited for.
    std::vector<std::pair<size_t, std::string>> givenUp;
    for (;;) {
        {
            std::unique_lock lock(run->mutex);
            if (run->ended.wait_for(lock, watchEvery, [&] { return run->running == 0; })) break;
        }
        for (size_t c = 0; c < checkers.size(); ++c) {
            if (!checkers[c].thread.joinable()) continue;
            const auto over = checkers[c].slot->giveUpIfOver(probeBound);
            if (!over) continue;
            givenUp.push_back(*over);
            // Left to end on its own whenever its probe returns.
            checkers[c].thread.detach();
            {
                std::lock_guard lock(run->mutex);
                --run->running;
            }
            if (!run->stop && run->next < toCheck.size()) startChecker();
        }
    }
    for (Checker& checker : checkers)
        if (checker.thread.joinable()) checker.thread.join();
    if (run->stop) return false;
    for (const auto& [index, path] : givenUp) {
        ListedEntry& entry = snapshot.entries[index];
        entry.check = EntryCheck{};
        entry.check.done = true;
        entry.check.command = EntryProblem{EntryProblem::Kind::pathTooSlow, path};
        const size_t at =
            static_cast<size_t>(std::find(places.begin(), places.end(), entry.entry.place) - places.begin());
        if (at == places.size()) continue;
        if (AppListCache::Place::Key* cached = cache.places_[at].find(entry.entry.keyName)) {
            cached->check = kept(entry.check);
            cached->checkAskedInstaller = false;
        }
    }
    settleChecks(snapshot);
    return true;
}
