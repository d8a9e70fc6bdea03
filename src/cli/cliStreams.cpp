#include "cli/cliStreams.h"

#include <algorithm>
#include <string>

#include "base/winText.h"

namespace {

// A handle that leads somewhere. A program of the window subsystem started
// from a console without redirection is given none, or handles of a console
// it is not attached to, whose type cannot be told.
bool leadsSomewhere(HANDLE handle)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    SetLastError(NO_ERROR);
    return GetFileType(handle) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// Attaches to the console of the process that started this one, once.
bool parentConsole()
{
    static const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) != 0;
    return attached;
}

} // namespace

CliStream::CliStream(DWORD which)
{
    HANDLE given = GetStdHandle(which);
    if (leadsSomewhere(given)) {
        handle_ = given;
        console_ = isConsole(given);
        return;
    }
    openParentConsole();
}

CliStream::CliStream(Console)
{
    HANDLE given = GetStdHandle(STD_OUTPUT_HANDLE);
    if (leadsSomewhere(given) && isConsole(given)) {
        handle_ = given;
        console_ = true;
        return;
    }
    openParentConsole();
}

void CliStream::openParentConsole()
{
    if (!parentConsole()) return;
    handle_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
        handle_ = nullptr;
        return;
    }
    owned_ = true;
    console_ = true;
}

CliStream::~CliStream()
{
    if (owned_) CloseHandle(handle_);
}

bool CliStream::write(std::string_view text)
{
    if (!handle_) return false;
    if (console_) {
        if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        const std::wstring wide = toWide(text);
        for (size_t at = 0; at < wide.size();) {
            const DWORD piece = static_cast<DWORD>(std::min<size_t>(wide.size() - at, 8192));
            DWORD written = 0;
            if (!WriteConsoleW(handle_, wide.data() + at, piece, &written, nullptr) || written == 0) return false;
            at += written;
        }
        return true;
    }
    for (size_t at = 0; at < text.size();) {
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(text.size() - at, 65536));
        DWORD written = 0;
        if (!WriteFile(handle_, text.data() + at, piece, &written, nullptr) || written == 0) return false;
        at += written;
    }
    return true;
}
