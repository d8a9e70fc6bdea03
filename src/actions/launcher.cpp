#include "actions/launcher.h"

#include <windows.h>
#include <shellapi.h>

#include "base/files.h"
#include "base/systemLibrary.h"
#include "base/textRules.h"
#include "base/winText.h"

static_assert(launchErrorFileNotFound == ERROR_FILE_NOT_FOUND);
static_assert(launchErrorPathNotFound == ERROR_PATH_NOT_FOUND);
static_assert(launchErrorCancelled == ERROR_CANCELLED);
static_assert(launchErrorInvalidName == ERROR_INVALID_NAME);
static_assert(launchErrorBadExeFormat == ERROR_BAD_EXE_FORMAT);

namespace {

bool isExistingFile(const std::string& path)
{
    return fileExists(path);
}

// A bare name is looked up as the system looks up a program to start: the
// program's folder, the current folder, the system folders, then PATH.
PathKind pathKind(const std::string& path)
{
    std::wstring found = toWide(path);
    if (path.find_first_of("\\/:") == std::string::npos) {
        std::wstring buffer(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length =
                SearchPathW(nullptr, found.c_str(), L".exe", static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
            if (length == 0) return PathKind::none;
            if (length < buffer.size()) {
                buffer.resize(length);
                break;
            }
            buffer.resize(length);
        }
        found = buffer;
    }
    return pathKindOf(found);
}

// 0 when the process was created; the handles are closed at once, the
// program is not watched.
DWORD startProcess(const std::string& commandLine)
{
    std::wstring line = toWide(commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return GetLastError();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

// The shell's default verb: for a program that needs elevation it asks the
// user for consent, the way a double click on the program would.
DWORD startThroughShell(const CommandParts& parts)
{
    const std::wstring file = toWide(parts.program), parameters = toWide(parts.arguments);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpFile = file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.nShow = SW_SHOW;
    static const auto shellExecuteEx = systemFunction<decltype(ShellExecuteExW)>(L"shell32.dll", "ShellExecuteExW");
    if (shellExecuteEx && shellExecuteEx(&info)) return 0;
    const DWORD error = GetLastError();
    return error != 0 ? error : ERROR_ACCESS_DENIED;
}

} // namespace

LaunchResult launchCommandLine(const std::string& commandLine)
{
    LaunchResult result;
    const CommandParts parts = commandParts(commandLine, isExistingFile);
    result.program = parts.program;
    if (parts.program.empty()) {
        result.error = ERROR_FILE_NOT_FOUND;
        result.next = AfterLaunch::offerRemoval;
        return result;
    }
    // A program found as an existing file is put in quotes, which leaves the
    // system no other reading of it.
    result.error = startProcess(parts.named ? quotedCommandLine(parts) : commandLine);
    result.next = afterLaunch(result.error, false);
    if (result.next == AfterLaunch::offerRemoval) return programNotFound(commandLine, result.error, pathKind);
    if (result.next == AfterLaunch::startThroughShell) {
        result.error = startThroughShell(parts);
        result.next = afterLaunch(result.error, true);
    }
    return result;
}

std::string expandEnvironment(const std::string& text)
{
    const std::wstring source = toWide(text);
    std::wstring expanded(source.size() + 1, L'\0');
    for (;;) {
        const DWORD needed = ExpandEnvironmentStringsW(source.c_str(), expanded.data(), static_cast<DWORD>(expanded.size()));
        if (needed == 0) return text;
        if (needed <= expanded.size()) {
            expanded.resize(needed - 1); // without the terminating NUL
            return toUtf8(expanded);
        }
        expanded.resize(needed);
    }
}

std::string systemErrorText(std::uint32_t error, const std::string& subject)
{
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length ? toUtf8(std::wstring_view(buffer, length)) : "Error " + std::to_string(error);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return replaceFirst("%1", subject, text);
}
