#include "registry/appList.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <optional>
#include <unordered_set>

#include "base/textRules.h"
#include "base/winText.h"
#include "registry/entryPlace.h"
#include "registry/entryRules.h"
#include "registry/registryAccessor.h"

namespace {

bool isAscii(std::wstring_view text)
{
    for (wchar_t c : text)
        if (c >= 0x80) return false;
    return true;
}

std::wstring asciiUpper(std::wstring_view text)
{
    std::wstring upper(text);
    for (auto& c : upper)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    return upper;
}

// The packed codes of the Windows Installer products of one owner (the
// machine, or the current user), read once per refresh, so that only
// entries with a product of their own cost a product-key open. When the
// products cannot be listed, every packed code is tried.
class InstallerProducts {
public:
    explicit InstallerProducts(const EntryPlace& place)
    {
        const auto products = installerProductsLocation(place);
        if (!products) {
            mode_ = Mode::none;
            return;
        }
        LONG status = ERROR_SUCCESS;
        if (registry_.openKeyWithRights(L"\\" + products->subKey, KEY_ENUMERATE_SUB_KEYS, &status)) {
            for (const auto& name : registry_.getKeyNames()) packedCodes_.insert(asciiUpper(name));
            mode_ = Mode::listed;
        } else {
            mode_ = status == ERROR_FILE_NOT_FOUND ? Mode::none : Mode::unknown;
            // Unlisted products are still looked for, from the root.
            if (mode_ == Mode::unknown) productRoot_ = L"\\" + products->subKey + L"\\";
        }
    }

    // The product key's path for the accessor that productKeys() gives.
    std::wstring productPath(const std::wstring& packedCode) const
    {
        return productRoot_ + packedCode + L"\\InstallProperties";
    }
    // An accessor for the product keys: rooted at the open Products key when
    // it could be listed, else at HKLM's 64-bit view.
    RegistryAccessor& productKeys()
    {
        if (!relative_) {
            // Below an open key no path is redirected: no view to ask for.
            if (registry_.hasCurrentKey()) relative_.emplace(registry_.currentHandle(), 0);
            else relative_.emplace(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY);
        }
        return *relative_;
    }

    // False only when no product key can exist for this packed code.
    bool mayHave(const std::wstring& packedCode) const
    {
        switch (mode_) {
        case Mode::none: return false;
        case Mode::listed: return !isAscii(packedCode) || packedCodes_.count(asciiUpper(packedCode)) != 0;
        default: return true;
        }
    }

private:
    enum class Mode { none, listed, unknown } mode_ = Mode::none;
    std::unordered_set<std::wstring> packedCodes_;
    RegistryAccessor registry_{HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY};
    std::optional<RegistryAccessor> relative_;
    std::wstring productRoot_;
};

// What the refresh reads of one entry.
struct ListedName {
    std::string name;
    // It has an uninstall or quiet uninstall command (a value of the wrong
    // type counts, so that the entry can be seen and removed).
    bool listed = false;
    // A name or command value held another type than a string.
    bool unreadable = false;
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
ListedName readListedName(RegistryAccessor& registry, InstallerProducts& products, const std::wstring& keyName)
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
        RegistryAccessor& productKeys = products.productKeys();
        if (productKeys.openKeyWithRights(products.productPath(packed), existenceRights)) {
            fromProductKey = true;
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

AppSnapshot readAppSnapshot()
{
    AppSnapshot snapshot;
    // Read rights are enough to list the entries; asking for full access
    // here would show an empty list to every user who may not write the key.
    // The machine's two views share the machine's products.
    std::unique_ptr<InstallerProducts> machineProducts, userProducts;
    for (const auto& place : entryPlaces()) {
        const RegLocation uninstall = uninstallLocation(place);
        RegistryAccessor uninstallKey(uninstall.root, uninstall.view);
        const std::wstring path = L"\\" + uninstall.subKey;
        if (!uninstallKey.keyExists(std::wstring_view(path)) || !uninstallKey.openKeyReadOnly(std::wstring_view(path)))
            continue;
        snapshot.listed = true;
        std::vector<std::wstring> keyNames = uninstallKey.getKeyNames();
        // Entry keys are opened below the open Uninstall key, which is in the
        // place's view already; asking for a view again costs Wine a lookup.
        RegistryAccessor registry(uninstallKey.currentHandle(), 0);
        auto& owner = place.root == EntryRoot::currentUser ? userProducts : machineProducts;
        if (!owner) owner = std::make_unique<InstallerProducts>(place);
        InstallerProducts& products = *owner;
        for (auto& keyName : keyNames) {
            ListedName read = readListedName(registry, products, keyName);
            if (!read.listed) continue;
            if (read.unreadable) ++snapshot.unreadableCount;
            ListedEntry entry;
            entry.hotfix = isHotfixName(read.name);
            if (entry.hotfix) ++snapshot.hotfixCount;
            entry.shownName = toWide(read.name);
            entry.lowerName = asciiLower(read.name);
            entry.name = std::move(read.name);
            entry.entry = EntryId{std::move(keyName), place};
            snapshot.entries.push_back(std::move(entry));
        }
    }
    return snapshot;
}

void sortSnapshot(AppSnapshot& snapshot)
{
    // Sort keys give CompareStringW's order with one conversion per name
    // instead of one comparison call per pair.
    std::vector<std::string> keys;
    keys.reserve(snapshot.entries.size());
    for (const auto& entry : snapshot.entries) {
        const int length = static_cast<int>(entry.shownName.size());
        const DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE;
        std::string key(static_cast<size_t>(length) * 8 + 16, '\0');
        int size = LCMapStringW(LOCALE_USER_DEFAULT, flags, entry.shownName.c_str(), length,
                                reinterpret_cast<wchar_t*>(key.data()), static_cast<int>(key.size()));
        if (size == 0) {
            size = LCMapStringW(LOCALE_USER_DEFAULT, flags, entry.shownName.c_str(), length, nullptr, 0);
            key.assign(static_cast<size_t>(size), '\0');
            size = LCMapStringW(LOCALE_USER_DEFAULT, flags, entry.shownName.c_str(), length,
                                reinterpret_cast<wchar_t*>(key.data()), size);
        }
        key.resize(static_cast<size_t>(size));
        keys.push_back(std::move(key));
    }
    std::vector<size_t> order(snapshot.entries.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    std::vector<ListedEntry> sorted;
    sorted.reserve(order.size());
    for (size_t at : order) sorted.push_back(std::move(snapshot.entries[at]));
    snapshot.entries = std::move(sorted);
}

AppListResult showAppList(SortedRows& rows, std::vector<EntryId>& keyList, const AppSnapshot& snapshot,
                          const AppListInputs& inputs)
{
    AppListResult result;
    const int selected = rows.selectedIndex();
    result.selectedBefore = selected;
    result.selectedAfter = selected;
    if (!snapshot.listed) return result;
    // The entry the selection follows: its identity, not its row number.
    const bool follows = selected >= 0 && selected < static_cast<int>(keyList.size());
    const EntryId followed = follows ? keyList[static_cast<size_t>(selected)] : EntryId{};
    const std::string filter = asciiLower(inputs.filter);

    rows.beginUpdate();
    rows.clear();
    keyList.clear();
    result.selectedAfter = -1;
    std::vector<const ListedEntry*> shown;
    shown.reserve(snapshot.entries.size());
    for (const auto& entry : snapshot.entries) {
        if (entry.hotfix && inputs.hideHotfixes) continue;
        if (!passesLowerFilter(entry.lowerName, filter)) continue;
        shown.push_back(&entry);
    }
    rows.reserve(static_cast<int>(shown.size()));
    keyList.reserve(shown.size());
    for (const ListedEntry* entry : shown) {
        if (follows && entry->entry == followed) result.selectedAfter = static_cast<int>(keyList.size());
        rows.add(entry->shownName);
        keyList.push_back(entry->entry);
    }
    // Selected before drawing is back on, so that bringing the row into view
    // costs no drawing of its own.
    rows.setSelectedIndex(result.selectedAfter);
    rows.endUpdate();

    result.listed = true;
    result.hotfixCount = snapshot.hotfixCount;
    result.unreadableCount = snapshot.unreadableCount;
    return result;
}

AppListResult generateAppList(SortedRows& rows, std::vector<EntryId>& keyList, const AppListInputs& inputs)
{
    AppSnapshot snapshot = readAppSnapshot();
    sortSnapshot(snapshot);
    return showAppList(rows, keyList, snapshot, inputs);
}
