// The checks that tell an entry that can no longer do anything: the program
// its uninstall command starts is gone (or the library that rundll32 would
// load, or the Windows Installer product that MsiExec would act on), or its
// install folder is gone. Window-free: what is on the disk, what the
// Installer knows and the environment come from the caller.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/shellCommand.h"

// What one check found wrong.
struct EntryProblem {
    enum class Kind {
        none,
        programMissing, // the uninstall command's program, or the library rundll32 loads, is not there
        productUnknown, // MsiExec acts on a product the Installer does not know
        folderMissing,  // "InstallLocation" names a folder that is not there
        // Not known: the path could not be looked at, so the entry is not
        // broken for it (nor offered for clean-up), and is checked again later.
        pathTooSlow,   // looking at the path took too long (a slow or hung drive)
        driveNotReady, // its removable or optical drive holds no medium
        driveMissing,  // no drive has its letter
    };
    Kind kind = Kind::none;
    // The missing file or folder (with its environment references
    // expanded), the path that could not be looked at, or the product code
    // in braces.
    std::string subject;

    // Something is wrong: the entry is broken.
    bool found() const
    {
        return kind == Kind::programMissing || kind == Kind::productUnknown || kind == Kind::folderMissing;
    }
    // Whether it is wrong is not known.
    bool notKnown() const { return kind == Kind::pathTooSlow || kind == Kind::driveNotReady || kind == Kind::driveMissing; }
    friend bool operator==(const EntryProblem&, const EntryProblem&) = default;
};

// What a drive letter stands for, as far as the checks go.
enum class DriveState {
    local,    // a drive of this machine that can be looked at
    network,  // a network drive: never looked at, like a network path
    notReady, // a removable or optical drive without its medium
    missing,  // no drive has the letter
    tooSlow,  // telling took too long
};

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// What the checks ask of the system.
struct CheckSystem {
    // What is at an absolute path on this machine; nothing when looking
    // took too long. Never asked about a network path, a device, a path on
    // a drive that is not local and ready, or a path that still holds a "%"
    // (an environment reference that was not expanded): those are not checked.
    std::function<std::optional<PathKind>(const std::string& path)> pathKind;
    // Whether a bare file name is found where the system looks for a
    // program or a library to load (the extension is added to a name
    // without one); nothing when looking took too long.
    std::function<std::optional<bool>(const std::string& name, std::string_view extension)> onSearchPath;
    // What the drive of an upper-case letter is; every drive is local when
    // this is not given.
    std::function<DriveState(char letter)> drive;
    // Whether the Installer knows the product of a packed product code;
    // nothing when it cannot tell.
    std::function<std::optional<bool>(const std::string& packedCode)> productKnown;
    // An environment variable's value; nothing when it is not set.
    EnvironmentLookup environment;
};

// The text with each %NAME% reference whose variable is set replaced by its
// value, as the system expands a REG_EXPAND_SZ value; a reference to a
// variable that is not set stays as it is.
std::string expandReferences(std::string_view text, const EnvironmentLookup& lookup);

// The uninstall command's check. The program is read as the shell reads it:
// a quoted path, an unquoted path with blanks as any of its readings (one
// that is a file is enough), a bare name where the system searches for
// programs. For rundll32 the library before the first comma is checked too;
// for MsiExec with /X, /I, /uninstall or /package and a product code, the
// Installer must know the product. expandable: the value is a REG_EXPAND_SZ,
// expanded first. A relative path with a folder, a network path (or a path
// on a network drive), a device, a quote out of place or an unexpanded
// reference is not checked: no problem. A path on a drive without its medium
// or on a letter no drive has, or one that took too long to look at, leaves
// the command not known (a problem for which notKnown()), unless another
// reading of the line is found.
EntryProblem checkUninstallCommand(std::string_view commandLine, bool expandable, const CheckSystem& system);

// The install folder's check: "InstallLocation" (in quotes or not, expanded
// when expandable) names an absolute local path where nothing is. An empty
// or relative location, a network path or a device is not checked; a drive
// that cannot tell or a path too slow to look at leaves it not known.
EntryProblem checkInstallLocation(std::string_view location, bool expandable, const CheckSystem& system);
