#include "registry/registryAccessor.h"

#include <cstring>

#include "base/appError.h"
#include "base/winText.h"

namespace {

std::uint64_t calls = 0;

// Counts one advapi32 call and passes its result through.
inline LONG counted(LONG result)
{
    ++calls;
    return result;
}

std::string textOfWideData(const std::uint8_t* data, DWORD size)
{
    const size_t units = size / sizeof(wchar_t);
    std::wstring wide(units, L'\0');
    if (units) std::memcpy(wide.data(), data, units * sizeof(wchar_t));
    const auto nul = wide.find(L'\0');
    if (nul != std::wstring::npos) wide.resize(nul);
    return toUtf8(wide);
}

} // namespace

std::uint64_t RegistryAccessor::callCount()
{
    return calls;
}

LONG RegistryAccessor::open(std::string_view path, REGSAM rights, bool create, HKEY* key)
{
    const bool absolute = !path.empty() && path.front() == '\\';
    HKEY base = (absolute || current_ == nullptr) ? root_ : current_;
    const WideArgument subKey(absolute ? path.substr(1) : path);
    *key = nullptr;
    if (create) {
        return counted(
            RegCreateKeyExW(base, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, rights, nullptr, key, nullptr));
    }
    return counted(RegOpenKeyExW(base, subKey.c_str(), 0, rights, key));
}

bool RegistryAccessor::openKeyWithRights(std::string_view path, REGSAM rights, LONG* status)
{
    HKEY key;
    const LONG result = open(path, rights, false, &key);
    if (status) *status = result;
    if (result != ERROR_SUCCESS) return false;
    closeKey();
    current_ = key;
    return true;
}

bool RegistryAccessor::keyExists(std::string_view path)
{
    HKEY key;
    if (open(path, existenceRights, false, &key) != ERROR_SUCCESS) return false;
    counted(RegCloseKey(key));
    return true;
}

bool RegistryAccessor::openKeyReadOnly(std::string_view path)
{
    return openKeyWithRights(path, KEY_READ) || openKeyWithRights(path, existenceRights) ||
           openKeyWithRights(path, KEY_QUERY_VALUE);
}

bool RegistryAccessor::openKey(std::string_view path, bool canCreate)
{
    HKEY key;
    if (open(path, KEY_ALL_ACCESS, canCreate, &key) != ERROR_SUCCESS) return false;
    closeKey();
    current_ = key;
    return true;
}

void RegistryAccessor::closeKey()
{
    if (current_ == nullptr) return;
    counted(RegCloseKey(current_));
    current_ = nullptr;
}

std::vector<std::string> RegistryAccessor::getKeyNames()
{
    std::vector<std::string> names;
    if (current_ == nullptr) return names;
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof name / sizeof name[0];
        const LONG result =
            counted(RegEnumKeyExW(current_, index, name, &length, nullptr, nullptr, nullptr, nullptr));
        if (result != ERROR_SUCCESS) break;
        names.push_back(toUtf8(std::wstring_view(name, length)));
    }
    return names;
}

bool RegistryAccessor::queryValue(std::string_view name, RawValue& value)
{
    value.found_ = false;
    value.type_ = REG_NONE;
    value.size_ = 0;
    value.heap_.clear();
    if (current_ == nullptr) return false;
    const WideArgument wideName(name);
    DWORD size = sizeof value.inline_;
    LONG result = counted(RegQueryValueExW(current_, wideName.c_str(), nullptr, &value.type_, value.inline_, &size));
    while (result == ERROR_MORE_DATA) {
        value.heap_.resize(size);
        result = counted(RegQueryValueExW(current_, wideName.c_str(), nullptr, &value.type_, value.heap_.data(), &size));
    }
    if (result != ERROR_SUCCESS) {
        value.heap_.clear();
        return false;
    }
    if (!value.heap_.empty()) value.heap_.resize(size);
    value.size_ = size;
    value.found_ = true;
    return true;
}

bool RegistryAccessor::valueExists(std::string_view name)
{
    if (current_ == nullptr) return false;
    return counted(RegQueryValueExW(current_, WideArgument(name).c_str(), nullptr, nullptr, nullptr, nullptr)) ==
           ERROR_SUCCESS;
}

RegDataType RegistryAccessor::getDataType(std::string_view name)
{
    DWORD type = REG_NONE;
    if (current_ == nullptr ||
        counted(RegQueryValueExW(current_, WideArgument(name).c_str(), nullptr, &type, nullptr, nullptr)) != ERROR_SUCCESS)
        return RegDataType::unknown;
    switch (type) {
    case REG_SZ: return RegDataType::string;
    case REG_EXPAND_SZ: return RegDataType::expandString;
    case REG_DWORD: return RegDataType::integer;
    case REG_BINARY: return RegDataType::binary;
    default: return RegDataType::unknown;
    }
}

int RegistryAccessor::getDataSize(std::string_view name)
{
    DWORD size = 0;
    if (current_ == nullptr ||
        counted(RegQueryValueExW(current_, WideArgument(name).c_str(), nullptr, nullptr, nullptr, &size)) != ERROR_SUCCESS)
        return -1;
    return static_cast<int>(size);
}

std::string RegistryAccessor::stringOf(std::string_view name, const RawValue& value)
{
    if (!value.found() || value.size() == 0) return {};
    if (value.type() != REG_SZ && value.type() != REG_EXPAND_SZ)
        throw AppError(formatMessage(msgInvalidDataType, name));
    return textOfWideData(value.data(), value.size());
}

std::string RegistryAccessor::readString(std::string_view name)
{
    RawValue value;
    queryValue(name, value);
    return stringOf(name, value);
}

bool RegistryAccessor::hasString(std::string_view name)
{
    RawValue value;
    queryValue(name, value);
    if (!value.found() || value.size() == 0) return false;
    if (value.type() != REG_SZ && value.type() != REG_EXPAND_SZ)
        throw AppError(formatMessage(msgInvalidDataType, name));
    return value.size() >= sizeof(wchar_t) && (value.data()[0] != 0 || value.data()[1] != 0);
}

std::int32_t RegistryAccessor::readInteger(std::string_view name)
{
    std::int32_t result = 0;
    DWORD type = REG_NONE;
    DWORD size = sizeof result;
    if (current_ == nullptr ||
        counted(RegQueryValueExW(current_, WideArgument(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&result),
                                 &size)) != ERROR_SUCCESS)
        throw AppError(formatMessage(msgGetDataFailed, name));
    if (type != REG_DWORD) throw AppError(formatMessage(msgInvalidDataType, name));
    return result;
}

std::vector<std::uint8_t> RegistryAccessor::readBinary(std::string_view name)
{
    RawValue value;
    if (!queryValue(name, value)) return {};
    return std::vector<std::uint8_t>(value.data(), value.data() + value.size());
}

void RegistryAccessor::writeString(std::string_view name, std::string_view text)
{
    const std::wstring wide = toWide(text);
    const DWORD bytes = static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t));
    if (current_ == nullptr ||
        counted(RegSetValueExW(current_, WideArgument(name).c_str(), 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(wide.c_str()), bytes)) != ERROR_SUCCESS)
        throw AppError(formatMessage(msgSetDataFailed, name));
}

namespace {

// Deletes parent\name below an open parent: its subkeys first, from the last
// enumeration index down to the first, each one recursively.
bool deleteTree(HKEY parent, const std::wstring& name)
{
    HKEY key;
    if (counted(RegOpenKeyExW(parent, name.c_str(), 0, KEY_ALL_ACCESS, &key)) != ERROR_SUCCESS) return false;
    DWORD subKeys = 0;
    bool complete = counted(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, nullptr)) == ERROR_SUCCESS;
    for (DWORD index = subKeys; complete && index-- > 0;) {
        wchar_t subName[256];
        DWORD length = sizeof subName / sizeof subName[0];
        if (counted(RegEnumKeyExW(key, index, subName, &length, nullptr, nullptr, nullptr, nullptr)) != ERROR_SUCCESS)
            continue;
        complete = deleteTree(key, std::wstring(subName, length));
    }
    counted(RegCloseKey(key));
    return complete && counted(RegDeleteKeyW(parent, name.c_str())) == ERROR_SUCCESS;
}

} // namespace

bool RegistryAccessor::deleteKey(std::string_view path)
{
    const bool absolute = !path.empty() && path.front() == '\\';
    const std::string_view subKey = absolute ? path.substr(1) : path;
    if (subKey.empty()) return false; // never the base key itself
    HKEY base = (absolute || current_ == nullptr) ? root_ : current_;
    return deleteTree(base, toWide(subKey));
}
