#include "registry/entryStore.h"

#include <cstring>

#include "base/systemError.h"
#include "base/systemLibrary.h"
#include "base/winText.h"
#include "registry/entryRules.h"
#include "registry/registryAccessor.h"

namespace {

// A path from the location's root, for an accessor of that root and view.
std::wstring pathOf(const RegLocation& location)
{
    return L"\\" + location.subKey;
}

RegLocation valueLocation(const EntryId& entry, std::string_view valueName)
{
    // Reading, type test and writing all choose the key here, so an edited name goes to the key it
    // was read from as long as the product key's existence does not change.
    return valueName == "DisplayName" ? displayNameLocation(entry) : entryLocation(entry);
}

// The entry names one key below the Uninstall key, never the key itself.
bool isValidEntry(const EntryId& entry)
{
    return isValidKeyName(entry.keyName);
}

// A change of an entry whose name the system would cut at its NUL is refused
// before anything is opened: it would act on another entry.
void requireAddressable(const EntryId& entry)
{
    if (!isAddressableKeyName(entry.keyName))
        throw EntryChangeError(EntryChangeError::Kind::keyName, ERROR_INVALID_NAME);
}

// The value of the open key as text by its registry type, as getKeyValue
// gives it.
std::string valueText(RegistryAccessor& registry, std::string_view valueName)
{
    RawValue value;
    if (!registry.queryValue(valueName, value)) return {};
    switch (value.type()) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        return RegistryAccessor::stringOf(valueName, value);
    case REG_DWORD: {
        // Fewer than four bytes are accepted and fill the low end of the zeroed number: 01 02
        // gives 0x0201, or 513. More would overrun it, so they raise an error.
        if (value.size() > sizeof(std::uint32_t)) throw AppError(formatMessage(msgGetDataFailed, valueName));
        std::uint32_t number = 0;
        std::memcpy(&number, value.data(), value.size());
        return integerText(number);
    }
    case REG_BINARY:
        return ansiToUtf8(binaryPathText(value.data(), value.size()));
    default:
        return {};
    }
}

} // namespace

// A keyName error has a fixed text without the system's message, but its status is stored all the
// same.
EntryChangeError::EntryChangeError(Kind kind, long status)
    : AppError(kind == Kind::keyName ? "The entry's key name cannot be addressed"
                                     : (kind == Kind::write ? "The entry could not be changed: "
                                                            : "The entry could not be removed: ") +
                                           systemErrorMessage(static_cast<unsigned long>(status))),
      kind_(kind), status_(status)
{
}

// The product key is chosen only if the name yields a packed code, the owner's SID is known and
// the key exists; failing any of these, the entry's own key is the answer. Nothing is remembered,
// so the result can change between calls when the product key appears or goes.
RegLocation displayNameLocation(const EntryId& entry)
{
    const std::wstring packed = packProductCode(std::wstring_view(entry.keyName));
    if (!packed.empty()) {
        if (const auto product = productLocation(entry.place, packed)) {
            RegistryAccessor registry(product->root, product->view);
            if (registry.keyExists(std::wstring_view(pathOf(*product)))) return *product;
        }
    }
    return entryLocation(entry);
}

std::string getKeyValue(const EntryId& entry, std::string_view valueName)
{
    // Both tests come before valueLocation, which for DisplayName may already query the registry
    // with this name.
    if (!isValidEntry(entry) || !isAddressableKeyName(entry.keyName)) return {};
    const RegLocation location = valueLocation(entry, valueName);
    const std::wstring path = pathOf(location);
    RegistryAccessor registry(location.root, location.view);
    // The open can fail even after the existence test, for example when the key is deleted in
    // between; either way the text is empty.
    if (!registry.keyExists(std::wstring_view(path)) || !registry.openKeyReadOnly(std::wstring_view(path))) return {};
    return valueText(registry, valueName);
}

std::vector<std::optional<std::string>> getKeyValues(const EntryId& entry,
                                                     const std::vector<std::string_view>& valueNames)
{
    // Prefilled with empty texts, so that the early returns below report the values as missing
    // rather than as unreadable.
    std::vector<std::optional<std::string>> values(valueNames.size(), std::string());
    if (!isValidEntry(entry) || !isAddressableKeyName(entry.keyName)) return values;
    const RegLocation location = entryLocation(entry);
    const std::wstring path = pathOf(location);
    RegistryAccessor registry(location.root, location.view);
    if (!registry.keyExists(std::wstring_view(path)) || !registry.openKeyReadOnly(std::wstring_view(path)))
        return values;
    for (size_t i = 0; i < valueNames.size(); ++i) {
        // Caught for each value, so that one with malformed data, such as a DWORD longer than four
        // bytes, does not cost the others.
        try {
            values[i] = valueText(registry, valueNames[i]);
        } catch (const AppError&) {
            values[i].reset();
        }
    }
    return values;
}

bool isExpandableValue(const EntryId& entry, std::string_view valueName)
{
    if (!isValidEntry(entry) || !isAddressableKeyName(entry.keyName)) return false;
    const RegLocation location = valueLocation(entry, valueName);
    const std::wstring path = pathOf(location);
    RegistryAccessor registry(location.root, location.view);
    if (!registry.keyExists(std::wstring_view(path)) || !registry.openKeyReadOnly(std::wstring_view(path)))
        return false;
    return registry.getDataType(valueName) == RegDataType::expandString;
}

void setKeyValue(const EntryId& entry, std::string_view valueName, std::string_view text)
{
    // An empty name or one with a backslash is ignored silently, whereas an embedded NUL raises an
    // error on the next line.
    if (!isValidEntry(entry)) return;
    requireAddressable(entry);
    const RegLocation location = valueLocation(entry, valueName);
    const std::wstring path = pathOf(location);
    RegistryAccessor registry(location.root, location.view);
    LONG status = ERROR_SUCCESS;
    // The query right is needed besides the set right because the value's present type is read
    // before it is overwritten.
    if (!registry.openKeyWithRights(std::wstring_view(path), KEY_QUERY_VALUE | KEY_SET_VALUE, &status)) {
        if (status == ERROR_FILE_NOT_FOUND) return; // the entry is gone
        throw EntryChangeError(EntryChangeError::Kind::write, status);
    }
    RawValue value;
    if (registry.queryValue(valueName, value)) {
        status = registry.trySetString(valueName, text, value.type() == REG_EXPAND_SZ ? REG_EXPAND_SZ : REG_SZ);
    } else if (valueName == "DisplayName" && location.subKey == entryLocation(entry).subKey) {
        // An entry listed under its key name or its quiet name gets a name of its own.
        status = registry.trySetString(valueName, text, REG_SZ);
    }
    if (status != ERROR_SUCCESS) throw EntryChangeError(EntryChangeError::Kind::write, status);
}

void removeKey(const EntryId& entry)
{
    // An empty name would give a path that ends at the Uninstall key itself, and the deletion
    // would then be aimed at all its entries.
    if (!isValidEntry(entry)) return;
    requireAddressable(entry);
    // This uses entryLocation, not valueLocation: the deletion must not follow the display name
    // into the product key.
    const RegLocation location = entryLocation(entry);
    RegistryAccessor registry(location.root, location.view);
    LONG status = ERROR_SUCCESS;
    if (registry.deleteKey(std::wstring_view(pathOf(location)), &status)) return;
    if (status == ERROR_FILE_NOT_FOUND) return; // already gone
    // The system can refuse a name as well; that is reported as the same kind that
    // requireAddressable raises, not as a failed removal.
    throw EntryChangeError(status == ERROR_INVALID_NAME ? EntryChangeError::Kind::keyName
                                                        : EntryChangeError::Kind::removal,
                           status);
}

bool testKey(const EntryId& entry)
{
    // With an embedded NUL the system would test the key named by the part before it, and could
    // answer for another entry.
    if (!isValidEntry(entry) || !isAddressableKeyName(entry.keyName)) return false;
    const RegLocation location = entryLocation(entry);
    RegistryAccessor registry(location.root, location.view);
    return registry.keyExists(std::wstring_view(pathOf(location)));
}

std::optional<std::wstring> storedKeyName(const EntryId& entry)
{
    if (!isValidEntry(entry) || !isAddressableKeyName(entry.keyName)) return std::nullopt;
    // The key's own name, as its basic information gives it (the documented
    // layout: last write time, title index, name length in bytes, name).
    struct BasicInformation {
        LARGE_INTEGER lastWriteTime;
        ULONG titleIndex;
        ULONG nameLength;
        WCHAR name[256];
    };
    using QueryKey = LONG WINAPI(HANDLE key, int informationClass, void* information, ULONG length, ULONG* resultLength);
    static const auto queryKey = systemFunction<QueryKey>(L"ntdll.dll", "NtQueryKey");
    if (!queryKey) return std::nullopt;
    const RegLocation location = entryLocation(entry);
    HKEY key;
    if (RegOpenKeyExW(location.root, location.subKey.c_str(), 0, KEY_QUERY_VALUE | effectiveView(location.view), &key) !=
        ERROR_SUCCESS)
        return std::nullopt;
    BasicInformation information{};
    ULONG length = 0;
    constexpr int keyBasicInformation = 0;
    const LONG status = queryKey(key, keyBasicInformation, &information, sizeof information, &length);
    RegCloseKey(key);
    const std::size_t units = information.nameLength / sizeof(WCHAR);
    if (status != 0 || units == 0 || units > 255) return std::nullopt;
    std::wstring name(information.name, units);
    // Only the same name in another case: anything else is not this key's name.
    if (!sameSystemName(name, entry.keyName)) return std::nullopt;
    return name;
}
