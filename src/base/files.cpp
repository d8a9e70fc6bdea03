#include "base/files.h"

#include <windows.h>

#include <algorithm>

#include "base/winText.h"

PathKind pathKindOf(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // Every failure of the query reads as nothing there, whatever its cause.
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::none;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? PathKind::folder : PathKind::file;
}

bool fileExists(const std::string& path)
{
    return pathKindOf(toWide(path)) == PathKind::file;
}

bool writeBytes(HANDLE file, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file, bytes + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

bool writeAll(HANDLE file, const void* data, std::size_t size)
{
    return writeBytes(file, data, size) && FlushFileBuffers(file) != 0;
}

std::wstring fullPathOf(const std::wstring& path)
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (length == 0) return path;
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length); // the size asked for, NUL included
    }
}

bool isFolder(const std::wstring& path)
{
    return pathKindOf(path) == PathKind::folder;
}

bool isFolder(const std::string& path)
{
    return isFolder(toWide(path));
}
