#include "registry/registryAccessor.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

#include "base/appError.h"
#include "base/sideBySide.h"
#include "base/winText.h"
#include "registry/entryPlace.h"

namespace {

// Counted on every thread: the list is read on a worker.
std::atomic<std::uint64_t> calls{0};

// Counts one advapi32 call and passes its result through.
inline LONG counted(LONG result)
{
    calls.fetch_add(1, std::memory_order_relaxed);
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

// A path's wide text with a terminating NUL for one call, on the stack when
// it is short (the refresh opens a few keys per entry). Not valid when the
// text holds a NUL of its own: the call would address a shorter name.
class NulTerminated {
public:
    explicit NulTerminated(std::wstring_view text)
    {
        valid_ = text.find(L'\0') == std::wstring_view::npos;
        if (text.size() < std::size(short_)) {
            std::copy(text.begin(), text.end(), short_);
            short_[text.size()] = L'\0';
        } else {
            long_.assign(text);
        }
    }
    bool valid() const { return valid_; }
    const wchar_t* c_str() const { return long_.empty() ? short_ : long_.c_str(); }

private:
    wchar_t short_[300];
    std::wstring long_;
    bool valid_;
};

// The subkeys from index `first` on, up to `last` (excluded) or, for the
// last range, to the end however many there are by then. A name that cannot
// be read is passed over; only the end of the subkeys (or, when their number
// is unknown, any failure) ends the range.
void subKeyRange(HKEY key, DWORD first, DWORD last, bool toEnd, DWORD longest, std::vector<std::wstring>& names,
                 std::vector<std::uint64_t>* lastWrites)
{
    std::vector<wchar_t> name(std::max<DWORD>(longest, 255) + 2);
    for (DWORD index = first; toEnd || index < last; ++index) {
        DWORD length = static_cast<DWORD>(name.size());
        FILETIME written{};
        FILETIME* time = lastWrites ? &written : nullptr;
        LONG result = counted(RegEnumKeyExW(key, index, name.data(), &length, nullptr, nullptr, nullptr, time));
        while (result == ERROR_MORE_DATA && name.size() < 65536) {
            name.resize(name.size() * 2);
            length = static_cast<DWORD>(name.size());
            result = counted(RegEnumKeyExW(key, index, name.data(), &length, nullptr, nullptr, nullptr, time));
        }
        if (result == ERROR_SUCCESS) {
            names.emplace_back(name.data(), length);
            if (lastWrites)
                lastWrites->push_back(static_cast<std::uint64_t>(written.dwHighDateTime) << 32 | written.dwLowDateTime);
            continue;
        }
        if (result == ERROR_NO_MORE_ITEMS || (toEnd && index >= last)) break;
    }
}

// Past this many subkeys, they are enumerated by several threads at once:
// under Wine each enumeration call is a round trip to the server, most of
// which is spent in the calling process, so ranges read side by side take a
// fraction of the time (a place of 30,000 keys: 0.6 s alone, 0.25 s by four).
constexpr DWORD keysForThreads = 4096;

// The names of an open key's subkeys, of any length, in the key's order
// (with their last write times when asked for). A key added or removed
// meanwhile may be missed or listed twice, as with any enumeration: the
// change notification that follows it asks for another.
void subKeyNames(HKEY key, std::vector<std::wstring>& names, std::vector<std::uint64_t>* lastWrites = nullptr)
{
    DWORD subKeys = 0, longest = 0;
    const bool counts = counted(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &longest, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr, nullptr)) == ERROR_SUCCESS;
    if (!counts) {
        subKeyRange(key, 0, 0, true, longest, names, lastWrites);
        return;
    }
    names.reserve(names.size() + subKeys);
    if (lastWrites) lastWrites->reserve(lastWrites->size() + subKeys);
    struct Range {
        std::vector<std::wstring> names;
        std::vector<std::uint64_t> lastWrites;
    };
    const size_t parts = subKeys >= keysForThreads ? registryThreads : 1;
    std::vector<Range> ranges(parts);
    // The last range goes on to the end: keys added meanwhile are listed too.
    sideBySide(subKeys, parts, [&](size_t part, size_t first, size_t last) {
        Range& range = ranges[part];
        range.names.reserve(last - first);
        subKeyRange(key, static_cast<DWORD>(first), static_cast<DWORD>(last), part + 1 == parts, longest, range.names,
                    lastWrites ? &range.lastWrites : nullptr);
    });
    for (Range& range : ranges) {
        std::move(range.names.begin(), range.names.end(), std::back_inserter(names));
        if (lastWrites) lastWrites->insert(lastWrites->end(), range.lastWrites.begin(), range.lastWrites.end());
    }
}

} // namespace

std::uint64_t RegistryAccessor::callCount()
{
    return calls;
}

LONG RegistryAccessor::open(std::wstring_view path, REGSAM rights, bool create, HKEY* key)
{
    *key = nullptr;
    const bool absolute = !path.empty() && path.front() == L'\\';
    HKEY base = (absolute || current_ == nullptr) ? root_ : current_;
    const NulTerminated subKey(absolute ? path.substr(1) : path);
    if (!subKey.valid()) return ERROR_INVALID_NAME;
    if (create) {
        return counted(
            RegCreateKeyExW(base, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, rights | view_, nullptr, key, nullptr));
    }
    return counted(RegOpenKeyExW(base, subKey.c_str(), 0, rights | view_, key));
}

bool RegistryAccessor::openKeyWithRights(std::wstring_view path, REGSAM rights, LONG* status)
{
    HKEY key;
    const LONG result = open(path, rights, false, &key);
    if (status) *status = result;
    if (result != ERROR_SUCCESS) return false;
    closeKey();
    current_ = key;
    return true;
}

bool RegistryAccessor::openKeyWithRights(std::string_view path, REGSAM rights, LONG* status)
{
    return openKeyWithRights(std::wstring_view(toWide(path)), rights, status);
}

bool RegistryAccessor::keyExists(std::wstring_view path)
{
    HKEY key;
    if (open(path, existenceRights, false, &key) != ERROR_SUCCESS) return false;
    counted(RegCloseKey(key));
    return true;
}

bool RegistryAccessor::keyExists(std::string_view path)
{
    return keyExists(std::wstring_view(toWide(path)));
}

bool RegistryAccessor::openKeyReadOnly(std::wstring_view path)
{
    return openKeyWithRights(path, KEY_READ) || openKeyWithRights(path, existenceRights) ||
           openKeyWithRights(path, KEY_QUERY_VALUE);
}

bool RegistryAccessor::openKeyReadOnly(std::string_view path)
{
    return openKeyReadOnly(std::wstring_view(toWide(path)));
}

bool RegistryAccessor::openKey(std::wstring_view path, bool canCreate)
{
    HKEY key;
    if (open(path, KEY_ALL_ACCESS, canCreate, &key) != ERROR_SUCCESS) return false;
    closeKey();
    current_ = key;
    return true;
}

bool RegistryAccessor::openKey(std::string_view path, bool canCreate)
{
    return openKey(std::wstring_view(toWide(path)), canCreate);
}

void RegistryAccessor::closeKey()
{
    if (current_ == nullptr) return;
    counted(RegCloseKey(current_));
    current_ = nullptr;
}

std::vector<std::wstring> RegistryAccessor::getKeyNames()
{
    std::vector<std::wstring> names;
    if (current_ != nullptr) subKeyNames(current_, names);
    return names;
}

std::vector<std::wstring> RegistryAccessor::getKeyNames(std::vector<std::uint64_t>& lastWrites)
{
    std::vector<std::wstring> names;
    lastWrites.clear();
    if (current_ != nullptr) subKeyNames(current_, names, &lastWrites);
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

bool RegistryAccessor::isWrongType(const RawValue& value)
{
    return value.found() && value.size() > 0 && value.type() != REG_SZ && value.type() != REG_EXPAND_SZ;
}

std::string RegistryAccessor::textOf(const RawValue& value)
{
    if (!value.found() || value.size() == 0 || isWrongType(value)) return {};
    return textOfWideData(value.data(), value.size());
}

bool RegistryAccessor::hasText(const RawValue& value)
{
    if (!value.found() || isWrongType(value)) return false;
    return value.size() >= sizeof(wchar_t) && (value.data()[0] != 0 || value.data()[1] != 0);
}

std::string RegistryAccessor::readString(std::string_view name)
{
    RawValue value;
    queryValue(name, value);
    return stringOf(name, value);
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

LONG RegistryAccessor::trySetString(std::string_view name, std::string_view text, DWORD type)
{
    if (current_ == nullptr) return ERROR_INVALID_HANDLE;
    const std::wstring wide = toWide(text);
    const DWORD bytes = static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t));
    return counted(RegSetValueExW(current_, WideArgument(name).c_str(), 0, type,
                                  reinterpret_cast<const BYTE*>(wide.c_str()), bytes));
}

void RegistryAccessor::writeString(std::string_view name, std::string_view text)
{
    if (trySetString(name, text, REG_SZ) != ERROR_SUCCESS) throw AppError(formatMessage(msgSetDataFailed, name));
}

namespace {

// A key is deleted only with full access to it: the right to delete alone
// is granted where the key refuses every change (Wine grants it whatever the
// key's DACL says), and an entry that refuses to be written must not be
// deletable either.
constexpr REGSAM deleteRights = KEY_ALL_ACCESS;

// Whether parent\name and every key below it can be deleted: each one opens
// with the rights that deleting it takes. The status is the first refusal.
LONG checkDeletable(HKEY parent, const std::wstring& name, REGSAM view)
{
    if (name.find(L'\0') != std::wstring::npos) return ERROR_INVALID_NAME;
    HKEY key;
    LONG status = counted(RegOpenKeyExW(parent, name.c_str(), 0, deleteRights | view, &key));
    if (status != ERROR_SUCCESS) return status;
    std::vector<std::wstring> names;
    subKeyNames(key, names);
    for (const auto& subName : names) {
        status = checkDeletable(key, subName, view);
        if (status != ERROR_SUCCESS) break;
    }
    counted(RegCloseKey(key));
    return status;
}

// Deletes parent\name below an open parent: its subkeys first, from the last
// enumeration index down to the first, each one recursively.
// The view names the key that a path from a root key reaches; keys below an
// open key stay in its view.
LONG deleteTree(HKEY parent, const std::wstring& name, REGSAM view)
{
    HKEY key;
    LONG status = counted(RegOpenKeyExW(parent, name.c_str(), 0, deleteRights | view, &key));
    if (status != ERROR_SUCCESS) return status;
    std::vector<std::wstring> names;
    subKeyNames(key, names);
    for (auto it = names.rbegin(); it != names.rend() && status == ERROR_SUCCESS; ++it)
        status = deleteTree(key, *it, view);
    counted(RegCloseKey(key));
    return status == ERROR_SUCCESS ? counted(RegDeleteKeyExW(parent, name.c_str(), effectiveView(view), 0)) : status;
}

} // namespace

bool RegistryAccessor::deleteKey(std::wstring_view path, LONG* status)
{
    const bool absolute = !path.empty() && path.front() == L'\\';
    const std::wstring subKey(absolute ? path.substr(1) : path);
    LONG result = ERROR_INVALID_NAME;
    if (!subKey.empty()) { // never the base key itself
        HKEY base = (absolute || current_ == nullptr) ? root_ : current_;
        result = checkDeletable(base, subKey, view_);
        if (result == ERROR_SUCCESS) result = deleteTree(base, subKey, view_);
    }
    if (status) *status = result;
    return result == ERROR_SUCCESS;
}

bool RegistryAccessor::deleteKey(std::string_view path, LONG* status)
{
    return deleteKey(std::wstring_view(toWide(path)), status);
}
