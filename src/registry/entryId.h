// Which uninstall entry a row, the details pane or an action means.
#pragma once

#include <string>

// An entry is its key name below the Uninstall key, kept exactly as the
// registry enumerates it: UTF-16, with any unpaired surrogate or embedded
// NUL it may hold. Two names that differ in any unit are two entries; only
// the shown form (keyNameText in entryRules.h) is converted.
struct EntryId {
    std::wstring keyName;

    bool empty() const { return keyName.empty(); }
    friend bool operator==(const EntryId&, const EntryId&) = default;
};
