/*
 * Saves a registry entry to a .reg file before it is changed, and gets it back from memory or from
 * a file the user picks. changeTargetOf says what a change touches, backUpBeforeChange reads that
 * state, and backUpState proves it restorable and writes it, returning the UndoStep that putBack
 * later takes. That call must come before the change, since the step holds what was read at that
 * moment. readRestoreFile only turns a file into a plan or a refusal and leaves the registry
 * alone. The two dialogs can be replaced by hooks kept in function-local statics.
 */
#include "actions/backups.h"

#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>

#include "app/settings.h"
#include "base/files.h"
#include "base/appError.h"
#include "base/systemError.h"
#include "base/systemLibrary.h"
#include "base/winText.h"
#include "forms/forms.h"
#include "registry/entryStore.h"

namespace {

using OpenDialogHook = std::function<std::optional<std::string>(const std::string& folder)>;
using QuestionHook = std::function<bool(const std::string& text)>;

// Returned by reference, so that the setter and the dialog function share one object. While it is
// empty the real dialog is shown, and setting an empty function brings that dialog back.
OpenDialogHook& openDialogHook()
{
    static OpenDialogHook hook;
    return hook;
}

QuestionHook& questionHook()
{
    static QuestionHook hook;
    return hook;
}

// An empty folder stays empty and does not become "\", which would mean the root of the current
// drive.
std::wstring withBackslash(std::wstring folder)
{
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder;
}

// Makes the folder and the missing folders above it; the system's error
// for the first one that could not be made, or 0.
DWORD makeFolder(const std::wstring& folder)
{
    // Backslashes at the end are dropped so that the last one left separates the folder's own name
    // from its parent.
    std::wstring path = folder;
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    if (path.empty() || isFolder(path)) return 0;
    const auto slash = path.find_last_of(L'\\');
    // Stops the climb at a drive: in "C:\a\b" the last backslash is at 4, so "C:\a" is made first;
    // there it is at 2, and "C:" is never created.
    if (slash != std::wstring::npos && slash > 2) {
        if (const DWORD above = makeFolder(path.substr(0, slash))) return above;
    }
    if (CreateDirectoryW(path.c_str(), nullptr)) return 0;
    const DWORD error = GetLastError();
    // If something else made the folder since the first look, creating it fails although the
    // folder is there, and that counts as success.
    return isFolder(path) ? 0 : error;
}

// Writes a new file in one folder: its path, or the failure.
std::optional<std::string> writeIn(const std::wstring& folder, const std::u16string& name,
                                   const std::vector<std::uint8_t>& bytes, std::vector<PathFailure>& failures)
{
    const std::wstring first = folder + std::wstring(name.begin(), name.end());
    if (const DWORD error = makeFolder(folder)) {
        failures.emplace_back(toUtf8(first), systemErrorMessage(error));
        return std::nullopt;
    }
    // Two changes within the same millisecond: a number tells them apart.
    std::wstring path = first;
    // CREATE_NEW never overwrites an earlier backup. If "x.reg" is taken, "x (2).reg" follows, up
    // to "x (99).reg"; after that the clash is reported as a failure. Other errors end the search
    // at once, since another name would not help. Cutting four characters relies on the name
    // ending in ".reg".
    for (int attempt = 2;; ++attempt) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if ((error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) && attempt < 100) {
                path = first.substr(0, first.size() - 4) + L" (" + std::to_wstring(attempt) + L").reg";
                continue;
            }
            failures.emplace_back(toUtf8(path), systemErrorMessage(error));
            return std::nullopt;
        }
        const bool written = writeAll(file, bytes.data(), bytes.size());
        // Read before CloseHandle, which could replace the error of the failed write.
        const DWORD error = GetLastError();
        CloseHandle(file);
        if (written) return toUtf8(path);
        // A half-written backup must not stay behind looking like a good one. The handle is closed
        // first because it was opened without sharing, which would block the deletion.
        DeleteFileW(path.c_str());
        failures.emplace_back(toUtf8(path), systemErrorMessage(error));
        return std::nullopt;
    }
}

std::u16string u16Of(const std::wstring& text)
{
    return std::u16string(text.begin(), text.end());
}

// Compares without regard to case, by ordinal rules, because registry value names differing only
// in case are the same value.
bool sameName(std::u16string_view a, std::wstring_view b)
{
    const std::wstring wideA(a.begin(), a.end());
    return CompareStringOrdinal(wideA.data(), static_cast<int>(wideA.size()), b.data(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

// Decoder handed to parseRegFile for text in the system's ANSI code page. The first call measures,
// the second converts; a failed measurement gives an empty text.
std::u16string ansiToUtf16(std::string_view bytes)
{
    if (bytes.empty()) return {};
    const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(std::max(length, 0)), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), length);
    return std::u16string(wide.begin(), wide.end());
}

} // namespace

// The folder beside the program comes first. The fallback stays empty when the shell function is
// missing or fails, and writeBackupFile skips an empty folder.
BackupFolders defaultBackupFolders()
{
    BackupFolders folders;
    folders.primary = executableFolder() + "backups\\";
    static const auto getFolderPath = systemFunction<decltype(SHGetFolderPathW)>(L"shell32.dll", "SHGetFolderPathW");
    wchar_t local[MAX_PATH] = {};
    if (getFolderPath &&
        SUCCEEDED(getFolderPath(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local)) && local[0])
        folders.fallback = toUtf8(withBackslash(local) + L"Varnolet\\backups\\");
    return folders;
}

std::string writeBackupFile(const BackupFolders& folders, std::u16string_view action, std::u16string_view keyName,
                            const RegFileContent& content)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    const BackupTime time{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
    // Made once, so both folders are tried with the same time and name.
    const std::u16string name = backupFileName(time, action, keyName);
    const std::vector<std::uint8_t> bytes = regFileBytes(content);

    std::vector<PathFailure> failures;
    for (const std::string* folder : {&folders.primary, &folders.fallback}) {
        if (folder->empty()) continue;
        if (auto path = writeIn(withBackslash(toWide(*folder)), name, bytes, failures)) return *path;
    }
    // Carries the failure of each folder tried, in order; with both folders empty the list is
    // empty too.
    throw BackupError(std::move(failures));
}

std::string backupErrorText(const MessageTable& messages, const BackupError& error)
{
    return error.unrestorable ? unrestorableText(messages, *error.unrestorable)
                              : backupFailedText(messages, error.failures);
}

// Null means that the entry's key does not exist. The product key, if it has a display name, is
// appended as the last key with that single value; backUpBeforeChange looks for it there.
EntryState readChangeState(const ChangeTarget& target)
{
    auto tree = readKeyTree(target.entry);
    if (!tree) return std::nullopt;
    if (target.productKey) {
        // Only the display name of the product key changes, and only that is kept.
        if (auto name = readKeyValue(*target.productKey, L"DisplayName")) {
            const std::wstring path = regFilePathOf(*target.productKey);
            RegFileKey product;
            product.path.assign(path.begin(), path.end());
            product.values.push_back(std::move(*name));
            tree->keys.push_back(std::move(product));
        }
    }
    return tree;
}

ChangeTarget changeTargetOf(const EntryId& entry)
{
    ChangeTarget target;
    target.keyName = entry.keyName;
    target.entry = entryLocation(entry);
    const RegLocation name = displayNameLocation(entry);
    // productKey is set only when the display name is stored outside the entry's own key.
    // Otherwise it stays empty and the entry's tree already covers the name.
    if (name.root != target.entry.root || name.subKey != target.entry.subKey) target.productKey = name;
    return target;
}

// Returns null when there is nothing left to change: the entry is gone, or the named value is. An
// empty valueName means no single value is looked for, so the entry's existence is enough.
std::optional<UndoStep> backUpBeforeChange(const BackupFolders& folders, std::u16string_view action,
                                           const ChangeTarget& target)
{
    EntryState state;
    try {
        state = readChangeState(target);
        if (!state) return std::nullopt;
        bool valueFound = false;
        if (target.productKey) {
            // The path must be compared as well: without a product display name nothing was
            // appended, and the last key is then just a subkey of the entry.
            valueFound = state->keys.size() > 1 && !state->keys.back().values.empty() &&
                         state->keys.back().path == u16Of(regFilePathOf(*target.productKey));
        } else if (!target.valueName.empty()) {
            const auto& values = state->keys.front().values;
            valueFound = std::any_of(values.begin(), values.end(),
                                     [&](const RegFileValue& value) { return sameName(value.name, target.valueName); });
        }
        if (!target.valueName.empty() && !valueFound) return std::nullopt;
    } catch (const RegistryError& error) {
        // Registry read errors become a BackupError with one path and reason, so the caller sees
        // them as a failed backup and makes no change.
        throw BackupError({{error.path(), error.reason()}});
    }
    return backUpState(folders, action, target, std::move(state));
}

std::optional<UndoStep> backUpState(const BackupFolders& folders, std::u16string_view action,
                                    const ChangeTarget& target, EntryState state)
{
    if (!state) return std::nullopt;
    UndoStep step;
    step.keyName = target.keyName;
    step.entry = target.entry;
    step.productKey = target.productKey;
    step.before = std::move(*state);
    // Nothing is changed that its backup could not put back.
    const RestorePlan plan = planBackupRestore(step.before);
    // Thrown before the file is written, so a refused change leaves no backup behind. The line is
    // 0 because the state was read from the registry.
    if (plan.error != RegFileError::none) throw BackupError(RestoreRefusal{plan.error, 0, utf8Of(plan.key), {}});
    step.backupFile = writeBackupFile(folders, action, std::u16string(target.keyName.begin(), target.keyName.end()),
                                      step.before);
    return step;
}

// Works from the state held in the step, not from the backup file, so undo does not depend on that
// file. An entry that did not exist before is undone by deleting its tree.
void putBack(const UndoStep& step)
{
    if (!step.existed) {
        deleteKeyTree(step.entry);
        return;
    }
    const RestorePlan plan = planRestore(step.before);
    // Checked before applyRestore, so a refused plan writes nothing.
    if (plan.error != RegFileError::none)
        throw RegistryError(toUtf8(regFilePathOf(step.entry)), "the backup does not hold this entry alone");
    applyRestore(plan);
}

// Tells its outcome through refusal: with no folder flag, no readFailure and error none, the plan
// can be used. Parse errors return before planning, so the plan is then still the default one.
RestoreRequest readRestoreFile(const std::string& path)
{
    RestoreRequest request;
    // A folder is named as one: opening it would only say that access is denied.
    if (isFolder(toWide(path))) {
        request.refusal.folder = true;
        return request;
    }
    HANDLE file = CreateFileW(toWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        request.refusal.readFailure = systemErrorMessage(GetLastError());
        return request;
    }
    LARGE_INTEGER size{};
    std::string bytes;
    bool read = GetFileSizeEx(file, &size);
    // The size is checked before memory is set aside for it, so a huge file is refused without
    // being loaded.
    if (read && static_cast<unsigned long long>(size.QuadPart) > maxRegFileBytes) {
        CloseHandle(file);
        request.refusal.error = RegFileError::tooLarge;
        return request;
    }
    if (read) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        size_t done = 0;
        while (read && done < bytes.size()) {
            DWORD got = 0;
            // A read may deliver less than asked, hence the loop. Success with zero bytes means
            // the end came early, as when the file is shorter than its measured size; counting it
            // as failure keeps the loop from running forever.
            read = ReadFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got, nullptr) && got;
            done += got;
        }
    }
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!read) {
        request.refusal.readFailure = systemErrorMessage(error);
        return request;
    }

    const RegFileParse parsed = parseRegFile(bytes, ansiToUtf16);
    if (parsed.error != RegFileError::none) {
        request.refusal.error = parsed.error;
        request.refusal.line = parsed.line;
        return request;
    }
    request.plan = planRestore(parsed.content);
    // Copied even when the plan is accepted; the error is then none, which marks the request as
    // usable.
    request.refusal.error = request.plan.error;
    request.refusal.line = request.plan.line;
    request.refusal.key = utf8Of(request.plan.key);
    return request;
}

std::optional<std::string> askBackupFile(HWND owner, const std::string& folder, const std::string& title,
                                         const std::string& fileType, const std::string& allFiles)
{
    if (openDialogHook()) return openDialogHook()(folder);

    std::wstring filter = toWide(fileType);
    // The filter is a list of name and pattern pairs, each ended by a NUL, with one more NUL at
    // the end, which c_str() supplies. The NULs are appended by count because appending a literal
    // stops at its first NUL.
    filter.append(1, L'\0').append(L"*.reg").append(1, L'\0');
    filter.append(toWide(allFiles)).append(1, L'\0').append(L"*.*").append(1, L'\0');
    // The dialog writes the chosen path into this buffer, which has room for the longest Windows
    // path. Its length stays 32768, so the result is read through c_str() up to the NUL.
    std::wstring file(32768, L'\0');
    const std::wstring initial = toWide(folder), caption = toWide(title);

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = initial.empty() ? nullptr : initial.c_str();
    dialog.lpstrTitle = caption.empty() ? nullptr : caption.c_str();
    // OFN_NOCHANGEDIR keeps browsing from moving the process's current folder, which would change
    // what relative paths mean.
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER |
                   OFN_NOCHANGEDIR;
    static const auto getOpenFileName = systemFunction<decltype(GetOpenFileNameW)>(L"comdlg32.dll", "GetOpenFileNameW");
    if (!getOpenFileName) throw AppError(systemErrorMessage(GetLastError()));
    // Must stay alive until the dialog returns, since the dialog runs its own message loop.
    const forms::Application::ForeignLoop foreign;
    // Cancelling and a dialog error both come back as null.
    if (!getOpenFileName(&dialog)) return std::nullopt;
    return toUtf8(file.c_str());
}

void setOpenBackupDialogHook(OpenDialogHook hook)
{
    openDialogHook() = std::move(hook);
}

bool askYesNo(HWND owner, const std::string& text)
{
    if (questionHook()) return questionHook()(text);
    const forms::Application::ForeignLoop foreign;
    // Only a clear Yes counts; a box that could not be shown returns 0 and so means no.
    return MessageBoxW(owner, toWide(text).c_str(), toWide(forms::applicationTitle()).c_str(),
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void setQuestionHook(QuestionHook hook)
{
    questionHook() = std::move(hook);
}
