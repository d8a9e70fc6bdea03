// Single uninstall entries: where the display name lives, typed reads as text,
// writes, the existence test and deletion. Each operation uses its own
// registry accessor and keeps nothing between calls.
#pragma once

#include <string>
#include <string_view>

// The product key of the entry if it passes the existence test, else its entry key.
std::string displayNameKeyPath(std::string_view keyName);
// The value as text by its registry type; empty when the key or value is missing.
std::string getKeyValue(std::string_view keyName, std::string_view valueName);
// True when the value is stored as an expandable string (REG_EXPAND_SZ),
// whose %NAME% references are meant to be expanded before use.
bool isExpandableValue(std::string_view keyName, std::string_view valueName);
// Overwrites an existing value as REG_SZ; never creates one. Silent when the
// key is missing or refuses full access; a refused write raises
// "Failed to set data for '%s'".
void setKeyValue(std::string_view keyName, std::string_view valueName, std::string_view text);
// Deletes the entry key with all its subkeys (never the product key).
void removeKey(std::string_view keyName);
// True if the entry key exists and grants the existence rights.
bool testKey(std::string_view keyName);
