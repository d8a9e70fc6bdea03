#include "registry/appList.h"

#include <cstdint>
#include <numeric>
#include <unordered_set>

#include "base/textRules.h"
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

// The packed codes of the Windows Installer products, read once per refresh,
// so that only entries with a product of their own cost a product-key open.
// When the products cannot be listed, every packed code is tried.
class InstallerProducts {
public:
    explicit InstallerProducts(RegistryAccessor& registry)
    {
        LONG status = ERROR_SUCCESS;
        if (registry.openKeyWithRights(installerProductsRoot, KEY_ENUMERATE_SUB_KEYS, &status)) {
            for (const auto& name : registry.getKeyNames()) packedCodes_.insert(asciiUpper(name));
            registry.closeKey();
            mode_ = Mode::listed;
        } else {
            mode_ = status == ERROR_FILE_NOT_FOUND ? Mode::none : Mode::unknown;
        }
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
    enum class Mode { none, listed, unknown } mode_;
    std::unordered_set<std::wstring> packedCodes_;
};

struct PendingRow {
    std::string name;
    EntryId entry;
};

// Adds the rows one by one in enumeration order, each key at the position
// its row took. Where the control puts a row among its equals depends on the
// rows already there, so only this order gives the control's own result.
// The positions are replayed on small indices, and the key texts moved once.
void addRows(SortedRows& rows, std::vector<EntryId>& keyList, std::vector<PendingRow>& pending)
{
    const size_t kept = keyList.size();
    std::vector<std::uint32_t> slots(kept);
    std::iota(slots.begin(), slots.end(), 0u);
    slots.reserve(kept + pending.size());
    rows.reserve(rows.count() + static_cast<int>(pending.size()));
    for (size_t i = 0; i < pending.size(); ++i) {
        const int at = rows.add(pending[i].name);
        if (at >= 0 && at <= static_cast<int>(slots.size()))
            slots.insert(slots.begin() + at, static_cast<std::uint32_t>(kept + i));
    }
    std::vector<EntryId> keys;
    keys.reserve(slots.size());
    for (const auto slot : slots)
        keys.push_back(slot < kept ? std::move(keyList[slot]) : std::move(pending[slot - kept].entry));
    keyList = std::move(keys);
    pending.clear();
}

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
ListedName readListedName(RegistryAccessor& registry, const InstallerProducts& products, const std::wstring& keyName)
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
    if (!packed.empty() && products.mayHave(packed) &&
        registry.openKeyWithRights(productKeyPath(std::wstring_view(packed)), existenceRights)) {
        fromProductKey = true;
        entry.name = readText(registry, "DisplayName", entry.unreadable);
        registry.closeKey();
    }
    if (registry.openKeyReadOnly(entryKeyPath(std::wstring_view(keyName)))) {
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

AppListResult generateAppList(SortedRows& rows, std::vector<EntryId>& keyList, const AppListInputs& inputs)
{
    RegistryAccessor registry;
    AppListResult result;
    const int selected = rows.selectedIndex();
    result.selectedBefore = selected;
    result.selectedAfter = selected;
    // The entry the selection follows: its identity, not its row number.
    const bool follows = selected >= 0 && selected < static_cast<int>(keyList.size());
    const EntryId followed = follows ? keyList[static_cast<size_t>(selected)] : EntryId{};
    std::vector<PendingRow> pending;
    rows.beginUpdate();
    try {
        if (registry.keyExists(uninstallRoot)) {
            rows.clear();
            keyList.clear();

            // Read rights are enough to list the entries; asking for full
            // access here would show an empty list to every user who may
            // not write the key.
            std::vector<std::wstring> keyNames;
            if (registry.openKeyReadOnly(uninstallRoot)) {
                keyNames = registry.getKeyNames();
                registry.closeKey();
            }
            const InstallerProducts products(registry);
            int hotfixCount = 0, unreadableCount = 0;

            for (auto& keyName : keyNames) {
                ListedName entry = readListedName(registry, products, keyName);
                if (!entry.listed) continue;
                if (entry.unreadable) ++unreadableCount;
                const bool hotfix = isHotfixName(entry.name);
                if (hotfix) ++hotfixCount;
                if (hotfix && inputs.hideHotfixes) continue;
                if (!passesFilter(entry.name, inputs.filter)) continue;

                pending.push_back({std::move(entry.name), EntryId{std::move(keyName)}});
            }
            addRows(rows, keyList, pending);
            result.listed = true;
            result.hotfixCount = hotfixCount;
            result.unreadableCount = unreadableCount;
            result.selectedAfter = -1;
            if (follows) {
                for (size_t row = 0; row < keyList.size(); ++row)
                    if (keyList[row] == followed) {
                        result.selectedAfter = static_cast<int>(row);
                        break;
                    }
            }
        }
    } catch (...) {
        // The rows read so far stay listed, each with its key.
        addRows(rows, keyList, pending);
        rows.setSelectedIndex(-1);
        rows.endUpdate();
        throw;
    }
    rows.endUpdate();

    if (result.listed) rows.setSelectedIndex(result.selectedAfter);
    return result;
}
