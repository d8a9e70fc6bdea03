// The one place where the program talks to the registry. An accessor has a
// root key and at most one open key (the current key); paths that begin with
// a backslash are absolute from the root, others relative to the current key.
// Paths come as UTF-8 or as UTF-16; a UTF-16 path reaches the system exactly
// as given, and one with an embedded NUL is refused (ERROR_INVALID_NAME)
// rather than cut short. Every advapi32 call made through any accessor is counted.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class RegDataType { unknown, string, expandString, integer, binary };

// Rights of the existence test: a key refusing any of them counts as missing.
inline constexpr REGSAM existenceRights = READ_CONTROL | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE;

// One value as queried: its type and bytes. Small values stay in the inline
// buffer, so a read costs one query and no allocation.
class RawValue {
public:
    bool found() const { return found_; }
    DWORD type() const { return type_; }
    DWORD size() const { return size_; }
    const std::uint8_t* data() const { return heap_.empty() ? inline_ : heap_.data(); }

private:
    friend class RegistryAccessor;
    bool found_ = false;
    DWORD type_ = REG_NONE;
    DWORD size_ = 0;
    std::uint8_t inline_[512];
    std::vector<std::uint8_t> heap_;
};

class RegistryAccessor {
public:
    // Every key is opened in the given view: KEY_WOW64_64KEY (unless told,
    // the view of the machine's own entries in both builds), KEY_WOW64_32KEY,
    // or 0 for the program's own view or below an open key's handle.
    explicit RegistryAccessor(HKEY root = HKEY_LOCAL_MACHINE, REGSAM view = KEY_WOW64_64KEY)
        : root_(root), view_(view)
    {
    }
    ~RegistryAccessor() { closeKey(); }
    RegistryAccessor(const RegistryAccessor&) = delete;
    RegistryAccessor& operator=(const RegistryAccessor&) = delete;

    // Opens the key with the existence rights and closes it at once.
    bool keyExists(std::string_view path);
    bool keyExists(std::wstring_view path);
    // KEY_READ, else the existence rights, else KEY_QUERY_VALUE alone.
    bool openKeyReadOnly(std::string_view path);
    bool openKeyReadOnly(std::wstring_view path);
    // Full access (KEY_ALL_ACCESS); creates the key when asked to.
    bool openKey(std::string_view path, bool canCreate);
    bool openKey(std::wstring_view path, bool canCreate);
    // Opens with exactly the given rights; the status is the system's answer.
    bool openKeyWithRights(std::string_view path, REGSAM rights, LONG* status = nullptr);
    bool openKeyWithRights(std::wstring_view path, REGSAM rights, LONG* status = nullptr);
    void closeKey();
    bool hasCurrentKey() const { return current_ != nullptr; }
    // The open key's handle, for an accessor rooted at it (paths relative
    // to an open key cost the registry less than paths from a root key);
    // valid until this accessor closes it.
    HKEY currentHandle() const { return current_; }

    // Names of the current key's subkeys in the registry's enumeration
    // order, exactly as the registry gives them, of any length; a name that
    // cannot be read is passed over and the enumeration goes on.
    std::vector<std::wstring> getKeyNames();
    // The same, with each subkey's last write time (a FILETIME as one
    // number) at the same index, for no more calls.
    std::vector<std::wstring> getKeyNames(std::vector<std::uint64_t>& lastWrites);

    bool valueExists(std::string_view name);
    RegDataType getDataType(std::string_view name);
    // Size in bytes, -1 when the value cannot be queried.
    int getDataSize(std::string_view name);
    // One query of the value into the caller's buffer.
    bool queryValue(std::string_view name, RawValue& value);

    // Missing or empty: empty text. Another type than REG_SZ/REG_EXPAND_SZ
    // raises "Invalid data type for '%s'". Characters up to the first NUL.
    std::string readString(std::string_view name);
    // A REG_DWORD as signed integer; a failed query raises "Failed to get
    // data for '%s'", another type "Invalid data type for '%s'".
    std::int32_t readInteger(std::string_view name);
    std::vector<std::uint8_t> readBinary(std::string_view name);
    // Stores text and one NUL as REG_SZ; a refusal raises "Failed to set data for '%s'".
    void writeString(std::string_view name, std::string_view text);
    // Stores text and one NUL with the given string type (REG_SZ or
    // REG_EXPAND_SZ); the status is the system's answer.
    LONG trySetString(std::string_view name, std::string_view text, DWORD type);

    // Deletes the key and its subkeys, all or nothing: first every key of
    // the tree is opened with full access (KEY_ALL_ACCESS), and only when all
    // of them grant it are they deleted, last subkey first. The status is the
    // system's answer to the first refusal (ERROR_INVALID_NAME for a subkey
    // whose name holds a NUL).
    bool deleteKey(std::string_view path, LONG* status = nullptr);
    bool deleteKey(std::wstring_view path, LONG* status = nullptr);

    // Registry calls made through all accessors since the program started.
    static std::uint64_t callCount();

    // The string text of a queried value, under the rules of readString.
    static std::string stringOf(std::string_view name, const RawValue& value);
    // A queried value of another type than REG_SZ or REG_EXPAND_SZ that
    // holds data: what readString refuses.
    static bool isWrongType(const RawValue& value);
    // The text of a string value and whether it is non-empty, without
    // raising: a value of the wrong type reads as empty.
    static std::string textOf(const RawValue& value);
    static bool hasText(const RawValue& value);

private:
    LONG open(std::wstring_view path, REGSAM rights, bool create, HKEY* key);
    HKEY root_;
    REGSAM view_;
    HKEY current_ = nullptr;
};
