#include "registry/backup.h"

#include <vector>

#include "base/systemError.h"
#include "base/winText.h"
#include "registry/entryRules.h"

namespace {

std::u16string u16Of(std::wstring_view text)
{
    return std::u16string(text.begin(), text.end());
}

std::wstring wideOf(std::u16string_view text)
{
    return std::wstring(text.begin(), text.end());
}

const wchar_t* rootName(HKEY root)
{
    if (root == HKEY_LOCAL_MACHINE) return L"HKEY_LOCAL_MACHINE";
    if (root == HKEY_CURRENT_USER) return L"HKEY_CURRENT_USER";
    if (root == HKEY_CLASSES_ROOT) return L"HKEY_CLASSES_ROOT";
    if (root == HKEY_USERS) return L"HKEY_USERS";
    if (root == HKEY_CURRENT_CONFIG) return L"HKEY_CURRENT_CONFIG";
    return L"HKEY_UNKNOWN";
}

bool is64BitWindows()
{
    if (sizeof(void*) == 8) return true;
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

[[noreturn]] void fail(const std::u16string& path, LONG status)
{
    throw RegistryError(utf8Of(path), systemErrorMessage(static_cast<unsigned long>(status)));
}

std::u16string childPath(const std::u16string& parent, std::u16string_view name)
{
    std::u16string path = parent;
    path += u'\\';
    path += name;
    return path;
}

// Reads one open key and, below it, its subkeys, appending key after key.
void readInto(HKEY key, const std::u16string& path, REGSAM view, RegFileContent& content)
{
    RegFileKey read;
    read.path = path;
    std::vector<wchar_t> name;
    std::vector<BYTE> data;
    // Buffers as large as the longest name and data of the key.
    auto sizeBuffers = [&] {
        DWORD nameLength = 0, dataLength = 0;
        const LONG status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             &nameLength, &dataLength, nullptr, nullptr);
        if (status != ERROR_SUCCESS) fail(path, status);
        name.resize(nameLength + 1);
        data.resize(dataLength + 1);
    };
    sizeBuffers();
    for (DWORD index = 0;;) {
        DWORD nameSize = static_cast<DWORD>(name.size()), dataSize = static_cast<DWORD>(data.size()), type = 0;
        const LONG status = RegEnumValueW(key, index, name.data(), &nameSize, nullptr, &type, data.data(), &dataSize);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status == ERROR_MORE_DATA) { // a value grew meanwhile
            sizeBuffers();
            continue;
        }
        if (status != ERROR_SUCCESS) fail(path, status);
        RegFileValue value;
        value.name = u16Of(std::wstring_view(name.data(), nameSize));
        value.type = type;
        value.data.assign(data.begin(), data.begin() + dataSize);
        read.values.push_back(std::move(value));
        ++index;
    }

    std::vector<std::wstring> subKeys;
    wchar_t subName[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = 256;
        const LONG status = RegEnumKeyExW(key, index, subName, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status != ERROR_SUCCESS) fail(path, status);
        subKeys.emplace_back(subName, length);
    }
    content.keys.push_back(std::move(read));

    for (const auto& subName : subKeys) {
        const std::u16string subPath = childPath(path, u16Of(subName));
        HKEY sub;
        const LONG status = RegOpenKeyExW(key, subName.c_str(), 0, KEY_READ | view, &sub);
        if (status == ERROR_FILE_NOT_FOUND) continue; // deleted since it was listed
        if (status != ERROR_SUCCESS) fail(subPath, status);
        try {
            readInto(sub, subPath, view, content);
        } catch (...) {
            RegCloseKey(sub);
            throw;
        }
        RegCloseKey(sub);
    }
}

// Deletes parent\name and all below it: subkeys first.
void deleteBelow(HKEY parent, const std::wstring& name, REGSAM view, const std::u16string& path)
{
    HKEY key;
    LONG status = RegOpenKeyExW(parent, name.c_str(), 0, KEY_READ | DELETE | view, &key);
    if (status == ERROR_FILE_NOT_FOUND) return;
    if (status != ERROR_SUCCESS) fail(path, status);
    std::vector<std::wstring> subKeys;
    wchar_t subName[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = 256;
        status = RegEnumKeyExW(key, index, subName, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status != ERROR_SUCCESS) {
            RegCloseKey(key);
            fail(path, status);
        }
        subKeys.emplace_back(subName, length);
    }
    try {
        for (const auto& sub : subKeys) deleteBelow(key, sub, view, childPath(path, u16Of(sub)));
    } catch (...) {
        RegCloseKey(key);
        throw;
    }
    RegCloseKey(key);
    status = RegDeleteKeyExW(parent, name.c_str(), view, 0);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) fail(path, status);
}

void writeKey(const RegLocation& location, const std::vector<RegFileValue>& values, bool create)
{
    const std::u16string path = u16Of(regFilePathOf(location));
    HKEY key;
    const REGSAM rights = KEY_SET_VALUE | effectiveView(location.view);
    const LONG opened = create ? RegCreateKeyExW(location.root, location.subKey.c_str(), 0, nullptr,
                                                 REG_OPTION_NON_VOLATILE, rights, nullptr, &key, nullptr)
                               : RegOpenKeyExW(location.root, location.subKey.c_str(), 0, rights, &key);
    if (!create && opened == ERROR_FILE_NOT_FOUND) return;
    if (opened != ERROR_SUCCESS) fail(path, opened);
    for (const auto& value : values) {
        const std::wstring name = wideOf(value.name);
        const LONG status = RegSetValueExW(key, name.c_str(), 0, value.type, value.data.data(),
                                           static_cast<DWORD>(value.data.size()));
        if (status != ERROR_SUCCESS) {
            RegCloseKey(key);
            fail(path, status);
        }
    }
    RegCloseKey(key);
}

} // namespace

REGSAM effectiveView(REGSAM view)
{
    if (view & (KEY_WOW64_64KEY | KEY_WOW64_32KEY)) return view & (KEY_WOW64_64KEY | KEY_WOW64_32KEY);
    return sizeof(void*) == 8 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
}

std::wstring regFilePathOf(const RegLocation& location)
{
    const bool wow32 = effectiveView(location.view) == KEY_WOW64_32KEY && is64BitWindows();
    return wideOf(regFileKeyPath(u16Of(rootName(location.root)), u16Of(location.subKey), wow32));
}

RegLocation entryLocation(const EntryPlace& place, std::wstring_view keyName)
{
    RegLocation location;
    location.root = place.root == EntryRoot::currentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    location.subKey = wideOf(uninstallSubKey(place.root));
    location.subKey += L'\\';
    location.subKey += keyName;
    location.view = place.wow32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
    return location;
}

RegLocation uninstallEntryLocation(std::wstring_view keyName)
{
    RegLocation location = entryLocation(EntryPlace{}, keyName);
    location.view = 0;
    return location;
}

std::optional<RegFileContent> readKeyTree(const RegLocation& location)
{
    const REGSAM view = effectiveView(location.view);
    const std::u16string path = u16Of(regFilePathOf(location));
    HKEY key;
    const LONG status = RegOpenKeyExW(location.root, location.subKey.c_str(), 0, KEY_READ | view, &key);
    if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (status != ERROR_SUCCESS) fail(path, status);
    RegFileContent content;
    try {
        readInto(key, path, view, content);
    } catch (...) {
        RegCloseKey(key);
        throw;
    }
    RegCloseKey(key);
    return content;
}

std::optional<RegFileValue> readKeyValue(const RegLocation& location, std::wstring_view name)
{
    const std::u16string path = u16Of(regFilePathOf(location));
    HKEY key;
    LONG status = RegOpenKeyExW(location.root, location.subKey.c_str(), 0, KEY_QUERY_VALUE | effectiveView(location.view),
                                &key);
    if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (status != ERROR_SUCCESS) fail(path, status);
    const std::wstring valueName(name);
    RegFileValue value;
    value.name = u16Of(name);
    DWORD size = 0, type = REG_NONE;
    status = RegQueryValueExW(key, valueName.c_str(), nullptr, nullptr, nullptr, &size);
    while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
        value.data.resize(size);
        status = RegQueryValueExW(key, valueName.c_str(), nullptr, &type, value.data.data(), &size);
        if (status == ERROR_SUCCESS) {
            value.data.resize(size);
            value.type = type;
            break;
        }
    }
    RegCloseKey(key);
    if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (status != ERROR_SUCCESS) fail(path, status);
    return value;
}

void deleteKeyTree(const RegLocation& location)
{
    const auto slash = location.subKey.find_last_of(L'\\');
    // Never a root key, nor a key directly below one.
    if (slash == std::wstring::npos || slash == 0 || slash + 1 == location.subKey.size())
        fail(u16Of(regFilePathOf(location)), ERROR_INVALID_PARAMETER);
    const REGSAM view = effectiveView(location.view);
    HKEY parent;
    const std::wstring parentPath = location.subKey.substr(0, slash);
    const LONG status = RegOpenKeyExW(location.root, parentPath.c_str(), 0, KEY_READ | view, &parent);
    if (status == ERROR_FILE_NOT_FOUND) return;
    if (status != ERROR_SUCCESS) fail(u16Of(regFilePathOf(location)), status);
    try {
        deleteBelow(parent, location.subKey.substr(slash + 1), view, u16Of(regFilePathOf(location)));
    } catch (...) {
        RegCloseKey(parent);
        throw;
    }
    RegCloseKey(parent);
}

bool keyExistsAt(const RegLocation& location)
{
    HKEY key;
    if (RegOpenKeyExW(location.root, location.subKey.c_str(), 0, KEY_READ | effectiveView(location.view), &key) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

RegLocation entryLocationOf(const RestorePlan& plan)
{
    return entryLocation(plan.place, wideOf(plan.entryName));
}

std::optional<RegLocation> productLocationOf(const RestorePlan& plan)
{
    if (!plan.productDisplayName) return std::nullopt;
    const std::u16string packed = utf16Of(packProductCode(utf8Of(plan.entryName)));
    return RegLocation{HKEY_LOCAL_MACHINE, wideOf(productSubKey(packed)),
                       static_cast<REGSAM>(plan.productWow32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY)};
}

void applyRestore(const RestorePlan& plan)
{
    const RegLocation entry = entryLocationOf(plan);
    deleteKeyTree(entry);
    // The entry's own key first, so that it exists even when the file
    // lists a subkey before it.
    RegLocation key = entry;
    for (const auto& planned : plan.keys)
        if (planned.subPath.empty()) writeKey(entry, planned.values, true);
    for (const auto& planned : plan.keys) {
        if (planned.subPath.empty()) continue;
        key.subKey = entry.subKey + L'\\' + wideOf(planned.subPath);
        writeKey(key, planned.values, true);
    }
    if (const auto product = productLocationOf(plan)) {
        RegFileValue value = *plan.productDisplayName;
        value.name = u"DisplayName";
        writeKey(*product, {value}, false);
    }
}
