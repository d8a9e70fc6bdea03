// The "Export list" command: the entries shown in the list, as text (one
// name a line), CSV or JSON, into a file the user picks; and the "Windows
// components" command, which starts the system's components setup.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "actions/exportRules.h"
#include "app/messageTable.h"
#include "base/appError.h"
#include "registry/appSnapshot.h"

// Writes the rows as lines ended by CR LF, in the system's ANSI code page
// (a character the code page lacks becomes its default character), with no
// byte-order mark. Everything goes to a temporary file in the target's
// folder first, which then replaces the target, so that a failure leaves an
// earlier file as it was. A file that cannot be created or replaced raises
// "Cannot create file "<full path>". <system error text>", a refused write
// "Stream write error".
void writeExportFile(const std::string& path, const std::vector<std::string>& rows);

// Writes the bytes as they are, the same way: a temporary file first, and
// the same errors. A device (NUL, CON, AUX, COM1 and the like, as the system
// reads the name) is written straight, NUL discarding what it is given; one
// that does not open raises ExportDeviceError.
void writeExportBytes(const std::string& path, const std::string& bytes);

// A device named where a file was asked for, that could not be opened.
class ExportDeviceError : public AppError {
public:
    ExportDeviceError(std::string path, const std::string& text) : AppError(text), path(std::move(path)) {}
    std::string path;
};
// "<path> is a device, not a file, and it could not be opened for writing."
std::string exportDeviceText(const MessageTable& messages, const std::string& path);
// True when the path names the console (CON, CONOUT$).
bool isConsoleDevice(const std::string& path);

// What the user picked in the save dialog: the path as typed and the format
// of the file type chosen ("all files" writes text).
struct ExportChoice {
    ExportChoice(std::string path, ExportFormat format = ExportFormat::text) : path(std::move(path)), format(format) {}
    std::string path;
    ExportFormat format;
};

// The save dialog, opened in the folder with the proposed file name: text
// files (the default), CSV files, JSON files or all files, an overwrite
// prompt, no default extension. The choice, or nothing when the user cancels.
std::optional<ExportChoice> askExportPath(HWND owner, const std::string& initialFolder, const std::string& fileName);
// Tests answer in place of the person at the dialog; null brings the dialog back.
void setSaveDialogHook(
    std::function<std::optional<ExportChoice>(const std::string& initialFolder, const std::string& fileName)> hook);

// The whole command: proposes "vl_<date>_<time>.txt" in the executable's
// folder, and writes the rows to the chosen path in the chosen format, with
// the format's extension added when the file name has no dot (a dot in a
// folder name does not count). Text is the rows' names as the list shows
// them; CSV (with the user's list separator when it is a semicolon) and
// JSON read every field of each row's entry. Nothing happens when the
// dialog is cancelled.
void exportList(HWND owner, const std::vector<ListedEntry>& rows, const std::string& executableFolder);

// The Windows folder, without a trailing backslash.
std::string windowsDirectory();
// The system's place to add or remove its own components: the components
// wizard (sysocmgr.exe /i:<Windows folder>\inf\sysoc.inf) where the system
// has it, else "Turn Windows features on or off" (OptionalFeatures.exe),
// each looked for as a file in the system folder of the system's own
// bitness (for a 32-bit program on a 64-bit Windows, through Sysnative).
struct ComponentsProgram {
    std::string path;
    std::string parameters;
};
std::vector<ComponentsProgram> windowsComponentsCandidates();
// Starts the first candidate that exists through the shell.
struct ComponentsStart {
    enum class Outcome { started, missing, failed } outcome = Outcome::missing;
    std::string program; // the one started or tried
    unsigned long error = 0; // the system's error when it failed
};
ComponentsStart startWindowsComponents(HWND owner);
