// Rules of the uninstall entry layout that need no registry: key paths, the
// packed product code of Windows Installer, and how raw value data and names
// become texts. Texts are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/textRules.h"
#include "registry/entryId.h"

// Absolute paths below HKEY_LOCAL_MACHINE; the leading backslash marks them absolute.
inline constexpr std::string_view uninstallRoot = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// The characters of text from the last to the first (a multi-byte UTF-8
// character, or a UTF-16 surrogate pair, stays whole).
std::string reverseText(std::string_view text);
std::wstring reverseText(std::wstring_view text);

// The packed product code of a key name such as {1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}:
// empty when the name lacks "{" or "}".
std::string packProductCode(std::string_view keyName);
std::wstring packProductCode(std::wstring_view keyName);

// A key name is one registry key: non-empty and without backslashes. Anything
// else must never reach a path, or it could name the Uninstall key itself.
bool isValidKeyName(std::string_view keyName);
bool isValidKeyName(std::wstring_view keyName);
// The system's registry calls take names up to their first NUL: a name with
// an embedded NUL would address another key, so it is never passed to them.
bool isAddressableKeyName(std::wstring_view keyName);

// The one rule of which names are keys of an entry: the entry's own key below
// its place's Uninstall key and every key below it, for a change, its backup,
// a restore and an undo alike. One key name of 1 to 255 units without a
// backslash (which would name another key) or a NUL (where the system's calls
// would cut it); any text otherwise. "." and ".." are names like any other:
// the registry gives them no meaning of their own.
inline constexpr std::size_t maxKeyNameLength = 255;
bool isEntryKeyName(std::u16string_view keyName);
bool isEntryKeyName(std::wstring_view keyName);

// A key name as shown: UTF-8, an unpaired surrogate as U+FFFD and an
// embedded NUL as U+2400, so that the text never ends early.
std::string keyNameText(std::wstring_view keyName);
inline std::string keyNameText(const EntryId& entry)
{
    return keyNameText(entry.keyName);
}

// "\...\Uninstall\<keyName>".
std::string entryKeyPath(std::string_view keyName);
std::wstring entryKeyPath(std::wstring_view keyName);

// A REG_DWORD's four bytes as decimal text: a DWORD is unsigned.
std::string integerText(std::uint32_t value);

// The drive-path text of REG_BINARY data: zero bytes dropped, the rest cut to
// start at the drive letter before the first ":\"; empty when there is none.
// Returns single-byte characters as stored.
std::string binaryPathText(const std::uint8_t* data, size_t size);

// "EstimatedSize" as a number of kilobytes: an integer text as the INI
// rules take it, or a decimal number up to 4294967295, as the unsigned
// REG_DWORD that the size is. No value for any other text.
std::optional<std::int64_t> kilobytesOf(std::string_view estimatedSize);

// A flag value such as NoModify or NoRemove: set when it reads as a number
// other than 0.
bool entryFlagSet(const std::string& text);

// An entry is a hotfix when its display name holds "KB", with that case.
bool isHotfixName(std::string_view name);

// True when the name passes the list filter: an empty filter passes every
// name, otherwise the ASCII-lower-cased name must contain the lower-cased filter.
bool passesFilter(std::string_view name, std::string_view filter);
// The same rule for a name and a filter already ASCII-lower-cased.
bool passesLowerFilter(std::string_view lowerName, std::string_view lowerFilter);
