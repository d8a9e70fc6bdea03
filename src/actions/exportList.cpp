/*
 * Writes the listed entries to a file the user picks and, separately, finds and starts the
 * system's program for Windows components. An export runs from exportList through askExportPath to
 * writeExportBytes, where the text, CSV and JSON forms meet. There a device gets the bytes
 * directly, while a file is first written whole under a temporary name and then moved over the
 * target, so a failed write leaves the old file as it was. Export failures are thrown as
 * exceptions and a cancelled dialog just ends the export; a failed start of the components program
 * is reported in the returned value instead.
 */
#include "actions/exportList.h"

#include <commdlg.h>

#include <algorithm>

#include "actions/entryRecords.h"
#include "actions/exportRules.h"
#include "base/appError.h"
#include "base/files.h"
#include "base/systemError.h"
#include "base/systemLibrary.h"
#include "base/textRules.h"
#include "app/shell.h"
#include "base/winText.h"
#include "forms/forms.h"
#include "registry/entryPlace.h"

namespace {

using SaveDialogHook =
    std::function<std::optional<ExportChoice>(const std::string& initialFolder, const std::string& fileName)>;

// Returned by reference, so that setSaveDialogHook replaces the very object askExportPath looks
// at. As a local static it exists from its first use on, whatever the order of start-up.
SaveDialogHook& saveDialogHook()
{
    static SaveDialogHook instance;
    return instance;
}

// The caller passes the error code because later system calls, even those made while building this
// message, may change the last error.
AppError cannotCreate(const std::string& fullPath, DWORD code)
{
    std::string message = "Cannot create file \"";
    message.append(fullPath);
    message.append("\". ");
    message.append(systemErrorMessage(code));
    return AppError(message);
}

// The text in the ANSI code page. Characters it lacks become its default
// character rather than a look-alike; a UTF-8 code page takes no such flag.
std::string toAnsi(const std::string& utf8)
{
    const std::wstring wide = toWide(utf8);
    // An empty text is a valid export, but WideCharToMultiByte fails on a length of zero, which
    // would be taken for an error below.
    if (wide.empty()) return {};
    const DWORD flags = GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    // The first call only measures. As the length is passed explicitly, the count includes no
    // terminating null, and the string gets exactly the converted bytes.
    const int length =
        WideCharToMultiByte(CP_ACP, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0) throw AppError("Stream write error");
    std::string ansi(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, flags, wide.data(), static_cast<int>(wide.size()), ansi.data(), length, nullptr,
                        nullptr);
    return ansi;
}

// What the system makes of a device name such as NUL, CON, AUX or COM1
// (where it reads one so, also with an extension or in a folder): a path in
// its device namespace, "\\.\NUL".
bool isDevicePath(const std::wstring& fullPath)
{
    // All four characters must match, so a share such as \\server\folder is not taken for a
    // device; the prefix alone, with no name after it, is not one either.
    return fullPath.size() > 4 && fullPath.compare(0, 4, L"\\\\.\\") == 0;
}

// A device takes the bytes as they come: no temporary file beside it, no
// replacing, no flush (NUL, for one, discards what it is given).
void writeDevice(const std::wstring& device, const std::string& path, const std::string& bytes)
{
    // A device is opened, never created, and may be in use elsewhere, hence OPEN_EXISTING and the
    // sharing of reads and writes.
    HANDLE handle = CreateFileW(device.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw ExportDeviceError(path, exportDeviceText(MessageTable{}, path));
    const bool written = writeBytes(handle, bytes.data(), bytes.size());
    // Closed before the result is looked at, since nothing else would release the handle once the
    // exception is thrown.
    CloseHandle(handle);
    if (!written) throw AppError("Stream write error");
}

// A new file beside the target, under a name no other file has.
HANDLE createTemporaryFile(const std::wstring& folder, std::wstring& temporaryPath)
{
    // Counts on from one export to the next, and the process id keeps running copies of the
    // program apart: process 1234 begins with ~vl1234-1.tmp.
    static unsigned serial = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = folder + L"~vl" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++serial) +
                        L".tmp";
        // CREATE_NEW checks and creates in one step, so a file that appears in the meantime is
        // never overwritten.
        HANDLE file = CreateFileW(temporaryPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        // Only a name already taken is worth another number. Any other failure, such as a missing
        // folder, would just repeat, so it is returned at once with the last error still set for
        // the caller.
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

void writeExportFile(const std::string& path, const std::vector<std::string>& rows)
{
    // The whole text is converted before any file is touched, so a failed conversion leaves the
    // target alone.
    writeExportBytes(path, toAnsi(exportFileText(rows)));
}

std::string exportDeviceText(const MessageTable& messages, const std::string& path)
{
    return replaceFirst("%FILE%", path, messages.lookup("exportDevice"));
}

bool isConsoleDevice(const std::string& path)
{
    const std::wstring target = fullPathOf(toWide(path));
    return CompareStringOrdinal(target.c_str(), -1, L"\\\\.\\CON", -1, TRUE) == CSTR_EQUAL ||
           CompareStringOrdinal(target.c_str(), -1, L"\\\\.\\CONOUT$", -1, TRUE) == CSTR_EQUAL;
}

void writeExportBytes(const std::string& path, const std::string& bytes)
{
    // Resolved first, as both the device test and the split into folder and name below work on the
    // full path.
    const std::wstring target = fullPathOf(toWide(path));
    if (isDevicePath(target)) {
        writeDevice(target, path, bytes);
        return;
    }
    const std::string targetText = toUtf8(target);

    // A read-only file is refused, not silently replaced.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    // INVALID_FILE_ATTRIBUTES, the answer for a file that does not exist yet, has every bit set.
    // Without the first test each new file would look read-only and be refused.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        throw cannotCreate(targetText, ERROR_ACCESS_DENIED);
    // The folder keeps its last backslash, C:\out\list.csv giving C:\out\, so a name can be
    // appended directly. Using the target's own folder keeps both files on one volume, which the
    // move below needs, as it is not allowed to copy.
    const auto slash = target.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : target.substr(0, slash + 1);
    std::wstring temporaryPath;
    HANDLE file = createTemporaryFile(folder, temporaryPath);
    if (file == INVALID_HANDLE_VALUE) throw cannotCreate(targetText, GetLastError());

    const bool written = writeAll(file, bytes.data(), bytes.size());
    // The file was opened without sharing, so it must be closed before it can be deleted or moved.
    CloseHandle(file);
    if (!written) {
        DeleteFileW(temporaryPath.c_str());
        throw AppError("Stream write error");
    }
    // Until this call succeeds the old target is untouched. Write-through makes it return only
    // once the move has reached the disk.
    if (!MoveFileExW(temporaryPath.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // Saved first, because DeleteFileW may replace the last error with its own.
        const DWORD moveError = GetLastError();
        DeleteFileW(temporaryPath.c_str());
        throw cannotCreate(targetText, moveError);
    }
}

std::optional<ExportChoice> askExportPath(HWND owner, const std::string& initialFolder, const std::string& fileName)
{
    // A hook answers for the whole dialog, its format included, so nothing below runs.
    if (saveDialogHook()) return saveDialogHook()(initialFolder, fileName);

    // In the order of the formats; "all files" last, which writes text.
    static const wchar_t filter[] = L"Fichiers textes (*.txt)\0*.txt\0"
                                    L"Fichiers CSV (*.csv)\0*.csv\0"
                                    L"Fichiers JSON (*.json)\0*.json\0"
                                    L"Tous les fichiers (*.*)\0*.*\0";
    // Indexed by the dialog's filter number less one, so a format added here needs its filter at
    // the same place.
    static const ExportFormat formats[] = {ExportFormat::text, ExportFormat::csv, ExportFormat::json};
    std::wstring file = toWide(fileName);
    // The buffer serves both ways: the suggested name stands at its front, followed by nulls, and
    // the dialog writes the chosen path over it.
    file.resize(32768, L'\0');
    // Kept in a variable because the dialog structure holds only a pointer to it.
    const std::wstring folder = toWide(initialFolder);

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER | OFN_PATHMUSTEXIST;
    dialog.FlagsEx = OFN_EX_NOPLACESBAR;
    static const auto getSaveFileName = systemFunction<decltype(GetSaveFileNameW)>(L"comdlg32.dll", "GetSaveFileNameW");
    if (!getSaveFileName) throw AppError(systemErrorMessage(GetLastError()));
    // The system's dialog runs its own message loop; this object lives until the function returns
    // and so spans all of it.
    const forms::Application::ForeignLoop foreign;
    if (!getSaveFileName(&dialog)) return std::nullopt;
    const DWORD chosen = dialog.nFilterIndex;
    // The filter number counts from 1: 2 gives formats[1], CSV. "All files" is 4, outside the
    // table, and gives text. c_str() ends the path at the first null, leaving out the rest of the
    // buffer.
    return ExportChoice(toUtf8(file.c_str()), chosen >= 1 && chosen <= 3 ? formats[chosen - 1] : ExportFormat::text);
}

void setSaveDialogHook(SaveDialogHook hook)
{
    // An empty function brings the system's dialog back, since askExportPath tests the hook before
    // calling it.
    saveDialogHook() = std::move(hook);
}

void exportList(HWND owner, const std::vector<ListedEntry>& rows, const std::string& executableFolder)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    const std::string fileName = defaultExportFileName(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute);
    std::string folder = executableFolder;
    if (!folder.empty() && folder.back() != '\\') folder.push_back('\\');

    const auto chosen = askExportPath(owner, folder, fileName);
    if (!chosen) return;
    const std::string path = withExportExtension(chosen->path, chosen->format);
    // The text form needs only the names already in the list, so the registry is not read for it.
    if (chosen->format == ExportFormat::text) {
        std::vector<std::string> names;
        names.reserve(rows.size());
        for (const auto& row : rows) names.push_back(row.name);
        writeExportFile(path, names);
        return;
    }
    std::vector<EntryRecord> records;
    records.reserve(rows.size());
    // All records are read before the file is begun, so an exception here leaves the target
    // unchanged. No list for unreadable values is passed: such a value is exported empty.
    for (const auto& row : rows) records.push_back(readEntryRecord(row));
    writeExportBytes(path, recordsText(chosen->format, records, userListSeparator()));
}

std::string windowsDirectory()
{
    // Zeroed, so that a call that fails without writing leaves an empty text.
    wchar_t buffer[261] = {};
    GetWindowsDirectoryW(buffer, 261);
    return toUtf8(buffer);
}

std::vector<ComponentsProgram> windowsComponentsCandidates()
{
    const std::string windows = windowsDirectory();
    wchar_t buffer[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    // GetSystemDirectoryW returns 0 on failure and the needed size when the buffer is too small,
    // so both ends are tested before the buffer is used.
    const std::string system = length > 0 && length < MAX_PATH ? toUtf8(buffer) : windows + "\\system32";
    // A 32-bit program's system folder is the 32-bit one; the system's own
    // programs are in the folder that Sysnative shows it.
    const bool redirected = sizeof(void*) == 4 && is64BitWindows();
    const std::string native = redirected ? windows + "\\Sysnative" : system;
    const std::string wizardParameters = "/i:" + windows + "\\inf\\sysoc.inf";
    // The order is the preference. A 32-bit program on 64-bit Windows tries sysocmgr.exe in
    // Sysnative, then in its own system folder, then OptionalFeatures.exe in Sysnative; otherwise
    // there are just two candidates, both in the system folder.
    std::vector<ComponentsProgram> candidates{{native + "\\sysocmgr.exe", wizardParameters}};
    if (redirected) candidates.push_back({system + "\\sysocmgr.exe", wizardParameters});
    candidates.push_back({native + "\\OptionalFeatures.exe", {}});
    return candidates;
}

ComponentsStart startWindowsComponents(HWND owner)
{
    for (const ComponentsProgram& candidate : windowsComponentsCandidates()) {
        // The first program that exists decides. If it cannot be started, that failure is returned
        // and no later candidate is tried.
        if (!fileExists(candidate.path)) continue;
        ComponentsStart start{ComponentsStart::Outcome::started, candidate.path};
        start.error = shellStart(owner, candidate.path, candidate.parameters);
        if (start.error) start.outcome = ComponentsStart::Outcome::failed;
        return start;
    }
    // Reached only when none of the candidates exists.
    return {};
}
