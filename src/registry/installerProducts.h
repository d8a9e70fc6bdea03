// The Windows Installer's products of one owner (the machine, or the current
// user), listed once per reading of the application list: the list asks for
// the product keys that name entries, the checks whether a product is known.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <unordered_set>

#include "registry/entryId.h"
#include "registry/registryAccessor.h"

// The packed codes of the products, read once, so that only entries with a
// product of their own cost a product-key open. When the products cannot
// be listed, every packed code is tried.
class InstallerProducts {
public:
    explicit InstallerProducts(const EntryPlace& place);

    // The product key's path for an accessor made at productKeysRoot().
    std::wstring productPath(const std::wstring& packedCode) const;
    // Where an accessor for the product keys is rooted: at the open Products
    // key when it could be listed, else at HKLM's 64-bit view. Each reading
    // thread makes its own.
    std::pair<HKEY, REGSAM> productKeysRoot() const;

    // False only when no product key can exist for this packed code.
    bool mayHave(const std::wstring& packedCode) const;
    // Whether the Installer knows the product: nothing when its products
    // could not be listed.
    std::optional<bool> knows(const std::wstring& packedCode) const;

private:
    enum class Mode { none, listed, unknown } mode_ = Mode::none;
    std::unordered_set<std::wstring> packedCodes_;
    RegistryAccessor registry_{HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY};
    std::wstring productRoot_;
};
