// Rules of backups and restores that need no registry: which keys a
// restore may write (the uninstall entries, one entry per file), the paths
// a backup file gives its keys, and the names of backup files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "registry/entryId.h"
#include "registry/regFile.h"

// A restore file, checked whole: the one entry it holds and the keys it
// writes, or why it is refused.
struct RestorePlan {
    RegFileError error = RegFileError::none;
    // The line and the key path at fault.
    std::size_t line = 0;
    std::u16string key;

    EntryPlace place;
    std::u16string entryName;
    struct Key {
        // Below the entry's key, "" for the entry's key itself.
        std::u16string subPath;
        std::vector<RegFileValue> values;
    };
    // In file order; the entry's own key is among them.
    std::vector<Key> keys;
    // A Windows Installer product keeps its display name in its product key
    // (HKLM\...\Installer\UserData\S-1-5-18\Products\<packed code>\InstallProperties).
    // A file may carry that one value (a string) for its entry, in one view,
    // and nothing else there.
    std::optional<RegFileValue> productDisplayName;
    bool productWow32 = false;
};

// Accepts only keys of one uninstall entry (path segments compared without
// regard to ASCII case; a name that differs otherwise is another key, so the
// file is refused rather than written elsewhere), and the product key's
// display name of that entry; refuses the Uninstall key itself, a segment
// that is no key name (isEntryKeyName: empty, too long, with a NUL), a value
// name with a NUL and a file without the entry's own key. "." and ".." are
// key names like any other.
RestorePlan planRestore(const RegFileContent& content);

// The plan that a backup of this content gives when it is restored: its
// registry file is made and read back, which must give every key and value
// as they are, and that is planned. A refusal names the key that a file
// cannot carry (a name with a line break, say) or that the plan refuses; a
// change whose backup is refused is not made.
RestorePlan planBackupRestore(const RegFileContent& content);

// What the entry shows in the list: its product key's or its own
// "DisplayName" text, else its key name.
std::u16string entryDisplayName(const RestorePlan& plan);

// The Uninstall key below its root, without the WOW6432Node level.
std::u16string_view uninstallSubKey(EntryRoot root);
// The product key of a packed product code, below HKLM.
std::u16string productSubKey(std::u16string_view packedCode);

// The path a registry file gives a key: the root's name, a backslash and
// the subkey; for the 32-bit view of HKEY_LOCAL_MACHINE\SOFTWARE the
// WOW6432Node level follows SOFTWARE, as the registry editor shows it.
std::u16string regFileKeyPath(std::u16string_view rootName, std::u16string_view subKey, bool wow32);

struct BackupTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// "20261216-143005-123 remove {key name}.reg": names sort by time and say
// which entry they hold. Characters that file names cannot carry (control
// characters, \ / : * ? " < > | and halves of a surrogate pair without
// their other half) become "_", as do a trailing dot or blank; the key name
// is cut to 100 characters, without a pair cut in two.
std::u16string backupFileName(const BackupTime& time, std::u16string_view action, std::u16string_view keyName);
