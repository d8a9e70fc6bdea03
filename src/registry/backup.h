// Key trees read from the registry into the content of a registry file, and
// written back from a checked restore plan. Works on any location: a root
// key, a subkey path and a view, so that the places of uninstall entries
// (64-bit and 32-bit views of HKLM, and HKCU) all go the same way.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/appError.h"
#include "registry/backupRules.h"
#include "registry/entryPlace.h"
#include "registry/regFile.h"

// The location's path as a registry file writes it: the root's name, and
// WOW6432Node after SOFTWARE for the 32-bit view of HKLM on 64-bit Windows.
std::wstring regFilePathOf(const RegLocation& location);

// A key or value that could not be read, deleted or written: the key's
// path (as a registry file writes it) and the system's text.
class RegistryError : public AppError {
public:
    RegistryError(std::string path, std::string reason)
        : AppError(path + ": " + reason), path_(std::move(path)), reason_(std::move(reason))
    {
    }
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }

private:
    std::string path_, reason_;
};

// The key, all its values (of every type, bytes as stored) and all its
// subkeys at any depth, each key before its subkeys, in the registry's
// order. Nothing when the key does not exist. A key or value that refuses
// to be read raises RegistryError: a tree is read whole or not at all.
std::optional<RegFileContent> readKeyTree(const RegLocation& location);

// One value of a key; nothing when the key or the value does not exist.
// A key that refuses to be read raises RegistryError.
std::optional<RegFileValue> readKeyValue(const RegLocation& location, std::wstring_view name);

// Deletes the key with everything below it, in the location's view.
// A key that does not exist is no error; a refusal raises RegistryError
// (what was deleted before it stays deleted).
void deleteKeyTree(const RegLocation& location);

// True when the key exists (and lets itself be opened for reading).
bool keyExistsAt(const RegLocation& location);

// Where a checked plan puts its entry.
RegLocation entryLocationOf(const RestorePlan& plan);
// The product key whose display name the plan writes, if it writes one.
std::optional<RegLocation> productLocationOf(const RestorePlan& plan);

// Puts an entry back as the plan holds it: deletes the entry's key tree,
// then creates every key of the plan and writes every value with its type
// and bytes; the product key's display name is written only into a product
// key that exists. The first refusal raises RegistryError.
void applyRestore(const RestorePlan& plan);

// Writes every key and value of the plan below the entry's location over
// what is there, deleting nothing: what a removal that stopped half way
// took (subkeys deleted before a refusal) comes back, and what the removal
// left stays. The product key is not touched. The first refusal raises
// RegistryError.
void restoreMissing(const RestorePlan& plan);
