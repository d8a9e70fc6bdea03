#include "registry/appList.h"

#include <cstdint>
#include <numeric>
#include <unordered_set>

#include "base/textRules.h"
#include "registry/entryRules.h"
#include "registry/registryAccessor.h"

namespace {

bool isAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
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
    bool mayHave(const std::string& packedCode) const
    {
        switch (mode_) {
        case Mode::none: return false;
        case Mode::listed: return !isAscii(packedCode) || packedCodes_.count(asciiUpper(packedCode)) != 0;
        default: return true;
        }
    }

private:
    enum class Mode { none, listed, unknown } mode_;
    std::unordered_set<std::string> packedCodes_;
};

struct PendingRow {
    std::string name;
    std::string keyName;
};

// Adds the rows one by one in enumeration order, each key at the position
// its row took. Where the control puts a row among its equals depends on the
// rows already there, so only this order gives the control's own result.
// The positions are replayed on small indices, and the key texts moved once.
void addRows(SortedRows& rows, std::vector<std::string>& keyList, std::vector<PendingRow>& pending)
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
    std::vector<std::string> keys;
    keys.reserve(slots.size());
    for (const auto slot : slots)
        keys.push_back(slot < kept ? std::move(keyList[slot]) : std::move(pending[slot - kept].keyName));
    keyList = std::move(keys);
    pending.clear();
}

// The display name of an entry with an uninstall command, with the list's
// fallbacks (the Installer's name, the quiet name, the key name); false for
// an entry that has no command to list it by.
bool readListedName(RegistryAccessor& registry, const InstallerProducts& products, const std::string& keyName,
                    std::string& name)
{
    bool hasUninstall = false, hasQuietUninstall = false;
    bool fromProductKey = false;
    const std::string packed = packProductCode(keyName);
    if (!packed.empty() && products.mayHave(packed) &&
        registry.openKeyWithRights(productKeyPath(packed), existenceRights)) {
        fromProductKey = true;
        name = registry.readString("DisplayName");
        registry.closeKey();
    }
    if (registry.openKeyReadOnly(entryKeyPath(keyName))) {
        if (!fromProductKey) name = registry.readString("DisplayName");
        hasUninstall = registry.hasString("UninstallString");
        hasQuietUninstall = registry.hasString("QuietUninstallString");
        if (name.empty() && fromProductKey) name = registry.readString("DisplayName");
        if (name.empty()) name = registry.readString("QuietDisplayName");
        registry.closeKey();
    }
    if (name.empty()) name = keyName;
    return hasUninstall || hasQuietUninstall;
}

} // namespace

AppListResult generateAppList(SortedRows& rows, std::vector<std::string>& keyList, const AppListInputs& inputs)
{
    RegistryAccessor registry;
    AppListResult result;
    const int selected = rows.selectedIndex();
    result.selectedBefore = selected;
    std::vector<PendingRow> pending;
    rows.beginUpdate();
    try {
        if (registry.keyExists(uninstallRoot)) {
            rows.clear();
            keyList.clear();

            // Read rights are enough to list the entries; asking for full
            // access here would show an empty list to every user who may
            // not write the key.
            std::vector<std::string> keyNames;
            if (registry.openKeyReadOnly(uninstallRoot)) {
                keyNames = registry.getKeyNames();
                registry.closeKey();
            }
            const InstallerProducts products(registry);
            int hotfixCount = 0;

            for (const auto& keyName : keyNames) {
                std::string name;
                if (!readListedName(registry, products, keyName, name)) continue;
                const bool hotfix = isHotfixName(name);
                if (hotfix) ++hotfixCount;
                if (hotfix && inputs.hideHotfixes) continue;
                if (!passesFilter(name, inputs.filter)) continue;

                pending.push_back({std::move(name), keyName});
            }
            addRows(rows, keyList, pending);
            result.listed = true;
            result.hotfixCount = hotfixCount;
        }
    } catch (...) {
        // The rows read before the failing entry stay listed.
        addRows(rows, keyList, pending);
        rows.endUpdate();
        throw;
    }
    rows.endUpdate();

    if (selected != -1) rows.setSelectedIndex(selected);
    return result;
}
