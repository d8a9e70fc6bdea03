#include "registry/installerProducts.h"

#include "registry/entryPlace.h"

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

} // namespace

InstallerProducts::InstallerProducts(const EntryPlace& place)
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

std::wstring InstallerProducts::productPath(const std::wstring& packedCode) const
{
    return productRoot_ + packedCode + L"\\InstallProperties";
}

std::pair<HKEY, REGSAM> InstallerProducts::productKeysRoot() const
{
    // Below an open key no path is redirected: no view to ask for.
    if (registry_.hasCurrentKey()) return {registry_.currentHandle(), 0};
    return {HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY};
}

bool InstallerProducts::mayHave(const std::wstring& packedCode) const
{
    switch (mode_) {
    case Mode::none: return false;
    case Mode::listed: return !isAscii(packedCode) || packedCodes_.count(asciiUpper(packedCode)) != 0;
    default: return true;
    }
}

std::optional<bool> InstallerProducts::knows(const std::wstring& packedCode) const
{
    switch (mode_) {
    case Mode::none: return false; // no products at all
    case Mode::listed:
        // Key names compare without regard to case, beyond ASCII too: such a
        // code is no product code the Installer writes, and is not judged.
        if (!isAscii(packedCode)) return std::nullopt;
        return packedCodes_.count(asciiUpper(packedCode)) != 0;
    default: return std::nullopt;
    }
}
