#include "registry/entryStore.h"

#include <cstring>

#include "base/appError.h"
#include "base/winText.h"
#include "registry/entryRules.h"
#include "registry/registryAccessor.h"

namespace {

std::string valuePath(std::string_view keyName, std::string_view valueName)
{
    return valueName == "DisplayName" ? displayNameKeyPath(keyName) : entryKeyPath(keyName);
}

} // namespace

std::string displayNameKeyPath(std::string_view keyName)
{
    const std::string packed = packProductCode(keyName);
    if (!packed.empty()) {
        const std::string productKey = productKeyPath(packed);
        RegistryAccessor registry;
        if (registry.keyExists(productKey)) return productKey;
    }
    return entryKeyPath(keyName);
}

std::string getKeyValue(std::string_view keyName, std::string_view valueName)
{
    if (!isValidKeyName(keyName)) return {};
    const std::string path = valuePath(keyName, valueName);
    RegistryAccessor registry;
    if (!registry.keyExists(path) || !registry.openKeyReadOnly(path)) return {};
    RawValue value;
    if (!registry.queryValue(valueName, value)) return {};
    switch (value.type()) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        return RegistryAccessor::stringOf(valueName, value);
    case REG_DWORD: {
        if (value.size() > sizeof(std::int32_t)) throw AppError(formatMessage(msgGetDataFailed, valueName));
        std::int32_t number = 0;
        std::memcpy(&number, value.data(), value.size());
        return integerText(number);
    }
    case REG_BINARY:
        return ansiToUtf8(binaryPathText(value.data(), value.size()));
    default:
        return {};
    }
}

bool isExpandableValue(std::string_view keyName, std::string_view valueName)
{
    if (!isValidKeyName(keyName)) return false;
    const std::string path = valuePath(keyName, valueName);
    RegistryAccessor registry;
    if (!registry.keyExists(path) || !registry.openKeyReadOnly(path)) return false;
    return registry.getDataType(valueName) == RegDataType::expandString;
}

void setKeyValue(std::string_view keyName, std::string_view valueName, std::string_view text)
{
    if (!isValidKeyName(keyName)) return;
    const std::string path = valuePath(keyName, valueName);
    RegistryAccessor registry;
    if (!registry.keyExists(path) || !registry.openKey(path, false)) return;
    if (registry.valueExists(valueName)) registry.writeString(valueName, text);
}

void removeKey(std::string_view keyName)
{
    if (!isValidKeyName(keyName)) return;
    const std::string path = entryKeyPath(keyName);
    RegistryAccessor registry;
    if (registry.keyExists(path)) registry.deleteKey(path);
}

bool testKey(std::string_view keyName)
{
    if (!isValidKeyName(keyName)) return false;
    RegistryAccessor registry;
    return registry.keyExists(entryKeyPath(keyName));
}
