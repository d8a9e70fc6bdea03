#include "registry/appList.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <optional>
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
ListedName readListedName(RegistryAccessor& registry, const InstallerProducts& products, RegistryAccessor& productKeys,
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
    if (!packed.empty() && products.mayHave(packed)) {
        if (productKeys.openKeyWithRights(products.productPath(packed), existenceRights)) {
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

// Entries in the order of their sort keys; equal keys keep their order.
void sortByKeys(AppSnapshot& snapshot, const std::vector<const std::string*>& keys)
{
    std::vector<size_t> order(snapshot.entries.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return *keys[a] < *keys[b]; });
    std::vector<ListedEntry> sorted;
    sorted.reserve(order.size());
    for (size_t at : order) sorted.push_back(std::move(snapshot.entries[at]));
    snapshot.entries = std::move(sorted);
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
    };
    // The keys in the order the place's enumeration gave them.
    std::vector<std::pair<std::wstring, Key>> keys;
    // Key name to its place in keys (the views look into keys, which is
    // reserved before it is filled and then only replaced whole).
    std::unordered_map<std::wstring_view, size_t> index;
    // The place was enumerated (and its Uninstall key existed).
    bool read = false;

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
void readKeys(HKEY uninstallKey, const InstallerProducts& products, AppListCache::Place& place,
              const std::vector<size_t>& toRead)
{
    const size_t parts = toRead.size() >= keysForThreads ? registryThreads : 1;
    sideBySide(toRead.size(), parts, [&](size_t, size_t first, size_t last) {
        RegistryAccessor registry(uninstallKey, 0);
        const auto [productsRoot, productsView] = products.productKeysRoot();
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

AppListCache::AppListCache() = default;
AppListCache::~AppListCache() = default;

AppSnapshot readAppSnapshot()
{
    AppListCache cache;
    AppSnapshot snapshot = readAppSnapshot(cache, SnapshotRead{});
    return snapshot;
}

AppSnapshot readAppSnapshot(AppListCache& cache, const SnapshotRead& scope)
{
    AppSnapshot snapshot;
    const std::vector<EntryPlace> places = entryPlaces();
    if (cache.places_.size() != places.size()) cache.places_.assign(places.size(), {});
    // Read rights are enough to list the entries; asking for full access
    // here would show an empty list to every user who may not write the key.
    // The machine's two views share the machine's products.
    std::unique_ptr<InstallerProducts> machineProducts, userProducts;
    std::vector<const std::string*> sortKeys;
    for (size_t at = 0; at < places.size(); ++at) {
        const EntryPlace& place = places[at];
        AppListCache::Place& known = cache.places_[at];
        // A place that nothing says has changed is taken as the cache holds
        // it, without going through its keys again.
        const bool enumerate = scope.full || scope.installerChanged || ((scope.places >> at) & 1u) != 0 || !known.read;
        if (enumerate) {
            const RegLocation uninstall = uninstallLocation(place);
            RegistryAccessor uninstallKey(uninstall.root, uninstall.view);
            const std::wstring path = L"\\" + uninstall.subKey;
            if (!uninstallKey.keyExists(std::wstring_view(path)) ||
                !uninstallKey.openKeyReadOnly(std::wstring_view(path))) {
                known = AppListCache::Place{};
                continue;
            }
            // Each key's last write time comes with its name: a key written
            // since the last reading is read again, the others are taken as
            // they were read then, unless the whole list is to be read again.
            std::vector<std::uint64_t> lastWrites;
            std::vector<std::wstring> keyNames = uninstallKey.getKeyNames(lastWrites);
            auto& owner = place.root == EntryRoot::currentUser ? userProducts : machineProducts;
            AppListCache::Place now;
            now.read = true;
            now.keys.reserve(keyNames.size());
            now.index.reserve(keyNames.size());
            std::vector<size_t> toRead;
            for (size_t k = 0; k < keyNames.size(); ++k) {
                std::wstring& keyName = keyNames[k];
                // A key listed twice by an enumeration that a change crossed.
                if (now.index.count(keyName)) continue;
                const std::uint64_t lastWrite = k < lastWrites.size() ? lastWrites[k] : 0;
                AppListCache::Place::Key key;
                AppListCache::Place::Key* cached = scope.full ? nullptr : known.find(keyName);
                const bool reuse = cached && lastWrite != 0 && cached->lastWrite == lastWrite &&
                                   !(scope.installerChanged && cached->read.fromProductKey);
                if (reuse) {
                    // The cache's place is replaced below: its keys move over.
                    key = std::move(*cached);
                    // Whether the Installer knows a product may have changed.
                    if (scope.installerChanged && key.checkAskedInstaller) key.check = {};
                } else {
                    key.lastWrite = lastWrite;
                    toRead.push_back(now.keys.size());
                }
                // Reserved: the element, which the index views, never moves.
                auto& added = now.keys.emplace_back(std::move(keyName), std::move(key));
                now.index.emplace(std::wstring_view(added.first), now.keys.size() - 1);
            }
            if (!toRead.empty()) {
                if (!owner) owner = std::make_unique<InstallerProducts>(place);
                readKeys(uninstallKey.currentHandle(), *owner, now, toRead);
            }
            // Keys gone since are forgotten with the rest.
            known = std::move(now);
        }
        snapshot.listed = true;
        for (const auto& [keyName, key] : known.keys) {
            const ListedName& read = key.read;
            if (!read.listed) continue;
            if (read.unreadable) ++snapshot.unreadableCount;
            ListedEntry entry;
            entry.hotfix = key.hotfix;
            if (entry.hotfix) ++snapshot.hotfixCount;
            entry.shownName = key.shownName;
            entry.lowerName = key.lowerName;
            entry.name = read.name;
            entry.entry = EntryId{keyName, place};
            entry.check = key.check;
            snapshot.entries.push_back(std::move(entry));
            sortKeys.push_back(&key.sortKey);
        }
    }
    sortByKeys(snapshot, sortKeys);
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

bool checkAppSnapshot(AppListCache& cache, AppSnapshot& snapshot, const std::function<bool()>& overtaken)
{
    const std::vector<EntryPlace> places = entryPlaces();
    if (cache.places_.size() != places.size()) return false;
    // Only a name that another place lists needs the version too.
    const std::vector<bool> needsVersion = namesInOtherPlaces(snapshot);
    std::vector<size_t> toCheck;
    for (size_t index = 0; index < snapshot.entries.size(); ++index) {
        const EntryCheck& check = snapshot.entries[index].check;
        if (!check.done || (!check.versionKnown && needsVersion[index])) toCheck.push_back(index);
    }
    // Each check waits on the disk or the registry: past keysForThreads
    // entries, ranges of them are checked side by side, each with its own
    // checks and keys; an entry and its cached key are touched by one thread.
    const size_t parts = toCheck.size() >= keysForThreads ? registryThreads : 1;
    const bool whole = sideBySide(toCheck.size(), parts, [&](size_t, size_t first, size_t last) {
        MachineChecks machine;
        // Each place's Uninstall key, opened when its first entry is checked.
        std::vector<std::unique_ptr<RegistryAccessor>> uninstallKeys(places.size()), entryKeys(places.size());
        for (size_t i = first; i < last; ++i) {
            const size_t index = toCheck[i];
            ListedEntry& entry = snapshot.entries[index];
            if (overtaken && overtaken()) return false;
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
                entry.check.done = true;
                continue;
            }
            AppListCache::Place::Key* cached = cache.places_[at].find(entry.entry.keyName);
            if (entry.check.done) {
                MachineChecks::readVersion(*entryKeys[at], entry.entry.keyName, entry.check);
                if (cached) cached->check = entry.check;
                continue;
            }
            bool askedInstaller = false;
            entry.check =
                machine.checkEntry(*entryKeys[at], entry.entry.keyName, places[at], needsVersion[index], askedInstaller);
            if (cached) {
                cached->check = entry.check;
                cached->checkAskedInstaller = askedInstaller;
            }
        }
        return true;
    });
    if (!whole) return false;
    settleChecks(snapshot);
    return true;
}
