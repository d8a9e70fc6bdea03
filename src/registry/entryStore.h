// Single uninstall entries: where the display name lives, typed reads as text,
// writes, the existence test and deletion. Each operation uses its own
// registry accessor and keeps nothing between calls. Entries are named by
// their EntryId: each operation acts in the entry's own place, and its key
// name reaches the registry exactly as listed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/appError.h"
#include "registry/entryId.h"
#include "registry/entryPlace.h"

// A change to an entry that did not happen: the registry refused it (with
// the system's status), or the entry's key name holds a NUL that the
// system's registry calls cannot address. Nothing of the entry was changed.
class EntryChangeError : public AppError {
public:
    enum class Kind { write, removal, keyName };
    EntryChangeError(Kind kind, long status);
    Kind kind() const { return kind_; }
    long status() const { return status_; }

private:
    Kind kind_;
    long status_;
};

// Where the entry's display name lives: the product key of its owner (the
// machine's, or the user's for a per-user entry) if it passes the existence
// test, else the entry's own key in its place.
RegLocation displayNameLocation(const EntryId& entry);
// The value as text by its registry type; empty when the key or value is
// missing, or when the key name cannot be addressed.
std::string getKeyValue(const EntryId& entry, std::string_view valueName);
// Values of the entry's own key (not the display name, which may live
// elsewhere), read with one opening of the key: each as getKeyValue gives
// it, and nothing for one that getKeyValue would raise an error for.
std::vector<std::optional<std::string>> getKeyValues(const EntryId& entry,
                                                     const std::vector<std::string_view>& valueNames);
// Overwrites an existing value, keeping REG_EXPAND_SZ (any other type
// becomes REG_SZ). A missing "DisplayName" of an entry that keeps its name
// in its own key is created; other missing values never are. Silent when
// the entry is gone; a key that refuses the change raises EntryChangeError.
void setKeyValue(const EntryId& entry, std::string_view valueName, std::string_view text);
// Deletes the entry key with all its subkeys, all or nothing (never the
// product key). Silent when the entry is gone; a refusal raises
// EntryChangeError and leaves the whole entry in place.
void removeKey(const EntryId& entry);
// True when the value is stored as an expandable string (REG_EXPAND_SZ),
// whose %NAME% references are meant to be expanded before use.
bool isExpandableValue(const EntryId& entry, std::string_view valueName);
// True if the entry key exists and grants the existence rights.
bool testKey(const EntryId& entry);
// The entry's key name as the registry keeps it: the registry finds a key
// named in any case ("appa" opens AppA), and this is the name it was made
// with. Nothing when there is no such key or the registry does not say.
std::optional<std::wstring> storedKeyName(const EntryId& entry);
