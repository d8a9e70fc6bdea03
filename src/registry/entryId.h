// Which uninstall entry a row, the details pane or an action means.
#pragma once

#include <string>

enum class EntryRoot { localMachine, currentUser };

// One of the places that hold uninstall entries:
// HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall in the 64-bit view
// (the only view on a 32-bit Windows), the same key in the 32-bit view
// (HKLM\SOFTWARE\WOW6432Node\...), and
// HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall.
struct EntryPlace {
    EntryRoot root = EntryRoot::localMachine;
    bool wow32 = false;

    friend bool operator==(const EntryPlace&, const EntryPlace&) = default;
};

// An entry is its key name below the Uninstall key of its place. The name is
// kept exactly as the registry enumerates it: UTF-16, with any unpaired
// surrogate or embedded NUL it may hold. Two names that differ in any unit,
// or the same name in two places, are two entries; only the shown form
// (keyNameText in entryRules.h) is converted.
struct EntryId {
    std::wstring keyName;
    EntryPlace place;

    bool empty() const { return keyName.empty(); }
    friend bool operator==(const EntryId&, const EntryId&) = default;
};
