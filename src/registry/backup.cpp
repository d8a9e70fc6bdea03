#include "registry/backup.h"

#include <vector>

#include "base/systemError.h"
#include "base/winText.h"
#include "registry/entryRules.h"
#include "registry/registryAccessor.h"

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

// Reads one open key and, below it (unless only the key is asked for), its
// subkeys, appending key after key.
void readInto(HKEY key, const std::u16string& path, REGSAM view, RegFileContent& content, bool withSubKeys = true)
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
    for (DWORD index = 0; withSubKeys; ++index) {
        DWORD length = 256;
        const LONG status = RegEnumKeyExW(key, index, subName, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status != ERROR_SUCCESS) fail(path, status);
        subKeys.emplace_back(subName, length);
    }
    content.keys.push_back(std::move(read));

    for (const auto& subName : subKeys) {
        const std::u16string subPath = childPath(path, u16Of(subName));
        // The system's calls would take a name with a NUL up to it, and so
        // another key (the key itself, for a leading NUL).
        if (subName.find(L'\0') != std::wstring::npos) fail(subPath, ERROR_INVALID_NAME);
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

// A key path that the system's calls take whole: no NUL (they end a path
// there) and no empty segment (a path "...\Uninstall\" is the Uninstall key).
bool isWholeKeyPath(std::wstring_view subKey)
{
    if (subKey.empty() || subKey.find(L'\0') != std::wstring_view::npos) return false;
    for (std::size_t start = 0;;) {
        const std::size_t end = subKey.find(L'\\', start);
        if (end == start || start == subKey.size()) return false;
        if (end == std::wstring_view::npos) return true;
        start = end + 1;
    }
}

bool sameKeyName(std::wstring_view a, std::wstring_view b)
{
    return sameSystemName(a, b);
}

// True for a key that holds the uninstall entries of a place, and for every
// key above one: a tree is never written onto nor deleted from those.
bool holdsUninstallEntries(const RegLocation& location)
{
    std::vector<RegLocation> held;
    for (const auto& place : entryPlaces()) held.push_back(uninstallLocation(place));
    // The 32-bit view's key as the 64-bit view names it.
    held.push_back(RegLocation{HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                               KEY_WOW64_64KEY});
    for (const auto& uninstall : held) {
        if (uninstall.root != location.root) continue;
        const std::wstring_view path = uninstall.subKey;
        const std::wstring_view subKey = location.subKey;
        if (subKey.size() > path.size()) continue;
        if (subKey.size() < path.size() && path[subKey.size()] != L'\\') continue;
        if (sameKeyName(path.substr(0, subKey.size()), subKey)) return true;
    }
    return false;
}

// Every write or deletion of a key tree goes through here first: a path that
// the system would cut short, or that reaches a key holding the entries,
// raises before anything is opened.
void requireTreePath(const RegLocation& location)
{
    if (!isWholeKeyPath(location.subKey) || holdsUninstallEntries(location))
        fail(u16Of(regFilePathOf(location)), ERROR_INVALID_NAME);
}

void writeKey(const RegLocation& location, const std::vector<RegFileValue>& values, bool create)
{
    const std::u16string path = u16Of(regFilePathOf(location));
    requireTreePath(location);
    for (const auto& value : values)
        if (value.name.find(u'\0') != std::u16string::npos) fail(path, ERROR_INVALID_NAME);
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

std::wstring regFilePathOf(const RegLocation& location)
{
    const bool wow32 = effectiveView(location.view) == KEY_WOW64_32KEY && is64BitWindows();
    return wideOf(regFileKeyPath(u16Of(rootName(location.root)), u16Of(location.subKey), wow32));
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
    requireTreePath(location);
    // Never a root key, nor a key directly below one.
    if (location.subKey.find(L'\\') == std::wstring::npos) fail(u16Of(regFilePathOf(location)), ERROR_INVALID_NAME);
    // Every key of the tree is checked before any is deleted: a refusal
    // anywhere leaves all of it.
    RegistryAccessor registry(location.root, effectiveView(location.view));
    LONG status = ERROR_SUCCESS;
    if (registry.deleteKey(std::wstring_view(L"\\" + location.subKey), &status) || status == ERROR_FILE_NOT_FOUND)
        return;
    fail(u16Of(regFilePathOf(location)), status);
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

namespace {

// Writes the keys of a plan below the entry's location, the entry's own key
// first, so that it exists even when the plan lists a subkey before it.
void writePlannedKeys(const RegLocation& entry, const std::vector<RestorePlan::Key>& keys)
{
    for (const auto& planned : keys)
        if (planned.subPath.empty()) writeKey(entry, planned.values, true);
    RegLocation key = entry;
    for (const auto& planned : keys) {
        if (planned.subPath.empty()) continue;
        key.subKey = entry.subKey + L'\\' + wideOf(planned.subPath);
        writeKey(key, planned.values, true);
    }
}

} // namespace

void applyRestore(const RestorePlan& plan)
{
    const RegLocation entry = entryLocationOf(plan);
    // One key name below the Uninstall key, whatever made the plan.
    if (!isEntryKeyName(plan.entryName)) fail(u16Of(regFilePathOf(entry)), ERROR_INVALID_NAME);
    for (const auto& planned : plan.keys) {
        RegLocation key = entry;
        if (!planned.subPath.empty()) key.subKey += L'\\' + wideOf(planned.subPath);
        requireTreePath(key);
        for (const auto& value : planned.values)
            if (value.name.find(u'\0') != std::u16string::npos) fail(u16Of(regFilePathOf(key)), ERROR_INVALID_NAME);
    }
    // What the entry holds now comes back when the writing fails half way.
    const std::optional<RegFileContent> before = readKeyTree(entry);
    deleteKeyTree(entry);
    try {
        writePlannedKeys(entry, plan.keys);
    } catch (const RegistryError&) {
        try {
            deleteKeyTree(entry);
            if (before) {
                const RestorePlan previous = planRestore(*before);
                if (previous.error == RegFileError::none) writePlannedKeys(entry, previous.keys);
            }
        } catch (const RegistryError&) {
            // The first failure is the one to tell; the backup keeps the rest.
        }
        throw;
    }
    if (const auto product = productLocationOf(plan)) {
        RegFileValue value = *plan.productDisplayName;
        value.name = u"DisplayName";
        writeKey(*product, {value}, false);
    }
}

void restoreMissing(const RestorePlan& plan)
{
    const RegLocation entry = entryLocationOf(plan);
    std::vector<RegLocation> keys;
    for (const auto& planned : plan.keys) {
        RegLocation key = entry;
        if (!planned.subPath.empty()) key.subKey += L'\\' + wideOf(planned.subPath);
        requireTreePath(key);
        keys.push_back(std::move(key));
    }
    for (size_t at = 0; at < keys.size(); ++at) {
        // A key that still holds what the plan holds is left alone: the key
        // that refused the removal may refuse every write too.
        HKEY key;
        if (RegOpenKeyExW(keys[at].root, keys[at].subKey.c_str(), 0, KEY_READ | effectiveView(keys[at].view), &key) ==
            ERROR_SUCCESS) {
            RegFileContent now;
            bool read = true;
            try {
                readInto(key, u16Of(regFilePathOf(keys[at])), effectiveView(keys[at].view), now, false);
            } catch (const RegistryError&) {
                read = false;
            }
            RegCloseKey(key);
            if (read && !now.keys.empty() && now.keys.front().values == plan.keys[at].values) continue;
        }
        writeKey(keys[at], plan.keys[at].values, true);
    }
}
